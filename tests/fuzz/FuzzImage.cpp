// Image bytes through the engine's Image: what decodes keeps within the size limits and holds
// exactly its pixels.
#include "CCImage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cocos2d::Image image;
    if (!image.initWithImageData(data, static_cast<ssize_t>(size)))
        return 0;
    const long long width = image.getWidth();
    const long long height = image.getHeight();
    if (width <= 0 || height <= 0 || width > cocos2d::Image::MAX_SIDE ||
        height > cocos2d::Image::MAX_SIDE || width * height > cocos2d::Image::MAX_PIXELS ||
        image.getDataLen() != width * height * 4)
        std::abort();
    return 0;
}
