// Single-shape maths: world shapes from matrices, bounds, ray tests, closest points,
// volume and inertia. See geometry.h.
#include "platform/physics/geometry.h"

#include <algorithm>
#include <cmath>

namespace engine::phys {
namespace {

// Column lengths of the upper 3x3 of `m`: the world scale along each local axis.
Vec3 ColumnLengths(const Mat4& m) {
  return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

bool ZeroScale(Vec3 l) { return l.x < kZeroScale || l.y < kZeroScale || l.z < kZeroScale; }

// Entering hit of a ray with a sphere; the origin must lie outside it. The root is
// taken from the ray's closest approach to the centre rather than from b*b - c,
// which loses most of its digits for a far ray that nearly grazes the sphere.
bool RaySphere(Vec3 c, float r, Vec3 o, Vec3 d, float* t) {
  Vec3 m = o - c;
  float b = glm::dot(m, d);
  if (glm::dot(m, m) <= r * r || b > 0) return false;
  Vec3 f = m - d * b;
  float disc = r * r - glm::dot(f, f);
  if (disc < 0) return false;
  *t = -b - std::sqrt(disc);
  return true;
}

bool RayBox(const Shape& s, Vec3 o, Vec3 d, float maxT, float* t, Vec3* n) {
  Vec3 lo = glm::transpose(s.axes) * (o - s.center);
  Vec3 ld = glm::transpose(s.axes) * d;
  if (std::fabs(lo.x) <= s.half.x && std::fabs(lo.y) <= s.half.y &&
      std::fabs(lo.z) <= s.half.z)
    return false;  // starts inside
  float tEnter = -1e30f, tExit = 1e30f;
  int axis = -1;
  float sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(ld[i]) < 1e-12f) {
      if (std::fabs(lo[i]) > s.half[i]) return false;
      continue;
    }
    float inv = 1.0f / ld[i];
    float t1 = (-s.half[i] - lo[i]) * inv, t2 = (s.half[i] - lo[i]) * inv;
    float near = std::min(t1, t2), far = std::max(t1, t2);
    if (near > tEnter) {
      tEnter = near;
      axis = i;
      sign = ld[i] > 0 ? -1.0f : 1.0f;
    }
    tExit = std::min(tExit, far);
    if (tEnter > tExit) return false;
  }
  if (axis < 0 || tEnter < 0 || tEnter > maxT) return false;
  *t = tEnter;
  *n = s.axes[axis] * sign;
  return true;
}

bool RayCapsule(const Shape& s, Vec3 o, Vec3 d, float maxT, float* t, Vec3* n) {
  Vec3 axis = s.p1 - s.p0;
  float len = glm::length(axis);
  float r = s.radius;
  Vec3 closest = ClosestOnSegment(s.p0, s.p1, o);
  if (glm::dot(o - closest, o - closest) <= r * r) return false;  // starts inside
  float best = maxT;
  bool hit = false;
  if (len > 1e-9f) {
    // The side of the cylinder between the cap centres.
    // Across the axis the ray is a line in the plane; as for the sphere, the root
    // comes from its closest approach to the axis.
    Vec3 u = axis / len;
    Vec3 m = o - s.p0;
    Vec3 dm = d - u * glm::dot(d, u);
    Vec3 mm = m - u * glm::dot(m, u);
    float a = glm::dot(dm, dm);
    float tMid = a > 1e-12f ? -glm::dot(mm, dm) / a : 0;
    Vec3 f = mm + dm * tMid;
    float disc = r * r - glm::dot(f, f);
    if (a > 1e-12f && disc >= 0) {
      float tc = tMid - std::sqrt(disc / a);
      float along = glm::dot(m + d * tc, u);
      if (tc >= 0 && tc <= best && along >= 0 && along <= len) {
        best = tc;
        hit = true;
        *n = glm::normalize(mm + dm * tc);
      }
    }
  }
  for (Vec3 c : {s.p0, s.p1}) {
    float tc;
    if (RaySphere(c, r, o, d, &tc) && tc <= best) {
      best = tc;
      hit = true;
      *n = (o + d * tc - c) / r;
    }
  }
  if (hit) *t = best;
  return hit;
}

}  // namespace

