// Contacts between rounded shapes (spheres and capsules, as segments with a radius)
// and between a rounded shape and a box. Box against box lives in box_box.cpp.
//
// A pair is always handled with the simpler shape first (sphere, capsule, box) and
// the normal flipped back when the caller gave them the other way round.
#include "platform/physics/narrowphase.h"

#include <algorithm>
#include <cmath>

namespace engine::phys {

bool CollideBoxBox(const Shape& a, const Shape& b, float margin, Manifold* out);
float SeparationBoxBox(const Shape& a, const Shape& b);

namespace {

// Cosine of the largest angle (about 18 degrees) between a contact normal and a
// box face's normal for which the face's normal is used instead.
constexpr float kFaceSnap = 0.95f;

struct Segment {
  Vec3 a, b;
  float r;
};

Segment AsSegment(const Shape& s) {
  if (s.kind == ShapeKind::Sphere) return {s.center, s.center, s.radius};
  return {s.p0, s.p1, s.radius};
}

void AddPoint(Manifold* m, Vec3 p, float sep, float margin) {
  if (sep > margin || m->count >= 4) return;
  m->points[m->count++] = {p, sep};
}

// Two rounded segments: one point, or two when the segments lie side by side.
bool CollideRound(const Segment& A, const Segment& B, float margin, Manifold* out) {
  float s, t;
  ClosestSegmentSegment(A.a, A.b, B.a, B.b, &s, &t);
  Vec3 pa = A.a + (A.b - A.a) * s, pb = B.a + (B.b - B.a) * t;
  Vec3 d = pb - pa;
  float dist = glm::length(d);
  if (dist - A.r - B.r > margin) return false;
  Vec3 n;
  if (dist > 1e-9f) {
    n = d / dist;
  } else {
    Vec3 axis = A.b - A.a;
    n = glm::length(axis) > 1e-9f ? Perpendicular(glm::normalize(axis)) : Vec3(0, 1, 0);
  }
  out->normal = n;
  out->count = 0;
  Vec3 ua = A.b - A.a, ub = B.b - B.a;
  float la = glm::length(ua), lb = glm::length(ub);
  if (la > 1e-6f && lb > 1e-6f && std::fabs(glm::dot(ua / la, ub / lb)) > 0.98f) {
    // Side by side: the two ends of the stretch where they overlap along A.
    float s0 = std::clamp(glm::dot(B.a - A.a, ua) / (la * la), 0.0f, 1.0f);
    float s1 = std::clamp(glm::dot(B.b - A.a, ua) / (la * la), 0.0f, 1.0f);
    if (std::fabs(s1 - s0) * la > 1e-3f) {
      for (float si : {std::min(s0, s1), std::max(s0, s1)}) {
        Vec3 qa = A.a + ua * si;
        Vec3 qb = ClosestOnSegment(B.a, B.b, qa);
        float sep = glm::dot(qb - qa, n) - A.r - B.r;
        AddPoint(out, qa + n * (A.r + sep * 0.5f), sep, margin);
      }
      if (out->count > 0) return true;
    }
  }
  float sep = dist - A.r - B.r;
  AddPoint(out, pa + n * (A.r + sep * 0.5f), sep, margin);
  return out->count > 0;
}

// Depth and direction (box to segment, box-local) of a segment that touches a box.
float SegmentBoxPenetration(Vec3 a, Vec3 b, Vec3 half, Vec3* n) {
  Vec3 u = b - a;
  Vec3 axes[6];
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    Vec3 e(0);
    e[i] = 1;
    axes[count++] = e;
  }
  for (int i = 0; i < 3; ++i) {
    Vec3 e(0);
    e[i] = 1;
    Vec3 c = glm::cross(u, e);
    float len = glm::length(c);
    if (len > 1e-6f) axes[count++] = c / len;
  }
  float best = 1e30f;
  for (int k = 0; k < count; ++k) {
    Vec3 L = axes[k];
    float rb = glm::dot(half, glm::abs(L));
    float pa = glm::dot(a, L), pb = glm::dot(b, L);
    float lo = std::min(pa, pb), hi = std::max(pa, pb);
    float up = rb - lo, down = hi + rb;
    float depth = std::min(up, down);
    // Prefer the face axes on near ties so resting contacts keep a face normal.
    if (depth < best - 1e-6f) {
      best = depth;
      *n = up <= down ? L : -L;
    }
  }
  return best;
}

// A rounded segment against a box. The normal points from the box to the segment
// here; the caller flips it.
bool CollideRoundBox(const Segment& S, const Shape& box, float margin, Manifold* out) {
  Mat3 rt = glm::transpose(box.axes);
  Vec3 a = rt * (S.a - box.center), b = rt * (S.b - box.center);
  float t;
  float dsq = SegmentBoxDistanceSq(a, b, box.half, &t);
  Vec3 nLocal, p;
  float sep;
  if (dsq > 1e-12f) {
    float d = std::sqrt(dsq);
    if (d - S.r > margin) return false;
    p = a + (b - a) * t;
    nLocal = (p - glm::clamp(p, -box.half, box.half)) / d;
    sep = d - S.r;
    // Just past the rim of a face, take the face's normal and the distance to its
    // plane: a capsule running across the seam of two boxes laid end to end must not
    // see the next box's edge as a bump.
    int f = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(nLocal[i]) > std::fabs(nLocal[f])) f = i;
    if (std::fabs(nLocal[f]) >= kFaceSnap) {
      float side = nLocal[f] > 0 ? 1.0f : -1.0f;
      nLocal = Vec3(0);
      nLocal[f] = side;
      sep = std::fabs(p[f]) - box.half[f] - S.r;
    }
  } else {
    float depth = SegmentBoxPenetration(a, b, box.half, &nLocal);
    sep = -depth - S.r;
    p = glm::dot(a, nLocal) <= glm::dot(b, nLocal) ? a : b;
  }
  out->count = 0;
  // Lying on a face: clip the segment to that face so it rests on both ends.
  int k = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(nLocal[i]) > std::fabs(nLocal[k])) k = i;
  Vec3 u = b - a;
  float ulen = glm::length(u);
  if (std::fabs(nLocal[k]) > 0.95f && ulen > 1e-6f && std::fabs(u[k]) < 0.2f * ulen) {
    Vec3 face(0);
    face[k] = nLocal[k] > 0 ? 1.0f : -1.0f;
    float t0 = 0, t1 = 1;
    for (int m = 0; m < 3 && t0 <= t1; ++m) {
      if (m == k) continue;
      if (std::fabs(u[m]) < 1e-9f) {
        if (std::fabs(a[m]) > box.half[m]) t1 = -1;
        continue;
      }
      float ta = (-box.half[m] - a[m]) / u[m], tb = (box.half[m] - a[m]) / u[m];
      t0 = std::max(t0, std::min(ta, tb));
      t1 = std::min(t1, std::max(ta, tb));
    }
    if (t1 - t0 > 1e-4f) {
      for (float ti : {t0, t1}) {
        Vec3 q = a + u * ti;
        float sq = glm::dot(q, face) - box.half[k] - S.r;
        Vec3 pos = q - face * (S.r + sq * 0.5f);
        AddPoint(out, box.center + box.axes * pos, sq, margin);
      }
      if (out->count > 0) {
        out->normal = box.axes * face;
        return true;
      }
    }
  }
  out->normal = box.axes * nLocal;
  Vec3 pos = p - nLocal * (S.r + sep * 0.5f);
  AddPoint(out, box.center + box.axes * pos, sep, margin);
  return out->count > 0;
}

