/*
 * Draws one textured quad. The quad shows a region of a texture, or of a shared white texture when
 * none is given, placed inside an untrimmed box and tinted by colour and opacity. Separate helpers
 * write texture coordinates, vertex positions and vertex colours into one local quad, each helper
 * rerun by the setters that affect it, and each change is reported through quadChanged or
 * noteQuadChange. draw either hands the local quad and a transform to the renderer, or reuses a
 * world-space copy cached until the quad or the model-view transform changes.
 */
#include "CCSprite.h"

#include "CCDirector.h"
#include "CCGLProgramState.h"
#include "CCRenderer.h"
#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"

#include <cmath>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace cocos2d {

namespace {
// What a sprite without a texture draws: white, tinted by its colour.
Texture2D* whiteTexture() {
    // Built once on first use: a 2x2 opaque white RGBA8888 image shared by every sprite given a
    // null texture.
    static Texture2D* texture = [] {
        auto* white = new Texture2D();
        const unsigned char pixels[2 * 2 * 4] = {255, 255, 255, 255, 255, 255, 255, 255,
                                                 255, 255, 255, 255, 255, 255, 255, 255};
        white->initWithData(pixels, sizeof(pixels), Texture2D::PixelFormat::RGBA8888, 2, 2,
                            Size(2, 2));
        return white;
    }();
    return texture;
}

// How far the content size stretches the untrimmed one: exactly one when they are equal.
float stretch(float content, float untrimmed) {
    // Example: content 200 over untrimmed 100 gives 2; an untrimmed size of 0 gives 0, which
    // collapses that axis of the quad.
    if (content == untrimmed && std::isfinite(untrimmed) && untrimmed != 0.0f)
        return 1.0f;
    return untrimmed != 0.0f ? content / untrimmed : 0.0f;
}
} // namespace

Sprite::Sprite() {
    _anchorPoint = Vec2::ANCHOR_MIDDLE;
}

Sprite::~Sprite() {
    assignRetained<Texture2D>(_texture, nullptr);
    assignRetained<SpriteFrame>(_spriteFrame, nullptr);
    assignRetained<GLProgramState>(_glProgramState, nullptr);
}

Sprite* Sprite::create() {
    auto* sprite = new Sprite();
    if (sprite->init()) {
        sprite->autorelease();
        return sprite;
    }
    // A failed init frees the object directly, since it was never autoreleased.
    delete sprite;
    return nullptr;
}

