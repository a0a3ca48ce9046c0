#include "CCImage.h"

#include "CCData.h"
#include "CCFileUtils.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>

namespace cocos2d {

namespace {
bool endsWithNoCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}
} // namespace

bool Image::initWithImageFile(const std::string& path) {
    const Data data = FileUtils::getInstance()->getDataFromFile(path);
    return !data.isNull() && initWithImageData(data.getBytes(), data.getSize());
}

bool Image::isPngOrJpeg(const unsigned char* data, ssize_t dataLen) {
    static const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF};
    return (dataLen >= 8 && std::memcmp(data, png, sizeof(png)) == 0) ||
           (dataLen >= 3 && std::memcmp(data, jpeg, sizeof(jpeg)) == 0);
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    // Only PNG and JPEG reach the decoder.
    if (data == nullptr || dataLen <= 0 || dataLen > INT_MAX || !isPngOrJpeg(data, dataLen))
        return false;
    const int len = static_cast<int>(dataLen);
    int width = 0;
    int height = 0;
    int channels = 0;
    // Sizes first: a header that claims a huge image is refused before any pixel is decoded.
    if (stbi_info_from_memory(data, len, &width, &height, &channels) == 0 || width <= 0 ||
        height <= 0 || width > MAX_SIDE || height > MAX_SIDE ||
        static_cast<int64_t>(width) * height > MAX_PIXELS)
        return false;
    stbi_uc* pixels = stbi_load_from_memory(data, len, &width, &height, &channels, 4);
    if (pixels == nullptr)
        return false;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    _data.assign(pixels, pixels + size);
    stbi_image_free(pixels);
    _width = width;
    _height = height;
    return true;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height) {
    if (data == nullptr || width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE ||
        static_cast<int64_t>(width) * height > MAX_PIXELS)
        return false;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (dataLen < 0 || static_cast<size_t>(dataLen) < size)
        return false;
    _data.assign(data, data + size);
    _width = width;
    _height = height;
    return true;
}

bool Image::saveToFile(const std::string& filename, bool isToRGB) const {
    if (_data.empty())
        return false;
    const bool jpeg = endsWithNoCase(filename, ".jpg") || endsWithNoCase(filename, ".jpeg");
    const int channels = jpeg || isToRGB ? 3 : 4;
    std::vector<unsigned char> rgb;
    const unsigned char* pixels = _data.data();
    if (channels == 3) {
        const size_t count = static_cast<size_t>(_width) * static_cast<size_t>(_height);
        rgb.resize(count * 3);
        for (size_t i = 0; i < count; ++i)
            std::memcpy(&rgb[i * 3], &_data[i * 4], 3);
        pixels = rgb.data();
    }
    if (jpeg)
        return stbi_write_jpg(filename.c_str(), _width, _height, channels, pixels, 90) != 0;
    return stbi_write_png(filename.c_str(), _width, _height, channels, pixels, _width * channels) !=
           0;
}

} // namespace cocos2d
