#include "SixBitCodec.h"

#include "SixBitCodecSettings.h"

namespace {
constexpr unsigned char kFirstChar = '<';

inline uint8_t scramble(unsigned char x) {
    return sixbit::EncodeTable[x] ^ sixbit::EncodeXor;
}

inline unsigned char unscramble(uint8_t v) {
    return sixbit::DecodeTable[static_cast<uint8_t>(v ^ sixbit::DecodeXorIn)] ^
           sixbit::DecodeXorOut;
}

inline char character(unsigned value) {
    return static_cast<char>(value + kFirstChar);
}

inline unsigned sextet(char c) {
    return (static_cast<unsigned char>(c) - kFirstChar) & 63u;
}
} // namespace

void Encode6BitBuf(const unsigned char* in, char* out, uint32_t n, int32_t* outLength) {
    char* const start = out;
    uint32_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned t0 = scramble(in[i]);
        const unsigned t1 = scramble(in[i + 1]);
        const unsigned t2 = scramble(in[i + 2]);
        out[0] = character(t0 >> 2);
        out[1] = character(((t0 & 3u) << 4) | (t1 >> 4));
        out[2] = character(((t1 & 15u) << 2) | (t2 >> 6));
        out[3] = character(t2 & 63u);
        out += 4;
    }
    const uint32_t rest = n - i;
    if (rest > 0) {
        const unsigned t0 = scramble(in[i]);
        const unsigned t1 = rest == 2 ? scramble(in[i + 1]) : 0u;
        *out++ = character(t0 >> 2);
        *out++ = character(((t0 & 3u) << 4) | (t1 >> 4));
        if (rest == 2)
            *out++ = character((t1 & 15u) << 2);
    }
    *outLength = static_cast<int32_t>(out - start);
}

void Decode6BitBuf(const char* in, unsigned char* out, uint32_t m, int32_t* outLength) {
    uint32_t k = 0;
    while (k < m && static_cast<unsigned char>(in[k]) >= kFirstChar)
        ++k;
    unsigned char* const start = out;
    uint32_t i = 0;
    for (; i + 4 <= k; i += 4) {
        const unsigned v0 = sextet(in[i]);
        const unsigned v1 = sextet(in[i + 1]);
        const unsigned v2 = sextet(in[i + 2]);
        const unsigned v3 = sextet(in[i + 3]);
        out[0] = unscramble(static_cast<uint8_t>((v0 << 2) | (v1 >> 4)));
        out[1] = unscramble(static_cast<uint8_t>((v1 << 4) | (v2 >> 2)));
        out[2] = unscramble(static_cast<uint8_t>((v2 << 6) | v3));
        out += 3;
    }
    const uint32_t rest = k - i;
    if (rest >= 2) {
        const unsigned v0 = sextet(in[i]);
        const unsigned v1 = sextet(in[i + 1]);
        *out++ = unscramble(static_cast<uint8_t>((v0 << 2) | (v1 >> 4)));
        if (rest == 3) {
            const unsigned v2 = sextet(in[i + 2]);
            *out++ = unscramble(static_cast<uint8_t>((v1 << 4) | (v2 >> 2)));
        }
    }
    *outLength = static_cast<int32_t>(out - start);
}
