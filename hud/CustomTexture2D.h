#pragma once

#include "CCTexture2D.h"

#include <cstdint>
#include <memory>

// A texture whose pixels the scripts paint in memory (pixels, squares, soft discs) and copy to
// the GPU on request. Pixel (x, y) counts y upward from the last buffer row.
class CustomTexture2D : public cocos2d::Texture2D {
public:
    // Null for a size of 0 or less or above the largest texture, or when the buffer or the
    // texture cannot be made. Autoreleased.
    static CustomTexture2D* create(int width, int height, const cocos2d::Color4B& color);

    // A pixel whose index falls outside the buffer is logged and left.
    void SetData(int x, int y, const cocos2d::Color4B& color);
    void SetSquareData(int x, int y, int size, const cocos2d::Color4B& color);
    // A disc fading from the colour at its centre to the reset colour at its rim; over painted
    // pixels it keeps the brighter colour and the more transparent alpha.
    void SetCircleData(int x, int y, int radius, const cocos2d::Color4B& color);
    // Fills every pixel and makes the colour the reset colour.
    void ResetData(const cocos2d::Color4B& color);
    // Copies the whole buffer to the texture, while the texture still has the buffer's size.
    void UpdateTexture();

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    // RGBA, buffer row 0 first.
    const uint8_t* getPixels() const { return _pixels.get(); }
    const cocos2d::Color4B& getResetColor() const { return _resetColor; }

private:
    CustomTexture2D() = default;

    struct Span {
        int64_t x0, x1, y0, y1;
    };
    // The columns x0 <= c < x1 and rows y0 < y' <= y1 a brush of extent e covers at (x, y).
    Span brushSpan(int x, int y, int extent) const;
    uint8_t* pixel(int64_t column, int64_t row) const;

    std::unique_ptr<uint8_t[]> _pixels;
    int _width = 0;
    int _height = 0;
    cocos2d::Color4B _resetColor = cocos2d::Color4B::BLACK;
};
