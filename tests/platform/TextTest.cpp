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

TEST(Text, XxteaRoundTripsEveryLength) {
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
        if (size > 0) {
            EXPECT_FALSE(
                cocos2d::xxtea::decrypt(sealed.data(), sealed.size(), "another key", wrong) &&
                std::string(wrong.begin(), wrong.end()) == plain);
        }
    }
}
