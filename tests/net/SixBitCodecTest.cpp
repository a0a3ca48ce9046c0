#include "SixBitCodec.h"
#include "SixBitCodecSettings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {
std::string encode(const std::vector<unsigned char>& bytes) {
    std::string out(Encoded6BitLength(static_cast<uint32_t>(bytes.size())), '\0');
    int32_t length = -1;
    Encode6BitBuf(bytes.data(), out.data(), static_cast<uint32_t>(bytes.size()), &length);
    EXPECT_EQ(static_cast<size_t>(length), out.size());
    return out;
}

std::vector<unsigned char> decode(const std::string& text) {
    std::vector<unsigned char> out(Decoded6BitCapacity(static_cast<uint32_t>(text.size())) + 1);
    int32_t length = -1;
    Decode6BitBuf(text.data(), out.data(), static_cast<uint32_t>(text.size()), &length);
    out.resize(static_cast<size_t>(length));
    return out;
}
} // namespace

TEST(SixBitCodec, ParametersSatisfyTheInversionRule) {
    for (int x = 0; x < 256; ++x) {
        const auto mixed =
            static_cast<uint8_t>(sixbit::EncodeTable[x] ^ sixbit::EncodeXor ^ sixbit::DecodeXorIn);
        EXPECT_EQ(sixbit::DecodeTable[mixed] ^ sixbit::DecodeXorOut, x);
    }
}

TEST(SixBitCodec, RoundTripsEveryLengthWithCharactersInRange) {
    std::mt19937 random(7);
    const std::pair<size_t, size_t> lengths[] = {{0, 0}, {1, 2},   {2, 3},      {3, 4},
                                                 {4, 6}, {36, 48}, {1000, 1334}};
    for (const auto& [n, characters] : lengths) {
        std::vector<unsigned char> bytes(n);
        for (auto& b : bytes)
            b = static_cast<unsigned char>(random());
        const std::string text = encode(bytes);
        EXPECT_EQ(text.size(), characters) << n;
        for (char c : text) {
            EXPECT_GE(c, '<');
            EXPECT_LE(c, '{');
        }
        EXPECT_EQ(decode(text), bytes) << n;
    }
}

TEST(SixBitCodec, DecodingStopsAtTheFirstCharacterBelowTheRange) {
    std::string header = encode(std::vector<unsigned char>(36, 0x42));
    header[10] = '\0';
    EXPECT_EQ(decode(header).size(), 7u);
    EXPECT_TRUE(decode("<").empty());
    EXPECT_TRUE(decode("").empty());
}

TEST(SixBitCodec, CharactersAboveTheRangeWrapModulo64) {
    EXPECT_EQ(decode("|<"), decode("<<"));
}
