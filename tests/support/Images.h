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
// Empty pixels for bytes that the engine's decoder refuses.
Pixels decodeImage(const std::string& bytes);

// PNG layouts besides 8-bit RGBA. Grey takes each pixel's red; a palette holds the distinct
// colours (at most 256) with their alpha; 16-bit samples repeat each byte (0xAB as 0xABAB).
enum class PngLayout { Grey, GreyAlpha, Rgb, Palette, Rgba16, Interlaced };
std::string encodePngAs(const Pixels& pixels, PngLayout layout);
// A well-formed PNG whose header claims width x height RGBA pixels, with a few bytes of data.
std::string pngClaiming(uint32_t width, uint32_t height);

// JPEG layouts besides baseline YCbCr. Grey takes each pixel's red; CMYK is stored inverted as
// Adobe writes it, with full black, so that it shows the pixels' colours.
enum class JpegLayout { Grey, Cmyk, Progressive };
std::string encodeJpegAs(const Pixels& pixels, JpegLayout layout, int quality = 95);
// A progressive JPEG of the pixels whose last scan is repeated until the file holds `scans`
// scans (at least the 10 of a plain progressive file).
std::string jpegWithScans(const Pixels& pixels, int scans);
// The JPEG with its frame header changed to claim width x height.
std::string jpegClaiming(const std::string& jpeg, uint16_t width, uint16_t height);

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
