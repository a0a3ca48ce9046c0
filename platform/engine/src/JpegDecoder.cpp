#include "ImageDecoders.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <csetjmp>

namespace cocos2d {

namespace {

struct JpegErrors {
    // First, so that the library's pointer to it is a pointer to the whole.
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool endedEarly;
};

// Stops a progressive image after a number of scans, as libjpeg-turbo's own tools do: each scan
// may go over the whole image again, so a small file of many scans costs seconds otherwise.
struct JpegProgress {
    jpeg_progress_mgr manager;
    int maxScans;
};

void onError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    longjmp(errors->jump, 1);
}

// Warnings (damaged data) are counted, not printed; the decode goes on. Data that ends before
// the image does is noted: the library would fill the rest in grey.
void onMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    ++info->err->num_warnings;
    if (info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegErrors*>(info->err)->endedEarly = true;
}

void onProgress(j_common_ptr info) {
    const auto* progress = reinterpret_cast<const JpegProgress*>(info->progress);
    const auto* decompress = reinterpret_cast<const jpeg_decompress_struct*>(info);
    if (decompress->input_scan_number <= progress->maxScans)
        return;
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    std::snprintf(errors->message, sizeof errors->message, "more than %d scans",
                  progress->maxScans);
    longjmp(errors->jump, 1);
}

// Adobe's CMYK is stored inverted: each colour is its ink's value scaled by black.
void cmykToRgba(unsigned char* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        const unsigned k = pixels[3];
        for (int c = 0; c < 3; ++c)
            pixels[c] = static_cast<unsigned char>((pixels[c] * k + 127) / 255);
        pixels[3] = 255;
    }
}

// The frame that the library jumps back to holds nothing with a destructor: everything that
// outlives a failure belongs to the caller.
bool readJpeg(jpeg_decompress_struct& info, JpegErrors& errors, JpegProgress& progress,
              const unsigned char* data, size_t size, const ImageLimits& limits, DecodedImage& out,
              std::vector<JSAMPROW>& rows) {
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&info);
    info.progress = &progress.manager;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(errors.message, sizeof errors.message, "no image in the data");
        return false;
    }
    const JDIMENSION width = info.image_width;
    const JDIMENSION height = info.image_height;
    if (width > static_cast<JDIMENSION>(limits.maxSide) ||
        height > static_cast<JDIMENSION>(limits.maxSide) ||
        static_cast<long long>(width) * height > limits.maxPixels) {
        std::snprintf(errors.message, sizeof errors.message, "%ux%u is larger than allowed", width,
                      height);
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    if (info.output_width != width || info.output_height != height || info.output_components != 4) {
        std::snprintf(errors.message, sizeof errors.message, "unexpected output layout");
        return false;
    }

    const size_t rowBytes = static_cast<size_t>(width) * 4;
    out.rgba.resize(rowBytes * height);
    rows.resize(height);
    for (JDIMENSION y = 0; y < height; ++y)
        rows[y] = out.rgba.data() + rowBytes * y;
    while (info.output_scanline < height)
        jpeg_read_scanlines(&info, rows.data() + info.output_scanline,
                            height - info.output_scanline);
    // A file cut short, as a download cut off mid-body leaves it.
    if (errors.endedEarly) {
        std::snprintf(errors.message, sizeof errors.message, "the data ends early");
        return false;
    }
    if (cmyk)
        cmykToRgba(out.rgba.data(), static_cast<size_t>(width) * height);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

} // namespace

bool decodeJpeg(const unsigned char* data, size_t size, const ImageLimits& limits,
                DecodedImage& out, std::string& reason) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    JpegProgress progress{};
    progress.manager.progress_monitor = onProgress;
    progress.maxScans = limits.maxJpegScans;
    std::vector<JSAMPROW> rows;
    const bool decoded = readJpeg(info, errors, progress, data, size, limits, out, rows);
    jpeg_destroy_decompress(&info);
    if (!decoded) {
        out = DecodedImage();
        reason = errors.message;
    }
    return decoded;
}

} // namespace cocos2d
