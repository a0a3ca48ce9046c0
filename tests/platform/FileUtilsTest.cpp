/*
 * Exercises FileUtils against a fresh temporary root: search path order, resolution subfolders,
 * existence checks that see files appear and disappear, XXTEA-sealed content decrypted on read,
 * and the creation of folders and files. The fixture destroys the singleton before and after each
 * test, so search paths, resolution orders and keys never leak between tests, and points the
 * default resource root at a new TempDir. Reads go through getStringFromFile, so lookup and
 * decryption both apply.
 */
#include "HostHarness.h"
#include "cocos2d.h"
#include "xxtea.h"

#include <gtest/gtest.h>

#include <cstdlib>

using cocos2d::FileUtils;
using testsupport::TempDir;

namespace {
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::destroyInstance();
        files = FileUtils::getInstance();
        files->setDefaultResourceRootPath(root.path());
    }
    void TearDown() override { FileUtils::destroyInstance(); }

    std::string text(const std::string& name) { return files->getStringFromFile(name); }

    TempDir root;
    FileUtils* files = nullptr;
};
} // namespace

TEST_F(FileUtilsTest, DefaultRootIsTheWorkingDirectory) {
    // Destroys the instance the fixture configured, so getInstance rebuilds with its own default
    // root: the working directory with a trailing slash.
    FileUtils::destroyInstance();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(FileUtils::getInstance()->getDefaultResourceRootPath(), std::string(cwd) + "/");
}

TEST_F(FileUtilsTest, SearchPathsAreKeptAsGivenAndTriedInOrder) {
    TempDir elsewhere;
    root.write("first/a.txt", "first");
    root.write("second/a.txt", "second");
    root.write("second/b.txt", "second b");
    elsewhere.write("c.txt", "absolute");
    // Mixes a bare relative folder, one with a trailing slash and an absolute path. getSearchPaths
    // must return them unchanged, and a.txt, present under two of them, resolves from the earlier
    // one.
    const std::vector<std::string> paths = {"first", "second/", elsewhere.path()};
    files->setSearchPaths(paths);
    EXPECT_EQ(files->getSearchPaths(), paths);
    EXPECT_EQ(text("a.txt"), "first");
    EXPECT_EQ(text("b.txt"), "second b");
    EXPECT_EQ(text("c.txt"), "absolute");
    // The root itself is not searched unless listed.
    root.write("d.txt", "root");
    EXPECT_FALSE(files->isFileExist("d.txt"));
}

TEST_F(FileUtilsTest, ResolutionFolderComesBeforeThePlainFolder) {
    root.write("res/scripts/stab/x.lua", "resolved");
    root.write("res/scripts/x.lua", "plain");
    root.write("res/scripts/y.lua", "plain y");
    files->setSearchPaths({"res"});
    // With resolution order stab/, scripts/x.lua is tried as res/scripts/stab/x.lua first, so the
    // resolution folder sits just before the file name. y.lua has no resolved copy and falls back
    // to res/scripts/y.lua.
    files->setSearchResolutionsOrder({"stab/"});
    EXPECT_EQ(files->getSearchResolutionsOrder(), std::vector<std::string>{"stab/"});
    EXPECT_EQ(text("scripts/x.lua"), "resolved");
    EXPECT_EQ(text("scripts/y.lua"), "plain y");
    EXPECT_EQ(files->fullPathForFilename("scripts/x.lua"), root.path() + "res/scripts/stab/x.lua");
}

TEST_F(FileUtilsTest, MissesAreNotCachedSoNewFilesBecomeVisible) {
    files->setSearchPaths({"res"});
    // A failed lookup must not be remembered, or late.txt would stay invisible after it is
    // written.
    EXPECT_FALSE(files->isFileExist("late.txt"));
    root.write("res/late.txt", "here now");
    EXPECT_TRUE(files->isFileExist("late.txt"));
    EXPECT_EQ(text("late.txt"), "here now");
}

TEST_F(FileUtilsTest, RemovedFilesAreForgotten) {
    files->setSearchPaths({"res"});
    const std::string path = root.write("res/gone.txt", "x");
    ASSERT_TRUE(files->isFileExist("gone.txt"));
    // removeFile takes the full path, yet the name-based lookup must also stop finding gone.txt.
    EXPECT_TRUE(files->removeFile(path));
    EXPECT_FALSE(files->isFileExist("gone.txt"));
}

