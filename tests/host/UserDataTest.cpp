/*
 * Checks UserData, a named store of string pairs kept in a text file of alternating key and value
 * lines under the writable directory, through its C++ methods and its Lua binding. Each test
 * launches a fresh host, and the fixture reads and writes files relative to cache/ so assertions
 * can compare exact file bytes. Objects built with one name share one map until UserData::Cleanup
 * drops the cached maps and the version path, after which the next access rereads the file.
 * Changes reach the file through writeMapDataToFile or when a changed object is released; an
 * object that was only read writes no file.
 */
#include "UserData.h"
#include "BuildSettings.h"
#include "FileSizeLimit.h"
#include "HostHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testsupport::FileSizeLimit;
using testsupport::HostHarness;
using Values = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Settings files live in the writable directory, "cache/" under the resource root.
class UserDataFiles : public testing::Test {
protected:
    void SetUp() override {
        host.launch();
        // path("") is the cache directory itself; creating it first lets writes into it succeed,
        // while subfolders such as the version folder are left to each test.
        fs::create_directories(path(""));
    }

    // Builds an absolute path by plain concatenation onto the harness root, so path("ver/cfg")
    // names cache/ver/cfg under that root.
    std::string path(const std::string& name) const { return host.root().path() + "cache/" + name; }
    void write(const std::string& name, const std::string& content) const {
        host.root().write("cache/" + name, content);
    }
    std::string read(const std::string& name) const { return host.root().read("cache/" + name); }
    bool exists(const std::string& name) const { return fs::exists(path(name)); }
    // Lists bare file names in directory order, so a comparison against more than one name would
    // depend on that order.
    std::vector<std::string> filesIn(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path(folder)))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Runs a Lua chunk in the host and returns its results as strings.
    Values run(const std::string& chunk) { return host.runLuaValues(chunk); }

    HostHarness host;
};

} // namespace

// Keys compare as unsigned bytes: Z (0x5A) precedes a (0x61), a precedes ab as its prefix, and the
// Lua decimal escape \200 is byte 0xC8, which sorts after b. The integer 2 is stored as its text.
TEST_F(UserDataFiles, WritesPairsInAscendingByteOrderOfKeys) {
    run(R"(UserData:new("cfg"):setIntegerForKey("b", 2):setStringForKey("a", "x")
             :setStringForKey("ab", "y"):setStringForKey("\200", "u"):setStringForKey("Z", "z")
             :writeMapDataToFile())");
    EXPECT_EQ(read("cfg"), "Z\nz\na\nx\nab\ny\nb\n2\n\xC8\nu\n");
}

TEST_F(UserDataFiles, ReadsAlternatingKeyAndValueLines) {
    struct Case {
        const char* content;
        const char* key;
        const char* value; // null: the key is missing
    };
    // Lines split on \n only: a key with no value line after it is dropped, a repeated key keeps
    // its last value, a final line needs no newline, a \r stays part of the key or value, and
    // empty keys and values are kept.
    const Case cases[] = {
        {"k\nv", "k", "v"},         {"a\nb\nc", "a", "b"},        {"a\nb\nc", "c", nullptr},
        {"k\n1\nk\n2\n", "k", "2"}, {"k\r\nv\r\n", "k", nullptr}, {"k\r\nv\r\n", "k\r", "v\r"},
        {"\nv\n", "", "v"},         {"k\n\n", "k", ""},
    };
    for (const Case& c : cases) {
        // Dropping the cached maps makes each case parse its own file instead of reusing the map
        // already loaded for cfg.
        UserData::Cleanup();
        write("cfg", c.content);
        UserData data("cfg");
        EXPECT_EQ(data.getStringForKey(c.key, "<missing>"), c.value ? c.value : "<missing>")
            << c.content << " / " << c.key;
    }
}

