/*
 * Tests the LuaBasicConversions helpers on a fresh Lua state with the standard libraries opened
 * for each test. value() runs "return expression" and leaves the result at index 1, and each
 * luaval_to_* call reads that index into an out-parameter and reports whether it converted. The
 * cases cover numbers, strings, booleans, table-shaped Size, Rect, Color4B and Vec2, and pushing
 * shapes back to Lua as tables.
 */
#include "LuaBasicConversions.h"

#include <gtest/gtest.h>

extern "C" {
#include <lualib.h>
}

#include <string>

namespace {
class Conversions : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override { lua_close(L); }

    // Leaves the chunk's one result at index 1.
    void value(const char* expression) {
        // Clearing the stack puts the single result at index 1.
        lua_settop(L, 0);
        const std::string chunk = std::string("return ") + expression;
        // When the chunk fails, the error message sits at the top of the stack.
        ASSERT_EQ(luaL_dostring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
    }

    lua_State* L = nullptr;
};
} // namespace

TEST_F(Conversions, NumbersAcceptNumericStringsAndCutFractions) {
    struct Case {
        const char* expression;
        bool ok;
        int int32;
        unsigned short ushort;
        uint16_t uint16;
    };
    // -2.5 becomes -2 for int32, showing that fractions are cut, and 65534 for ushort, which is
    // 65536 - 2. 4294967297 is 2^32 + 1, so it expects 1 in all three. The string '12' is accepted
    // as a number, and 0/0 is expected to give 0.
    const Case cases[] = {
        {"7.9", true, 7, 7, 7},        {"-2.5", true, -2, 65534, 254},
        {"'12'", true, 12, 12, 12},    {"0x1234", true, 0x1234, 0x1234, 0x34},
        {"4294967297", true, 1, 1, 1}, {"'abc'", false, 0, 0, 0},
        {"nil", false, 0, 0, 0},       {"{}", false, 0, 0, 0},
        {"true", false, 0, 0, 0},      {"0/0", true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        value(c.expression);
        int i = -99;
        unsigned short us = 99;
        uint16_t u16 = 99;
        EXPECT_EQ(luaval_to_int32(L, 1, &i), c.ok) << c.expression;
        EXPECT_EQ(luaval_to_ushort(L, 1, &us), c.ok) << c.expression;
        EXPECT_EQ(luaval_to_uint16(L, 1, &u16), c.ok) << c.expression;
        if (c.ok) {
            EXPECT_EQ(i, c.int32) << c.expression;
            EXPECT_EQ(us, c.ushort) << c.expression;
            EXPECT_EQ(u16, c.uint16) << c.expression;
        } else {
            // On failure only the int32 output is checked to be left at its starting value.
            EXPECT_EQ(i, -99) << "converted nothing: " << c.expression;
        }
    }
}

TEST_F(Conversions, StringsKeepTheirExactLengthAndNilIsEmpty) {
    std::string text = "unchanged";
    // The Lua literal holds three bytes with a NUL in the middle, and all three must be kept.
    value("'a\\0b'");
    ASSERT_TRUE(luaval_to_std_string(L, 1, &text));
    EXPECT_EQ(text, std::string("a\0b", 3));
    // A number is accepted and turned into its decimal text.
    value("12");
    ASSERT_TRUE(luaval_to_std_string(L, 1, &text));
    EXPECT_EQ(text, "12");
    // nil counts as a successful conversion and yields an empty string.
    value("nil");
    ASSERT_TRUE(luaval_to_std_string(L, 1, &text));
    EXPECT_EQ(text, "");
    value("{}");
    EXPECT_FALSE(luaval_to_std_string(L, 1, &text));
}

TEST_F(Conversions, BooleansAcceptNil) {
    bool flag = true;
    value("nil");
    ASSERT_TRUE(luaval_to_boolean(L, 1, &flag));
    EXPECT_FALSE(flag);
    value("true");
    ASSERT_TRUE(luaval_to_boolean(L, 1, &flag));
    EXPECT_TRUE(flag);
    // 1 is refused rather than read as true.
    value("1");
    EXPECT_FALSE(luaval_to_boolean(L, 1, &flag));
}

TEST_F(Conversions, ShapesReadMissingFieldsAsZeroAndAlphaAs255) {
    cocos2d::Size size(9, 9);
    // The missing height comes back as 0, replacing the starting 9.
    value("{width = 800}");
    ASSERT_TRUE(luaval_to_size(L, 1, &size));
    EXPECT_EQ(size, cocos2d::Size(800, 0));

    cocos2d::Rect rect;
    // The string '4' is accepted as a number field.
    value("{x = 1, y = 2, width = 3, height = '4'}");
    ASSERT_TRUE(luaval_to_rect(L, 1, &rect));
    EXPECT_EQ(rect.origin, cocos2d::Vec2(1, 2));
    EXPECT_EQ(rect.size, cocos2d::Size(3, 4));

    cocos2d::Color4B color;
    // The missing alpha field is filled with 255.
    value("{r = 10, g = 20, b = 30}");
    ASSERT_TRUE(luaval_to_color4b(L, 1, &color));
    EXPECT_EQ(color, cocos2d::Color4B(10, 20, 30, 255));

    cocos2d::Vec2 point(5, 5);
    value("'not a table'");
    EXPECT_FALSE(luaval_to_vec2(L, 1, &point));
    // A failed conversion leaves the point at its starting value.
    EXPECT_EQ(point, cocos2d::Vec2(5, 5));
}

TEST_F(Conversions, ShapesArePushedAsTablesWithNamedFields) {
    size_to_luaval(L, cocos2d::Size(3, 4));
    vec2_to_luaval(L, cocos2d::Vec2(5, 6));
    color3b_to_luaval(L, cocos2d::Color3B(7, 8, 9));
    // Each lua_setglobal pops the top of the stack, so the names are assigned in the reverse of
    // the push order.
    lua_setglobal(L, "c");
    lua_setglobal(L, "p");
    lua_setglobal(L, "s");
    // Joining all seven fields checks every field name and its value in one string.
    value("s.width .. s.height .. p.x .. p.y .. c.r .. c.g .. c.b");
    EXPECT_STREQ(lua_tostring(L, 1), "3456789");
}
