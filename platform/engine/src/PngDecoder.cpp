/*
 * Decodes a PNG held in memory into RGBA8888 with libpng, within ImageLimits. decodePng makes
 * libpng's structs and points its reads at a cursor over the bytes; readPng, the frame that errors
 * jump back to, reads the header, checks the size before taking memory, sets transforms so every
 * format yields four bytes per pixel and reads the rows straight into out. Any libpng error stores
 * its text and longjmps into readPng, which returns false; decodePng then frees the structs and
 * empties out.
 */
#include "ImageDecoders.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace cocos2d {

namespace {

// offset never passes size, as readInput checks each read first.
struct PngInput {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

struct PngErrors {
    char message[192];
};

// libpng needs this handler not to return; png_longjmp goes back to readPng's setjmp.
void onError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    png_longjmp(png, 1);
}

// Complaints about ancillary chunks do not stop a decode.
void onWarning(png_structp, png_const_charp) {}

void readInput(png_structp png, png_bytep out, size_t length) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    // Written as a subtraction because offset never exceeds size, so unlike offset + length it
    // cannot wrap.
    if (length > input->size - input->offset)
        png_error(png, "the data ends early");
    std::memcpy(out, input->data + input->offset, length);
    input->offset += length;
}

// The frame that libpng jumps back to holds nothing with a destructor: everything that outlives
// a failure belongs to the caller.
bool readPng(png_structp png, png_infop info, const ImageLimits& limits, DecodedImage& out,
             std::vector<png_bytep>& rows) {
    // Nonzero when onError jumps back here.
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Only the pixels count: colour profiles, texts and the rest are passed over unread.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // The header and the chunks before the pixels; row memory comes later.
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // The product is taken in long long so two large sides cannot wrap before the pixel check.
    if (width > static_cast<png_uint_32>(limits.maxSide) ||
        height > static_cast<png_uint_32>(limits.maxSide) ||
        static_cast<long long>(width) * height > limits.maxPixels) {
        char message[64];
        std::snprintf(message, sizeof message, "%ux%u is larger than allowed", width, height);
        // onError copies the text into errors before the jump, so this local buffer need not
        // outlive it.
        png_error(png, message);
    }

    // Palettes, low-bit grey and transparency become 8-bit channels, 16-bit drops to 8, grey
    // becomes RGB, and opaque alpha is added where none exists; the update makes rowbytes reflect
    // these.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Any format the transforms leave at other than 4 bytes a pixel is refused: width 10 must give
    // 40.
    if (png_get_rowbytes(png, info) != rowBytes)
        png_error(png, "unexpected row layout");

    out.rgba.resize(rowBytes * height);
    rows.resize(height);
    // Rows point into out, so libpng writes pixels in place, top row first.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = out.rgba.data() + rowBytes * y;
    png_read_image(png, rows.data());
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

} // namespace

bool decodePng(const unsigned char* data, size_t size, const ImageLimits& limits, DecodedImage& out,
               std::string& reason) {
    PngErrors errors{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, onError, onWarning);
    if (png == nullptr) {
        reason = "libpng cannot start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        reason = "libpng cannot start";
        return false;
    }
    PngInput input{data, size, 0};
    png_set_read_fn(png, &input, readInput);
    std::vector<png_bytep> rows;
    const bool decoded = readPng(png, info, limits, out, rows);
    // Both structs are freed on success and on failure.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) {
        out = DecodedImage();
        reason = errors.message;
    }
    return decoded;
}

} // namespace cocos2d
