#pragma once

#include "CCGL.h"
#include "CCGeometry.h"
#include "CCMath.h"

namespace cocos2d {

// Source and destination factors of glBlendFunc.
struct BlendFunc {
    GLenum src;
    GLenum dst;

    bool operator==(const BlendFunc& b) const { return src == b.src && dst == b.dst; }
    bool operator!=(const BlendFunc& b) const { return !(*this == b); }

    // Blending off: {GL_ONE, GL_ZERO}.
    static const BlendFunc DISABLE;
    // {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    // {GL_SRC_ALPHA, GL_ONE}
    static const BlendFunc ADDITIVE;
};

struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;

    constexpr Tex2F() = default;
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}
};

// The renderer's one vertex format: position, colour, texture coordinates (24 bytes).
struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// A quad's corners in the order top-left, bottom-left, top-right, bottom-right.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

} // namespace cocos2d
