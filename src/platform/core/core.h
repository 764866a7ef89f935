// Core maths of the engine: vectors, quaternions and colours from glm, plus the
// game's conventions on top (Euler order and read-back range, clamped interpolation).
//
// Euler angles are degrees, applied z first, then x, then y, each about the world
// axes (q = qy * qx * qz). Read back they lie in [0, 360).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstring>
#include <string>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA in floats; not clamped (a scale cell may be 1.2 bright).
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Color&) const = default;
};

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

// Whether two plain values (floats, vectors, matrices) hold the same bits: the check
// of a cache that must never take -0 for 0 or keep a NaN as unchanged.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

float Clamp01(float t);
float Clamp(float v, float lo, float hi);

// Linear interpolation with the fraction clamped to [0, 1], per component.
float Lerp(float a, float b, float t);
Vec2 Lerp(Vec2 a, Vec2 b, float t);
Vec3 Lerp(Vec3 a, Vec3 b, float t);
Color Lerp(Color a, Color b, float t);

// Wraps an angle in degrees into [0, 360).
float Repeat360(float degrees);

// Rotation from Euler angles in degrees (z, then x, then y, about world axes).
Quat QuatFromEuler(Vec3 degrees);
// Euler angles in degrees of a rotation, each in [0, 360).
Vec3 EulerFromQuat(Quat q);

// Rotation that turns +z towards `forward` with `up` as near to +y as it can be.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));

std::string ToString(Vec3 v);

// Files that data or a user names. A read opens only a regular file, without
// waiting (a FIFO or a device is refused, never read), and stops past `maxBytes`;
// false with one line in `error` ("<path>: <why>"). In files.cpp.
bool ReadWholeFile(const std::string& path, size_t maxBytes, std::string* text,
                   std::string* error);
// Writes `data` as the whole of `path`; false with one line in `error` when any
// part of it (the open, a write, the close) fails, a full disk say.
bool WriteWholeFile(const std::string& path, const std::string& data, std::string* error);
// How deep arrays and objects nest in JSON text (strings skipped), read without
// recursion, so that a parser's recursive copies and messages can be kept off
// values nested deeper than they can take.
int JsonNesting(const std::string& text);
// JSON nested deeper than this is bad data: the deepest shipped file nests about 20
// deep, and 100 objects inside each other take about 200.
inline constexpr int kMaxJsonNesting = 512;

}  // namespace engine
