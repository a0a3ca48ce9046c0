/*
 * Loads a picture into an RGBA byte buffer with its width and height, from a file, from encoded
 * bytes or from raw pixels, and writes it back out as PNG or JPEG. File and memory input both go
 * through decode, which picks a decoder by the leading bytes and hands it the size limits. The
 * buffer and size change only when a decode or raw copy succeeds, so a failed call keeps the
 * earlier picture.
 */
#include "CCImage.h"

#include "CCConsole.h"
#include "CCData.h"
#include "CCFileUtils.h"
#include "ImageDecoders.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace cocos2d {

namespace {
bool endsWithNoCase(const std::string& text, const std::string& suffix) {
    // A text shorter than the suffix cannot end with it; otherwise the compare runs backwards from
    // both ends.
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}
} // namespace

bool Image::initWithImageFile(const std::string& path) {
    const Data data = FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull()) {
        // The file layer has logged a missing file, but not an empty one.
        if (FileUtils::getInstance()->isFileExist(path))
            log("Image: %s does not decode: the file is empty", path.c_str());
        return false;
    }
    std::string reason;
    if (decode(data.getBytes(), data.getSize(), reason))
        return true;
    log("Image: %s does not decode: %s", path.c_str(), reason.c_str());
    return false;
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    std::string reason;
    return decode(data, dataLen, reason);
}

bool Image::decode(const unsigned char* data, ssize_t dataLen, std::string& reason) {
    static const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF};
    static constexpr ImageLimits limits{MAX_SIDE, MAX_PIXELS, MAX_JPEG_SCANS};
    DecodedImage decoded;
    // A negative length counts as zero, which fails both signature checks below and reports
    // neither format.
    const auto size = static_cast<size_t>(std::max<ssize_t>(dataLen, 0));
    bool ok = false;
    // The format is chosen only from the first bytes of the data; a file name's extension plays no
    // part here.
    if (data != nullptr && size >= sizeof png && std::memcmp(data, png, sizeof png) == 0) {
        ok = decodePng(data, size, limits, decoded, reason);
    } else if (data != nullptr && size >= sizeof jpeg &&
               std::memcmp(data, jpeg, sizeof jpeg) == 0) {
        ok = decodeJpeg(data, size, limits, decoded, reason);
    } else {
        reason = "neither PNG nor JPEG";
    }
    if (!ok)
        return false;
    // These are set only after success: on failure _data, _width and _height keep their earlier
    // values.
    _data = std::move(decoded.rgba);
    _width = decoded.width;
    _height = decoded.height;
    return true;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height) {
    // The pixel count is formed in 64 bits, so two large sides cannot overflow int before being
    // checked against MAX_PIXELS.
    if (data == nullptr || width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE ||
        static_cast<int64_t>(width) * height > MAX_PIXELS)
        return false;
    // Four bytes a pixel: a 2 by 3 picture needs 24 bytes, and a longer dataLen is allowed, with
    // only those 24 copied.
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
    // JPEG has no alpha, so a JPEG name forces three channels just as isToRGB does.
    const int channels = jpeg || isToRGB ? 3 : 4;
    std::vector<unsigned char> rgb;
    const unsigned char* pixels = _data.data();
    if (channels == 3) {
        const size_t count = static_cast<size_t>(_width) * static_cast<size_t>(_height);
        rgb.resize(count * 3);
        // Keeps the first three bytes of each four-byte pixel and drops alpha.
        for (size_t i = 0; i < count; ++i)
            std::memcpy(&rgb[i * 3], &_data[i * 4], 3);
        pixels = rgb.data();
    }
    // Encoded in memory: the encoder's own file writing does not notice a full disk.
    std::string encoded;
    const auto append = [](void* context, void* bytes, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(bytes),
                                                   static_cast<size_t>(size));
    };
    // 90 is the JPEG quality; the PNG row stride is width times channels, e.g. 400 bytes for a
    // 100-pixel RGBA row.
    const int written =
        jpeg ? stbi_write_jpg_to_func(append, &encoded, _width, _height, channels, pixels, 90)
             : stbi_write_png_to_func(append, &encoded, _width, _height, channels, pixels,
                                      _width * channels);
    // The writers return 0 on failure, and then nothing reaches the file.
    if (written == 0)
        return false;
    // The file layer replaces the file whole: a failed write keeps an earlier picture.
    return FileUtils::getInstance()->writeStringToFile(encoded, filename);
}

} // namespace cocos2d
