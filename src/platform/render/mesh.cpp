// Primitive meshes. Boxes and planes are built face by face on a grid; a rounded box
// pushes the grid points of a box out onto a sphere of the corner radius around the
// shrunken inner box, spacing them so the edge arcs are even. Round shapes are
// rings of latitude and longitude, scaled per axis, with normals of the scaled
// surface (the gradient, not the scaled unit normal).
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace engine {

namespace {

constexpr int kSegments = 24;  // around round shapes
constexpr int kRings = 16;     // pole to pole on spheres and capsules
constexpr int kEdgeSteps = 4;  // per rounded edge, on each of its two faces

struct Face {
  Vec3 n, u, v;  // outward normal and the two in-face axes (unit)
};

const Face kFaces[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
};

float Along(Vec3 axis, Vec3 half) { return std::fabs(glm::dot(axis, half)); }

// How many emblems fit along a side of `length` when they are `cell` wide: at least one,
// and a whole number, so none is cut at a face's edge.
float EmblemCount(float length, float cell) {
  return cell > 0 ? std::max(1.0f, std::round(length / cell)) : 1.0f;
}

// Quads of a grid of rows x cols vertices starting at `base` (u along a row, v across
// rows); they face along u x v, or against it with `flip`.
void GridIndices(MeshData& m, int base, int rows, int cols, bool flip) {
  for (int j = 0; j + 1 < rows; ++j) {
    for (int i = 0; i + 1 < cols; ++i) {
      int a = base + j * cols + i, b = a + 1, c = a + cols, d = c + 1;
      int tri[6] = {a, b, d, a, d, c};
      if (flip) std::swap(tri[1], tri[2]), std::swap(tri[4], tri[5]);
      for (int k : tri) m.indices.push_back(static_cast<uint16_t>(k));
    }
  }
}

// Grid coordinates across [-h, h]: plain ends, or an even arc at each rounded edge.
std::vector<float> Coordinates(float h, float r) {
  if (r <= 0) return {-h, h};
  std::vector<float> out;
  float flat = std::max(0.0f, h - r);
  for (int k = kEdgeSteps; k >= 0; --k)
    out.push_back(-flat - r * std::tan(kPi / 4 * k / kEdgeSteps));
  for (int k = 0; k <= kEdgeSteps; ++k)
    out.push_back(flat + r * std::tan(kPi / 4 * k / kEdgeSteps));
  return out;
}

// Whole emblems along a face's two sides (half lengths hu and hv): as tall as the
// face's shorter side (the longer side where one is flat).
Vec2 FaceEmblems(float hu, float hv) {
  float cell = hu > 0 && hv > 0 ? 2 * std::min(hu, hv) : 2 * std::max(hu, hv);
  return {EmblemCount(2 * hu, cell), EmblemCount(2 * hv, cell)};
}

// `shared`: a unit mesh whose emblem counts come with the instance (see
// MeshVertex::emblemFace); else they are fitted to `size`.
void BuildBox(MeshData& m, Vec3 size, float radius, bool planeOnly, bool shared) {
  Vec3 half = size * 0.5f;
  Vec3 inner = glm::max(half - Vec3(radius), Vec3(0));
  for (int face = 0; face < 6; ++face) {
    const Face& f = kFaces[face];
    if (planeOnly && f.n != Vec3(0, 1, 0)) continue;
    float hu = Along(f.u, half), hv = Along(f.v, half), hn = Along(f.n, half);
    std::vector<float> us = Coordinates(hu, radius), vs = Coordinates(hv, radius);
    const int axis = face / 2;
    const Vec2 counts = shared ? Vec2(1) : FaceEmblems(hu, hv);
    int base = static_cast<int>(m.vertices.size());
    for (float b : vs) {
      for (float a : us) {
        Vec3 p = f.n * hn + f.u * a + f.v * b;
        Vec3 normal = f.n;
        if (radius > 0) {
          Vec3 q = glm::clamp(p, -inner, inner);
          normal = glm::normalize(p - q);
          p = q + normal * radius;
        }
        Vec2 uv(hu > 0 ? a / (2 * hu) + 0.5f : 0.5f, hv > 0 ? b / (2 * hv) + 0.5f : 0.5f);
        MeshVertex& vertex = m.vertices.emplace_back(MeshVertex{p, normal, uv, uv * counts});
        if (shared) vertex.emblemFace = static_cast<float>(axis);
      }
    }
    bool flip = glm::dot(glm::cross(f.u, f.v), f.n) < 0;
    GridIndices(m, base, static_cast<int>(vs.size()), static_cast<int>(us.size()), flip);
  }
}

// The shared mesh of rounded boxes (see ShareMesh): the grid of BuildBox with a
// rounded edge, each point kept as the corner of the inner box it hangs from and the
// direction it is pushed out along, both independent of the box's size and radius.
void BuildRoundedShared(MeshData& m) {
  // Along a face's side: the side of the centre (-1, +1) and the tangent of the angle
  // round the edge, in the order of Coordinates.
  std::vector<Vec2> steps;
  for (int k = kEdgeSteps; k >= 0; --k) steps.push_back({-1, std::tan(kPi / 4 * k / kEdgeSteps)});
  for (int k = 0; k <= kEdgeSteps; ++k) steps.push_back({1, std::tan(kPi / 4 * k / kEdgeSteps)});
  auto axisOf = [](Vec3 axis) {
    return std::fabs(axis.x) > 0 ? 0.0f : std::fabs(axis.y) > 0 ? 1.0f : 2.0f;
  };
  for (int face = 0; face < 6; ++face) {
    const Face& f = kFaces[face];
    const int axis = face / 2;
    const float au = axisOf(f.u) + 1, av = axisOf(f.v) + 1;
    int base = static_cast<int>(m.vertices.size());
    for (Vec2 b : steps) {
      for (Vec2 a : steps) {
        MeshVertex v;
        v.position = f.n + f.u * a.x + f.v * b.x;
        v.normal = glm::normalize(f.n + f.u * (a.x * a.y) + f.v * (b.x * b.y));
        v.uv = Vec2(0);
        v.emblemUv = Vec2(1);
        v.rounding = Vec4(au * a.x, av * b.x, a.y, b.y);
        v.emblemFace = static_cast<float>(axis);
        m.vertices.push_back(v);
      }
    }
    bool flip = glm::dot(glm::cross(f.u, f.v), f.n) < 0;
    const int n = static_cast<int>(steps.size());
    GridIndices(m, base, n, n, flip);
  }
}

// The emblem counts of a box of half size `half` into `out` (one a face without emblems).
void SetFaceEmblems(SharedMesh& out, Vec3 half, bool emblems) {
  for (int axis = 0; axis < 3; ++axis) {
    const Face& f = kFaces[2 * axis];
    Vec2 counts = emblems ? FaceEmblems(Along(f.u, half), Along(f.v, half)) : Vec2(1);
    out.emblems[2 * axis] = counts.x;
    out.emblems[2 * axis + 1] = counts.y;
  }
}

// The corner radius of a rounded box: at most half its smallest side.
float RoundedRadius(float roundness, Vec3 size) {
  return std::max(0.0f, std::min({roundness, size.x / 2, size.y / 2, size.z / 2}));
}

// Around a cylinder's side (half size `half`), as many emblems as the height fits into
// the girth.
float AroundEmblems(Vec3 half) { return EmblemCount(kPi * (half.x + half.z), 2 * half.y); }

Vec3 ScaledNormal(Vec3 unit, Vec3 radii) {
  Vec3 g = unit / glm::max(radii, Vec3(1e-6f));
  float len = glm::length(g);
  return len > 0 ? g / len : Vec3(0, 1, 0);
}

// Rings of latitude from the top pole down; ring j is at polar angle phis[j] and
// shifted up by lifts[j], or with `bent` left on the unit sphere with its lift in
// MeshVertex::rounding for the shader. Triangles that collapse at a pole are left out.
void BuildRings(MeshData& m, Vec3 radii, const std::vector<float>& phis,
                const std::vector<float>& lifts, bool bent = false) {
  int rows = static_cast<int>(phis.size()), cols = kSegments + 1;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < cols; ++i) {
      float theta = 2 * kPi * i / kSegments;
      Vec3 u(std::sin(phis[j]) * std::cos(theta), std::cos(phis[j]),
             std::sin(phis[j]) * std::sin(theta));
      Vec3 p = bent ? u : u * radii + Vec3(0, lifts[j], 0);
      Vec2 uv(static_cast<float>(i) / kSegments, 1 - float(j) / (rows - 1));
      MeshVertex& v = m.vertices.emplace_back(MeshVertex{p, ScaledNormal(u, radii), uv, uv * Vec2(4, 2)});
      if (bent) v.rounding.w = lifts[j];
    }
  }
  for (int j = 0; j + 1 < rows; ++j) {
    for (int i = 0; i < kSegments; ++i) {
      int a = j * cols + i, b = a + 1, c = a + cols, d = c + 1;
      if (std::sin(phis[j + 1]) > 1e-6f) {
        for (int k : {c, a, d}) m.indices.push_back(static_cast<uint16_t>(k));
      }
      if (std::sin(phis[j]) > 1e-6f) {
        for (int k : {d, a, b}) m.indices.push_back(static_cast<uint16_t>(k));
      }
    }
  }
}

