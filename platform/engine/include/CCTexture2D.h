#pragma once

#include "CCGL.h"
#include "CCGeometry.h"
#include "CCRef.h"

#include <sys/types.h>

namespace cocos2d {

class Image;

// A GL texture with its pixel size. Addressing clamps to the edge. With the null renderer it
// keeps its sizes and has no GL name (0).
class Texture2D : public Ref {
public:
    enum class PixelFormat {
        AUTO,
        RGBA8888,
        RGB888,
        // One byte of alpha per pixel.
        A8,
        NONE,
    };

    Texture2D();
    ~Texture2D() override;

    // Pixels top row first; dataLen must cover pixelsWide x pixelsHigh pixels of the format.
    // Sizes above the GL maximum, empty sizes and short data are refused.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    // Replaces a rectangle of pixels (offsetY counts rows from the top, as in initWithData);
    // a rectangle outside the texture is refused.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);
    bool initWithImage(Image* image);

    // Linear filtering.
    void setAntiAliasTexParameters();
    // Nearest-texel filtering.
    void setAliasTexParameters();

    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    const Size& getContentSize() const { return _contentSize; }
    // A position in texels as a texture coordinate, across and down: x / pixels wide and
    // y / pixels high, the division's bits, by the exact reciprocal when the size is a power of
    // two.
    float toU(float x) const {
        return _reciprocalWide != 0.0f ? x * _reciprocalWide : x / _pixelsWide;
    }
    float toV(float y) const {
        return _reciprocalHigh != 0.0f ? y * _reciprocalHigh : y / _pixelsHigh;
    }
    // The GL name; 0 with the null renderer or before init.
    GLuint getName() const { return _name; }

    static int getBytesPerPixel(PixelFormat format);

private:
    void applyFilter();

    GLuint _name = 0;
    PixelFormat _pixelFormat = PixelFormat::NONE;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    // 1 / size for a power of two, else 0.
    float _reciprocalWide = 0.0f;
    float _reciprocalHigh = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _antialias = true;
};

} // namespace cocos2d
