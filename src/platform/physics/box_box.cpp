// Box against box: the separating-axis test over the 15 axes of two boxes, then
// either a face contact (the incident face clipped against the reference face's
// sides, up to eight points cut down to the four that span the largest area) or an
// edge contact (the closest points of the two supporting edges).
//
// Face axes win near ties so that a box lying on another keeps a face normal and
// four points from step to step; an edge axis has to be clearly better to be used.
#include "platform/physics/narrowphase.h"

#include <algorithm>
#include <cmath>

namespace engine::phys {
namespace {

struct Sat {
  float separation = -1e30f;
  Vec3 normal{0, 1, 0};  // from a towards b
  int kind = 0;          // 0 face of a, 1 face of b, 2 edge
  int i = 0, j = 0;
};

[[gnu::always_inline]] inline float Project(const Shape& s, Vec3 L) {
  return s.half.x * std::fabs(glm::dot(s.axes[0], L)) +
         s.half.y * std::fabs(glm::dot(s.axes[1], L)) +
         s.half.z * std::fabs(glm::dot(s.axes[2], L));
}

// The best axis of each family: faces of a, faces of b, edge pairs.
void RunSat(const Shape& a, const Shape& b, Sat best[3]) {
  Vec3 t = b.center - a.center;
  for (int i = 0; i < 3; ++i) {
    for (int side = 0; side < 2; ++side) {
      const Shape& s = side == 0 ? a : b;
      Vec3 L = s.axes[i];
      float proj = glm::dot(t, L);
      float sep = std::fabs(proj) - Project(a, L) - Project(b, L);
      if (sep > best[side].separation) best[side] = {sep, proj >= 0 ? L : -L, side, i, 0};
    }
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      Vec3 L = glm::cross(a.axes[i], b.axes[j]);
      float len = glm::length(L);
      if (len < 1e-4f) continue;  // parallel edges: the face axes cover them
      L /= len;
      float proj = glm::dot(t, L);
      float sep = std::fabs(proj) - Project(a, L) - Project(b, L);
      if (sep > best[2].separation) best[2] = {sep, proj >= 0 ? L : -L, 2, i, j};
    }
}

Sat Choose(const Sat best[3]) {
  Sat face = best[0];
  if (best[1].separation > face.separation + 0.001f + 0.02f * std::fabs(face.separation))
    face = best[1];
  if (best[2].separation > face.separation + 0.005f + 0.05f * std::fabs(face.separation))
    return best[2];
  return face;
}

int ClipPolygon(const Vec3* in, int n, Vec3 planeN, float planeD, Vec3* out) {
  // Keeps the part with dot(p, planeN) <= planeD.
  int m = 0;
  for (int k = 0; k < n; ++k) {
    Vec3 p = in[k], q = in[(k + 1) % n];
    float dp = glm::dot(p, planeN) - planeD, dq = glm::dot(q, planeN) - planeD;
    if (dp <= 0) out[m++] = p;
    if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) out[m++] = p + (q - p) * (dp / (dp - dq));
  }
  return m;
}

// Keeps the deepest point and the three that span the most area with it.
void Reduce(Vec3 n, Vec3* pts, float* seps, int count, Manifold* out) {
  int chosen[4] = {0, -1, -1, -1};
  for (int k = 1; k < count; ++k)
    if (seps[k] < seps[chosen[0]]) chosen[0] = k;
  float best = -1;
  for (int k = 0; k < count; ++k) {
    float d = glm::dot(pts[k] - pts[chosen[0]], pts[k] - pts[chosen[0]]);
    if (d > best) best = d, chosen[1] = k;
  }
  float most = 0, least = 0;
  Vec3 edge = pts[chosen[1]] - pts[chosen[0]];
  for (int k = 0; k < count; ++k) {
    float area = glm::dot(glm::cross(edge, pts[k] - pts[chosen[0]]), n);
    if (area > most) most = area, chosen[2] = k;
    if (area < least) least = area, chosen[3] = k;
  }
  out->count = 0;
  for (int c : chosen)
    if (c >= 0) out->points[out->count++] = {pts[c], seps[c]};
}

bool FaceContact(const Shape& a, const Shape& b, const Sat& sat, float margin, Manifold* out) {
  bool refIsA = sat.kind == 0;
  const Shape& ref = refIsA ? a : b;
  const Shape& inc = refIsA ? b : a;
  Vec3 n = refIsA ? sat.normal : -sat.normal;  // out of the reference face
  int r = sat.i;
  // The incident face: the one of the other box most against the normal.
  int k = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(glm::dot(inc.axes[i], n)) > std::fabs(glm::dot(inc.axes[k], n))) k = i;
  Vec3 incN = inc.axes[k] * (glm::dot(inc.axes[k], n) > 0 ? -1.0f : 1.0f);
  Vec3 fc = inc.center + incN * inc.half[k];
  Vec3 u = inc.axes[(k + 1) % 3] * inc.half[(k + 1) % 3];
  Vec3 v = inc.axes[(k + 2) % 3] * inc.half[(k + 2) % 3];
  Vec3 poly[8] = {fc + u + v, fc - u + v, fc - u - v, fc + u - v};
  Vec3 tmp[8];
  int count = 4;
  for (int s = 1; s <= 2 && count > 0; ++s) {
    int axis = (r + s) % 3;
    Vec3 side = ref.axes[axis];
    float c = glm::dot(ref.center, side);
    count = ClipPolygon(poly, count, side, c + ref.half[axis], tmp);
    count = ClipPolygon(tmp, count, -side, -c + ref.half[axis], poly);
  }
  Vec3 refFace = ref.center + n * ref.half[r];
  Vec3 pts[8];
  float seps[8];
  int kept = 0;
  for (int q = 0; q < count; ++q) {
    float sep = glm::dot(poly[q] - refFace, n);
    if (sep > margin) continue;
    pts[kept] = poly[q] - n * (sep * 0.5f);
    seps[kept++] = sep;
  }
  if (kept == 0) return false;
  out->normal = sat.normal;
  if (kept <= 4) {
    out->count = kept;
    for (int q = 0; q < kept; ++q) out->points[q] = {pts[q], seps[q]};
  } else {
    Reduce(n, pts, seps, kept, out);
  }
  return true;
}

