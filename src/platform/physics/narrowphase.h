// Narrowphase: contact manifolds and separation between two world shapes.
//
// Contacts are speculative: points are reported up to `margin` apart, so the
// solver can stop a fast body at the surface before it passes through (the game's
// bodies move up to 1.6 units in a step). Spheres and capsules are handled as
// rounded segments; boxes by the separating-axis test, with the incident face
// clipped against the reference face for up to four points, which is what keeps a
// box or a lying capsule resting without rocking.
#pragma once

#include "platform/physics/geometry.h"

namespace engine::phys {

struct ManifoldPoint {
  Vec3 position{0, 0, 0};  // half way between the two surfaces
  float separation = 0;    // negative when overlapping
};

struct Manifold {
  Vec3 normal{0, 1, 0};  // from a towards b
  int count = 0;
  ManifoldPoint points[4];
};

// Contact points between `a` and `b` no further apart than `margin`; false when
// there are none.
bool Collide(const Shape& a, const Shape& b, float margin, Manifold* out);

// Signed separation: the distance between the shapes, or minus the depth when they
// overlap. For two boxes a separated pair reports the largest gap along a
// separating axis, which has the right sign and never exceeds the true distance.
float Separation(const Shape& a, const Shape& b);

}  // namespace engine::phys
