/*
 * Wraps one GL texture. initWithData checks the size and data length and uploads the pixels,
 * updateWithData replaces a sub-rectangle, and the filter follows the antialias flag. Without a GL
 * device the object still records its format and sizes, so code on the null renderer sees the same
 * dimensions. All binding goes through GLDevice so that its cached bound texture stays correct.
 */
#include "CCTexture2D.h"

#include "CCConsole.h"
#include "CCImage.h"
#include "GLDevice.h"

#include <cstdint>
#include <cstring>

namespace cocos2d {

namespace {
// 2^-k for a size 2^k (made from its exponent bits: multiplying by it gives the division's
// bits); 0 for any other size.
float exactReciprocal(int size) {
    // With 256, the 8 trailing zero bits give an exponent field of 127 - 8 = 119 with an empty
    // mantissa, which is exactly 2^-8 = 1/256. 100 is not a power of two and gives 0.
    if (size <= 0 || (size & (size - 1)) != 0)
        return 0.0f;
    const uint32_t bits = static_cast<uint32_t>(127 - __builtin_ctz(static_cast<unsigned>(size)))
                          << 23;
    float reciprocal;
    std::memcpy(&reciprocal, &bits, sizeof reciprocal);
    return reciprocal;
}

struct GLFormat {
    GLenum format;
    GLenum type;
};

GLFormat glFormat(Texture2D::PixelFormat format) {
    switch (format) {
    case Texture2D::PixelFormat::RGB888:
        return {GL_RGB, GL_UNSIGNED_BYTE};
    case Texture2D::PixelFormat::A8:
        return {GL_ALPHA, GL_UNSIGNED_BYTE};
    default:
        // RGBA8888 and every other format upload as RGBA bytes. The same enum also serves as the
        // internal format in TexImage2D.
        return {GL_RGBA, GL_UNSIGNED_BYTE};
    }
}
} // namespace

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    // existing() never opens a device, and deleteTexture ignores name 0, so a texture that was
    // never uploaded costs no GL call.
    if (GLDevice* device = GLDevice::existing())
        device->deleteTexture(_name);
}

int Texture2D::getBytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::AUTO:
    case PixelFormat::RGBA8888:
        return 4;
    case PixelFormat::RGB888:
        return 3;
    case PixelFormat::A8:
        return 1;
    default:
        // Zero marks a format that initWithData refuses.
        return 0;
    }
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat,
                             int pixelsWide, int pixelsHigh, const Size& contentSize) {
    if (pixelFormat == PixelFormat::AUTO)
        pixelFormat = PixelFormat::RGBA8888;
    const int bytesPerPixel = getBytesPerPixel(pixelFormat);
    GLDevice* device = GLDevice::get();
    // get() may open the device on first use; without a device, the largest side comes from
    // Image::MAX_SIDE.
    const int maxSize = device != nullptr ? device->getMaxTextureSize() : Image::MAX_SIDE;
    if (data == nullptr || bytesPerPixel == 0 || pixelsWide <= 0 || pixelsHigh <= 0 ||
        pixelsWide > maxSize || pixelsHigh > maxSize) {
        log("Texture2D: refused %dx%d texture (largest side %d)", pixelsWide, pixelsHigh, maxSize);
        return false;
    }
    // Computed in long long so that large sides cannot overflow int before the comparison; 4096 by
    // 4096 RGBA, for example, needs 67,108,864 bytes.
    const long long needed = static_cast<long long>(pixelsWide) * pixelsHigh * bytesPerPixel;
    if (dataLen < needed)
        return false;

    if (device != nullptr) {
        const GLFunctions& gl = device->gl();
        // A texture that is initialised again keeps its GL name and uploads into it.
        if (_name == 0)
            gl.GenTextures(1, &_name);
        device->bindTexture(_name);
        const GLFormat f = glFormat(pixelFormat);
        gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.format), pixelsWide, pixelsHigh, 0,
                      f.format, f.type, data);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    _pixelFormat = pixelFormat;
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    // Zero for any side that is not a power of two.
    _reciprocalWide = exactReciprocal(pixelsWide);
    _reciprocalHigh = exactReciprocal(pixelsHigh);
    _contentSize = contentSize;
    // initWithImage sets the real value after this returns.
    _hasPremultipliedAlpha = false;
    applyFilter();
    return true;
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    // Bounds are tested as width > _pixelsWide - offsetX so that no sum can overflow: on a 64-wide
    // texture, offset 60 with width 8 fails because 8 > 4.
    if (data == nullptr || _pixelFormat == PixelFormat::NONE || offsetX < 0 || offsetY < 0 ||
        width <= 0 || height <= 0 || width > _pixelsWide - offsetX ||
        height > _pixelsHigh - offsetY)
        return false;
    GLDevice* device = GLDevice::existing();
    // Without a device or a GL name, the checked update succeeds with nothing to upload.
    if (device == nullptr || _name == 0)
        return true;
    device->bindTexture(_name);
    const GLFormat f = glFormat(_pixelFormat);
    device->gl().TexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, f.format, f.type,
                               data);
    return true;
}

bool Texture2D::initWithImage(Image* image) {
    if (image == nullptr || image->getDataLen() == 0)
        return false;
    const int w = image->getWidth();
    const int h = image->getHeight();
    // Images always upload as RGBA8888 with a content size equal to the pixel size, so getDataLen
    // must cover width * height * 4 bytes.
    if (!initWithData(image->getData(), image->getDataLen(), PixelFormat::RGBA8888, w, h,
                      Size(static_cast<float>(w), static_cast<float>(h))))
        return false;
    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return true;
}

void Texture2D::setAntiAliasTexParameters() {
    _antialias = true;
    applyFilter();
}

void Texture2D::setAliasTexParameters() {
    _antialias = false;
    applyFilter();
}

void Texture2D::applyFilter() {
    GLDevice* device = GLDevice::existing();
    if (device == nullptr || _name == 0)
        return;
    const GLint filter = _antialias ? GL_LINEAR : GL_NEAREST;
    // Binding here changes GLDevice's cached bound texture.
    device->bindTexture(_name);
    device->gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    device->gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

} // namespace cocos2d
