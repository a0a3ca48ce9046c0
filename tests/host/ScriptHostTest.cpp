#include "HostHarness.h"

#include <gtest/gtest.h>

using testsupport::HostHarness;

TEST(ScriptHost, RunsMainScriptWithEveryClassRegistered) {
    HostHarness host;
    host.writeLauncherFile("scripts/main.lua",
                           "seen = { type(LuaBridgeCtl), type(gameStateMgr), type(cc.Node) }");
    host.launch();
    auto result = host.runLua("return seen[1], seen[2], seen[3]");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values, (std::vector<std::string>{"table", "table", "table"}));
}
