// Primitive meshes: every shape spans its size, has unit normals that point out of
// the surface, and outward-facing triangles (culling keeps exactly the outside).
#include "platform/render/mesh.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

struct ShapeCase {
  const char* name;
  MeshKey key;
  Vec3 extent;  // the bounds the mesh must span
};

const ShapeCase kShapes[] = {
    {"box", {Primitive::Box, {1, 2, 3}, 0}, {1, 2, 3}},
    {"rounded box", {Primitive::RoundedBox, {1.2f, 0.8f, 0.6f}, 0.15f}, {1.2f, 0.8f, 0.6f}},
    {"rounded box, round to the core", {Primitive::RoundedBox, {0.4f, 0.4f, 2}, 5}, {0.4f, 0.4f, 2}},
    {"cylinder", {Primitive::Cylinder, {0.5f, 2, 0.5f}, 0}, {0.5f, 2, 0.5f}},
    {"oval cylinder", {Primitive::Cylinder, {2, 0.2f, 1}, 0}, {2, 0.2f, 1}},
    {"capsule", {Primitive::Capsule, {0.6f, 1.8f, 0.6f}, 0}, {0.6f, 1.8f, 0.6f}},
    {"capsule shorter than wide", {Primitive::Capsule, {1, 0.5f, 1}, 0}, {1, 0.5f, 1}},
    {"sphere", {Primitive::Sphere, {1, 1, 1}, 0}, {1, 1, 1}},
    {"ellipsoid", {Primitive::Sphere, {2, 1, 0.5f}, 0}, {2, 1, 0.5f}},
    {"plane", {Primitive::Plane, {10, 3, 4}, 0}, {10, 0, 4}},
};

TEST(RenderMesh, ShapesSpanTheirSizeWithOutwardUnitNormals) {
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.name);
    MeshData m = BuildMesh(c.key);
    ASSERT_FALSE(m.vertices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    ASSERT_LT(m.vertices.size(), 65536u);

    Vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : m.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f);
      EXPECT_TRUE(v.uv.x >= -1e-5f && v.uv.x <= 1 + 1e-5f && v.uv.y >= -1e-5f && v.uv.y <= 1 + 1e-5f);
      // Every shape is convex around its centre, so normals point away from it.
      if (c.key.shape != Primitive::Plane) {
        EXPECT_GE(glm::dot(v.normal, v.position), -1e-4f);
      }
    }
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(lo[a], -c.extent[a] / 2, 2e-3f) << "axis " << a;
      EXPECT_NEAR(hi[a], c.extent[a] / 2, 2e-3f) << "axis " << a;
    }

    int faces = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      ASSERT_LT(m.indices[i + 2], m.vertices.size());
      const MeshVertex& a = m.vertices[m.indices[i]];
      const MeshVertex& b = m.vertices[m.indices[i + 1]];
      const MeshVertex& d = m.vertices[m.indices[i + 2]];
      Vec3 n = glm::cross(b.position - a.position, d.position - a.position);
      if (glm::length(n) < 1e-7f) continue;  // the sliver where an edge is round to the core
      ++faces;
      Vec3 smooth = a.normal + b.normal + d.normal;
      EXPECT_GT(glm::dot(n, smooth), 0) << "triangle " << i / 3 << " faces inwards";
    }
    EXPECT_GT(faces, c.key.shape == Primitive::Plane ? 1 : 11);
  }
}

TEST(RenderMesh, BoxIsSixFlatFacesAndPlaneOneUpFacingQuad) {
  MeshData box = BuildMesh({Primitive::Box, {2, 2, 2}, 0});
  EXPECT_EQ(box.vertices.size(), 24u);
  EXPECT_EQ(box.indices.size(), 36u);
  MeshData plane = BuildMesh({Primitive::Plane, {4, 0, 4}, 0});
  EXPECT_EQ(plane.indices.size(), 6u);
  for (const MeshVertex& v : plane.vertices) EXPECT_EQ(v.normal, Vec3(0, 1, 0));
}

TEST(RenderMesh, RoundedCornersLieOnTheCornerSphere) {
  const float r = 0.2f;
  MeshData m = BuildMesh({Primitive::RoundedBox, {1, 1, 1}, r});
  // Each vertex is its normal times r away from the inner box of half size 0.5 - r.
  for (const MeshVertex& v : m.vertices) {
    Vec3 inner = glm::clamp(v.position, Vec3(-0.3f), Vec3(0.3f));
    EXPECT_NEAR(glm::length(v.position - inner), r, 1e-4f);
  }
}