Sprite* Sprite::create(const std::string& filename) {
    auto* sprite = new Sprite();
    if (sprite->initWithFile(filename)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    auto* sprite = new Sprite();
    if (sprite->initWithFile(filename, rect)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    if (texture == nullptr)
        return nullptr;
    auto* sprite = new Sprite();
    // This cannot fail because the texture is known to be non-null, so the result is not checked.
    sprite->initWithTexture(texture);
    sprite->autorelease();
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (texture == nullptr)
        return nullptr;
    auto* sprite = new Sprite();
    sprite->initWithTexture(texture, rect, rotated);
    sprite->autorelease();
    return sprite;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr)
        return nullptr;
    auto* sprite = new Sprite();
    if (sprite->initWithSpriteFrame(spriteFrame)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    // An unknown name yields null from the cache, which createWithSpriteFrame passes on as a null
    // sprite.
    return createWithSpriteFrame(
        SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

bool Sprite::init() {
    // With no texture, setTexture falls back to white, and the zero rectangle leaves the quad with
    // no area.
    return initWithTexture(nullptr, Rect::ZERO, false);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    if (texture == nullptr)
        return false;
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()), false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    // Flips and offset are cleared here, before coordinates and vertices are rewritten below,
    // because both read them.
    _anchorPoint = Vec2::ANCHOR_MIDDLE;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _flippedX = _flippedY = false;
    _unflippedOffsetPositionFromCenter = Vec2::ZERO;
    _quad = V3F_C4B_T2F_Quad{};
    setTexture(texture);
    // Called even when setTexture returned early for an unchanged texture, because the reset above
    // has just overwritten the blend function.
    updateBlendFunc();
    // Comes after setTexture, because premultiplying the colour depends on the texture.
    updateColor();
    // Comes last, because writing texture coordinates needs the texture's pixel size; the
    // untrimmed size equals the rectangle, so nothing is trimmed.
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithFile(const std::string& filename) {
    if (filename.empty())
        return false;
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    return texture != nullptr && initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    if (filename.empty())
        return false;
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    return texture != nullptr && initWithTexture(texture, rect, false);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr)
        return false;
    // The frame may load its texture during this call; setSpriteFrame below then replaces the
    // untrimmed size and offset with the frame's own.
    const bool ok = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect(),
                                    spriteFrame->isRotated());
    setSpriteFrame(spriteFrame);
    return ok;
}

void Sprite::setTexture(Texture2D* texture) {
    Texture2D* next = texture != nullptr ? texture : whiteTexture();
    if (next == _texture)
        return;
    assignRetained(_texture, next);
    // A new texture resets the blend function, so one set earlier through setBlendFunc is replaced
    // here.
    updateBlendFunc();
    noteQuadChange(true);
}

void Sprite::setTexture(const std::string& filename) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    setTexture(texture);
    // With the offset cleared, the whole image sits centred in a box of its own size.
    _unflippedOffsetPositionFromCenter = Vec2::ZERO;
    // A file that does not load leaves an empty rectangle: nothing is drawn.
    setTextureRect(texture != nullptr ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect::ZERO);
}

void Sprite::updateBlendFunc() {
    _blendFunc = _texture != nullptr && _texture->hasPremultipliedAlpha()
                     ? BlendFunc::ALPHA_PREMULTIPLIED
                     : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    // Stored before the coordinate writer runs, because it reads the rotation flag and the
    // rectangle.
    _rectRotated = rotated;
    _rect = rect;
    _untrimmedSize = untrimmedSize;
    // Uses Node's setter rather than this class's override, because the vertices are written two
    // lines below.
    Node::setContentSize(untrimmedSize);
    writeTextureCoords(rect);
    writeVertices();
    quadChanged();
}

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

void Sprite::setSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr)
        return;
    assignRetained(_spriteFrame, spriteFrame);
    _unflippedOffsetPositionFromCenter = spriteFrame->getOffset();
    Texture2D* texture = spriteFrame->getTexture();
    // A frame without a texture leaves the sprite on the white texture, since setTexture maps null
    // to white and stops when that is already current.
    if (texture != _texture)
        setTexture(texture);
    // The original size becomes the untrimmed box and the content size, and the offset stored
    // above places the trimmed rectangle inside it.
    setTextureRect(spriteFrame->getRect(), spriteFrame->isRotated(),
                   spriteFrame->getOriginalSize());
}

void Sprite::fixArtifact(bool enable) {
    if (enable == _fixArtifact)
        return;
    _fixArtifact = enable;
    // When enabled, each edge moves half a texel inward: a region at x 10 that is 20 texels wide
    // spans u from texel 10.5 to 29.5.
    setTextureCoords(_rect);
}

void Sprite::setGLProgramState(GLProgramState* state) {
    if (state == _glProgramState)
        return;
    assignRetained(_glProgramState, state);
    noteQuadChange(true);
}

void Sprite::setBlendFunc(const BlendFunc& blendFunc) {
    if (blendFunc == _blendFunc)
        return;
    _blendFunc = blendFunc;
    noteQuadChange(true);
}

void Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    // A content size different from the untrimmed size stretches the quad, as writeVertices shows.
    updateVertices();
}

void Sprite::setColor(const Color3B& color) {
    Node::setColor(color);
    updateColor();
}

void Sprite::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    updateColor();
}

void Sprite::setFlippedX(bool flippedX) {
    if (flippedX == _flippedX)
        return;
    _flippedX = flippedX;
    setTextureCoords(_rect);
    // The vertices are rewritten too, because flipping mirrors the trim offset.
    updateVertices();
}

void Sprite::setFlippedY(bool flippedY) {
    if (flippedY == _flippedY)
        return;
    _flippedY = flippedY;
    setTextureCoords(_rect);
    updateVertices();
}

