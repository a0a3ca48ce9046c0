#pragma once

#include "CCRef.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace cocos2d {

// Decoded RGBA8888 pixels, top row first, not premultiplied. PNG and JPEG in, PNG and JPEG out.
class Image : public Ref {
public:
    Image() = default;

    // Reads the file through the file layer; false when missing or not decodable (logged with
    // the decoder's reason).
    bool initWithImageFile(const std::string& path);
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // Takes width x height RGBA8888 pixels, top row first.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height);

    const unsigned char* getData() const { return _data.data(); }
    ssize_t getDataLen() const { return static_cast<ssize_t>(_data.size()); }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    bool hasPremultipliedAlpha() const { return false; }

    // PNG, or JPEG for a ".jpg"/".jpeg" name; isToRGB drops alpha (JPEG always does).
    bool saveToFile(const std::string& filename, bool isToRGB = true) const;

    // Size limits of a decoded image; larger ones are refused before decoding.
    static constexpr int MAX_SIDE = 16384;
    static constexpr long long MAX_PIXELS = 8192LL * 8192LL;
    // Scans of a progressive JPEG; one with more is refused when its next scan starts.
    static constexpr int MAX_JPEG_SCANS = 100;

private:
    bool decode(const unsigned char* data, ssize_t dataLen, std::string& reason);

    std::vector<unsigned char> _data;
    int _width = 0;
    int _height = 0;
};

} // namespace cocos2d
