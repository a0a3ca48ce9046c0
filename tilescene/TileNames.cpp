#include "TileNames.h"

#include "Tile.h"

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

// Decimal digits of value, at least minDigits of them (zero-padded), as "%0*d" writes them.
void appendDecimal(std::string& out, int64_t value, int minDigits = 1) {
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        out.push_back('-');
    for (int i = count; i < minDigits; ++i)
        out.push_back('0');
    while (count > 0)
        out.push_back(digits[--count]);
}

} // namespace

void FrameName(int layer, uint8_t library, uint16_t image, std::string& out) {
    out.assign(kLayers[layer].frame);
    appendDecimal(out, library);
    out.push_back('_');
    appendDecimal(out, image, 6);
    out.append(".png");
}

void AtlasName(int layer, uint8_t library, int32_t index, std::string& out) {
    out.assign(kLayers[layer].atlas);
    appendDecimal(out, library);
    out.push_back('_');
    appendDecimal(out, index);
}

} // namespace tilenames
