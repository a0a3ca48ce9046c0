#include "SixBitCodec.h"

#include "SixBitCodecSettings.h"

#include <cstddef>
#include <cstring>

// Both directions work on whole groups: encoding turns three bytes into one 32-bit word of four
// characters through three wide tables (the substitution, the XOR and the "<" offset folded in),
// decoding reads eight characters as one 64-bit word, tests them for a character below "<" and
// turns them into six bytes. Words are stored and loaded in memory order, low byte first.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "characters are packed into words");

namespace {

constexpr unsigned kFirstChar = '<';
constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kFirstChars = kEveryByte * kFirstChar;
constexpr uint64_t kSextets = kEveryByte * 0x3F;
constexpr uint64_t kHighBits = kEveryByte * 0x80;

struct Tables {
    // Three bytes x0 x1 x2 become the characters of first[x0] + second[x1] + third[x2]: each
    // table holds the bits its byte gives to the four characters (which never overlap, so the
    // sum carries nothing), and first[] also holds the "<" of all four.
    uint32_t first[256];
    uint32_t second[256];
    uint32_t third[256];
    // A reassembled byte v decodes to plain[v].
    uint8_t plain[256];
};

constexpr Tables makeTables() {
    Tables tables{};
    for (unsigned x = 0; x < 256; ++x) {
        const unsigned t = sixbit::EncodeTable[x] ^ sixbit::EncodeXor;
        tables.first[x] = ((t >> 2) | (t & 3u) << 12) + static_cast<uint32_t>(kFirstChars);
        tables.second[x] = (t >> 4) << 8 | (t & 15u) << 18;
        tables.third[x] = (t >> 6) << 16 | (t & 63u) << 24;
        tables.plain[x] = static_cast<uint8_t>(
            sixbit::DecodeTable[static_cast<uint8_t>(x ^ sixbit::DecodeXorIn)] ^
            sixbit::DecodeXorOut);
    }
    return tables;
}

alignas(64) constexpr Tables kTables = makeTables();

inline uint32_t encodeGroup(const unsigned char* in) {
    return kTables.first[in[0]] + kTables.second[in[1]] + kTables.third[in[2]];
}

// Non-zero when a character of the word is below "<"; the lowest set bit marks the first one
// (a borrow only runs upward, so the bits above it may be wrong).
inline uint64_t belowRange(uint64_t word) {
    return (word - kFirstChars) & ~word & kHighBits;
}

// Eight characters, all at or above "<", to their 48 bits: the first character's six bits on
// top, so byte i of the output is bits 47 - 8i down to 40 - 8i.
inline uint64_t packPortable(uint64_t word) {
    const uint64_t sextets = (word - kFirstChars) & kSextets;
    // 12-bit pairs in each 16-bit lane, then 24-bit groups in each 32-bit half.
    constexpr uint64_t kPairLane = 0x003F003F003F003Full;
    const uint64_t pairs = (sextets & kPairLane) << 6 | (sextets >> 8 & kPairLane);
    constexpr uint64_t kGroupHalf = 0x00000FFF00000FFFull;
    const uint64_t groups = (pairs & kGroupHalf) << 12 | (pairs >> 16 & kGroupHalf);
    return (groups & 0xFFFFFFu) << 24 | groups >> 32;
}

#if defined(__x86_64__) && !defined(SIXBIT_NO_BMI2)
// The BMI2 parallel bit extract, written out so that only the chosen path needs the CPU to
// have it.
inline uint64_t pext(uint64_t source, uint64_t mask) {
    uint64_t result;
    __asm__("pext %2, %1, %0" : "=r"(result) : "r"(source), "r"(mask));
    return result;
}

inline uint64_t packBmi2(uint64_t word) {
    return pext(__builtin_bswap64((word - kFirstChars) & kSextets), kSextets);
}

bool cpuHasBmi2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2");
}
#endif

