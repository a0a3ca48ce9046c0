#include "Images.h"

#include "CCDirector.h"
#include "CCGLView.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>

namespace testsupport {

namespace {
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}
} // namespace

uint32_t Pixels::at(int x, int y) const {
    uint32_t colour = 0;
    std::memcpy(&colour, &rgba[(static_cast<size_t>(y) * width + x) * 4], 4);
    return colour;
}

void Pixels::set(int x, int y, uint32_t colour) {
    std::memcpy(&rgba[(static_cast<size_t>(y) * width + x) * 4], &colour, 4);
}

Pixels solidPixels(int width, int height, uint32_t colour) {
    Pixels pixels{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels.set(x, y, colour);
    }
    return pixels;
}

std::string encodePng(const Pixels& pixels) {
    std::string out;
    stbi_write_png_to_func(appendBytes, &out, pixels.width, pixels.height, 4, pixels.rgba.data(),
                           pixels.width * 4);
    return out;
}

std::string encodeJpeg(const Pixels& pixels, int quality) {
    std::string out;
    stbi_write_jpg_to_func(appendBytes, &out, pixels.width, pixels.height, 4, pixels.rgba.data(),
                           quality);
    return out;
}

Pixels decodeImage(const std::string& bytes) {
    Pixels pixels;
    int channels = 0;
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &pixels.width,
                                          &pixels.height, &channels, 4);
    if (data == nullptr)
        return Pixels{};
    pixels.rgba.assign(data, data + static_cast<size_t>(pixels.width) * pixels.height * 4);
    stbi_image_free(data);
    return pixels;
}

Pixels readFrame() {
    Pixels frame;
    cocos2d::GLView* view = cocos2d::Director::getInstance()->getOpenGLView();
    if (view == nullptr || !view->readFramePixels(frame.rgba, frame.width, frame.height))
        return Pixels{};
    return frame;
}

PixelRect boundsOfNot(const Pixels& frame, uint32_t background) {
    int minX = frame.width, minY = frame.height, maxX = -1, maxY = -1;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (frame.fromBottom(x, y) == background)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0)
        return PixelRect{};
    return PixelRect{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

} // namespace testsupport
