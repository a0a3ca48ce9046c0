#include "TileNames.h"

#include "Tile.h"

#include <cstring>

namespace tilenames {

namespace {

struct LayerNames {
    const char* atlas;
    const char* frame;
};

constexpr LayerNames kLayers[kLayerCount] = {
    {"scene/tiles/tiles", "tiles"},
    {"scene/smtiles/smtiles", "smtiles"},
    {"scene/objects/obj", "obj"},
};

// Names are put together in a buffer and assigned once, which a warm string takes without
// allocating. Each writer returns the end of what it wrote.
char* putText(char* at, const char* text) {
    const size_t length = std::strlen(text);
    std::memcpy(at, text, length);
    return at + length;
}

// Decimal digits of value, at least minDigits of them (zero-padded), as "%0*d" writes them.
char* putDecimal(char* at, int64_t value, int minDigits = 1) {
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *at++ = '-';
    for (int i = count; i < minDigits; ++i)
        *at++ = '0';
    while (count > 0)
        *at++ = digits[--count];
    return at;
}

// Six digits, zero-padded: every 16-bit image index fits.
char* putSixDigits(char* at, uint32_t value) {
    for (int i = 5; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return at + 6;
}

// The longest prefix, two numbers of at most 20 digits and a sign, "_" and ".png".
constexpr size_t kNameCapacity = 80;

} // namespace

void FrameName(int layer, uint8_t library, uint16_t image, std::string& out) {
    char name[kNameCapacity];
    char* at = putText(name, kLayers[layer].frame);
    at = putDecimal(at, library);
    *at++ = '_';
    at = putSixDigits(at, image);
    at = putText(at, ".png");
    out.assign(name, static_cast<size_t>(at - name));
}

void AtlasName(int layer, uint8_t library, int32_t index, std::string& out) {
    char name[kNameCapacity];
    char* at = putText(name, kLayers[layer].atlas);
    at = putDecimal(at, library);
    *at++ = '_';
    at = putDecimal(at, index);
    out.assign(name, static_cast<size_t>(at - name));
}

} // namespace tilenames
