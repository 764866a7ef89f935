// Meshes built in code from the primitives of MeshPart: positions, unit normals and
// texture coordinates, triangles wound counter-clockwise seen from outside. A mesh
// is centred on its part's centre and spans the part's size.
#pragma once

#include "platform/render/render.h"

#include <array>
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
  // Whole emblems across the faces of a unit mesh that parts of other sizes share
  // (see ShareMesh), as their own proportions fit them: (u, v) on the faces across x,
  // y and z of a box or plane, or [0] around a cylinder's side. All 0 for a mesh
  // built at its part's size, which works them out from that size.
  std::array<float, 6> emblems{};

  bool operator<(const MeshKey& o) const;
  bool operator==(const MeshKey& o) const;
};

MeshKey KeyOf(const MeshPart& part);

// Box and plane span `size`; cylinders, capsules and spheres take size as diameter x
// height x diameter (a capsule's caps are half spheres of the smaller diameter).
// A plane faces +y. Texture coordinates run 0..1 across each face; on the top and
// bottom of a box u follows x and v follows z.
MeshData BuildMesh(const MeshKey& key);

// The mesh a part of `part` (KeyOf) draws with, and the scale its instance matrix
// applies to it. Shapes that stretch with their size (boxes, planes, cylinders,
// spheres) share a unit mesh, one per set of emblem counts, scaled to the part: the
// same surface, texture and emblem coordinates as a mesh built at the size, and normals
// that the shader's inverse transpose of the instance matrix turns into the scaled
// surface's. An axis of size 0 stays flat in the mesh and is not scaled. Rounded boxes
// (their corner radius is absolute) and capsules (their caps stay round) keep a mesh
// per size, scale 1. A part that shows no emblem (`emblems` false: its emblem texture
// is plain white) has no use for the emblem coordinates and takes the mesh of one
// emblem a face.
struct SharedMesh {
  MeshKey key;
  Vec3 scale{1, 1, 1};
};
SharedMesh ShareMesh(const MeshKey& part, bool emblems);

}  // namespace engine