TEST_F(UserDataFiles, ConvertsStoredTextsToTypedValues) {
    // Integers parse a leading number, skipping leading spaces and ignoring trailing text, so
    // 12abc reads 12 and " -3" reads -3. Text with no number reads 0, while an empty value gives
    // the default for the numeric getters but reads as empty for strings. TRUE reads as true while
    // 1 reads false.
    write("cfg", "t\ntrue\nf\nfalse\nT\nTRUE\none\n1\nabc\nabc\nnum\n12abc\nneg\n -3\n"
                 "empty\n\nd\n0.25\n");
    UserData data("cfg");
    EXPECT_TRUE(data.getBoolForKey("t", false));
    EXPECT_FALSE(data.getBoolForKey("f", true));
    EXPECT_TRUE(data.getBoolForKey("T", true));
    EXPECT_FALSE(data.getBoolForKey("one", false));
    EXPECT_TRUE(data.getBoolForKey("missing", true));
    EXPECT_EQ(data.getIntegerForKey("abc", 7), 0);
    EXPECT_EQ(data.getIntegerForKey("missing", 7), 7);
    EXPECT_EQ(data.getIntegerForKey("num", 7), 12);
    EXPECT_EQ(data.getIntegerForKey("neg", 7), -3);
    EXPECT_EQ(data.getIntegerForKey("empty", 7), 7);
    EXPECT_EQ(data.getDoubleForKey("d", 7), 0.25);
    EXPECT_EQ(data.getDoubleForKey("abc", 7), 0);
    EXPECT_EQ(data.getFloatForKey("empty", 1.5f), 1.5f);
    EXPECT_EQ(data.getStringForKey("empty", "default"), "");
}

TEST_F(UserDataFiles, TypedSettersFormTheirTexts) {
    UserData data("cfg");
    // Doubles and floats are written with six decimals, as printf %f does, so tiny values round to
    // 0.000000 keeping the sign of -1e-7, and 1e40 is written as the exact decimal digits of the
    // nearest double.
    const std::pair<void (*)(UserData&), const char*> cases[] = {
        {[](UserData& d) { d.setIntegerForKey("k", -5); }, "-5"},
        {[](UserData& d) { d.setDoubleForKey("k", 1.5); }, "1.500000"},
        {[](UserData& d) { d.setDoubleForKey("k", 0.1); }, "0.100000"},
        {[](UserData& d) { d.setFloatForKey("k", 0.1f); }, "0.100000"},
        {[](UserData& d) { d.setDoubleForKey("k", 1e-7); }, "0.000000"},
        {[](UserData& d) { d.setDoubleForKey("k", -1e-7); }, "-0.000000"},
        {[](UserData& d) { d.setBoolForKey("k", true); }, "true"},
        {[](UserData& d) { d.setBoolForKey("k", false); }, "false"},
        {[](UserData& d) { d.setDoubleForKey("k", 1e40); },
         "10000000000000000303786028427003666890752.000000"},
    };
    for (const auto& [set, text] : cases) {
        set(data);
        EXPECT_EQ(data.getStringForKey("k"), text);
    }
    // The 48-character text of 1e40 parses back to the same double.
    EXPECT_EQ(data.getDoubleForKey("k"), 1e40);
}

TEST_F(UserDataFiles, RefusesADoubleWhoseTextWouldNotFitItsBuffer) {
    UserData data("cfg");
    // The text of 1e41 is 42 digits plus .000000, 49 characters, and is stored; -1e41 needs 50
    // characters and 1e300 far more, so both sets are dropped and the key still holds 1e41.
    data.setDoubleForKey("k", 1e41);
    EXPECT_EQ(data.getStringForKey("k").size(), 49u);
    data.setDoubleForKey("k", -1e41);
    data.setDoubleForKey("k", 1e300);
    EXPECT_EQ(data.getDoubleForKey("k"), 1e41);
}

TEST_F(UserDataFiles, VersionPathSelectsTheFolderAndAFailedWriteStaysDirty) {
    // The version path names a folder under cache/ that must already exist; while it is missing
    // the write fails and no file appears there or in cache/ itself.
    UserData::setVersionPath("ver");
    auto* data = new UserData("cfg");
    data->setStringForKey("k", "v");
    data->writeMapDataToFile();
    EXPECT_FALSE(exists("ver/cfg"));
    EXPECT_FALSE(exists("cfg"));

    fs::create_directories(path("ver"));
    // Release destroys the object here, and its destruction writes the pairs that the failed write
    // left unsaved.
    data->release();
    EXPECT_EQ(read("ver/cfg"), "k\nv\n");
    EXPECT_FALSE(exists("cfg"));
}

