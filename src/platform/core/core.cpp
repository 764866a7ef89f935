// Core maths: the game's Euler convention and clamped interpolation.
#include "platform/core/core.h"

#include <cmath>
#include <cstdio>

namespace engine {

// Stateless helpers for interpolation and rotation, with angles in degrees at the interface. The
// Lerp overloads pass t through Clamp01, so they stop at either end. QuatFromEuler and
// EulerFromQuat share one axis order and must change together.
float Clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }
Color Lerp(Color a, Color b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

float Repeat360(float degrees) {
  // fmod keeps the sign of its input: -90 stays -90 and becomes 270 below, while 725 gives 5.
  float r = std::fmod(degrees, 360.0f);
  if (r < 0) r += 360.0f;
  // fmod of a tiny negative value plus 360 rounds to 360 itself.
  if (r >= 360.0f) r = 0;
  return r;
}

Quat QuatFromEuler(Vec3 d) {
  Quat qx = glm::angleAxis(d.x * kDeg2Rad, Vec3(1, 0, 0));
  Quat qy = glm::angleAxis(d.y * kDeg2Rad, Vec3(0, 1, 0));
  Quat qz = glm::angleAxis(d.z * kDeg2Rad, Vec3(0, 0, 1));
  // Applied to a vector, this turns about z first, then x, then y.
  return qy * qx * qz;
}

Vec3 EulerFromQuat(Quat q) {
  // R = Ry * Rx * Rz; m[col][row] in glm.
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  float m12 = m[2][1], m02 = m[2][0], m22 = m[2][2], m10 = m[0][1], m11 = m[1][1];
  // Rounding can push the sine just past 1, where asin would return NaN.
  float sx = Clamp(-m12, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.9999995f) {
    y = std::atan2(m02, m22);
    z = std::atan2(m10, m11);
  } else {
    // Looking straight up or down: z folds into y.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Repeat360(x * kRad2Deg), Repeat360(y * kRad2Deg), Repeat360(z * kRad2Deg)};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  float len = glm::length(forward);
  if (len < 1e-6f) return Quat(1, 0, 0, 0);
  Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  // With up parallel to forward the cross product vanishes, so z stands in for up, and the x axis
  // serves if forward lies along z too.
  if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f);
  if (glm::length(r) < 1e-6f) r = Vec3(1, 0, 0);
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  // The columns are the images of x, y and z, so local z points along forward.
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

std::string ToString(Vec3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
  return buf;
}

}  // namespace engine
