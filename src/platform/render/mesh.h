// Meshes built in code from the primitives of MeshPart: positions, unit normals and
// texture coordinates, triangles wound counter-clockwise seen from outside. A mesh
// is centred on its part's centre and spans the part's size, or, shared by parts of
// many sizes, is stretched to each by the renderer (see ShareMesh).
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
  // Only in the shared meshes the shader bends to each part (see ShareMesh); zeros
  // elsewhere. Rounded boxes, whose texture coordinates the shader works out from the
  // part's inner box and corner radius: the axis along the face's u and v, as
  // (axis + 1) times the side of the face's centre the vertex lies on (x and y, never
  // 0), and how far the vertex lies round the edge on each, as the tangent of its
  // angle; `uv` is unused there and `emblemUv` is (1, 1). Capsules: x, y and z 0, w the
  // end of the body the vertex's cap sits on (+1 top, -1 bottom).
  Vec4 rounding{0};
  // In a mesh that parts of many sizes share (see ShareMesh), which of the instance's
  // emblem counts multiply `emblemUv`: those across the faces of axis 0, 1 or 2 (x, y,
  // z; a cylinder's side is 0); -1 where `emblemUv` stands as it is.
  float emblemFace = -1;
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
  // A unit mesh that parts of many sizes share (see ShareMesh), whose emblem counts
  // come with each instance; false for a mesh built at its part's size, which works
  // them out from that size.
  bool shared = false;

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
// spheres) share a unit mesh per shape, scaled to the part, with the part's emblem
// counts (`emblems`) beside it in its instance: the same surface, texture and emblem
// coordinates as a mesh built at the size (see MeshVertex::emblemFace), and normals
// that the shader's inverse transpose of the instance matrix turns into the scaled
// surface's. An axis of size 0 stays flat in the mesh and is not scaled. Rounded boxes
// and capsules, whose rounding does not stretch, share a mesh each that the shader
// bends to the part by `bend` (scale 1): a rounded box's vertex is a corner of the
// unit cube (its position, signs) and a direction out of it (its normal), put at the
// corner of the part's inner box (half size bend.xyz) and pushed out by the radius
// (bend.w); a capsule's is a direction on the unit sphere, stretched to the caps'
// radii (bend.xyz) and lifted to its end of the body (bend.w, half the straight
// length; see MeshVertex::rounding). A part that shows no emblem (`emblems` false: its
// emblem texture is plain white) has no use for the emblem coordinates and takes
// counts of one emblem a face.
struct SharedMesh {
  MeshKey key;
  Vec3 scale{1, 1, 1};
  Vec4 bend{0};  // zeros for a shape that only stretches
  // Whole emblems across the faces, as the part's proportions fit them: (u, v) on the
  // faces across x, y and z of a box, rounded box or plane; [0] around a cylinder's
  // side. Ones where a shape has none.
  std::array<float, 6> emblems{1, 1, 1, 1, 1, 1};
};
SharedMesh ShareMesh(const MeshKey& part, bool emblems);

}  // namespace engine