TEST_F(UserDataFiles, AWriteThatFailsLeavesTheOldFileWhole) {
    write("cfg", "k\nold\n");
    auto* data = new UserData("cfg");
    data->setStringForKey("k", std::string(10000, 'n'));
    {
        // The size limit holds only within this block, so the 10000-byte value cannot be written
        // and writeMapDataToFile fails.
        FileSizeLimit limit(4096);
        data->writeMapDataToFile();
    }
    EXPECT_EQ(read("cfg"), "k\nold\n");
    // Only cfg remains, so the failed write leaves no partial or extra file beside the old one.
    EXPECT_EQ(filesIn(""), std::vector<std::string>{"cfg"});

    data->release();
    EXPECT_EQ(read("cfg"), "k\n" + std::string(10000, 'n') + "\n");
    EXPECT_EQ(filesIn(""), std::vector<std::string>{"cfg"});
}

TEST_F(UserDataFiles, SetsAddToThePairsAlreadyInTheFile) {
    // The existing pairs are loaded when the object is built, so the release writes them back
    // together with the new pair, in key order.
    write("cfg", "a\n1\n");
    auto* data = new UserData("cfg");
    data->setStringForKey("b", "2");
    data->release();
    EXPECT_EQ(read("cfg"), "a\n1\nb\n2\n");
}

// Keys sort in byte order, so a first key that begins with a file-layer sign starts the file.
TEST_F(UserDataFiles, AFileThatBeginsWithASignKeepsItsPairs) {
    for (const std::string sign : {CLIENT_XXTEA_SIGN, CLIENT_XXTEA_DEFAULT_SIGN}) {
        const std::string name = "cfg" + sign;
        UserData::Cleanup();
        {
            UserData data(name);
            data.setStringForKey(sign + "abcde", "1"); // whole words after the sign
            data.setStringForKey("~", "2");
            data.writeMapDataToFile();
        }
        const std::string written = sign + "abcde\n1\n~\n2\n";
        ASSERT_EQ(read(name), written);

        // Cleanup forces this object to read the signed file from disk; the ~~ pair landing after
        // ~ in the rewrite shows every pair was read back.
        UserData::Cleanup();
        UserData data(name);
        EXPECT_EQ(data.getStringForKey(sign + "abcde"), "1") << sign;
        data.setStringForKey("~~", "3");
        data.writeMapDataToFile();
        EXPECT_EQ(read(name), written + "~~\n3\n");
    }
}

TEST_F(UserDataFiles, ObjectsOfOneNameShareTheirPairsUntilCleanup) {
    write("cfg", "k\nfile\n");
    UserData::setVersionPath("ver");
    // Both objects use the one map cached for cfg, so a set through first is seen by second before
    // anything is written.
    UserData first("cfg");
    UserData second("cfg");
    first.setStringForKey("k", "memory");
    EXPECT_EQ(second.getStringForKey("k"), "memory");

    // Reads again, from the writable directory itself: the version path is gone too.
    UserData::Cleanup();
    EXPECT_EQ(second.getStringForKey("k"), "file");
    EXPECT_EQ(first.getStringForKey("k"), "file");
}

TEST_F(UserDataFiles, OnlyChangesThatReachTheMapAreEverWritten) {
    // An object that was only read marks nothing changed, so its release writes no file.
    auto* reader = new UserData("read");
    EXPECT_EQ(reader->getStringForKey("k", "d"), "d");
    reader->release();
    EXPECT_FALSE(exists("read"));

    auto* forgotten = new UserData("forgotten");
    forgotten->setStringForKey("k", "v");
    // Cleanup throws away the unwritten pair along with the cached map, so the later release has
    // nothing to write.
    UserData::Cleanup();
    forgotten->release();
    EXPECT_FALSE(exists("forgotten"));
}

TEST_F(UserDataFiles, ReadingTheFileDiscardsUnwrittenSetsOnlyWhenTheFileExists) {
    write("cfg", "k\nfile\n");
    UserData withFile("cfg");
    withFile.setStringForKey("k", "memory");
    // With a file present, reading replaces the map contents and drops the unwritten set; with no
    // file, the map is left as it was.
    withFile.readFileDataToMap();
    EXPECT_EQ(withFile.getStringForKey("k"), "file");

    UserData withoutFile("none");
    withoutFile.setStringForKey("k", "memory");
    withoutFile.readFileDataToMap();
    EXPECT_EQ(withoutFile.getStringForKey("k"), "memory");
}

