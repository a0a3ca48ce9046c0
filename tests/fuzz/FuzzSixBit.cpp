// The six-bit decoder on any text: it writes no more than its stated bound, and what it gives
// comes back unchanged through the encoder and the decoder.
#include "SixBitCodec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    const auto length = static_cast<uint32_t>(size);
    // Exact sizes, so that a write past the bound is caught.
    std::vector<unsigned char> decoded(Decoded6BitCapacity(length));
    int32_t decodedLength = -1;
    Decode6BitBuf(text, decoded.data(), length, &decodedLength);
    if (decodedLength < 0 || static_cast<size_t>(decodedLength) > decoded.size())
        std::abort();

    std::vector<char> encoded(Encoded6BitLength(static_cast<uint32_t>(decodedLength)));
    int32_t encodedLength = -1;
    Encode6BitBuf(decoded.data(), encoded.data(), static_cast<uint32_t>(decodedLength),
                  &encodedLength);
    if (static_cast<size_t>(encodedLength) != encoded.size())
        std::abort();
    std::vector<unsigned char> again(Decoded6BitCapacity(static_cast<uint32_t>(encodedLength)));
    int32_t againLength = -1;
    Decode6BitBuf(encoded.data(), again.data(), static_cast<uint32_t>(encodedLength), &againLength);
    if (againLength != decodedLength ||
        (decodedLength > 0 &&
         std::memcmp(again.data(), decoded.data(), static_cast<size_t>(decodedLength)) != 0))
        std::abort();
    return 0;
}
