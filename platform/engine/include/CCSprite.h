#pragma once

#include "CCNode.h"
#include "ccTypes.h"

#include <string>

namespace cocos2d {

class GLProgramState;
class SpriteFrame;
class Texture2D;

// A textured quad. Its content size is the untrimmed size of its rectangle; a trimmed or
// rotated rectangle is drawn where the untrimmed image would be.
class Sprite : public Node {
public:
    // An empty sprite: no texture of its own, an empty rectangle.
    static Sprite* create();
    // Null when the file cannot be loaded.
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    // Null for a null texture.
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    // Through the sprite-frame cache; null when it has no such frame.
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);
    ~Sprite() override;

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);

    // A null texture draws white (tinted by the colour).
    virtual void setTexture(Texture2D* texture);
    void setTexture(const std::string& filename);
    Texture2D* getTexture() const { return _texture; }

    // In texture pixels, origin top-left; the part beyond the texture clamps to its edge.
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    // Offset of the rectangle's centre from the untrimmed box's centre, y up.
    const Vec2& getOffsetPosition() const { return _unflippedOffsetPositionFromCenter; }

    virtual void setSpriteFrame(SpriteFrame* spriteFrame);
    void setSpriteFrame(const std::string& spriteFrameName);
    // The frame last set, or null.
    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }

    void setBlendFunc(const BlendFunc& blendFunc);
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // Insets the texture coordinates by half a texel, so that filtering does not bleed the
    // neighbouring frames of an atlas.
    void fixArtifact(bool enable);
    void setFixArtifact(bool enable) { fixArtifact(enable); }
    bool isFixArtifact() const { return _fixArtifact; }

    // The program the sprite draws with; the textured default when never set.
    void setGLProgramState(GLProgramState* state);
    GLProgramState* getGLProgramState() const { return _glProgramState; }

    void setContentSize(const Size& size) override;
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The quad through the model-view transform of the last visit, computed again only when
    // either changed; null when the sprite draws nothing.
    const V3F_C4B_T2F_Quad* getWorldQuad();
    // The same quad written to out, a copy its parent keeps, for a sprite that draws: computed
    // straight into out when it changed (the sprite's own copy waits until it is asked for).
    void writeWorldQuad(V3F_C4B_T2F_Quad& out) const;
    // No texture or an empty rectangle.
    bool drawsNothing() const {
        return _texture == nullptr || _rect.size.width <= 0.0f || _rect.size.height <= 0.0f;
    }

protected:
    Sprite();
    // Premultiplied or straight alpha blending, after the texture.
    virtual void updateBlendFunc();
    void setTextureCoords(const Rect& rect);
    void updateVertices();
    // The same without telling anyone; false when the sprite has no texture coordinates.
    bool writeTextureCoords(const Rect& rect);
    void writeVertices();
    // The quad through the model-view transform of the last visit, into another quad.
    void transformQuad(V3F_C4B_T2F_Quad& out) const;
    void updateColor();
    void quadChanged() {
        _quadDirty = true;
        noteQuadChange(false);
    }

    Texture2D* _texture = nullptr;
    SpriteFrame* _spriteFrame = nullptr;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Rect _rect;
    bool _rectRotated = false;
    // The size the rectangle was given for; the content size stretches it.
    Size _untrimmedSize;
    Vec2 _unflippedOffsetPositionFromCenter;
    bool _fixArtifact = false;
    bool _flippedX = false;
    bool _flippedY = false;
    // In node coordinates; whatever changes it sets _quadDirty.
    V3F_C4B_T2F_Quad _quad;
    // _quad through the model-view transform of the last visit: drawn again as it is while
    // neither changes.
    V3F_C4B_T2F_Quad _transformedQuad;
    bool _quadDirty = true;
};

} // namespace cocos2d
