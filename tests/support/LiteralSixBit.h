#pragma once

// The six-bit codec written the plain way, one byte or character at a time through a bit
// accumulator, as the reference that the fast codec must match byte for byte. Tests and
// benchmarks only.
#include <cstdint>

namespace testsupport {

// The same contract as Encode6BitBuf and Decode6BitBuf.
void literalEncode6Bit(const unsigned char* in, char* out, uint32_t n, int32_t* outLength);
void literalDecode6Bit(const char* in, unsigned char* out, uint32_t m, int32_t* outLength);

} // namespace testsupport
