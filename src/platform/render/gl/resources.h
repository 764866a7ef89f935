// GPU resources the renderer keeps between frames: a vertex array per primitive mesh
// (built on first use and cached by shape and size) and the procedural textures by
// name. Both need the GL context they were made in to be current.
#pragma once

#include "platform/render/gl/gl.h"
#include "platform/render/mesh.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace engine::gl {

struct GpuMesh {
  GLuint vao = 0, vertices = 0, indices = 0;
  GLsizei indexCount = 0;
  // The instance record the vertex array's instance attributes point at now (see
  // BindInstances), so that a draw from the same record sets them no second time.
  mutable size_t instancesFrom = SIZE_MAX;
};

// The vertex arrays enable the instance attributes (locations 3-8); BindInstances
// points them at a batch's first instance before a draw, unless they point there
// already: a mesh drawn in one batch keeps its pointers from the shadow pass to the
// main pass, and from frame to frame while the scene's parts stay in order.
class MeshCache {
 public:
  MeshCache() = default;
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;
  ~MeshCache();
  const GpuMesh& Get(const MeshKey& key);
  size_t Size() const { return meshes_.size(); }

 private:
  std::map<MeshKey, GpuMesh> meshes_;
};

// Textures made in code, tiled with repeat: "belt" (conveyor slats across v),
// "stripes" (diagonal hazard stripes), "checker", "tiles" (floor tiles and grout),
// "runway" (a dashed centre line along v), "dots". "" and unknown names are plain
// white. "emblem:<name>" is a colour's emblem ("star", "ring", "cross", "chevron",
// "dots", "stripes"), tiled by the meshes' emblem coordinates.
class TextureCache {
 public:
  TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();
  GLuint Get(const std::string& name);
  GLuint White() { return Get(""); }

 private:
  std::map<std::string, GLuint> textures_;
};

inline const std::string kEmblemPrefix = "emblem:";
// The vertex attribute of the emblem coordinates (after the instance attributes).
inline constexpr GLuint kEmblemUvAttribute = 9;

// Points the bound vertex array's instance attributes (of `mesh`) at the record of
// instance `first` in `instanceBuffer`, which every mesh of a cache shares.
void BindInstances(const GpuMesh& mesh, GLuint instanceBuffer, size_t first);

// Floats per instance: model matrix, colour, texture transform.
inline constexpr size_t kInstanceFloats = 24;

}  // namespace engine::gl
