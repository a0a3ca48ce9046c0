#include "CCDrawNode.h"

#include "CCGLProgram.h"
#include "CCGLProgramState.h"
#include "CCRenderer.h"

namespace cocos2d {

DrawNode* DrawNode::create(float defaultLineWidth) {
    auto* node = new DrawNode(defaultLineWidth);
    node->init();
    node->autorelease();
    return node;
}

bool DrawNode::init() {
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    clear();
    return true;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    if (radius <= 0.0f || _vertices.size() + 8 > UINT16_MAX)
        return;
    // A rectangle along the segment, extended by the radius past both ends. Texture
    // coordinates hold the position relative to the spine in radii (across, along past the
    // end); the program drops what lies more than one radius away, which rounds the ends.
    Vec2 along = (to - from).getNormalized();
    if (along == Vec2::ZERO)
        along = Vec2(1.0f, 0.0f);
    const Vec2 across = along.getPerp();
    const Vec2 n = across * radius;
    const Vec2 t = along * radius;
    const Color4B c(color);
    const auto vertex = [&c](const Vec2& p, float u, float v) {
        return V3F_C4B_T2F{Vec3(p.x, p.y, 0.0f), c, Tex2F(u, v)};
    };
    const auto first = static_cast<uint16_t>(_vertices.size());
    _vertices.push_back(vertex(from - t - n, -1.0f, -1.0f));
    _vertices.push_back(vertex(from - t + n, 1.0f, -1.0f));
    _vertices.push_back(vertex(from - n, -1.0f, 0.0f));
    _vertices.push_back(vertex(from + n, 1.0f, 0.0f));
    _vertices.push_back(vertex(to - n, -1.0f, 0.0f));
    _vertices.push_back(vertex(to + n, 1.0f, 0.0f));
    _vertices.push_back(vertex(to + t - n, -1.0f, 1.0f));
    _vertices.push_back(vertex(to + t + n, 1.0f, 1.0f));
    // Three quads: the start cap, the body, the end cap.
    for (uint16_t q = 0; q < 3; ++q) {
        const auto v = static_cast<uint16_t>(first + q * 2);
        for (uint16_t i : {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 3), uint16_t(v + 2),
                           uint16_t(v + 1)})
            _indices.push_back(i);
    }
}

void DrawNode::clear() {
    _vertices.clear();
    _indices.clear();
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    if (_indices.empty())
        return;
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    renderer->addTriangles(nullptr, _blendFunc, state, _vertices.data(), _vertices.size(),
                           _indices.data(), _indices.size(), transform);
}

} // namespace cocos2d
