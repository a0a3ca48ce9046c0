/*
 * Checks the Lua binding of gameEnviroment, one record reached through gameEnviroment:Inst() that
 * holds seven text fields, two design sizes, two resolution policies and a shared netClient. The
 * fixture prefixes every chunk with a local env bound to that record, and each test launches the
 * host anew. Setters return the record, texts are converted and cut to fixed lengths, bad
 * arguments raise binding errors without storing anything, and the record keeps its values when
 * the Lua state is replaced.
 */
#include "HostHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::HostHarness;
using Values = std::vector<std::string>;

namespace {

class GameEnviroment : public testing::Test {
protected:
    void SetUp() override { host.launch(); }

    // Chunks reach the record as env.
    Values run(const std::string& chunk) {
        return host.runLuaValues("local env = gameEnviroment:Inst() " + chunk);
    }
    std::string error(const std::string& chunk) {
        return host.runLua("local env = gameEnviroment:Inst() " + chunk).error;
    }

    HostHarness host;
};

// Each name forms both a setter and a getter, Set<name> and Get<name>.
const char* const kTextFields[] = {"VersionPHPUrl",   "BulletinPHPUrl", "PackageVer",
                                   "DownloadRootURL", "LoginPHPUrl",    "LoginAccount",
                                   "LoginServer"};

} // namespace

TEST_F(GameEnviroment, StartsWithItsDefaults) {
    for (const char* field : kTextFields)
        EXPECT_EQ(run(std::string("return env:Get") + field + "()"), Values{""}) << field;
    // Both design sizes default to 1136 by 640, the main policy to 1 and the normal policy to 2,
    // and no net client is stored.
    EXPECT_EQ(run(R"(
        local main, normal = env:GetMainDesignSize(), env:GetNormalDesignSize()
        return main.width, main.height, normal.width, normal.height,
               env:GetMainResolutionPolicy(), env:GetNormalResolutionPolicy(),
               env:GetNetClient())"),
              (Values{"1136", "640", "1136", "640", "1", "2", "nil"}));
}

TEST_F(GameEnviroment, TextSettersStoreTheirTextAndReturnTheRecord) {
    for (const char* field : kTextFields) {
        const std::string set = std::string("env:Set") + field;
        const std::string get = std::string("env:Get") + field;
        EXPECT_EQ(run("return " + set + "('x" + field + "') == env, " + get + "()"),
                  (Values{"true", std::string("x") + field}))
            << field;
    }
    // A number is stored as its text, so the getter returns the string 3.
    EXPECT_EQ(run("env:SetPackageVer(3) return type(env:GetPackageVer()), env:GetPackageVer()"),
              (Values{"string", "3"}));
    // Texts end at an embedded zero, and nil clears the field to empty.
    EXPECT_EQ(run("env:SetLoginServer('abc\\0def') return env:GetLoginServer()"), Values{"abc"});
    EXPECT_EQ(run("env:SetLoginServer(nil) return env:GetLoginServer()"), Values{""});
}

TEST_F(GameEnviroment, LongTextsAreCutToTheirField) {
    // LoginPHPUrl keeps at most 511 characters and LoginAccount at most 255; the rest is dropped
    // without an error.
    EXPECT_EQ(run("env:SetLoginPHPUrl(string.rep('u', 600)) return env:GetLoginPHPUrl()"),
              Values{std::string(511, 'u')});
    EXPECT_EQ(run("env:SetLoginAccount(string.rep('a', 300)) return env:GetLoginAccount()"),
              Values{std::string(255, 'a')});
}

TEST_F(GameEnviroment, SizesAndPoliciesAreStoredAsGiven) {
    // A size table without height stores 0, and a policy is cut toward zero to an integer, so 2.9
    // becomes 2 while -4 stays.
    EXPECT_EQ(run(R"(
        local same = env:SetMainDesignSize({width = 800}) == env
        env:SetNormalDesignSize({width = 1280, height = 720})
        env:SetMainResolutionPolicy(2.9)
        env:SetNormalResolutionPolicy(-4)
        local main, normal = env:GetMainDesignSize(), env:GetNormalDesignSize()
        return same, main.width, main.height, normal.width, normal.height,
               env:GetMainResolutionPolicy(), env:GetNormalResolutionPolicy())"),
              (Values{"true", "800", "0", "1280", "720", "2", "-4"}));
    // A size read is a copy: changing it changes nothing stored.
    EXPECT_EQ(run("local size = env:GetMainDesignSize() size.width = 1 "
                  "return env:GetMainDesignSize().width"),
              Values{"800"});
}