bool EdgeContact(const Shape& a, const Shape& b, const Sat& sat, float margin, Manifold* out) {
  Vec3 n = sat.normal;
  auto supportEdge = [](const Shape& s, int axis, Vec3 dir, Vec3* e0, Vec3* e1) {
    Vec3 p = s.center;
    for (int k = 0; k < 3; ++k)
      if (k != axis) p += s.axes[k] * (s.half[k] * (glm::dot(s.axes[k], dir) >= 0 ? 1.0f : -1.0f));
    *e0 = p - s.axes[axis] * s.half[axis];
    *e1 = p + s.axes[axis] * s.half[axis];
  };
  Vec3 a0, a1, b0, b1;
  supportEdge(a, sat.i, n, &a0, &a1);
  supportEdge(b, sat.j, -n, &b0, &b1);
  float s, t;
  ClosestSegmentSegment(a0, a1, b0, b1, &s, &t);
  Vec3 pa = a0 + (a1 - a0) * s, pb = b0 + (b1 - b0) * t;
  float sep = glm::dot(pb - pa, n);
  if (sep > margin) return false;
  out->normal = n;
  out->count = 1;
  out->points[0] = {(pa + pb) * 0.5f, sep};
  return true;
}

}  // namespace

bool CollideBoxBox(const Shape& a, const Shape& b, float margin, Manifold* out) {
  Sat best[3];
  RunSat(a, b, best);
  for (const Sat& s : best)
    if (s.separation > margin) return false;
  Sat sat = Choose(best);
  if (sat.kind == 2) return EdgeContact(a, b, sat, margin, out);
  return FaceContact(a, b, sat, margin, out);
}

float SeparationBoxBox(const Shape& a, const Shape& b) {
  Sat best[3];
  RunSat(a, b, best);
  return std::max({best[0].separation, best[1].separation, best[2].separation});
}

}  // namespace engine::phys
