#include "SixBitCodec.h"
#include "LiteralSixBit.h"
#include "SixBitCodecSettings.h"
#include "netMessageHeader.h"

#include <gtest/gtest.h>

#include <cstring>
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

// Expected texts worked out by hand from the format with the parameters of SixBitCodecSettings.h
// (byte x -> (167 x + 13) mod 256, XOR 0x5A; bits taken six at a time, high bits first, a
// partial group flushed; value v written as v + 60). Byte 0x00, for example, becomes 0x57 =
// 010101|11: "Q" (21), then "l" (110000 = 48). They pin the codec to what the server speaks.
namespace {
struct KnownAnswer {
    std::vector<unsigned char> bytes;
    std::string text;
};

std::vector<unsigned char> counting(size_t n) {
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    return bytes;
}

const KnownAnswer kKnownAnswers[] = {
    {{}, ""},
    {{0x00}, "Ql"},
    {{0xFF, 0x01}, "KJt"},
    {{'a', 'b', 'c'}, "?fCt"},
    {{0x00, 0x7F, 0x80, 0xFF}, "QwoSK<"},
    {counting(36), R"(Qzt=RKHFgXL[iha\jyEq_>Yz`N]?b_qPwlUUx<j^mMnsobBt)"},
};
} // namespace

TEST(SixBitCodec, EncodesAndDecodesKnownAnswers) {
    for (const KnownAnswer& known : kKnownAnswers) {
        SCOPED_TRACE(known.bytes.size());
        EXPECT_EQ(encode(known.bytes), known.text);
        EXPECT_EQ(decode(known.text), known.bytes);
    }
}

TEST(SixBitCodec, HeaderBecomesItsKnown48Characters) {
    // recog 0x01020304, msgId 60000, param1 -1, param2 2, param3 3, param4 -5, compressed,
    // dataLen 4048, seqNo 7: nine little-endian 32-bit integers.
    const std::vector<unsigned char> header = {
        0x04, 0x03, 0x02, 0x01, 0x60, 0xEA, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
        0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0xFB, 0xFF, 0xFF, 0xFF,
        0x01, 0x00, 0x00, 0x00, 0xD0, 0x0F, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00};
    const std::string text = R"(xq\=wk[eQqXxK?lx<QYSQq]SQqZLK?lxwaYSQzZHQq[@QqYS)";
    ASSERT_EQ(text.size(), 48u);
    EXPECT_EQ(encode(header), text);
    EXPECT_EQ(decode(text), header);

    const netMessageHeader fields{0x01020304, 60000, -1, 2, 3, -5, 1, 4048, 7};
    ASSERT_EQ(sizeof fields, header.size());
    EXPECT_EQ(std::memcmp(&fields, header.data(), header.size()), 0);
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

// The fast codec works on words of several groups with a tail of single groups; every length and
// every place of a character below "<" must give what the plain one-at-a-time codec gives.
TEST(SixBitCodec, MatchesThePlainCodecAtEveryLengthAndStop) {
    std::mt19937 random(11);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 80; ++n)
        lengths.push_back(n);
    lengths.push_back(4099);
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        std::vector<unsigned char> bytes(n);
        for (auto& b : bytes)
            b = static_cast<unsigned char>(random());
        const auto count = static_cast<uint32_t>(n);
        std::vector<char> fast(Encoded6BitLength(count));
        std::vector<char> plain(fast.size());
        int32_t fastLength = -1;
        int32_t plainLength = -1;
        Encode6BitBuf(bytes.data(), fast.data(), count, &fastLength);
        testsupport::literalEncode6Bit(bytes.data(), plain.data(), count, &plainLength);
        ASSERT_EQ(fastLength, plainLength);
        ASSERT_EQ(fast, plain);

        // Characters of the whole byte range, so that some wrap, and one below "<" at every
        // place (a few places of the long text), or none.
        std::vector<char> text(n);
        for (char& c : text)
            c = static_cast<char>('<' + random() % (256 - '<'));
        std::vector<size_t> stops;
        for (size_t stop = 0; stop <= n; stop += n > 80 ? 331 : 1)
            stops.push_back(stop);
        stops.push_back(n);
        for (size_t stop : stops) {
            std::vector<char> stopped = text;
            if (stop < n)
                stopped[stop] = static_cast<char>(random() % '<');
            std::vector<unsigned char> fastBytes(Decoded6BitCapacity(count));
            std::vector<unsigned char> plainBytes(fastBytes.size());
            Decode6BitBuf(stopped.data(), fastBytes.data(), count, &fastLength);
            testsupport::literalDecode6Bit(stopped.data(), plainBytes.data(), count, &plainLength);
            ASSERT_EQ(fastLength, plainLength) << "stop " << stop;
            ASSERT_EQ(fastBytes, plainBytes) << "stop " << stop;
        }
    }
}