TEST_F(UserDataFiles, LuaObjectsAreAutoreleasedAndWriteWhenDestroyed) {
    // UserData:new() with no name uses the file name UserData. Objects made from Lua are
    // autoreleased, so after one frame the unretained object is destroyed and writes, while the
    // retained kept waits for its release.
    run(R"(
        UserData:new():setStringForKey("k", "v")
        kept = UserData:new("kept")
        kept:retain()
        kept:setStringForKey("a", "b"))");
    host.stepFrame();
    EXPECT_EQ(read("UserData"), "k\nv\n");
    EXPECT_FALSE(exists("kept"));

    EXPECT_EQ(run("return kept:getStringForKey('a')"), Values{"b"});
    run("kept:release()");
    EXPECT_EQ(read("kept"), "a\nb\n");
}

TEST_F(UserDataFiles, LuaAccessorsConvertKeysValuesAndDefaults) {
    // A Lua string with an embedded zero is cut there, so k\0x and v\0w become k and v; numbers
    // given as keys or values become their text; the float 0.1 comes back widened to a double; and
    // a missing string with no default reads empty.
    EXPECT_EQ(run(R"(
        local data = UserData:new("cfg")
        data:setStringForKey("k\0x", "v\0w"):setStringForKey(5, 6)
        data:setFloatForKey("f", 0.1):setDoubleForKey("d", 0.1):setBoolForKey("b", true)
        return data:getStringForKey("k"), data:getStringForKey(5), data:getFloatForKey("f"),
               data:getDoubleForKey("d"), data:getBoolForKey("b"),
               data:getBoolForKey("missing", true), data:getIntegerForKey("missing", 7),
               data:getStringForKey("missing"), data:getDoubleForKey("missing", 2.5))"),
              (Values{"v", "6", "0.10000000149012", "0.1", "true", "true", "7", "", "2.5"}));
    // setVersionPath returns the UserData class table, and Cleanup accepts extra arguments and
    // returns nothing.
    EXPECT_EQ(run("return UserData:setVersionPath('') == UserData, "
                  "select('#', UserData:Cleanup(1, 2))"),
              (Values{"true", "0"}));
}

TEST_F(UserDataFiles, LuaBindingRaisesItsErrorsAndStoresNothingThen) {
    const std::pair<const char*, const char*> cases[] = {
        {"UserData:new('c', 2)", "UserData:UserData has wrong number of arguments: 2, was "
                                 "expecting 0 \n"},
        {"UserData:new({})", "invalid arguments in function "
                             "'lua_mmorpg_userdata_UserData_constructor'"},
        {"UserData:setVersionPath()",
         "UserData:setVersionPath has wrong number of arguments: 0, was expecting 1 \n"},
        {"UserData:setVersionPath({})",
         "invalid arguments in function 'lua_mmorpg_userdata_UserData_setVersionPath'"},
        {"UserData:new('c'):setIntegerForKey('k', 'x')",
         "invalid arguments in function 'lua_mmorpg_userdata_UserData_setIntegerForKey'"},
        {"UserData:new('c'):setBoolForKey('k', 1)",
         "invalid arguments in function 'lua_mmorpg_userdata_UserData_setBoolForKey'"},
        {"UserData:new('c'):setStringForKey('k')",
         "UserData:setStringForKey has wrong number of arguments: 1, was expecting 2 \n"},
        {"UserData:new('c'):getStringForKey({})",
         "UserData:getStringForKey has wrong number of arguments: 1, was expecting 1 \n"},
        {"UserData:new('c'):getIntegerForKey('k', 'x')",
         "UserData:getIntegerForKey has wrong number of arguments: 2, was expecting 1 \n"},
        {"UserData:new('c'):getBoolForKey()",
         "UserData:getBoolForKey has wrong number of arguments: 0, was expecting 1 \n"},
        {"UserData:new('c'):readFileDataToMap(1)",
         "UserData:readFileDataToMap has wrong number of arguments: 1, was expecting 0 \n"},
        {"UserData:new('c'):writeMapDataToFile(1)",
         "UserData:writeMapDataToFile has wrong number of arguments: 1, was expecting 0 \n"},
    };
    // Each error carries the chunk name and line, test:1:, ahead of the binding's message.
    for (const auto& [chunk, message] : cases)
        EXPECT_EQ(host.runLua(chunk).error, std::string("test:1: ") + message) << chunk;
    // The failed sets all targeted the shared map of c, and k is still missing there, so a getter
    // given a default returns it.
    EXPECT_EQ(run("return UserData:new('c'):getStringForKey('k', 'none')"), Values{"none"});
}