// The last `count` (1 to 7) of `total` characters as a word, the missing ones zero:
// one load that ends with them and a shift when the text is long enough.
inline uint64_t loadShort(const char* in, size_t count, size_t total) {
    uint64_t word = 0;
    if (total >= 8) {
        std::memcpy(&word, in + count - 8, sizeof word);
        return word >> (64 - 8 * count);
    }
    for (size_t i = 0; i < count; ++i)
        word |= uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
    return word;
}

// Eight characters, of which at least the first `characters` are at or above "<", to the first
// count (0 to 6) of their six bytes, stored straight into out; the bytes made only of those
// characters are right. Returns count.
template <uint64_t (*Pack)(uint64_t)>
inline unsigned decodeWord(uint64_t word, unsigned char* out, unsigned count) {
    const unsigned char* const plain = kTables.plain;
    const uint64_t bits = Pack(word);
    switch (count) {
    case 6:
        out[5] = plain[bits & 255];
        [[fallthrough]];
    case 5:
        out[4] = plain[bits >> 8 & 255];
        [[fallthrough]];
    case 4:
        out[3] = plain[bits >> 16 & 255];
        [[fallthrough]];
    case 3:
        out[2] = plain[bits >> 24 & 255];
        [[fallthrough]];
    case 2:
        out[1] = plain[bits >> 32 & 255];
        [[fallthrough]];
    case 1:
        out[0] = plain[bits >> 40 & 255];
        [[fallthrough]];
    default:
        return count;
    }
}

// Kept out of line, one function per path: inlined into one caller, the BMI2 path would save and
// restore the registers that the portable one's constants need, a tenth of a short frame's time.
template <uint64_t (*Pack)(uint64_t)>
__attribute__((noinline)) void decode(const char* in, unsigned char* out, uint32_t m,
                                      int32_t* outLength) {
    unsigned char* const start = out;
    const char* const end = in + m;
    uint64_t word;
    for (; end - in >= 8; in += 8, out += 6) {
        std::memcpy(&word, in, sizeof word);
        if (belowRange(word) != 0)
            break;
        decodeWord<Pack>(word, out, 6);
    }
    // The last word: fewer than eight characters (the missing ones read as zero bytes, which are
    // below "<"), or one below "<". Only the characters before that one count, and of the bytes
    // only those whose eight bits they all give.
    if (in != end) {
        if (end - in < 8)
            word = loadShort(in, static_cast<size_t>(end - in), m);
        const auto characters = static_cast<unsigned>(__builtin_ctzll(belowRange(word)) / 8);
        out += decodeWord<Pack>(word, out, characters * 6 / 8);
    }
    *outLength = static_cast<int32_t>(out - start);
}

#if defined(__x86_64__) && !defined(SIXBIT_NO_BMI2)
// Read once at start-up; a call made before then takes the portable path, which gives the same
// bytes.
const bool kHasBmi2 = cpuHasBmi2();
#endif

} // namespace

void Encode6BitBuf(const unsigned char* in, char* out, uint32_t n, int32_t* outLength) {
    const unsigned char* const end = in + n;
    char* const start = out;
    for (; end - in >= 6; in += 6, out += 8) {
        const uint64_t word = encodeGroup(in) | uint64_t{encodeGroup(in + 3)} << 32;
        std::memcpy(out, &word, sizeof word);
    }
    if (end - in >= 3) {
        const uint32_t word = encodeGroup(in);
        std::memcpy(out, &word, sizeof word);
        in += 3;
        out += 4;
    }
    // A partial group: its missing bytes count as zero bits, so their tables stay out.
    if (const auto rest = static_cast<size_t>(end - in)) {
        const uint32_t word = kTables.first[in[0]] + (rest == 2 ? kTables.second[in[1]] : 0u);
        std::memcpy(out, &word, rest + 1);
        out += rest + 1;
    }
    *outLength = static_cast<int32_t>(out - start);
}

void Decode6BitBuf(const char* in, unsigned char* out, uint32_t m, int32_t* outLength) {
#if defined(__x86_64__) && !defined(SIXBIT_NO_BMI2)
    if (kHasBmi2) {
        decode<packBmi2>(in, out, m, outLength);
        return;
    }
#endif
    decode<packPortable>(in, out, m, outLength);
}
