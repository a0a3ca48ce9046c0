/*
 * Drives the Lua globals urlencode, get_str_MD5, Encode6BitBuf, Decode6BitBuf and disableIME
 * through a freshly launched host and compares every result as a string. Each test gets its own
 * harness, launched in SetUp, so no Lua state carries over from one test to the next. The last
 * test also reads the game window's input context directly from Win32.
 */
#include "HostHarness.h"
#include "cocos2d.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

using testsupport::HostHarness;
using Values = std::vector<std::string>;

namespace {

class GlobalFunctions : public testing::Test {
protected:
    void SetUp() override { host.launch(); }

    // Runs one Lua chunk and returns its results as strings, so a numeric result such as 4096
    // comes back as "4096".
    Values run(const std::string& chunk) { return host.runLuaValues(chunk); }

    HostHarness host;
};

} // namespace

TEST_F(GlobalFunctions, UrlencodeKeepsLettersDigitsAndSevenMarksAndEscapesTheRest) {
    const std::pair<const char*, const char*> cases[] = {
        {"'a b'", "a+b"},   {"'a-b_c.d'", "a%2Db%5Fc%2Ed"}, {"\"=!~*'()\"", "=!~*'()"},
        {"'\\228'", "%E4"}, {"'/%+&?'", "%2F%25%2B%26%3F"}, {"'ab\\0cd'", "ab"},
        {"12", "12"},
    };
    // Each call passes 0 as the required second argument, and the second result is 4096 in every
    // case. The zero byte in 'ab\0cd' ends the input, and the number 12 is converted to its text.
    for (const auto& [argument, encoded] : cases) {
        EXPECT_EQ(run(std::string("return urlencode(") + argument + ", 0)"),
                  (Values{encoded, "4096"}))
            << argument;
    }
}

TEST_F(GlobalFunctions, UrlencodeIgnoresItsSecondArgumentButNeedsIt) {
    EXPECT_EQ(run("return urlencode('a b', nil)"), (Values{"a+b", "4096"}));
    EXPECT_EQ(run("return urlencode('a b', {})"), (Values{"a+b", "4096"}));
    // With one or with three arguments the function returns no values at all instead of raising an
    // error.
    EXPECT_EQ(run("return select('#', urlencode('a b'))"), Values{"0"});
    EXPECT_EQ(run("return select('#', urlencode('a', 1, 2))"), Values{"0"});
}

TEST_F(GlobalFunctions, UrlencodeStaysWithinItsBuffer) {
    // Input stops after 4092 bytes; an escape that no longer fits is left out whole.
    EXPECT_EQ(run("return urlencode(string.rep('x', 5000), 0)"),
              (Values{std::string(4092, 'x'), "4096"}));
    // 2000 slashes would need 6000 characters. 1365 escapes fill 4095 of them, and a 1366th would
    // end at 4098, so it is dropped whole rather than cut to one or two characters.
    Values escaped = run("return urlencode(string.rep('/', 2000), 0)");
    std::string expected;
    for (int i = 0; i < 1365; ++i)
        expected += "%2F";
    EXPECT_EQ(escaped, (Values{expected, "4096"}));
    // A table argument reads as an empty string.
    EXPECT_EQ(run("return urlencode({}, 0)"), (Values{"", "4096"}));
}

TEST_F(GlobalFunctions, Md5GivesTheDigestsOfTheReferenceSuite) {
    const std::pair<const char*, const char*> cases[] = {
        {"''", "d41d8cd98f00b204e9800998ecf8427e"},
        {"'a'", "0cc175b9c0f1b6a831c399e269772661"},
        {"'abc'", "900150983cd24fb0d6963f7d28e17f72"},
        {"'message digest'", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"'abcdefghijklmnopqrstuvwxyz'", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"string.rep('1234567890', 8)", "57edf4a22be3c955ac49da2e2107b67a"},
        {"'a\\0b'", "70350f6027bce3713f6b76473084309b"},
        {"nil", "d41d8cd98f00b204e9800998ecf8427e"},
        {"{}", "d41d8cd98f00b204e9800998ecf8427e"},
    };
    // nil and a table hash like the empty string. 'a\0b' digests differently from 'a', so the
    // bytes after the zero byte are hashed, unlike in urlencode.
    for (const auto& [argument, digest] : cases)
        EXPECT_EQ(run(std::string("return get_str_MD5(") + argument + ")"), Values{digest})
            << argument;
}

