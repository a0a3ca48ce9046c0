/*
 * Produces and inspects image bytes for tests. Pixels holds RGBA rows from top to bottom, and
 * colours are read and written as packed 32-bit values. The simple encoders hand pixels to
 * stb_image_write, while encodePngAs and encodeJpegAs drive libpng and libjpeg directly to reach
 * other layouts. The byte-level helpers appendChunk and jpegSegments let pngClaiming assemble a
 * PNG from raw chunks, and let jpegWithScans and jpegClaiming splice or patch an encoded JPEG.
 * Decoding goes through the engine's Image class, and readFrame and boundsOfNot inspect what the
 * director's view drew.
 */
#include "Images.h"

#include "CCDirector.h"
#include "CCGLView.h"
#include "CCImage.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

namespace testsupport {

namespace {
// Has the shape of stb_image_write's output callback: context is the std::string passed as the
// user pointer, and each call appends one piece of the encoded file.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}
} // namespace

// Pixel (x, y) starts at byte (y * width + x) * 4, so in a 10-wide image (2, 1) starts at byte 48.
// memcpy reads the four bytes in host order, which on a little-endian host matches rgba(). The
// size_t cast keeps the product out of int range.
uint32_t Pixels::at(int x, int y) const {
    uint32_t colour = 0;
    std::memcpy(&colour, &rgba[(static_cast<size_t>(y) * width + x) * 4], 4);
    return colour;
}

void Pixels::set(int x, int y, uint32_t colour) {
    std::memcpy(&rgba[(static_cast<size_t>(y) * width + x) * 4], &colour, 4);
}

Pixels solidPixels(int width, int height, uint32_t colour) {
    // The buffer starts as width * height * 4 zero bytes, and then every pixel is overwritten.
    Pixels pixels{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels.set(x, y, colour);
    }
    return pixels;
}

std::string encodePng(const Pixels& pixels) {
    std::string out;
    // The stride is width * 4 bytes, one packed RGBA row.
    stbi_write_png_to_func(appendBytes, &out, pixels.width, pixels.height, 4, pixels.rgba.data(),
                           pixels.width * 4);
    return out;
}

std::string encodeJpeg(const Pixels& pixels, int quality) {
    std::string out;
    // JPEG has no alpha, so stb ignores the fourth component.
    stbi_write_jpg_to_func(appendBytes, &out, pixels.width, pixels.height, 4, pixels.rgba.data(),
                           quality);
    return out;
}

Pixels decodeImage(const std::string& bytes) {
    cocos2d::Image image;
    // A refused decode returns default Pixels, with zero size and no bytes.
    if (!image.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<ssize_t>(bytes.size())))
        return Pixels{};
    Pixels pixels{image.getWidth(), image.getHeight(), {}};
    // Copies getDataLen bytes of the decoded buffer, as the engine's Image holds them.
    pixels.rgba.assign(image.getData(), image.getData() + image.getDataLen());
    return pixels;
}

namespace {

// libpng's write callback; the io pointer set by png_set_write_fn is the output string.
void appendPng(png_structp png, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), size);
}

// The samples of one row in the layout's order.
std::vector<uint8_t> pngRow(const Pixels& pixels, int y, PngLayout layout,
                            const std::map<uint32_t, uint8_t>& palette) {
    std::vector<uint8_t> row;
    for (int x = 0; x < pixels.width; ++x) {
        const uint32_t colour = pixels.at(x, y);
        switch (layout) {
        case PngLayout::Grey:
            row.push_back(channel(colour, 0));
            break;
        case PngLayout::GreyAlpha:
            // Red serves as the grey sample, followed by alpha.
            row.insert(row.end(), {channel(colour, 0), channel(colour, 3)});
            break;
        case PngLayout::Rgb:
            row.insert(row.end(), {channel(colour, 0), channel(colour, 1), channel(colour, 2)});
            break;
        case PngLayout::Palette:
            // encodePngAs indexed every colour of these same pixels, so this lookup finds each
            // one.
            row.push_back(palette.at(colour));
            break;
        case PngLayout::Rgba16:
            for (int c = 0; c < 4; ++c)
                row.insert(row.end(), {channel(colour, c), channel(colour, c)});
            break;
        case PngLayout::Interlaced:
            // Interlaced rows are plain 8-bit RGBA; png_write_image performs the Adam7 passes from
            // these whole rows.
            for (int c = 0; c < 4; ++c)
                row.push_back(channel(colour, c));
            break;
        }
    }
    return row;
}