void BuildSphere(MeshData& m, Vec3 size) {
  std::vector<float> phis, lifts;
  for (int j = 0; j <= kRings; ++j) phis.push_back(kPi * j / kRings), lifts.push_back(0);
  BuildRings(m, size * 0.5f, phis, lifts);
}

// A capsule of `size`: the radii of its caps (x and z as the size's, y the smallest
// half side) and half the length of its straight body.
Vec4 CapsuleBend(Vec3 size) {
  Vec3 half = size * 0.5f;
  float cap = std::min({half.x, half.z, half.y});
  return {half.x, cap, half.z, half.y - cap};
}

// `shared`: the unit mesh the shader bends to each capsule (see ShareMesh).
void BuildCapsule(MeshData& m, Vec3 size, bool shared) {
  const Vec4 bend = shared ? Vec4(1) : CapsuleBend(size);
  std::vector<float> phis, lifts;
  for (int j = 0; j <= kRings / 2; ++j) phis.push_back(kPi * j / kRings), lifts.push_back(bend.w);
  for (int j = kRings / 2; j <= kRings; ++j)
    phis.push_back(kPi * j / kRings), lifts.push_back(-bend.w);
  BuildRings(m, Vec3(bend), phis, lifts, shared);
}

// `shared`: a unit mesh whose count of emblems around comes with the instance (see
// MeshVertex::emblemFace); else it is fitted to `size`.
void BuildCylinder(MeshData& m, Vec3 size, bool shared) {
  Vec3 half = size * 0.5f;
  Vec3 radii(half.x, 1, half.z);
  auto ring = [&](int i) {
    float theta = 2 * kPi * i / kSegments;
    return Vec3(std::cos(theta), 0, std::sin(theta));
  };
  const float around = shared ? 1.0f : AroundEmblems(half);
  const float face = shared ? 0.0f : -1.0f;
  for (int i = 0; i <= kSegments; ++i) {
    Vec3 u = ring(i);
    Vec3 n = ScaledNormal(u, radii);
    float s = static_cast<float>(i) / kSegments;
    m.vertices.push_back({u * radii - Vec3(0, half.y, 0), n, {s, 0}, {s * around, 0}, Vec4(0), face});
    m.vertices.push_back({u * radii + Vec3(0, half.y, 0), n, {s, 1}, {s * around, 1}, Vec4(0), face});
  }
  for (int i = 0; i < kSegments; ++i) {
    int b0 = 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
    for (int k : {b0, t0, b1, b1, t0, t1}) m.indices.push_back(static_cast<uint16_t>(k));
  }
  for (float side : {1.0f, -1.0f}) {
    int centre = static_cast<int>(m.vertices.size());
    Vec3 n(0, side, 0);
    m.vertices.push_back({n * half.y, n, {0.5f, 0.5f}, {0.5f, 0.5f}});
    for (int i = 0; i <= kSegments; ++i) {
      Vec3 u = ring(i);
      Vec2 uv(0.5f + u.x / 2, 0.5f + u.z / 2);
      m.vertices.push_back({u * radii + n * half.y, n, uv, uv});
    }
    for (int i = 0; i < kSegments; ++i) {
      int r0 = centre + 1 + i, r1 = r0 + 1;
      int tri[3] = {centre, side > 0 ? r1 : r0, side > 0 ? r0 : r1};
      for (int k : tri) m.indices.push_back(static_cast<uint16_t>(k));
    }
  }
}

}  // namespace

