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

// A shared unit mesh scaled to the part is the mesh built at the part's size: the same
// points, texture and emblem coordinates, and normals that the inverse transpose of the
// scale (a diagonal: dividing by it) turns into the built mesh's.
TEST(RenderMesh, SharedUnitMeshScaledIsTheMeshBuiltAtTheSize) {
  const MeshKey kParts[] = {
      {Primitive::Box, {1, 2, 3}, 0},           {Primitive::Box, {6, 0.5f, 0.4f}, 0},
      {Primitive::Box, {2, 0, 1}, 0},           {Primitive::Box, {-2, 1, 1}, 0},
      {Primitive::Plane, {10, 3, 4}, 0},        {Primitive::Cylinder, {0.5f, 2, 0.5f}, 0},
      {Primitive::Cylinder, {2, 0.2f, 1}, 0},   {Primitive::Cylinder, {1, 0, 1}, 0},
      {Primitive::Sphere, {2, 1, 0.5f}, 0},     {Primitive::Sphere, {1, 0, 1}, 0},
  };
  for (const MeshKey& part : kParts) {
    SCOPED_TRACE(testing::Message() << "shape " << static_cast<int>(part.shape) << " size "
                                    << part.size.x << " " << part.size.y << " " << part.size.z);
    SharedMesh shared = ShareMesh(part, true);
    MeshData built = BuildMesh(part), unit = BuildMesh(shared.key);
    ASSERT_EQ(unit.vertices.size(), built.vertices.size());
    EXPECT_EQ(unit.indices, built.indices);
    for (size_t i = 0; i < built.vertices.size(); ++i) {
      const MeshVertex &b = built.vertices[i], &u = unit.vertices[i];
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(u.position[a] * shared.scale[a], b.position[a], 1e-5f);
      EXPECT_EQ(u.uv, b.uv);
      EXPECT_EQ(u.emblemUv, b.emblemUv) << "vertex " << i;
      Vec3 n = glm::normalize(u.normal / shared.scale);
      EXPECT_NEAR(glm::dot(n, b.normal), 1, 1e-5f) << "vertex " << i;
    }
  }
}

TEST(RenderMesh, PartsShareAMeshByTheirEmblemCountsNotTheirSize) {
  auto key = [](Primitive shape, Vec3 size, bool emblems = true) {
    return ShareMesh({shape, size, 0}, emblems).key;
  };
  // The same proportions, or ones that round to the same emblems, at any size.
  EXPECT_EQ(key(Primitive::Box, {1, 1, 1}), key(Primitive::Box, {3, 3, 3}));
  EXPECT_EQ(key(Primitive::Box, {2, 1, 1}), key(Primitive::Box, {4.2f, 2, 2.1f}));
  EXPECT_EQ(key(Primitive::Sphere, {1, 1, 1}), key(Primitive::Sphere, {2, 0.3f, 5}));
  EXPECT_EQ(key(Primitive::Cylinder, {1, 1, 1}), key(Primitive::Cylinder, {2, 2, 2}));
  EXPECT_EQ(key(Primitive::Plane, {4, 9, 4}), key(Primitive::Plane, {1, 0, 1}));
  // A row of emblems on a long face needs its own coordinates, unless none is shown.
  EXPECT_FALSE(key(Primitive::Box, {1, 1, 1}) == key(Primitive::Box, {3, 1, 1}));
  EXPECT_FALSE(key(Primitive::Cylinder, {1, 1, 1}) == key(Primitive::Cylinder, {3, 0.5f, 3}));
  EXPECT_EQ(key(Primitive::Box, {1, 1, 1}, false), key(Primitive::Box, {3, 1, 1}, false));
  // A flat axis stays flat, not scaled to nothing (its normals would be lost).
  SharedMesh flat = ShareMesh({Primitive::Box, {2, 0, 1}, 0}, true);
  EXPECT_EQ(flat.key.size, Vec3(1, 0, 1));
  EXPECT_EQ(flat.scale, Vec3(2, 1, 1));
  // Rounded boxes and capsules keep their own mesh at their size.
  for (Primitive shape : {Primitive::RoundedBox, Primitive::Capsule}) {
    MeshKey part{shape, {1.2f, 0.8f, 0.6f}, shape == Primitive::RoundedBox ? 0.1f : 0};
    SharedMesh own = ShareMesh(part, true);
    EXPECT_EQ(own.key, part);
    EXPECT_EQ(own.scale, Vec3(1));
  }
}

}  // namespace