TEST(RenderMesh, CacheKeyIgnoresRoundnessExceptOnRoundedBoxes) {
  MeshPart a{Primitive::Box, {1, 1, 1}};
  MeshPart b = a;
  b.roundness = 0.4f;
  EXPECT_EQ(KeyOf(a), KeyOf(b));
  a.shape = b.shape = Primitive::RoundedBox;
  EXPECT_FALSE(KeyOf(a) == KeyOf(b));
  EXPECT_TRUE(KeyOf(a) < KeyOf(b) || KeyOf(b) < KeyOf(a));
}

}  // namespace

namespace {

// The emblem coordinates of a shared mesh's vertex times the instance's counts for
// its face, as the lit shader takes them.
Vec2 Counted(const MeshVertex& v, Vec2 emblemUv, const SharedMesh& shared) {
  if (v.emblemFace < 0) return emblemUv;
  const int face = static_cast<int>(v.emblemFace);
  EXPECT_EQ(static_cast<float>(face), v.emblemFace);
  EXPECT_LE(face, 2);
  return emblemUv * Vec2(shared.emblems[2 * face], shared.emblems[2 * face + 1]);
}

// A vertex of a shared mesh as the lit shader places it in the part's space: scaled;
// for a capsule put on the caps' radii and lifted to its end of the body; for a
// rounded box put at its corner of the inner box (half size bend.xyz) and pushed out
// by the radius, its texture coordinates from the point it was pushed from.
MeshVertex Stretched(const MeshVertex& v, const SharedMesh& shared) {
  MeshVertex out = v;
  if (v.rounding.x == 0 && v.rounding.w != 0) {
    const Vec3 radii(shared.bend);
    out.position = v.position * radii + Vec3(0, v.rounding.w * shared.bend.w, 0);
    out.normal = glm::normalize(v.position / glm::max(radii, Vec3(1e-6f)));
    return out;
  }
  if (v.rounding.x == 0) {
    out.position = v.position * shared.scale;
    out.normal = glm::normalize(v.normal / shared.scale);  // the inverse transpose
    out.emblemUv = Counted(v, v.emblemUv, shared);
    return out;
  }
  const float r = shared.bend.w;
  const Vec3 inner(shared.bend), half = inner + Vec3(r);
  out.position = v.position * inner + v.normal * r;
  for (int k = 0; k < 2; ++k) {
    const float code = v.rounding[k], t = v.rounding[2 + k];
    const int axis = static_cast<int>(std::fabs(code) + 0.5f) - 1;
    out.uv[k] = 0.5f + 0.5f * std::copysign(1.0f, code) * (inner[axis] + r * t) / half[axis];
  }
  out.emblemUv = Counted(v, out.uv * v.emblemUv, shared);
  return out;
}

// A shared mesh stretched to the part is the mesh built at the part's size: the same
// points, normals, texture and emblem coordinates.
TEST(RenderMesh, SharedUnitMeshScaledIsTheMeshBuiltAtTheSize) {
  const MeshKey kParts[] = {
      {Primitive::Box, {1, 2, 3}, 0},           {Primitive::Box, {6, 0.5f, 0.4f}, 0},
      {Primitive::Box, {2, 0, 1}, 0},           {Primitive::Box, {-2, 1, 1}, 0},
      {Primitive::Plane, {10, 3, 4}, 0},        {Primitive::Cylinder, {0.5f, 2, 0.5f}, 0},
      {Primitive::Cylinder, {2, 0.2f, 1}, 0},   {Primitive::Cylinder, {1, 0, 1}, 0},
      {Primitive::Sphere, {2, 1, 0.5f}, 0},     {Primitive::Sphere, {1, 0, 1}, 0},
      {Primitive::RoundedBox, {1.1f, 0.53f, 0.75f}, 0.08f},
      {Primitive::RoundedBox, {0.4f, 0.4f, 2}, 5},  // round to the core on two axes
      {Primitive::RoundedBox, {17, 0.45f, 5}, 0.15f},
      {Primitive::RoundedBox, {1, 2, 1}, 0},        // no radius: a plain box
      {Primitive::Capsule, {0.6f, 1.8f, 0.6f}, 0},  {Primitive::Capsule, {0.45f, 0.95f, 0.64f}, 0},
      {Primitive::Capsule, {1, 0.5f, 1}, 0},        // shorter than wide: no body
  };
  for (const MeshKey& part : kParts) {
    SCOPED_TRACE(testing::Message() << "shape " << static_cast<int>(part.shape) << " size "
                                    << part.size.x << " " << part.size.y << " " << part.size.z);
    SharedMesh shared = ShareMesh(part, true);
    MeshData built = BuildMesh(part), unit = BuildMesh(shared.key);
    ASSERT_EQ(unit.vertices.size(), built.vertices.size());
    EXPECT_EQ(unit.indices, built.indices);
    for (size_t i = 0; i < built.vertices.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "vertex " << i);
      const MeshVertex &b = built.vertices[i], u = Stretched(unit.vertices[i], shared);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(u.position[a], b.position[a], 1e-5f);
      EXPECT_NEAR(glm::dot(u.normal, b.normal), 1, 1e-5f);
      for (int a = 0; a < 2; ++a) {
        EXPECT_NEAR(u.uv[a], b.uv[a], 1e-5f);
        EXPECT_NEAR(u.emblemUv[a], b.emblemUv[a], 1e-4f);
      }
    }
  }
}

