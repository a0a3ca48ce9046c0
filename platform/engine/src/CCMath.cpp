/*
 * Builds and inverts 4x4 matrices kept as sixteen floats in column order, with the translation in
 * entries 12 to 14. Projection, view and inverse work goes through glm, copying to and from its
 * column-major matrices.
 */
#include "CCMath.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <cmath>
#include <cstring>

namespace cocos2d {

const Vec3 Vec3::ZERO(0.0f, 0.0f, 0.0f);
const Vec3 Vec3::UNIT_Y(0.0f, 1.0f, 0.0f);
const Mat4 Mat4::IDENTITY;

namespace {
Mat4 fromGlm(const glm::mat4& g) {
    Mat4 out;
    // Both sides hold sixteen column-major floats, so a raw copy keeps every entry in place.
    std::memcpy(out.m, glm::value_ptr(g), sizeof(out.m));
    return out;
}

glm::mat4 toGlm(const Mat4& m) {
    return glm::make_mat4(m.m);
}

glm::vec3 toGlm(const Vec3& v) {
    return {v.x, v.y, v.z};
}
} // namespace

Mat4::Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

Mat4 Mat4::createTranslation(float x, float y, float z) {
    Mat4 out;
    out.m[12] = x;
    out.m[13] = y;
    out.m[14] = z;
    return out;
}

Mat4 Mat4::createScale(float x, float y, float z) {
    Mat4 out;
    out.m[0] = x;
    out.m[5] = y;
    out.m[10] = z;
    return out;
}

Mat4 Mat4::createRotationZ(float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Mat4 out;
    out.m[0] = c;
    out.m[1] = s;
    // In column order this turns the x axis toward y for a positive angle, i.e. counterclockwise.
    out.m[4] = -s;
    out.m[5] = c;
    return out;
}

Mat4 Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top,
                                       float zNear, float zFar) {
    return fromGlm(glm::ortho(left, right, bottom, top, zNear, zFar));
}

Mat4 Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar) {
    // fieldOfView is taken in degrees and converted, as glm expects radians.
    return fromGlm(glm::perspective(glm::radians(fieldOfView), aspectRatio, zNear, zFar));
}

Mat4 Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    return fromGlm(glm::lookAt(toGlm(eye), toGlm(target), toGlm(up)));
}

bool Mat4::operator==(const Mat4& r) const {
    // The compare is bytewise, so a 0.0 entry and a -0.0 entry compare unequal.
    return std::memcmp(m, r.m, sizeof(m)) == 0;
}

Mat4 Mat4::getInversed() const {
    const glm::mat4 g = toGlm(*this);
    // A determinant of exactly zero means no inverse, so the identity is returned instead.
    if (glm::determinant(g) == 0.0f)
        return Mat4();
    return fromGlm(glm::inverse(g));
}

} // namespace cocos2d
