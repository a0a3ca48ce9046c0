#pragma once

// PNG through libpng and JPEG through libjpeg-turbo, into RGBA8888 pixels, top row first, not
// premultiplied.
#include <cstddef>
#include <string>
#include <vector>

namespace cocos2d {

// What a decoder accepts. The sizes are checked against the header before any pixel memory is
// taken; the scans of a progressive JPEG are counted as they arrive.
struct ImageLimits {
    int maxSide;
    long long maxPixels;
    int maxJpegScans;
};

struct DecodedImage {
    std::vector<unsigned char> rgba;
    int width = 0;
    int height = 0;
};

// False, with out emptied and the decoder's reason in reason, when the bytes do not decode
// within the limits.
bool decodePng(const unsigned char* data, size_t size, const ImageLimits& limits, DecodedImage& out,
               std::string& reason);
bool decodeJpeg(const unsigned char* data, size_t size, const ImageLimits& limits,
                DecodedImage& out, std::string& reason);

} // namespace cocos2d