void Sprite::updateColor() {
    Color4B color(_color.r, _color.g, _color.b, _opacity);
    if (_texture != nullptr && _texture->hasPremultipliedAlpha()) {
        // Premultiplied textures need the colour scaled by opacity: red 200 at opacity 128 becomes
        // 200 * 128 / 255 = 100, while alpha stays at the opacity.
        color.r = static_cast<uint8_t>(color.r * _opacity / 255);
        color.g = static_cast<uint8_t>(color.g * _opacity / 255);
        color.b = static_cast<uint8_t>(color.b * _opacity / 255);
    }
    _quad.tl.colors = _quad.bl.colors = _quad.tr.colors = _quad.br.colors = color;
    quadChanged();
}

void Sprite::setTextureCoords(const Rect& rect) {
    // Nothing is marked changed when there is no usable texture.
    if (writeTextureCoords(rect))
        quadChanged();
}

inline bool Sprite::writeTextureCoords(const Rect& rect) {
    // Without a texture of positive pixel size, the coordinates stay as they were and false is
    // returned.
    if (_texture == nullptr || _texture->getPixelsWide() <= 0 || _texture->getPixelsHigh() <= 0)
        return false;
    // A rotated rectangle covers height x width texels of the atlas.
    const float texelsWide = _rectRotated ? rect.size.height : rect.size.width;
    // Example: a rotated 30x50 rectangle spans 50 texels across the atlas and 30 down.
    const float texelsHigh = _rectRotated ? rect.size.width : rect.size.height;
    const float inset = _fixArtifact ? 0.5f : 0.0f;
    float left = _texture->toU(rect.origin.x + inset);
    float right = _texture->toU(rect.origin.x + texelsWide - inset);
    float top = _texture->toV(rect.origin.y + inset);
    float bottom = _texture->toV(rect.origin.y + texelsHigh - inset);

    // In the turned region the image's horizontal axis runs along v, so a horizontal flip swaps
    // top and bottom and a vertical one swaps left and right.
    if (_rectRotated) {
        // Stored turned 90 degrees clockwise: the image's top edge is the region's right edge.
        if (_flippedX)
            std::swap(top, bottom);
        if (_flippedY)
            std::swap(left, right);
        _quad.bl.texCoords = Tex2F(left, top);
        _quad.br.texCoords = Tex2F(left, bottom);
        _quad.tl.texCoords = Tex2F(right, top);
        _quad.tr.texCoords = Tex2F(right, bottom);
    } else {
        // Swapping an edge pair lets the same corner assignments below draw the image mirrored.
        if (_flippedX)
            std::swap(left, right);
        if (_flippedY)
            std::swap(top, bottom);
        _quad.bl.texCoords = Tex2F(left, bottom);
        _quad.br.texCoords = Tex2F(right, bottom);
        _quad.tl.texCoords = Tex2F(left, top);
        _quad.tr.texCoords = Tex2F(right, top);
    }
    return true;
}

void Sprite::updateVertices() {
    writeVertices();
    quadChanged();
}

inline void Sprite::writeVertices() {
    // The rectangle sits inside the untrimmed box by its offset from the box's centre; a content
    // size other than the untrimmed one stretches both.
    float left = 0.0f;
    float bottom = 0.0f;
    float right = _rect.size.width;
    float top = _rect.size.height;
    // Neither trimmed nor stretched (glyphs, whole images) is what the general case gives then.
    const bool whole = _unflippedOffsetPositionFromCenter == Vec2::ZERO &&
                       _untrimmedSize == _rect.size && _contentSize == _untrimmedSize &&
                       std::isfinite(right) && std::isfinite(top);
    if (!whole) {
        Vec2 offset = _unflippedOffsetPositionFromCenter;
        // The offset mirrors with the flip, so the trimmed region keeps its place in the flipped
        // image.
        if (_flippedX)
            offset.x = -offset.x;
        if (_flippedY)
            offset.y = -offset.y;
        // Example: untrimmed 100x100, rectangle 60x40 and offset (5, -10) give x1 = 25 and y1 =
        // 20. With content 200x100 the stretch is 2 by 1, so x runs from 50 to 170 and y from 20
        // to 60.
        const float x1 = offset.x + (_untrimmedSize.width - _rect.size.width) / 2;
        const float y1 = offset.y + (_untrimmedSize.height - _rect.size.height) / 2;
        const float stretchX = stretch(_contentSize.width, _untrimmedSize.width);
        const float stretchY = stretch(_contentSize.height, _untrimmedSize.height);
        left = x1 * stretchX;
        bottom = y1 * stretchY;
        right = (x1 + _rect.size.width) * stretchX;
        top = (y1 + _rect.size.height) * stretchY;
    }
    _quad.bl.vertices = Vec3(left, bottom, 0);
    _quad.br.vertices = Vec3(right, bottom, 0);
    _quad.tl.vertices = Vec3(left, top, 0);
    _quad.tr.vertices = Vec3(right, top, 0);
}

