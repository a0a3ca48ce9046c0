/*
 * Degree-based trigonometry helpers shared by the skeleton and attachment code.
 */
#pragma once

#include <cmath>

namespace spine_math {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kRadiansPerDegree = kPi / 180.0f;
constexpr float kDegreesPerRadian = 180.0f / kPi;

inline void sinCosDegrees(float degrees, float& sine, float& cosine) {
    const float radians = degrees * kRadiansPerDegree;
    sine = std::sin(radians);
    cosine = std::cos(radians);
}

inline float atan2Degrees(float y, float x) {
    return std::atan2(y, x) * kDegreesPerRadian;
}

// The same angle within [-180, 180).
inline float wrapDegrees(float degrees) {
    // For 190, floor(370 / 360) is 1, giving -170; 180 maps to -180.
    return degrees - 360.0f * std::floor((degrees + 180.0f) / 360.0f);
}

} // namespace spine_math