int pngColourType(PngLayout layout) {
    switch (layout) {
    case PngLayout::Grey:
        return PNG_COLOR_TYPE_GRAY;
    case PngLayout::GreyAlpha:
        return PNG_COLOR_TYPE_GRAY_ALPHA;
    case PngLayout::Rgb:
        return PNG_COLOR_TYPE_RGB;
    case PngLayout::Palette:
        return PNG_COLOR_TYPE_PALETTE;
    // Rgba16 and Interlaced both store RGBA; they differ only in the bit depth and interlace set
    // in png_set_IHDR.
    default:
        return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

void appendChunk(std::string& out, const char* type, const std::string& data) {
    // A PNG chunk is the data length as 4 big-endian bytes, the type, the data, and a CRC-32 over
    // type and data. An IEND chunk with no data therefore starts 00 00 00 00 "IEND".
    auto be32 = [&out](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>(value >> shift);
    };
    be32(static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    be32(static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Where each marker segment starts, SOI and EOI included; a scan's segment runs on over its
// entropy-coded data up to the next marker.
std::vector<size_t> jpegSegments(const std::string& jpeg) {
    std::vector<size_t> starts;
    size_t at = 0;
    while (at + 1 < jpeg.size()) {
        if (static_cast<uint8_t>(jpeg[at]) != 0xFF)
            throw std::runtime_error("jpegSegments: no marker where one belongs");
        starts.push_back(at);
        const auto marker = static_cast<uint8_t>(jpeg[at + 1]);
        if (marker == 0xD8) {
            at += 2;
            continue;
        }
        if (marker == 0xD9)
            break;
        // The length is big-endian and counts its own two bytes but not the marker. A segment at 2
        // with length 0x0011 has its next segment at 2 + 2 + 17 = 21.
        const size_t length = static_cast<size_t>(static_cast<uint8_t>(jpeg[at + 2])) << 8 |
                              static_cast<uint8_t>(jpeg[at + 3]);
        at += 2 + length;
        // Only a start-of-scan segment is followed by entropy-coded data that must be skipped.
        if (marker != 0xDA)
            continue;
        // Entropy-coded data: 0xFF 0x00 is a byte of it and 0xFF 0xD0 to 0xD7 restart markers.
        while (at + 1 < jpeg.size()) {
            const auto next = static_cast<uint8_t>(jpeg[at + 1]);
            // Stops at the first 0xFF whose next byte is neither 0x00 nor a restart marker; that
            // position is where the next segment starts.
            if (static_cast<uint8_t>(jpeg[at]) == 0xFF && next != 0 && (next < 0xD0 || next > 0xD7))
                break;
            ++at;
        }
    }
    return starts;
}

} // namespace

std::string encodePngAs(const Pixels& pixels, PngLayout layout) {
    // Palette indices follow first appearance, scanning row by row; each index equals the palette
    // size at that moment, so indices stay within 0 to 255.
    std::map<uint32_t, uint8_t> palette;
    png_color colours[256];
    png_byte alphas[256];
    if (layout == PngLayout::Palette) {
        for (size_t i = 0; i < pixels.rgba.size(); i += 4) {
            uint32_t colour = 0;
            std::memcpy(&colour, &pixels.rgba[i], 4);
            if (palette.count(colour) != 0)
                continue;
            // A 257th distinct colour throws before any libpng struct is created.
            if (palette.size() == 256)
                throw std::runtime_error("encodePngAs: more than 256 colours for a palette");
            const auto index = static_cast<uint8_t>(palette.size());
            palette[colour] = index;
            colours[index] = {channel(colour, 0), channel(colour, 1), channel(colour, 2)};
            alphas[index] = channel(colour, 3);
        }
    }
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendPng, nullptr);
    // Only Rgba16 gets bit depth 16; every other layout uses 8.
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width),
                 static_cast<png_uint_32>(pixels.height), layout == PngLayout::Rgba16 ? 16 : 8,
                 pngColourType(layout),
                 layout == PngLayout::Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout == PngLayout::Palette) {
        png_set_PLTE(png, info, colours, static_cast<int>(palette.size()));
        // tRNS gives each palette entry its alpha, so transparent palette colours are kept.
        png_set_tRNS(png, info, alphas, static_cast<int>(palette.size()), nullptr);
    }
    png_write_info(png, info);
    // All rows are built first and kept in rows until png_write_image returns, because pointers
    // only refer into their buffers.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_bytep> pointers;
    for (int y = 0; y < pixels.height; ++y)
        rows.push_back(pngRow(pixels, y, layout, palette));
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string pngClaiming(uint32_t width, uint32_t height) {
    std::string header;
    // Width and height go in as 4 big-endian bytes each, as IHDR requires.
    for (uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            header += static_cast<char>(value >> shift);
    }
    // The brace form keeps the zeros as characters, giving five bytes: bit depth 8, colour type 6,
    // and compression, filter and interlace 0. Together with the eight size bytes that makes
    // IHDR's 13.
    header += std::string{8, 6, 0, 0, 0}; // 8-bit RGBA, not interlaced
    // One filter byte and one pixel, compressed.
    const unsigned char row[5] = {0, 1, 2, 3, 4};
    unsigned char packed[64];
    uLongf packedSize = sizeof packed;
    // compress writes a zlib stream, as IDAT needs, and sets packedSize to its length.
    compress(packed, &packedSize, row, sizeof row);
    // The fixed eight-byte PNG signature.
    std::string out = "\x89PNG\r\n\x1a\n";
    appendChunk(out, "IHDR", header);
    appendChunk(out, "IDAT", std::string(reinterpret_cast<const char*>(packed), packedSize));
    appendChunk(out, "IEND", "");
    return out;
}

std::string encodeJpegAs(const Pixels& pixels, JpegLayout layout, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates buffer and sets size during compression; the output copy is taken
    // before std::free releases it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(pixels.width);
    info.image_height = static_cast<JDIMENSION>(pixels.height);
    // Cmyk and Progressive both pass four samples per pixel; for Progressive the fourth is alpha,
    // which JCS_EXT_RGBA ignores.
    info.input_components = layout == JpegLayout::Grey ? 1 : 4;
    info.in_color_space = layout == JpegLayout::Grey   ? JCS_GRAYSCALE
                          : layout == JpegLayout::Cmyk ? JCS_CMYK
                                                       : JCS_EXT_RGBA;
    // jpeg_set_defaults reads in_color_space, so it must come after the colour space is set, and
    // jpeg_simple_progression must follow the defaults.
    jpeg_set_defaults(&info);
    // TRUE keeps the quantisation tables within baseline range.
    jpeg_set_quality(&info, quality, TRUE);
    if (layout == JpegLayout::Progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row;
    for (int y = 0; y < pixels.height; ++y) {
        row.clear();
        for (int x = 0; x < pixels.width; ++x) {
            const uint32_t colour = pixels.at(x, y);
            if (layout == JpegLayout::Grey)
                row.push_back(channel(colour, 0));
            else if (layout == JpegLayout::Cmyk)
                row.insert(row.end(),
                           {channel(colour, 0), channel(colour, 1), channel(colour, 2), 255});
            else
                row.insert(row.end(), {channel(colour, 0), channel(colour, 1), channel(colour, 2),
                                       channel(colour, 3)});
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string jpegWithScans(const Pixels& pixels, int scans) {
    const std::string jpeg = encodeJpegAs(pixels, JpegLayout::Progressive);
    const std::vector<size_t> segments = jpegSegments(jpeg);
    int present = 0;
    size_t lastScan = 0;
    for (size_t start : segments) {
        // present counts the start-of-scan segments, and lastScan is where the final one starts.
        if (static_cast<uint8_t>(jpeg[start + 1]) == 0xDA) {
            ++present;
            lastScan = start;
        }
    }
    // jpegSegments records EOI before it stops, so the last start is the EOI marker, and the last
    // scan runs up to it.
    const size_t end = segments.back();
    std::string out = jpeg.substr(0, end);
    const std::string scan = jpeg.substr(lastScan, end - lastScan);
    // Copies go just before EOI. With present 10 and scans 12, two copies are added; a request of
    // 10 or fewer adds none.
    for (int i = present; i < scans; ++i)
        out += scan;
    return out + jpeg.substr(end);
}

std::string jpegClaiming(const std::string& jpeg, uint16_t width, uint16_t height) {
    std::string out = jpeg;
    for (size_t start : jpegSegments(jpeg)) {
        const auto marker = static_cast<uint8_t>(jpeg[start + 1]);
        // Only the SOF0 to SOF2 markers (baseline, extended sequential and progressive) carry the
        // frame header patched here.
        if (marker < 0xC0 || marker > 0xC2)
            continue;
        // After 0xFF, the marker, two length bytes and one precision byte, the height sits at
        // offsets 5 and 6 and the width at 7 and 8, both big-endian. out has the same layout as
        // jpeg, so these offsets apply to it.
        out[start + 5] = static_cast<char>(height >> 8);
        out[start + 6] = static_cast<char>(height);
        out[start + 7] = static_cast<char>(width >> 8);
        out[start + 8] = static_cast<char>(width);
    }
    return out;
}

Pixels readFrame() {
    Pixels frame;
    cocos2d::GLView* view = cocos2d::Director::getInstance()->getOpenGLView();
    // Having no view, or a view that cannot read its frame, yields empty Pixels.
    if (view == nullptr || !view->readFramePixels(frame.rgba, frame.width, frame.height))
        return Pixels{};
    return frame;
}

PixelRect boundsOfNot(const Pixels& frame, uint32_t background) {
    // The minimums start past the frame and the maximums at -1, so the first differing pixel sets
    // all four.
    int minX = frame.width, minY = frame.height, maxX = -1, maxY = -1;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // fromBottom counts y from the bottom row, so the rectangle is in scene coordinates.
            if (frame.fromBottom(x, y) == background)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // If maxX is still -1, every pixel matched the background, giving the all-zero rectangle.
    if (maxX < 0)
        return PixelRect{};
    // The bounds are inclusive, hence the + 1; a single differing pixel at (3, 5) gives {3, 5, 1,
    // 1}.
    return PixelRect{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

} // namespace testsupport