void Sprite::transformQuad(V3F_C4B_T2F_Quad& out) const {
#if defined(__SSE2__)
    // The corners of a sprite's quad are a rectangle at z 0 (writeVertices), so the four share
    // their products: each coordinate is still ((t0 * x + t1 * y) + t2 * z) + t3, the same bits
    // as transforming the corners one by one, with half the multiplications.
    const float* t = _modelViewTransform.m;
    // The matrix is read four floats at a time as columns: t[0..3] multiply x, t[4..7] multiply y,
    // t[8..11] multiply z, and t[12..15] are added.
    const __m128 c0 = _mm_loadu_ps(t);
    const __m128 c1 = _mm_loadu_ps(t + 4);
    // z is taken from one corner only, relying on all four sharing it.
    const __m128 z = _mm_mul_ps(_mm_loadu_ps(t + 8), _mm_set1_ps(_quad.tl.vertices.z));
    const __m128 c3 = _mm_loadu_ps(t + 12);
    const __m128 left = _mm_mul_ps(c0, _mm_set1_ps(_quad.tl.vertices.x));
    const __m128 right = _mm_mul_ps(c0, _mm_set1_ps(_quad.tr.vertices.x));
    const __m128 top = _mm_mul_ps(c1, _mm_set1_ps(_quad.tl.vertices.y));
    const __m128 bottom = _mm_mul_ps(c1, _mm_set1_ps(_quad.bl.vertices.y));
    const auto corner = [&](const V3F_C4B_T2F& in, V3F_C4B_T2F& to, __m128 x, __m128 y) {
        // The fourth lane lands on the colour, written next.
        _mm_storeu_ps(&to.vertices.x, _mm_add_ps(_mm_add_ps(_mm_add_ps(x, y), z), c3));
        to.colors = in.colors;
        to.texCoords = in.texCoords;
    };
    // Only two x products and two y products exist; each corner picks the pair for its edges.
    corner(_quad.tl, out.tl, left, top);
    corner(_quad.bl, out.bl, left, bottom);
    corner(_quad.tr, out.tr, right, top);
    corner(_quad.br, out.br, right, bottom);
#else
    // Transforms the quad's four vertices as one run, starting at tl.
    Renderer::transformVertices(&_quad.tl, 4, _modelViewTransform, &out.tl);
#endif
}

const V3F_C4B_T2F_Quad* Sprite::getWorldQuad() {
    // Null when there is nothing to draw, so callers skip submitting.
    if (drawsNothing())
        return nullptr;
    if (_quadDirty || _modelViewUpdated) {
        transformQuad(_transformedQuad);
        // Both flags are cleared together because the cached copy now matches the quad and
        // transform; the returned pointer is to that cache, recomputed in place on the next
        // change.
        _quadDirty = _modelViewUpdated = false;
    }
    return &_transformedQuad;
}

void Sprite::writeWorldQuad(V3F_C4B_T2F_Quad& out) const {
    // Leaves the cache and flags untouched so it works on a const sprite; it recomputes into out
    // whenever the cache is stale.
    if (_quadDirty || _modelViewUpdated)
        transformQuad(out);
    else
        out = _transformedQuad;
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    // Only the visit's own transform is known to be unchanged while the flag is clear.
    if (&transform != &_modelViewTransform) {
        if (!drawsNothing())
            renderer->addQuads(_texture, _blendFunc, _glProgramState, &_quad, 1, transform);
        return;
    }
    // For the sprite's own transform, the cached world quad is reused or refreshed; null skips
    // drawing.
    if (const V3F_C4B_T2F_Quad* quad = getWorldQuad())
        renderer->addTransformedQuad(_texture, _blendFunc, _glProgramState, *quad);
}

} // namespace cocos2d
