#pragma once

#include <cstdint>

// The six-bit codec of the game protocol: three bytes become four characters from "<" to "{",
// after a substitution and XOR of every byte; decoding undoes both.
//
// Neither function checks its output area: the caller provides room for ceil(4n/3) characters
// when encoding and floor(3m/4) bytes when decoding. Nothing is NUL-terminated.

// Writes ceil(4n/3) characters and stores that count in *outLength.
void Encode6BitBuf(const unsigned char* in, char* out, uint32_t n, int32_t* outLength);

// Reads characters up to the first one below "<" (or all m), writes the whole bytes they give,
// and stores their count in *outLength.
void Decode6BitBuf(const char* in, unsigned char* out, uint32_t m, int32_t* outLength);

// Output sizes for given input sizes.
constexpr uint32_t Encoded6BitLength(uint32_t n) {
    return static_cast<uint32_t>((static_cast<uint64_t>(n) * 4 + 2) / 3);
}
constexpr uint32_t Decoded6BitCapacity(uint32_t m) {
    return static_cast<uint32_t>(static_cast<uint64_t>(m) * 3 / 4);
}
