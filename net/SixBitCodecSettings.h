#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The five scrambling parameters of the six-bit codec. They are shared with the game server:
// both ends must use the same values.
namespace sixbit {

constexpr uint8_t EncodeXor = 0x5A;
constexpr uint8_t DecodeXorIn = 0x3C;
constexpr uint8_t DecodeXorOut = 0x81;

// A permutation of the byte values: x -> 167 x + 13 (mod 256); 167 is odd, so it is one-to-one.
constexpr std::array<uint8_t, 256> makeEncodeTable() {
    std::array<uint8_t, 256> table{};
    for (int x = 0; x < 256; ++x)
        table[static_cast<size_t>(x)] = static_cast<uint8_t>((x * 167 + 13) & 0xFF);
    return table;
}

constexpr std::array<uint8_t, 256> EncodeTable = makeEncodeTable();

// The inverse that the decoding rule needs:
// DecodeTable[EncodeTable[x] ^ EncodeXor ^ DecodeXorIn] ^ DecodeXorOut == x.
constexpr std::array<uint8_t, 256> makeDecodeTable() {
    std::array<uint8_t, 256> table{};
    for (int x = 0; x < 256; ++x) {
        const uint8_t mixed =
            static_cast<uint8_t>(EncodeTable[static_cast<size_t>(x)] ^ EncodeXor ^ DecodeXorIn);
        table[mixed] = static_cast<uint8_t>(x ^ DecodeXorOut);
    }
    return table;
}

constexpr std::array<uint8_t, 256> DecodeTable = makeDecodeTable();

} // namespace sixbit
