// Meshes built in code from the primitives of MeshPart: positions, unit normals and
// texture coordinates, triangles wound counter-clockwise seen from outside. A mesh
// is centred on its part's centre and spans the part's size.
#pragma once

#include "platform/render/render.h"

#include <cstdint>
#include <vector>

namespace engine {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
  // Coordinates for a colour's emblem: whole emblems across each face, kept close to
  // square whatever the face's proportions (a long crossbar shows a row of them).
  Vec2 emblemUv;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;  // three per triangle
};

// Identifies a mesh for caching: parts with the same key share one mesh.
struct MeshKey {
  Primitive shape = Primitive::Box;
  Vec3 size{1, 1, 1};
  float roundness = 0;  // only rounded boxes keep it

  bool operator<(const MeshKey& o) const;
  bool operator==(const MeshKey& o) const;
};

MeshKey KeyOf(const MeshPart& part);

// Box and plane span `size`; cylinders, capsules and spheres take size as diameter x
// height x diameter (a capsule's caps are half spheres of the smaller diameter).
// A plane faces +y. Texture coordinates run 0..1 across each face; on the top and
// bottom of a box u follows x and v follows z.
MeshData BuildMesh(const MeshKey& key);

}  // namespace engine
