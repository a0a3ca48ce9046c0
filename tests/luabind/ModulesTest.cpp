/*
 * Checks that a fresh host's Lua state preloads LuaSocket's modules and lfs, and that cjson turns
 * JSON null into nil by default, answers bad input with nil and a message, and keeps cjson.null
 * once decode_lua_nil is switched off.
 */
#include "HostHarness.h"

#include <gtest/gtest.h>

using testsupport::HostHarness;

TEST(Modules, LuaSocketAndFileSystemArePreloaded) {
    HostHarness host;
    // Checking package.preload before require makes a module found only on the search path fail.
    auto result = host.runLua(R"(
        local names = { "socket.core", "mime.core", "ltn12", "mime", "socket", "socket.ftp",
                        "socket.headers", "socket.http", "socket.mbox", "socket.smtp",
                        "socket.tp", "socket.url", "lfs" }
        for _, name in ipairs(names) do
            if package.preload[name] == nil then return "not preloaded: " .. name end
            require(name)
        end
        return require("socket.url").escape("a b"), type(require("lfs").currentdir))");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values, (std::vector<std::string>{"a%20b", "function"}));
}

TEST(Modules, CjsonIsSafeAndDecodesNullToNilByDefault) {
    HostHarness host;
    auto result = host.runLua(R"(
        local cjson = require("cjson")
        local t = cjson.decode('{"a":null,"b":[1,null,3],"c":{"d":null,"e":1}}')
        local bad, message = cjson.decode('{oops')
        local whole = cjson.decode('null')
        return t.a, t.b[3], t.c.d, t.c.e, bad, type(message), whole, cjson.decode_lua_nil())");
    ASSERT_TRUE(result.ok) << result.error;
    // b[3] being 3 shows the null in b keeps its slot.
    EXPECT_EQ(result.values,
              (std::vector<std::string>{"nil", "3", "nil", "1", "nil", "string", "nil", "true"}));
}

TEST(Modules, CjsonKeepsNullWhenTheOptionIsOff) {
    HostHarness host;
    auto result = host.runLua(R"(
        local cjson = require("cjson")
        cjson.decode_lua_nil(false)
        local t = cjson.decode('{"a":null}')
        local fresh = cjson.new()
        return t.a == cjson.null, fresh.decode_lua_nil(), fresh.decode('[null]')[1])");
    ASSERT_TRUE(result.ok) << result.error;
    // A cjson.new() instance starts with the option on, whatever the shared module's setting.
    EXPECT_EQ(result.values, (std::vector<std::string>{"true", "true", "nil"}));
}