TEST(RenderMesh, PartsShareAMeshByTheirShapeNotTheirSize) {
  auto key = [](Primitive shape, Vec3 size, bool emblems = true) {
    return ShareMesh({shape, size, 0}, emblems).key;
  };
  auto counts = [](Primitive shape, Vec3 size, bool emblems = true) {
    return ShareMesh({shape, size, 0}, emblems).emblems;
  };
  using Counts = std::array<float, 6>;
  // Any size and proportions; a row of emblems on a long face comes with the instance.
  EXPECT_EQ(key(Primitive::Box, {1, 1, 1}), key(Primitive::Box, {3, 3, 3}));
  EXPECT_EQ(key(Primitive::Box, {1, 1, 1}), key(Primitive::Box, {3, 1, 1}));
  EXPECT_EQ(key(Primitive::Box, {1, 1, 1}), key(Primitive::Box, {3, 1, 1}, false));
  EXPECT_EQ(key(Primitive::Sphere, {1, 1, 1}), key(Primitive::Sphere, {2, 0.3f, 5}));
  EXPECT_EQ(key(Primitive::Cylinder, {1, 1, 1}), key(Primitive::Cylinder, {3, 0.5f, 3}));
  EXPECT_EQ(key(Primitive::Plane, {4, 9, 4}), key(Primitive::Plane, {1, 0, 1}));
  EXPECT_FALSE(key(Primitive::Box, {1, 1, 1}) == key(Primitive::Cylinder, {1, 1, 1}));
  // Across x a box 3 long has three emblems along and one up, on its ends one each.
  EXPECT_EQ(counts(Primitive::Box, {3, 1, 1}), (Counts{1, 1, 3, 1, 3, 1}));
  EXPECT_EQ(counts(Primitive::Box, {3, 1, 1}, false), (Counts{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(counts(Primitive::Cylinder, {1, 1, 1})[0], 3);  // pi around one tall
  EXPECT_EQ(counts(Primitive::Cylinder, {1, 1, 1}, false)[0], 1);
  // A flat axis stays flat, not scaled to nothing (its normals would be lost).
  SharedMesh flat = ShareMesh({Primitive::Box, {2, 0, 1}, 0}, true);
  EXPECT_EQ(flat.key.size, Vec3(1, 0, 1));
  EXPECT_EQ(flat.scale, Vec3(2, 1, 1));
  // Rounded boxes and capsules share whatever their size; the instance bends the mesh.
  SharedMesh small = ShareMesh({Primitive::RoundedBox, {1, 0.75f, 0.5f}, 0.1f}, true);
  SharedMesh large = ShareMesh({Primitive::RoundedBox, {2, 1.5f, 1}, 0.25f}, true);
  EXPECT_EQ(small.key, large.key);
  EXPECT_EQ(large.bend, Vec4(0.75f, 0.5f, 0.25f, 0.25f));  // inner half size, radius
  EXPECT_EQ(large.scale, Vec3(1));
  EXPECT_EQ(ShareMesh({Primitive::RoundedBox, {3, 1, 1}, 0}, true).key,
            key(Primitive::Box, {3, 1, 1}));
  SharedMesh capsule = ShareMesh({Primitive::Capsule, {1, 3, 1}, 0}, true);
  EXPECT_EQ(capsule.key, key(Primitive::Capsule, {4, 36, 4}));
  EXPECT_EQ(capsule.bend, Vec4(0.5f, 0.5f, 0.5f, 1));  // cap radii, half the body
  EXPECT_EQ(capsule.scale, Vec3(1));
}

}  // namespace