bool MeshKey::operator<(const MeshKey& o) const {
  return std::tie(shape, size.x, size.y, size.z, roundness, shared) <
         std::tie(o.shape, o.size.x, o.size.y, o.size.z, o.roundness, o.shared);
}

bool MeshKey::operator==(const MeshKey& o) const {
  return shape == o.shape && size == o.size && roundness == o.roundness && shared == o.shared;
}

MeshKey KeyOf(const MeshPart& part) {
  MeshKey k{part.shape, part.size, 0};
  if (part.shape == Primitive::RoundedBox) k.roundness = part.roundness;
  return k;
}

SharedMesh ShareMesh(const MeshKey& part, bool emblems) {
  Vec3 size = glm::abs(part.size);
  if (part.shape == Primitive::Capsule)
    return {{Primitive::Capsule, {1, 1, 1}, 0, true}, {1, 1, 1}, CapsuleBend(size)};
  if (part.shape == Primitive::RoundedBox) {
    const float r = RoundedRadius(part.roundness, size);
    // Without a radius it is a plain box.
    if (!(r > 0)) return ShareMesh({Primitive::Box, size, 0}, emblems);
    const Vec3 inner = glm::max(size * 0.5f - Vec3(r), Vec3(0));
    SharedMesh out{{Primitive::RoundedBox, {1, 1, 1}, 0, true}, {1, 1, 1}, Vec4(inner, r)};
    SetFaceEmblems(out, size * 0.5f, emblems);
    return out;
  }
  if (part.shape == Primitive::Plane) size.y = 0;  // a plane is flat whatever its height
  SharedMesh out;
  out.key.shape = part.shape;
  out.key.shared = true;
  for (int a = 0; a < 3; ++a) {
    const bool flat = !(size[a] > 0);
    out.key.size[a] = flat ? 0.0f : 1.0f;
    out.scale[a] = flat ? 1.0f : size[a];
  }
  const Vec3 half = out.key.size * out.scale * 0.5f;
  if (part.shape == Primitive::Box || part.shape == Primitive::Plane) {
    SetFaceEmblems(out, half, emblems);
  } else if (part.shape == Primitive::Cylinder) {
    out.emblems[0] = emblems ? AroundEmblems(half) : 1.0f;
  }
  return out;
}

MeshData BuildMesh(const MeshKey& key) {
  MeshData m;
  Vec3 size = glm::abs(key.size);
  switch (key.shape) {
    case Primitive::Box: BuildBox(m, size, 0, false, key.shared); break;
    case Primitive::RoundedBox:
      if (key.shared) BuildRoundedShared(m);
      else BuildBox(m, size, RoundedRadius(key.roundness, size), false, false);
      break;
    case Primitive::Plane: BuildBox(m, {size.x, 0, size.z}, 0, true, key.shared); break;
    case Primitive::Cylinder: BuildCylinder(m, size, key.shared); break;
    case Primitive::Capsule: BuildCapsule(m, size, key.shared); break;
    case Primitive::Sphere: BuildSphere(m, size); break;
  }
  return m;
}

}  // namespace engine
