// The 3D part of a frame: a shadow map from the sun, the sky, opaque parts batched by
// mesh and drawn instanced, confetti, then transparent parts from back to front. One instance buffer carries every part's matrix, colour,
// texture transform and texture layers, written once per frame.
#pragma once

#include "platform/render/draw_list.h"
#include "platform/render/gl/resources.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::gl {

class ScenePass {
 public:
  ScenePass();
  ~ScenePass();
  bool Ready() const { return lit_ && depth_ && sky_; }
  // Draws into `target` (a framebuffer name; the shadow pass binds its own), into the
  // whole of it or, for an inset, into the pixel rectangle `inset` (x, y, w, h).
  void Draw(const FrameView& view, int width, int height, GLuint target);
  void Draw(const FrameView& view, Vec4 inset, GLuint target);

 private:
  struct Entry {
    const GpuMesh* mesh;
    float texture, emblem;  // layers (see TextureCache)
    const DrawItem* item;
    const SharedMesh* shape;  // how the mesh fits the item
    float depth;  // transparent parts: along the view
    bool inShadowMap;
  };
  // A mesh's instances drawn together (each names its textures). An opaque batch
  // holds all of its mesh's, those that cast shadows first: the shadow pass draws the
  // first `casters` of them from the same vertex array.
  struct Batch {
    const GpuMesh* mesh;
    size_t first, count, casters;
    size_t arrays;  // which of the mesh's vertex arrays draws it (see GpuMesh)
    // Some caster lies in the shadow map's volume: a batch with none there would draw
    // nothing into the map, and the shadow pass skips it.
    bool inShadowMap = false;
  };

  // The mesh and textures a draw item asks for, kept from frame to frame by the item's
  // place in the list: the same part on screen again is not looked up in the caches.
  struct Resolved {
    MeshKey key;
    const GpuMesh* mesh = nullptr;
    SharedMesh shape;
    std::string texture, emblem;
    bool emblemShown = false, haveTextures = false;
    float textureLayer = 0, emblemLayer = 0;
  };
  // Where a mesh's opaque instances go in the instance buffer, kept from frame to frame
  // (see EmitOpaque); a region of an older layout (generation) is no longer held.
  struct Region {
    size_t base = 0, capacity = 0;
    unsigned generation = 0;
  };

  // The emblem layer of a material, or plain white when it has none or emblems are off.
  float EmblemOf(const Material& material, bool shown);
  void Resolve(size_t index, const DrawItem& item, bool emblems, Entry* entry);
  void Gather(const FrameView& view, const Mat4& lightViewProjection);
  void Emit(const std::vector<Entry>& entries, std::vector<Batch>& batches);
  void EmitOpaque();
  // An instance's record: `model` on a shared mesh fitted by `shape` (its scale, bend
  // and emblem counts), the colour, the texture transform, the layers of the texture
  // and the emblem.
  struct Instance {
    const Mat4& model;
    const SharedMesh& shape;
    const Color& color;
    Vec4 uvTransform;
    Vec2 layers;
  };
  void PushInstance(const Instance& instance);
  void WriteInstance(size_t index, const Instance& instance);
  // The record of a part's entry.
  static Instance InstanceOf(const Entry& e);
  Mat4 FitShadow(const FrameView& view);
  void DrawShadows(const Mat4& lightViewProjection);
  void DrawSky(const FrameView& view);
  void SetLitUniforms(const FrameView& view, const Mat4& shadowMatrix);
  void DrawCasters();
  void DrawBatches(const std::vector<Batch>& batches);
  // Frees the meshes no part of `view` uses once the cache has doubled since the last
  // time, so that it holds about what one level shows, not every level played.
  void ForgetUnusedMeshes(const FrameView& view);
  // Looks the uniforms up once: in the browser a lookup by name copies the name out
  // of the module's memory, which was a good part of a frame's GL calls.
  void FindUniforms();

  GLuint lit_ = 0, depth_ = 0, sky_ = 0, skyVao_ = 0;
  UniformMemo litMemo_, skyMemo_;
  struct LitUniforms {
    GLint viewProjection, shadowMatrix, normalOffset, toLight, lightColor, ambient,
        cameraPosition, fogColor, fogRange;
  } litUniforms_{};
  struct SkyUniforms {
    GLint inverseViewProjection, zenith, horizon;
  } skyUniforms_{};
  GLint depthViewProjection_ = -1;
  GLuint instanceBuffer_ = 0;
  GLuint shadowTexture_ = 0, shadowFramebuffer_ = 0;
  MeshCache meshes_;
  TextureCache textures_;
  std::map<std::string, float> emblems_;  // layers by emblem name, to skip building its key
  // Opaque parts as gathered, then in their order (mesh, casters first).
  std::vector<Entry> gathered_, opaqueEntries_, transparentEntries_;
  std::vector<size_t> bucketStarts_;
  std::vector<float> instances_;
  std::vector<Resolved> resolved_;
  std::unordered_map<const GpuMesh*, Region> regions_;
  std::vector<size_t> runBases_;
  unsigned generation_ = 1;
  size_t span_ = 0;  // instance records the opaque regions take up
  std::vector<Batch> opaque_, transparent_, particles_;
  size_t forgetAbove_ = 256;  // meshes cached before the next ForgetUnusedMeshes
  std::vector<MeshKey> meshesInUse_;
  float shadowRadius_ = 1;
};

}  // namespace engine::gl
