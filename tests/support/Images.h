#pragma once

// Images for tests: pixel buffers, PNG and JPEG bytes, and the frames the engine drew.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A colour packed as bytes r, g, b, a from the lowest.
constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{a} << 24;
}
constexpr uint8_t channel(uint32_t colour, int index) {
    return static_cast<uint8_t>(colour >> (8 * index));
}

// RGBA pixels, rows top to bottom.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    uint32_t at(int x, int y) const;
    void set(int x, int y, uint32_t colour);
    // Pixel x of row y counted from the bottom, as scene coordinates run.
    uint32_t fromBottom(int x, int y) const { return at(x, height - 1 - y); }
};

Pixels solidPixels(int width, int height, uint32_t colour);

std::string encodePng(const Pixels& pixels);
std::string encodeJpeg(const Pixels& pixels, int quality = 95);
// Empty pixels for bytes that do not decode.
Pixels decodeImage(const std::string& bytes);

// The last frame of the director's view; empty when nothing was drawn.
Pixels readFrame();

// The smallest rectangle {x, y from the bottom, width, height} holding every pixel of a frame
// that differs from the background; all zero when none does.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect& r) const {
        return x == r.x && y == r.y && width == r.width && height == r.height;
    }
};
PixelRect boundsOfNot(const Pixels& frame, uint32_t background);

} // namespace testsupport
