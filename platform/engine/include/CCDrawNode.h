#pragma once

#include "CCNode.h"
#include "ccTypes.h"

#include <cstdint>
#include <vector>

namespace cocos2d {

// Shapes kept in node space and drawn every frame until clear.
class DrawNode : public Node {
public:
    static constexpr float DEFAULT_LINE_WIDTH = 2.0f;

    static DrawNode* create(float defaultLineWidth = DEFAULT_LINE_WIDTH);
    bool init() override;

    // A segment of thickness 2 x radius with round ends.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void clear();

    void setLineWidth(float lineWidth) { _lineWidth = lineWidth; }
    float getLineWidth() const { return _lineWidth; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    explicit DrawNode(float lineWidth = DEFAULT_LINE_WIDTH) : _lineWidth(lineWidth) {}

    std::vector<V3F_C4B_T2F> _vertices;
    std::vector<uint16_t> _indices;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    float _lineWidth;
};

} // namespace cocos2d
