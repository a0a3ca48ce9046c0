/*
 * Keeps an RGBA buffer beside an engine texture made from it, so writes go to memory and reach the
 * GPU only through UpdateTexture. SetData, SetSquareData and SetCircleData convert upward y to
 * buffer rows. The two brushes take their bounds from brushSpan. ResetData fills the buffer and
 * records the reset colour, which SetCircleData fades to and uses to spot pixels not yet painted.
 */
#include "CustomTexture2D.h"

#include "CCConsole.h"
#include "CCImage.h"

#include <algorithm>
#include <cmath>
#include <new>

using namespace cocos2d;

namespace {

void store(uint8_t* at, const Color4B& color) {
    at[0] = color.r;
    at[1] = color.g;
    at[2] = color.b;
    at[3] = color.a;
}

} // namespace

CustomTexture2D* CustomTexture2D::create(int width, int height, const Color4B& color) {
    // Larger sides than any texture may have are refused before the buffer is made.
    if (width <= 0 || height <= 0 || width > Image::MAX_SIDE || height > Image::MAX_SIDE)
        return nullptr;
    auto* texture = new CustomTexture2D();
    // Computed in 64 bits so the largest allowed sides cannot overflow int.
    const int64_t bytes = int64_t{width} * height * 4;
    // nothrow turns an allocation failure into the null checked below.
    texture->_pixels.reset(new (std::nothrow) uint8_t[bytes]);
    if (texture->_pixels == nullptr) {
        delete texture;
        return nullptr;
    }
    texture->_width = width;
    texture->_height = height;
    // The buffer is filled before initWithData so the first upload already shows the colour.
    texture->ResetData(color);
    if (!texture->initWithData(texture->_pixels.get(), bytes, PixelFormat::RGBA8888, width, height,
                               Size(static_cast<float>(width), static_cast<float>(height)))) {
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

uint8_t* CustomTexture2D::pixel(int64_t column, int64_t row) const {
    // Row-major with 4 bytes per pixel.
    return _pixels.get() + (column + int64_t{_width} * row) * 4;
}

void CustomTexture2D::SetData(int x, int y, const Color4B& color) {
    // For example, with height 4, y 0 maps to row 3.
    const int64_t row = int64_t{_height} - 1 - y;
    const int64_t index = x + int64_t{_width} * row;
    if (index < 0 || index >= int64_t{_width} * _height) {
        log("SetData warning!!!%d, %d", x, static_cast<int>(row));
        return;
    }
    store(pixel(x, row), color);
}

CustomTexture2D::Span CustomTexture2D::brushSpan(int x, int y, int extent) const {
    if (x >= _width || y >= _height)
        return {0, 0, 0, 0};
    const int64_t e = extent;
    Span span;
    // Clamped to the buffer; e.g. width 10, x 8, e 3 gives x0 5 and x1 9.
    span.x0 = x >= e ? x - e : 0;
    span.x1 = x + e >= _width ? _width - 1 : x + e;
    span.y0 = y >= e ? y - e : 0;
    span.y1 = y + e >= _height ? _height - 1 : y + e;
    return span;
}

void CustomTexture2D::SetSquareData(int x, int y, int size, const Color4B& color) {
    const Span span = brushSpan(x, y, size / 2);
    // For size 4 at (5,5) in a large texture, e is 2, columns are 3 to 6 and rows 4 to 7, so the
    // square is 4 by 4.
    for (int64_t yy = span.y1; yy > span.y0; --yy) {
        for (int64_t c = span.x0; c < span.x1; ++c)
            store(pixel(c, _height - 1 - yy), color);
    }
}

void CustomTexture2D::SetCircleData(int x, int y, int radius, const Color4B& color) {
    // A radius of 0 gives x0 equal to x1, so the loop is empty and no division by zero happens.
    const Span span = brushSpan(x, y, radius);
    const uint8_t reset[4] = {_resetColor.r, _resetColor.g, _resetColor.b, _resetColor.a};
    const uint8_t paint[4] = {color.r, color.g, color.b, color.a};
    for (int64_t yy = span.y1; yy > span.y0; --yy) {
        for (int64_t c = span.x0; c < span.x1; ++c) {
            const double dx = static_cast<double>(x - c);
            const double dy = static_cast<double>(yy - y);
            const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy));
            if (d > static_cast<float>(radius))
                continue;
            const float ratio = d / static_cast<float>(radius);
            // k is 0 at the centre, giving the paint colour, and 1 at the rim, giving the reset
            // colour; e.g. radius 4 and d 2 give k 0.25.
            const float k = ratio * ratio;
            uint8_t* at = pixel(c, _height - 1 - yy);
            // A pixel still holding the reset colour takes the blend outright.
            const bool untouched = std::equal(at, at + 4, reset);
            for (int channel = 0; channel < 4; ++channel) {
                const float blend = reset[channel] * k + paint[channel] * (1.0f - k);
                const float old = at[channel];
                const float value =
                    untouched ? blend : channel < 3 ? std::max(old, blend) : std::min(old, blend);
                // The float is truncated toward zero.
                at[channel] = static_cast<uint8_t>(value);
            }
        }
    }
}

void CustomTexture2D::ResetData(const Color4B& color) {
    const int64_t count = int64_t{_width} * _height;
    uint8_t* at = _pixels.get();
    for (int64_t i = 0; i < count; ++i, at += 4)
        store(at, color);
    // Recorded after the fill so SetCircleData compares against what the buffer holds.
    _resetColor = color;
}

void CustomTexture2D::UpdateTexture() {
    // The engine texture can be made again through its own methods; a changed one is left.
    if (_pixels == nullptr || getPixelsWide() != _width || getPixelsHigh() != _height ||
        getPixelFormat() != PixelFormat::RGBA8888)
        return;
    updateWithData(_pixels.get(), 0, 0, _width, _height);
}