bool MakeBox(const Mat4& m, Vec3 center, Vec3 size, Shape* out) {
  out->kind = ShapeKind::Box;
  out->center = ShapeCenter(m, center);
  Vec3 l = ColumnLengths(m);
  if (ZeroScale(l)) {
    out->axes = Mat3(1.0f);
    out->half = Vec3(0);
    return false;
  }
  // Square the axes up (Gram-Schmidt) and keep them right-handed under mirroring.
  Vec3 a0 = Vec3(m[0]) / l.x;
  Vec3 a1 = Vec3(m[1]) - a0 * glm::dot(Vec3(m[1]), a0);
  a1 = glm::normalize(a1);
  out->axes = Mat3(a0, a1, glm::cross(a0, a1));
  out->half = glm::abs(size) * 0.5f * l;
  return true;
}

bool MakeSphere(const Mat4& m, Vec3 center, float radius, Shape* out) {
  out->kind = ShapeKind::Sphere;
  out->center = ShapeCenter(m, center);
  Vec3 l = ColumnLengths(m);
  out->p0 = out->p1 = out->center;
  out->radius = std::fabs(radius) * std::max({l.x, l.y, l.z});
  return !ZeroScale(l) && out->radius > 0;
}

bool MakeCapsule(const Mat4& m, Vec3 center, float radius, float height, int direction,
                 Shape* out) {
  out->kind = ShapeKind::Capsule;
  out->center = ShapeCenter(m, center);
  Vec3 l = ColumnLengths(m);
  int d = std::clamp(direction, 0, 2);
  out->p0 = out->p1 = out->center;
  if (ZeroScale(l)) {
    out->radius = 0;
    return false;
  }
  // The radius takes the larger of the two cross scales, the height the axis scale.
  float radial = std::max(l[(d + 1) % 3], l[(d + 2) % 3]);
  out->radius = std::fabs(radius) * radial;
  float halfSegment = std::max(0.0f, std::fabs(height) * l[d] * 0.5f - out->radius);
  Vec3 u = Vec3(m[d]) / l[d];
  out->p0 = out->center - u * halfSegment;
  out->p1 = out->center + u * halfSegment;
  return out->radius > 0;
}

Vec3 BoundsReach(const Shape& s) {
  if (s.kind != ShapeKind::Box) return Vec3(s.radius);
  Vec3 e(0);
  for (int j = 0; j < 3; ++j) e += glm::abs(s.axes[j]) * s.half[j];
  return e;
}

Aabb Bounds(const Shape& s) {
  if (s.kind == ShapeKind::Capsule)
    return {glm::min(s.p0, s.p1) - Vec3(s.radius), glm::max(s.p0, s.p1) + Vec3(s.radius)};
  Vec3 e = BoundsReach(s);
  return {s.center - e, s.center + e};
}

float InnerRadius(const Shape& s) {
  if (s.kind == ShapeKind::Box) return std::min({s.half.x, s.half.y, s.half.z});
  return s.radius;
}

float Volume(const Shape& s) {
  float r3 = s.radius * s.radius * s.radius;
  switch (s.kind) {
    case ShapeKind::Sphere:
      return 4.0f / 3.0f * kPi * r3;
    case ShapeKind::Capsule:
      return kPi * s.radius * s.radius * glm::length(s.p1 - s.p0) + 4.0f / 3.0f * kPi * r3;
    case ShapeKind::Box:
      return 8.0f * s.half.x * s.half.y * s.half.z;
  }
  return 0;
}

Mat3 Inertia(const Shape& s, float mass) {
  switch (s.kind) {
    case ShapeKind::Sphere:
      return Mat3(0.4f * mass * s.radius * s.radius);
    case ShapeKind::Box: {
      Vec3 h2 = s.half * s.half;
      Mat3 local(0.0f);
      local[0][0] = mass / 3.0f * (h2.y + h2.z);
      local[1][1] = mass / 3.0f * (h2.x + h2.z);
      local[2][2] = mass / 3.0f * (h2.x + h2.y);
      return s.axes * local * glm::transpose(s.axes);
    }
    case ShapeKind::Capsule: {
      float r = s.radius, len = glm::length(s.p1 - s.p0);
      float vc = kPi * r * r * len, vs = 4.0f / 3.0f * kPi * r * r * r;
      float mc = mass * vc / (vc + vs), ms = mass - mc;
      float along = mc * r * r * 0.5f + ms * 0.4f * r * r;
      float across = mc * (len * len / 12.0f + r * r * 0.25f) +
                     ms * (0.4f * r * r + len * len * 0.25f + 0.375f * len * r);
      Vec3 u = len > 1e-9f ? (s.p1 - s.p0) / len : Vec3(0, 1, 0);
      return Mat3(across) + glm::outerProduct(u, u) * (along - across);
    }
  }
  return Mat3(1.0f);
}

