/*
 * Reference six-bit codec: encoding maps each byte through the codec's table and mask and emits
 * six bits per character, offset from '<'; decoding reverses this eight bits at a time.
 */
#include "LiteralSixBit.h"

#include "SixBitCodecSettings.h"

namespace testsupport {

void literalEncode6Bit(const unsigned char* in, char* out, uint32_t n, int32_t* outLength) {
    uint32_t bits = 0; // the low `count` bits of `bits` wait to be written
    uint32_t count = 0;
    int32_t written = 0;
    for (uint32_t i = 0; i < n; ++i) {
        bits = bits << 8 | (sixbit::EncodeTable[in[i]] ^ sixbit::EncodeXor);
        count += 8;
        while (count >= 6) {
            count -= 6;
            out[written++] = static_cast<char>('<' + (bits >> count & 63));
        }
    }
    // Leftover bits are zero-padded on the right, so one byte gives two characters and three bytes
    // give four.
    if (count > 0)
        out[written++] = static_cast<char>('<' + (bits << (6 - count) & 63));
    *outLength = written;
}

void literalDecode6Bit(const char* in, unsigned char* out, uint32_t m, int32_t* outLength) {
    uint32_t bits = 0;
    uint32_t count = 0;
    int32_t written = 0;
    // Decoding stops at the first character below '<'. Fewer than 8 leftover bits are padding and
    // are dropped.
    for (uint32_t i = 0; i < m && static_cast<unsigned char>(in[i]) >= '<'; ++i) {
        bits = bits << 6 | ((static_cast<unsigned char>(in[i]) - '<') & 63);
        count += 6;
        if (count >= 8) {
            count -= 8;
            const auto mixed = static_cast<uint8_t>((bits >> count) ^ sixbit::DecodeXorIn);
            out[written++] = sixbit::DecodeTable[mixed] ^ sixbit::DecodeXorOut;
        }
    }
    *outLength = written;
}

} // namespace testsupport