float SeparationRoundBox(const Segment& S, const Shape& box) {
  Mat3 rt = glm::transpose(box.axes);
  Vec3 a = rt * (S.a - box.center), b = rt * (S.b - box.center);
  float t;
  float dsq = SegmentBoxDistanceSq(a, b, box.half, &t);
  if (dsq > 1e-12f) return std::sqrt(dsq) - S.r;
  Vec3 n;
  return -SegmentBoxPenetration(a, b, box.half, &n) - S.r;
}

void Flip(Manifold* m) { m->normal = -m->normal; }

}  // namespace

bool Collide(const Shape& a, const Shape& b, float margin, Manifold* out) {
  if (a.kind > b.kind) {
    if (!Collide(b, a, margin, out)) return false;
    Flip(out);
    return true;
  }
  if (b.kind != ShapeKind::Box) return CollideRound(AsSegment(a), AsSegment(b), margin, out);
  if (a.kind != ShapeKind::Box) {
    if (!CollideRoundBox(AsSegment(a), b, margin, out)) return false;
    Flip(out);
    return true;
  }
  return CollideBoxBox(a, b, margin, out);
}

float Separation(const Shape& a, const Shape& b) {
  if (a.kind > b.kind) return Separation(b, a);
  if (b.kind != ShapeKind::Box) {
    Segment A = AsSegment(a), B = AsSegment(b);
    float s, t;
    ClosestSegmentSegment(A.a, A.b, B.a, B.b, &s, &t);
    Vec3 d = (B.a + (B.b - B.a) * t) - (A.a + (A.b - A.a) * s);
    return glm::length(d) - A.r - B.r;
  }
  if (a.kind != ShapeKind::Box) return SeparationRoundBox(AsSegment(a), b);
  return SeparationBoxBox(a, b);
}

}  // namespace engine::phys