TEST_F(FileUtilsTest, SignedDataIsDecryptedWithItsPairAndOtherDataPassesUnchanged) {
    files->setSearchPaths({"res"});
    // Two key and sign pairs are set. Each sealed file is its sign followed by the encrypted
    // bytes, and the pair used to read it is chosen by that leading sign. plain.lua has no sign
    // and is returned as stored, and empty plaintext sealed under a sign reads back as empty.
    files->setXXTEAKeyAndSign("key-one!", 8, "SIGN-ONE", 8);
    files->setXXTEAKeyAndSignDefault("default-10", 10, "SIGN-DEF", 8);
    auto seal = [](const std::string& plain, const std::string& key, const std::string& sign) {
        auto bytes = cocos2d::xxtea::encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                                             plain.size(), key);
        return sign + std::string(bytes.begin(), bytes.end());
    };
    root.write("res/one.lua", seal("return 1", "key-one!", "SIGN-ONE"));
    root.write("res/two.lua", seal("return 2", "default-10", "SIGN-DEF"));
    root.write("res/plain.lua", "return 3");
    root.write("res/empty.lua", seal("", "key-one!", "SIGN-ONE"));
    EXPECT_EQ(text("one.lua"), "return 1");
    EXPECT_EQ(text("two.lua"), "return 2");
    EXPECT_EQ(text("plain.lua"), "return 3");
    EXPECT_EQ(text("empty.lua"), "");
}

TEST_F(FileUtilsTest, DataThatBeginsWithASignButDoesNotDecryptIsReturnedAsItIs) {
    files->setSearchPaths({"res"});
    files->setXXTEAKeyAndSign("key-one!", 8, "SIGN-ONE", 8);
    files->setXXTEAKeyAndSignDefault("default-10", 10, "SIGN-DEF", 8);
    // Each content starts with a known sign, but what follows cannot be ciphertext of the right
    // shape, so the read is expected to return the stored bytes unchanged.
    const std::vector<std::string> contents = {
        "SIGN-ONE",                                      // the sign alone
        "SIGN-ONE" + std::string("not whole words"),     // 15 bytes after the sign
        "SIGN-ONEkey\nvalue12\n",                        // whole words, not a valid length
        "SIGN-DEF" + std::string(64, 'x'),               // the default sign, not a valid length
        "SIGN-ONE" + std::string("\0\0\0\0\0\0\0\0", 8), // zero words
    };
    for (const std::string& content : contents) {
        root.write("res/plain.txt", content);
        EXPECT_EQ(text("plain.txt"), content);
    }
}

TEST_F(FileUtilsTest, TheToolEncryptsAsTheFileLayerDecrypts) {
    files->setSearchPaths({"res"});
    files->setXXTEAKeyAndSign("WqPzTkLo", 8, "Rb7uQwYv", 8);
    const std::string plain = root.write("plain.lua", "return 'sealed'");
    root.write("res/other.txt", "");
    // Runs the external tool named by XXTEA_ENCRYPT_TOOL with the same key and sign. The file
    // layer must read its output back as the plain text, so the tool's format and the reader's
    // agree.
    const std::string command = std::string(XXTEA_ENCRYPT_TOOL) + " WqPzTkLo Rb7uQwYv " + plain +
                                " " + root.path() + "res/sealed.lua";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The raw bytes must differ from the plain text, so the final check cannot pass through the
    // unsigned path.
    EXPECT_NE(root.read("res/sealed.lua"), "return 'sealed'");
    EXPECT_EQ(text("sealed.lua"), "return 'sealed'");
}

TEST_F(FileUtilsTest, TheWritableFolderIsCreatedWhenSet) {
    // Before any set, the writable path is the fixture's root; setting one that does not exist yet
    // creates that folder.
    EXPECT_EQ(files->getWritablePath(), root.path());
    files->setWritablePath(root.path() + "cache/");
    EXPECT_EQ(files->getWritablePath(), root.path() + "cache/");
    EXPECT_TRUE(files->isDirectoryExist(root.path() + "cache"));
}

TEST_F(FileUtilsTest, WritesAndCreatesFolders) {
    // createDirectory makes every missing level, while writeStringToFile creates none: a write
    // into a missing folder returns false.
    EXPECT_TRUE(files->createDirectory(root.path() + "a/b/c"));
    EXPECT_TRUE(files->isDirectoryExist(root.path() + "a/b/c"));
    EXPECT_TRUE(files->writeStringToFile("data", root.path() + "a/b/c/f.txt"));
    EXPECT_EQ(root.read("a/b/c/f.txt"), "data");
    EXPECT_FALSE(files->writeStringToFile("data", root.path() + "missing/f.txt"));
}
