// World-space shapes of the physics layer and the maths on single shapes: bounds,
// ray tests, closest points, volume and inertia.
//
// A collider's shape is rebuilt from its transform's local-to-world matrix: the
// matrix columns give the world axes and their lengths the scale, so rotated and
// scaled parents are honoured (a skewed chain is squared up to the nearest box).
// Shapes are plain values, so the narrowphase and the solver can be tested without
// a scene. Only + - * / and sqrt are used, which round the same everywhere.
#pragma once

#include "platform/core/core.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine::phys {

using Mat3 = glm::mat3;

struct Aabb {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  bool Overlaps(const Aabb& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y &&
           max.y >= o.min.y && min.z <= o.max.z && max.z >= o.min.z;
  }
  bool Contains(const Aabb& o) const {
    return min.x <= o.min.x && min.y <= o.min.y && min.z <= o.min.z &&
           max.x >= o.max.x && max.y >= o.max.y && max.z >= o.max.z;
  }
  // Every min at or below its max: false for an emptied box and for one holding a NaN.
  bool Ordered() const { return min.x <= max.x && min.y <= max.y && min.z <= max.z; }
  Aabb Expanded(float m) const { return {min - Vec3(m), max + Vec3(m)}; }
  Aabb Union(const Aabb& o) const { return {glm::min(min, o.min), glm::max(max, o.max)}; }
  // Grown to hold the box swept by `d`.
  Aabb Swept(Vec3 d) const { return {min + glm::min(d, Vec3(0)), max + glm::max(d, Vec3(0))}; }
  float SurfaceArea() const {
    Vec3 e = max - min;
    return 2.0f * (e.x * e.y + e.y * e.z + e.z * e.x);
  }
};

enum class ShapeKind : uint8_t { Sphere, Capsule, Box };

struct Shape {
  ShapeKind kind = ShapeKind::Sphere;
  Vec3 center{0, 0, 0};
  // Box: unit axes (columns, right-handed) and half extents along them.
  Mat3 axes{1.0f};
  Vec3 half{0, 0, 0};
  // Capsule: the end points of the inner segment (equal for a ball-shaped capsule).
  Vec3 p0{0, 0, 0}, p1{0, 0, 0};
  // Sphere and capsule.
  float radius = 0;
};

// The matrix columns' lengths under which a shape counts as scaled to zero.
inline constexpr float kZeroScale = 1e-6f;

// World shapes from an object's local-to-world matrix and the collider's own
// (unscaled) values. They return false when the world scale is zero along any axis:
// the shape then touches and blocks nothing (`out` is still centred correctly).
bool MakeBox(const Mat4& m, Vec3 center, Vec3 size, Shape* out);
bool MakeSphere(const Mat4& m, Vec3 center, float radius, Shape* out);
bool MakeCapsule(const Mat4& m, Vec3 center, float radius, float height, int direction,
                 Shape* out);

Aabb Bounds(const Shape& s);
// Where a shape built from `m` has its centre, given the collider's own centre.
inline Vec3 ShapeCenter(const Mat4& m, Vec3 localCenter) { return Vec3(m * Vec4(localCenter, 1.0f)); }
// Half the size of a box's or a sphere's bounds: they are its centre less and plus
// this. It follows from the axes, extents and radius alone, so a shape that moves
// without turning or scaling keeps it.
Vec3 BoundsReach(const Shape& s);
// The shape moved by `d`.
inline Shape Translated(Shape s, Vec3 d) {
  s.center += d;
  s.p0 += d;
  s.p1 += d;
  return s;
}
// The distance from the centre to the nearest point of the surface.
float InnerRadius(const Shape& s);
float Volume(const Shape& s);
// Inertia tensor of `s` about its own centre, in world axes, for `mass`.
Mat3 Inertia(const Shape& s, float mass);

// Entering hit of a ray (`dir` unit length) within `maxT`. A ray that starts inside
// the shape, or on its surface, does not hit it.
bool RayShape(const Shape& s, Vec3 origin, Vec3 dir, float maxT, float* t, Vec3* normal);
// Entering hit of a ray with an axis-aligned box, for the broadphase (origin inside
// counts as a hit at 0). Inline: a ray's walk down the tree tests a box per node.
inline bool RayAabb(const Aabb& b, Vec3 o, Vec3 inv, float maxT) {
  float tEnter = 0, tExit = maxT;
  for (int i = 0; i < 3; ++i) {
    if (std::isinf(inv[i])) {
      if (o[i] < b.min[i] || o[i] > b.max[i]) return false;
      continue;
    }
    float t1 = (b.min[i] - o[i]) * inv[i], t2 = (b.max[i] - o[i]) * inv[i];
    tEnter = std::max(tEnter, std::min(t1, t2));
    tExit = std::min(tExit, std::max(t1, t2));
    if (tEnter > tExit) return false;
  }
  return true;
}

// Closest points: segment-segment (parameters in [0, 1]) and segment-box (box-local
// segment, distance squared returned).
void ClosestSegmentSegment(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1, float* s, float* t);
Vec3 ClosestOnSegment(Vec3 a, Vec3 b, Vec3 p);
float SegmentBoxDistanceSq(Vec3 a, Vec3 b, Vec3 half, float* t);

// Any unit vector perpendicular to unit `n`, chosen the same way every time.
Vec3 Perpendicular(Vec3 n);

}  // namespace engine::phys
