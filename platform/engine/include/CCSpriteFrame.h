#pragma once

#include "CCGeometry.h"
#include "CCRef.h"

#include <string>

namespace cocos2d {

class Texture2D;

// A rectangle of a texture, in pixels with the origin top-left. A rotated frame is stored
// turned 90 degrees clockwise (its rectangle keeps the unrotated width and height). A trimmed
// frame's offset runs from the centre of the untrimmed box (originalSize) to the centre of the
// rectangle, y up.
class SpriteFrame : public Ref {
public:
    // The texture is loaded through the texture cache on first use.
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated,
                               const Vec2& offset, const Size& originalSize);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize);
    ~SpriteFrame() override;

    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize);
    // A new autoreleased frame with the same fields.
    SpriteFrame* clone() const;

    // Null when the frame's file cannot be loaded.
    Texture2D* getTexture();
    void setTexture(Texture2D* texture);

    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect) { _rect = rect; }
    bool isRotated() const { return _rotated; }
    void setRotated(bool rotated) { _rotated = rotated; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setOriginalSize(const Size& size) { _originalSize = size; }

protected:
    SpriteFrame() = default;

    Texture2D* _texture = nullptr;
    std::string _textureFilename;
    Rect _rect;
    bool _rotated = false;
    Vec2 _offset;
    Size _originalSize;
};

} // namespace cocos2d