TEST_F(GameEnviroment, BadArgumentsRaiseTheirErrorsAndStoreNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"env:SetMainDesignSize(5)",
         "invalid arguments in function 'lua_mmorpg_gameEnviroment_gameEnviroment_"
         "SetMainDesignSize'"},
        {"env:SetMainResolutionPolicy('x')",
         "invalid arguments in function "
         "'lua_mmorpg_gameEnviroment_gameEnviroment_SetMainResolutionPolicy'"},
        {"env:SetLoginAccount({})", "invalid arguments in function "
                                    "'lua_mmorpg_gameEnviroment_gameEnviroment_SetLoginAccount'"},
        {"env:SetNetClient({})", "invalid arguments in function "
                                 "'lua_mmorpg_gameEnviroment_gameEnviroment_SetNetClient'"},
        {"env:SetLoginAccount()",
         "gameEnviroment:SetLoginAccount has wrong number of arguments: 0, was expecting 1 \n"},
        {"env:SetNetClient(nil, 1)",
         "gameEnviroment:SetNetClient has wrong number of arguments: 2, was expecting 1 \n"},
        {"env:GetMainDesignSize(1)",
         "gameEnviroment:GetMainDesignSize has wrong number of arguments: 1, was expecting 0 \n"},
        {"gameEnviroment:Inst(1)",
         "gameEnviroment:Inst has wrong number of arguments: 1, was expecting 0\n "},
    };
    for (const auto& [chunk, message] : cases)
        EXPECT_EQ(error(chunk), std::string("test:1: ") + message) << chunk;
    // After every failed call the values still match the defaults, so a rejected argument stored
    // nothing.
    EXPECT_EQ(run(R"(
        local size = env:GetMainDesignSize()
        return size.width, size.height, env:GetMainResolutionPolicy(), env:GetLoginAccount())"),
              (Values{"1136", "640", "1", ""}));
}

TEST_F(GameEnviroment, SetNetClientAcceptsNil) {
    EXPECT_EQ(run("return env:SetNetClient(nil) == env, env:GetNetClient()"),
              (Values{"true", "nil"}));
}

TEST_F(GameEnviroment, KeepsTheSharedNetClientUntilItIsFreed) {
    // The getter returns the very Lua object that was set, not a new wrapper, and an object of
    // another class such as netMessage is refused.
    EXPECT_EQ(run(R"(
        client = netClient:new()
        local returned = env:SetNetClient(client)
        local stored = env:GetNetClient()
        return returned == env, rawequal(stored, client), tolua.type(stored))"),
              (Values{"true", "true", "netClient"}));
    EXPECT_EQ(error("env:SetNetClient(netMessage:new())"),
              "test:1: invalid arguments in function "
              "'lua_mmorpg_gameEnviroment_gameEnviroment_SetNetClient'");
    // After the client is freed the getter returns nil rather than the freed object.
    EXPECT_EQ(run("client:free() return env:GetNetClient()"), Values{"nil"});
}

TEST_F(GameEnviroment, IsOneRecordThatOutlivesARestart) {
    EXPECT_EQ(run("return rawequal(env, gameEnviroment:Inst())"), Values{"true"});
    // CreateNewState replaces the Lua state; the chunk after the frame step still reads the values
    // set before it, so the record outlives the replacement.
    run("env:SetLoginServer('s1') env:SetMainDesignSize({width = 1, height = 2}) "
        "LuaBridgeCtl:Inst():CreateNewState()");
    host.stepFrame();
    EXPECT_EQ(run("local size = env:GetMainDesignSize() "
                  "return env:GetLoginServer(), size.width, size.height"),
              (Values{"s1", "1", "2"}));
}
