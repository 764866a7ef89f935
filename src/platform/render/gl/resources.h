// GPU resources the renderer keeps between frames: the buffers of each primitive mesh
// (built on first use and cached by its key, see ShareMesh) with their vertex arrays,
// and the procedural textures by name. Both need the GL context they were made in to be current.
#pragma once

#include "platform/render/gl/gl.h"
#include "platform/render/mesh.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine::gl {

struct GpuMesh {
  // Its place among the cache's meshes in the order of their shapes (MeshKey), as of
  // MeshCache::Rank: the scene pass orders its draws by it, so that
  // the order, and with it which of two coinciding surfaces shows, is the same in
  // every run and whichever meshes a renderer met first.
  uint32_t rank = 0;
  GLuint vertices = 0, indices = 0;
  GLsizei indexCount = 0;
  // Vertex arrays over the mesh's buffers, made as draws need them (see BindInstances):
  // [0] for its transparent and confetti draws, [1] for its opaque batch. Each
  // remembers the instance record its instance attributes point at, so that a draw
  // from the same record, in the next pass or the next frame, sets them no second time.
  struct Arrays {
    GLuint vao = 0;
    size_t instancesFrom = SIZE_MAX;
  };
  mutable std::vector<Arrays> arrays;
};

// The vertex arrays enable the instance attributes (locations 3-8, 10, 13 and 14); BindInstances
// points them at a batch's first instance before a draw, unless they point there
// already: an opaque batch keeps its pointers from the shadow pass to the main pass,
// and from frame to frame while its instances keep their place (the scene pass gives
// each mesh's opaque instances a lasting region of the buffer).
class MeshCache {
 public:
  MeshCache() = default;
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;
  ~MeshCache();
  const GpuMesh& Get(const MeshKey& key);
  size_t Size() const { return meshes_.size(); }
  // Frees every mesh whose key `keys` (sorted) does not hold; the others stay where
  // they are, to be ranked again.
  void KeepOnly(const std::vector<MeshKey>& keys);
  // Numbers the meshes in the order of their shapes, once after any came or went (a
  // level's first frame adds hundreds: they are numbered once, not at each).
  void Rank();

 private:
  std::map<MeshKey, GpuMesh> meshes_;
  bool ranked_ = true;
};

// Meshes on the GPU in the process now, every cache's together.
size_t GpuMeshesAlive();

// Textures made in code, tiled with repeat: "belt" (conveyor slats across v),
// "stripes" (diagonal hazard stripes), "checker", "tiles" (floor tiles and grout),
// "runway" (a dashed centre line along v), "dots". "" and unknown names are plain
// white. "emblem:<name>" is a colour's emblem ("star", "ring", "cross", "chevron",
// "dots", "stripes"), tiled by the meshes' emblem coordinates. All are layers of one
// mipmapped array texture, each made on first use, so that parts in different
// textures and emblems are drawn together: an instance names its layers.
class TextureCache {
 public:
  TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();
  // The array texture (GL_TEXTURE_2D_ARRAY).
  GLuint Array();
  // The layer of the texture `name`, made on first use.
  float Layer(const std::string& name);
  float White() { return Layer(""); }

 private:
  // White, six patterns and six emblems.
  static constexpr int kMaxLayers = 13;
  GLuint array_ = 0;
  int filled_ = 0;
  std::map<std::string, float> layers_;
};

inline const std::string kEmblemPrefix = "emblem:";
// The vertex attribute of the emblem coordinates (after the instance attributes).
inline constexpr GLuint kEmblemUvAttribute = 9;

// Binds the vertex array `arrays` of `mesh` (made on first use) and points its instance
// attributes at the record of instance `first` in `instanceBuffer`, which every mesh of
// a cache shares, unless they point there already.
void BindInstances(const GpuMesh& mesh, size_t arrays, GLuint instanceBuffer, size_t first);

// Floats per instance: model matrix, colour, texture transform, the layers of its
// texture and its emblem (see TextureCache), then its emblem counts (SharedMesh::emblems).
// The model matrix's last row, always (0, 0, 0, 1) for a part, carries instead a
// rounded box's inner half size and corner radius (zeros for every other shape; see
// ShareMesh); the shaders restore it.
inline constexpr size_t kInstanceFloats = 32;
// The vertex attribute of the layers, after the emblem coordinates.
inline constexpr GLuint kLayersAttribute = 10;
// The vertex attribute of a rounded box's vertex (MeshVertex::rounding).
inline constexpr GLuint kRoundingAttribute = 11;
// The vertex attribute of MeshVertex::emblemFace.
inline constexpr GLuint kEmblemFaceAttribute = 12;
// The instance attributes of the emblem counts: across the x and y faces, then the z.
inline constexpr GLuint kEmblemsAttribute = 13;

}  // namespace engine::gl