TEST_F(GlobalFunctions, Md5WithAnotherCountReturnsNothing) {
    EXPECT_EQ(run("return select('#', get_str_MD5())"), Values{"0"});
    EXPECT_EQ(run("return select('#', get_str_MD5('a', 'b'))"), Values{"0"});
}

TEST_F(GlobalFunctions, SixBitCodecGivesCharactersAndCountsAndRoundTrips) {
    EXPECT_EQ(run("return Encode6BitBuf('', 0)"), (Values{"", "0"}));
    // Three bytes hold 24 bits and make four 6-bit characters, while four bytes (32 bits) need
    // six. The second argument is ignored, and the returned count equals the number of characters
    // made.
    EXPECT_EQ(run("local s, n = Encode6BitBuf('abc', 99) return #s, n"), (Values{"4", "4"}));
    EXPECT_EQ(run("local s, n = Encode6BitBuf('abcd', 'x') return #s, n"), (Values{"6", "6"}));
    EXPECT_EQ(run("return Encode6BitBuf('abcd', 1) == Encode6BitBuf('abcd', {})"), Values{"true"});
    // Eight bytes, including 0, 255 and 1, encode to characters between '<' and '{' and decode
    // back unchanged. Decode6BitBuf's count is the number of bytes it produced.
    EXPECT_EQ(run(R"(
        local bytes = "a\0b\255\1xyz"
        local encoded, count = Encode6BitBuf(bytes, 0)
        local ok = encoded:find("^[<-{]+$") ~= nil
        local decoded, decodedCount = Decode6BitBuf(encoded, count)
        return ok, decoded == bytes, decodedCount)"),
              (Values{"true", "true", "8"}));
    EXPECT_EQ(run("return Encode6BitBuf({}, 0)"), (Values{"", "0"}));
    EXPECT_EQ(run("return select('#', Encode6BitBuf('abc'))"), Values{"0"});
    EXPECT_EQ(run("return select('#', Decode6BitBuf('abcd', 1, 2))"), Values{"0"});
}

TEST_F(GlobalFunctions, SixBitCodecResultsStayWithinTheirBuffer) {
    // 15,360 bytes encode to 20,480 characters; beyond that the input is cut.
    EXPECT_EQ(run("local s, n = Encode6BitBuf(string.rep('a', 15360), 0) return #s, n"),
              (Values{"20480", "20480"}));
    EXPECT_EQ(run("local s, n = Encode6BitBuf(string.rep('a', 40000), 0) return #s, n"),
              (Values{"20480", "20480"}));
    // Decoding is capped too: 60,000 characters would hold 45,000 bytes but yield 20,480.
    EXPECT_EQ(run("local s, n = Decode6BitBuf(string.rep('<', 60000), 0) return #s, n"),
              (Values{"20480", "20480"}));
}

TEST_F(GlobalFunctions, DisableImeRemovesTheGameWindowsInputContext) {
    auto* view =
        static_cast<cocos2d::GLViewImpl*>(cocos2d::Director::getInstance()->getOpenGLView());
    HWND window = view->getWin32Window();
    // The context must exist first, or the null checks that follow would prove nothing.
    ASSERT_NE(ImmGetContext(window), nullptr);

    EXPECT_EQ(run("return select('#', disableIME())"), Values{"0"});
    EXPECT_EQ(ImmGetContext(window), nullptr);
    // A second call with extra arguments still returns nothing and leaves the context removed.
    EXPECT_EQ(run("return select('#', disableIME(1, 2))"), Values{"0"});
    EXPECT_EQ(ImmGetContext(window), nullptr);
}