bool RayShape(const Shape& s, Vec3 origin, Vec3 dir, float maxT, float* t, Vec3* normal) {
  switch (s.kind) {
    case ShapeKind::Sphere: {
      float tc;
      if (!RaySphere(s.center, s.radius, origin, dir, &tc) || tc > maxT) return false;
      *t = tc;
      *normal = (origin + dir * tc - s.center) / s.radius;
      return true;
    }
    case ShapeKind::Capsule:
      return RayCapsule(s, origin, dir, maxT, t, normal);
    case ShapeKind::Box:
      return RayBox(s, origin, dir, maxT, t, normal);
  }
  return false;
}

Vec3 ClosestOnSegment(Vec3 a, Vec3 b, Vec3 p) {
  Vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  if (len2 <= 1e-18f) return a;
  float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

void ClosestSegmentSegment(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1, float* s, float* t) {
  Vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  const float eps = 1e-12f;
  if (a <= eps && e <= eps) {
    *s = *t = 0;
    return;
  }
  if (a <= eps) {
    *s = 0;
    *t = std::clamp(f / e, 0.0f, 1.0f);
    return;
  }
  float c = glm::dot(d1, r);
  if (e <= eps) {
    *t = 0;
    *s = std::clamp(-c / a, 0.0f, 1.0f);
    return;
  }
  float b = glm::dot(d1, d2), denom = a * e - b * b;
  // Parallel segments: any s will do; take the start so the answer is repeatable.
  *s = denom > eps * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
  *t = (b * *s + f) / e;
  if (*t < 0) {
    *t = 0;
    *s = std::clamp(-c / a, 0.0f, 1.0f);
  } else if (*t > 1) {
    *t = 1;
    *s = std::clamp((b - c) / a, 0.0f, 1.0f);
  }
}

float SegmentBoxDistanceSq(Vec3 a, Vec3 b, Vec3 half, float* tOut) {
  // The squared distance from the moving point a + t (b - a) to the box is convex and
  // quadratic between the parameters where the point crosses a face plane, so the
  // minimum of each piece is found exactly.
  Vec3 e = b - a;
  float cuts[8] = {0, 1};
  int n = 2;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(e[i]) < 1e-12f) continue;
    for (float bound : {-half[i], half[i]}) {
      float t = (bound - a[i]) / e[i];
      if (t > 0 && t < 1) cuts[n++] = t;
    }
  }
  for (int i = 1; i < n; ++i)  // at most eight values
    for (int j = i; j > 0 && cuts[j - 1] > cuts[j]; --j) std::swap(cuts[j - 1], cuts[j]);
  auto distSq = [&](float t) {
    Vec3 p = a + e * t;
    Vec3 q = glm::clamp(p, -half, half);
    return glm::dot(p - q, p - q);
  };
  float bestT = 0, best = distSq(0);
  for (int k = 0; k + 1 < n; ++k) {
    float t0 = cuts[k], t1 = cuts[k + 1];
    if (t1 - t0 <= 0) continue;
    Vec3 mid = a + e * (0.5f * (t0 + t1));
    float num = 0, den = 0;
    for (int i = 0; i < 3; ++i) {
      float bound;
      if (mid[i] > half[i])
        bound = half[i];
      else if (mid[i] < -half[i])
        bound = -half[i];
      else
        continue;
      num -= e[i] * (a[i] - bound);
      den += e[i] * e[i];
    }
    float t = den > 1e-12f ? std::clamp(num / den, t0, t1) : t0;
    float d = distSq(t);
    if (d < best) {
      best = d;
      bestT = t;
    }
  }
  float d1 = distSq(1);
  if (d1 < best) {
    best = d1;
    bestT = 1;
  }
  *tOut = bestT;
  return best;
}

Vec3 Perpendicular(Vec3 n) {
  if (std::fabs(n.x) >= 0.57735f) return glm::normalize(Vec3(n.y, -n.x, 0));
  return glm::normalize(Vec3(0, n.z, -n.y));
}

}  // namespace engine::phys
