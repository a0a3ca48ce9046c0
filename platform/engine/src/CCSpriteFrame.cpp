/*
 * Describes one image inside a texture: its region, whether it is stored rotated, its offset, and
 * its size before trimming. The texture is either given directly or named by file and fetched from
 * the texture cache on the first getTexture call. While that load fails, each later call tries
 * again.
 */
#include "CCSpriteFrame.h"

#include "CCDirector.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"

namespace cocos2d {

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    // No trimming: zero offset and an original size equal to the region.
    return create(filename, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    auto* frame = new SpriteFrame();
    // Initialisation always returns true, so its result is ignored.
    frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWithTexture(texture, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                            const Vec2& offset, const Size& originalSize) {
    auto* frame = new SpriteFrame();
    frame->initWithTexture(texture, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() {
    assignRetained<Texture2D>(_texture, nullptr);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                  const Vec2& offset, const Size& originalSize) {
    setTexture(texture);
    _rect = rect;
    _rotated = rotated;
    _offset = offset;
    _originalSize = originalSize;
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect,
                                          bool rotated, const Vec2& offset,
                                          const Size& originalSize) {
    // Drops any texture held before, so getTexture loads from the file name.
    setTexture(nullptr);
    _textureFilename = filename;
    _rect = rect;
    _rotated = rotated;
    _offset = offset;
    _originalSize = originalSize;
    return true;
}

SpriteFrame* SpriteFrame::clone() const {
    auto* frame = new SpriteFrame();
    // The copy keeps the file name and shares this frame's texture, if already loaded, instead of
    // loading it again.
    frame->initWithTextureFilename(_textureFilename, _rect, _rotated, _offset, _originalSize);
    frame->setTexture(_texture);
    frame->autorelease();
    return frame;
}

Texture2D* SpriteFrame::getTexture() {
    // Without a file name, a null texture is returned as is.
    if (_texture == nullptr && !_textureFilename.empty())
        setTexture(Director::getInstance()->getTextureCache()->addImage(_textureFilename));
    return _texture;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    assignRetained(_texture, texture);
}

} // namespace cocos2d
