/*
 * Vec3 and Vec4 value types and a 4x4 matrix stored column-major. Mat4 composes with operator* and
 * takes points or vectors through itself with the transform methods. The factory functions build
 * the usual translation, scale, rotation, projection and view matrices.
 */
#pragma once

#include "CCGeometry.h"

namespace cocos2d {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    Vec3 operator+(const Vec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vec3 operator-(const Vec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }

    static const Vec3 ZERO;
    static const Vec3 UNIT_Y;
};

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vec4() = default;
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
};

// A 4x4 matrix in column-major order, as GL takes it: m[column * 4 + row].
class Mat4 {
public:
    float m[16];

    // The identity.
    Mat4();

    static const Mat4 IDENTITY;

    static Mat4 createTranslation(float x, float y, float z);
    static Mat4 createScale(float x, float y, float z);
    // Counter-clockwise about +z, as seen with y up.
    static Mat4 createRotationZ(float radians);
    static Mat4 createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNear, float zFar);
    // fieldOfView: vertical, in degrees.
    static Mat4 createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar);
    static Mat4 createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up);

    // Standard product this * r in column-major storage: applied to a point, r acts first and then
    // this. Translation * Scale therefore scales first and translates after.
    Mat4 operator*(const Mat4& r) const {
        Mat4 out;
        for (int c = 0; c < 4; ++c) {
            for (int row = 0; row < 4; ++row) {
                // Entry (row, c) is the dot product of this matrix's row with r's column c.
                out.m[c * 4 + row] = m[row] * r.m[c * 4] + m[4 + row] * r.m[c * 4 + 1] +
                                     m[8 + row] * r.m[c * 4 + 2] + m[12 + row] * r.m[c * 4 + 3];
            }
        }
        return out;
    }
    bool operator==(const Mat4& r) const;

    // The inverse; the identity for a singular matrix.
    Mat4 getInversed() const;

    // The point (w = 1) transformed, without a perspective divide.
    Vec3 transformPoint(const Vec3& p) const {
        // Row 3 (m[3], m[7], m[11], m[15]) is ignored, so under a perspective matrix the result is
        // not divided by w.
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    Vec2 transformPoint(const Vec2& p) const {
        // Takes z as 0 and w as 1: only columns 0 and 1 and the translation entries m[12] and
        // m[13] count. With m[12] = 5, m[13] = 3 and identity elsewhere, (1, 1) maps to (6, 4).
        return {m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]};
    }
    Vec4 transformVector(const Vec4& v) const {
        // All four rows, with v.w weighting the translation column: w = 0 gives a direction
        // untouched by translation, and w = 1 gives a point that keeps its w for a later divide.
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
    }
};

} // namespace cocos2d
