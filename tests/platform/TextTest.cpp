/*
 * Checks conversion of wide text to UTF-8 and of UTF-8 to UTF-32, plus a round trip through
 * xxtea's byte-level encrypt and decrypt. Well-formed UTF-8 must decode completely. Ill-formed
 * UTF-8, including overlong forms, surrogates, values past U+10FFFF and truncated sequences, must
 * be refused. The xxtea test covers lengths on and off four-byte word boundaries and checks that a
 * wrong key does not recover the text.
 */
#include "ccUTF8.h"
#include "xxtea.h"

#include <gtest/gtest.h>

#include <string>

using cocos2d::StringUtils::StringWideCharToUtf8;

TEST(Text, WideTextBecomesUtf8) {
    EXPECT_EQ(StringWideCharToUtf8(L"Game"), "Game");
    EXPECT_EQ(StringWideCharToUtf8(L"\u00e9\u4e2d"), "\xc3\xa9\xe4\xb8\xad");
    // A surrogate pair as UTF-16 keeps it, a lone surrogate becomes U+FFFD.
    EXPECT_EQ(StringWideCharToUtf8(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}),
              "\xf0\x9f\x98\x80");
    EXPECT_EQ(StringWideCharToUtf8(std::wstring{wchar_t(0xD83D)}), "\xef\xbf\xbd");
}

TEST(Text, Utf8BecomesCodePointsOrIsRefused) {
    using cocos2d::StringUtils::UTF8ToUTF32;
    const struct {
        std::string utf8;
        std::u32string expected;
    } valid[] = {
        {"", U""},
        {"Game 9", U"Game 9"},
        {"ok", U"ok"}, // shorter than what out held
        {"hit 9 \xc3\xa9", U"hit 9 \u00e9"},
        {"\x7f~", U"\x7f~"},
        {"\xc3\xa9\xe4\xb8\xad", U"\u00e9\u4e2d"},
        {"\xf0\x9f\x98\x80", U"\U0001F600"},
        {"\xf4\x8f\xbf\xbf", U"\U0010FFFF"},
        {std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    };
    for (const auto& c : valid) {
        std::u32string out = U"old";
        EXPECT_TRUE(UTF8ToUTF32(c.utf8, out)) << c.utf8;
        EXPECT_EQ(out, c.expected) << c.utf8;
    }
    const char* invalid[] = {
        "\x80",             // continuation without a lead
        "\xc3",             // cut short
        "\xe4\xb8",         // cut short
        "\xc3\x28",         // lead followed by a non-continuation
        "\xc0\xaf",         // overlong '/'
        "\xe0\x80\xaf",     // overlong '/'
        "\xed\xa0\x80",     // surrogate
        "\xf4\x90\x80\x80", // beyond U+10FFFF
        "\xf8\x88\x80\x80\x80",
        "ok\xff",
        "damage 12\x80",
    };
    for (const char* text : invalid) {
        std::u32string out = U"old";
        EXPECT_FALSE(UTF8ToUTF32(text, out)) << text;
        EXPECT_EQ(out, U"old") << "the output is kept on failure";
    }
}

TEST(Text, XxteaRoundTripsEveryLength) {
    // These sizes cover empty input, partial words and whole four-byte words.
    for (size_t size : {0u, 1u, 3u, 4u, 5u, 8u, 100u}) {
        std::string plain(size, '\0');
        for (size_t i = 0; i < size; ++i)
            plain[i] = static_cast<char>(i * 37 + 1);
        auto sealed = cocos2d::xxtea::encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                                              plain.size(), "0123456789");
        std::vector<unsigned char> opened;
        ASSERT_TRUE(cocos2d::xxtea::decrypt(sealed.data(), sealed.size(), "0123456789", opened));
        EXPECT_EQ(std::string(opened.begin(), opened.end()), plain) << size;
        std::vector<unsigned char> wrong;
        // Decrypting with the wrong key may either fail or give other bytes; only getting the
        // plaintext back counts as a failure, and empty input is skipped because there is no text
        // to tell apart.
        if (size > 0) {
            EXPECT_FALSE(
                cocos2d::xxtea::decrypt(sealed.data(), sealed.size(), "another key", wrong) &&
                std::string(wrong.begin(), wrong.end()) == plain);
        }
    }
}
