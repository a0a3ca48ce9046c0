/*
 * Value types for 2D geometry and colour. Vec2 does point and vector arithmetic, Rect is built
 * from a Vec2 origin and a Size, and colours come as byte channels (Color3B, Color4B) or float
 * channels (Color4F), with converting constructors between Color4B and Color4F. All comparisons
 * are exact, member by member.
 */
#pragma once

#include <cstdint>

namespace cocos2d {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}
    Vec2 operator+(const Vec2& v) const { return {x + v.x, y + v.y}; }
    Vec2 operator-(const Vec2& v) const { return {x - v.x, y - v.y}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2& operator+=(const Vec2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    // Exact float equality with no tolerance, so two results that differ only by rounding compare
    // unequal.
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }

    float length() const;
    // The unit vector of the same direction; zero stays zero.
    Vec2 getNormalized() const;
    // Turned 90 degrees counter-clockwise.
    Vec2 getPerp() const { return {-y, x}; }

    static const Vec2 ZERO;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
};

using Point = Vec2;

struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    bool operator==(const Size& s) const { return width == s.width && height == s.height; }
    bool operator!=(const Size& s) const { return !(*this == s); }

    static const Size ZERO;
};

struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}
    bool operator==(const Rect& r) const { return origin == r.origin && size == r.size; }
    bool operator!=(const Rect& r) const { return !(*this == r); }

    // Every edge counts as inside: Rect(0, 0, 10, 10) contains (10, 10) and (0, 5). With a
    // negative width or height the two tests on that axis cannot both pass, so no point is
    // contained.
    bool containsPoint(const Vec2& p) const {
        return p.x >= origin.x && p.x <= origin.x + size.width && p.y >= origin.y &&
               p.y <= origin.y + size.height;
    }

    static const Rect ZERO;
};

struct Color3B {
    // Channels run 0..255; the default is 0, 0, 0.
    uint8_t r = 0, g = 0, b = 0;
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t rr, uint8_t gg, uint8_t bb) : r(rr), g(gg), b(bb) {}
    bool operator==(const Color3B& c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator!=(const Color3B& c) const { return !(*this == c); }
    static const Color3B WHITE;
    static const Color3B BLACK;
};

// Declared ahead so that Color4B's converting constructor can name it before its definition.
struct Color4F;

struct Color4B {
    // A default Color4B has alpha 0, so it is fully transparent, unlike the opaque BLACK constant
    // a maintainer might expect.
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t rr, uint8_t gg, uint8_t bb, uint8_t aa)
        : r(rr), g(gg), b(bb), a(aa) {}
    // Channels from 0..1, rounded to the nearest byte and clamped.
    explicit Color4B(const Color4F& color);
    bool operator==(const Color4B& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const Color4B& c) const { return !(*this == c); }
    static const Color4B WHITE;
    static const Color4B BLACK;
};

struct Color4F {
    float r = 0, g = 0, b = 0, a = 0;
    constexpr Color4F() = default;
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Each byte is divided by 255, so 255 becomes 1.0 and 128 becomes about 0.502.
    explicit constexpr Color4F(const Color4B& c)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
    bool operator==(const Color4F& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    static const Color4F WHITE;
    static const Color4F BLACK;
};

} // namespace cocos2d
