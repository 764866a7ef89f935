// The 3D pass (see scene_pass.h).
//
// Parts outside both the view and the shadow map's volume are skipped before
// batching: most of a long track lies behind the camera or beyond the fog.
//
// The shadow map covers a sphere around the nearer part of the view (the track just
// ahead of the camera), is aligned to the sun and snapped to whole texels so that
// shadows do not shimmer while the camera follows the runner.
#include "platform/render/gl/scene_pass.h"

#include "platform/render/gl/shaders.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace engine::gl {

namespace {

constexpr int kShadowSize = 2048;
constexpr float kShadowDistance = 45;  // metres ahead of the camera that get shadows
constexpr float kCasterReach = 60;     // how far towards the sun casters may stand

const std::string kMainTexture = "_MainTex";
// A unit box, scaled per piece: the mesh unit boxes share.
const SharedMesh& ParticleShape() {
  static const SharedMesh shape = ShareMesh({Primitive::Box, {1, 1, 1}, 0}, false);
  return shape;
}

void SetMatrix(GLint location, const Mat4& m) {
  glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(m));
}

}  // namespace

ScenePass::ScenePass() {
  lit_ = MakeProgram(kLitVertex, kLitFragment, "lit");
  depth_ = MakeProgram(kDepthVertex, kDepthFragment, "shadow");
  sky_ = MakeProgram(kSkyVertex, kSkyFragment, "sky");
  FindUniforms();
  glGenVertexArrays(1, &skyVao_);
  glGenBuffers(1, &instanceBuffer_);

  glGenTextures(1, &shadowTexture_);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Log("the shadow map framebuffer is incomplete");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ScenePass::FindUniforms() {
  if (!Ready()) return;
  auto at = [](GLuint program, const char* name) { return glGetUniformLocation(program, name); };
  litUniforms_ = {at(lit_, "uViewProjection"), at(lit_, "uShadowMatrix"), at(lit_, "uNormalOffset"),
            at(lit_, "uToLight"),        at(lit_, "uLightColor"),  at(lit_, "uAmbient"),
            at(lit_, "uCameraPosition"), at(lit_, "uFogColor"),    at(lit_, "uFogRange")};
  skyUniforms_ = {at(sky_, "uInverseViewProjection"), at(sky_, "uZenith"), at(sky_, "uHorizon")};
  depthViewProjection_ = at(depth_, "uLightViewProjection");
  // What never changes is set once: a program keeps its uniforms' values.
  glUseProgram(lit_);
  glUniform1f(at(lit_, "uShadowTexel"), 1.0f / kShadowSize);
  glUniform1i(at(lit_, "uTextures"), 0);
  glUniform1i(at(lit_, "uShadowMap"), 1);
  glUseProgram(0);
}

ScenePass::~ScenePass() {
  glDeleteFramebuffers(1, &shadowFramebuffer_);
  glDeleteTextures(1, &shadowTexture_);
  glDeleteBuffers(1, &instanceBuffer_);
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteProgram(lit_);
  glDeleteProgram(depth_);
  glDeleteProgram(sky_);
}

void ScenePass::PushInstance(const Instance& instance) {
  instances_.resize(instances_.size() + kInstanceFloats);
  WriteInstance(instances_.size() / kInstanceFloats - 1, instance);
}

void ScenePass::WriteInstance(size_t index, const Instance& in) {
  // The model matrix times the mesh's scale (its first three columns scaled), with the
  // mesh's bend in its last row (see kInstanceFloats).
  float* out = instances_.data() + index * kInstanceFloats;
  const float* m = glm::value_ptr(in.model);
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) out[4 * c + r] = m[4 * c + r] * in.shape.scale[c];
  }
  std::copy(m + 12, m + 15, out + 12);
  for (int c = 0; c < 4; ++c) out[4 * c + 3] = in.shape.bend[c];
  const Color& color = in.color;
  const Vec4& uv = in.uvTransform;
  const float rest[10] = {color.r, color.g, color.b, color.a,     uv.x,
                          uv.y,    uv.z,    uv.w,    in.layers.x, in.layers.y};
  std::copy(rest, rest + 10, out + 16);
  std::copy(in.shape.emblems.begin(), in.shape.emblems.end(), out + 26);
}

namespace {
Vec4 MainTextureTransform(const Material& mat) {
  if (auto it = mat.textures.find(kMainTexture); it != mat.textures.end())
    return {it->second.offset.x, it->second.offset.y, it->second.scale.x, it->second.scale.y};
  return {0, 0, 1, 1};
}
}  // namespace

ScenePass::Instance ScenePass::InstanceOf(const Entry& e) {
  const Material& mat = *e.item->material;
  return {e.item->model, *e.shape, mat.color, MainTextureTransform(mat), {e.texture, e.emblem}};
}

void ScenePass::EmitOpaque() {
  // Each mesh's opaque instances go to a region of the buffer that stays where it is
  // from frame to frame, so that its vertex array's instance pointers stay valid (in
  // the browser every re-pointing is seven calls out of the module). A mesh with more
  // instances than its region holds moves to a larger one at the end; once the
  // regions hold half as much again as is drawn, they are laid out afresh. The slack
  // is small: with meshes shared across sizes a few regions hold every instance, and
  // all of the span is uploaded each frame.
  const std::vector<Entry>& entries = opaqueEntries_;
  if (span_ > entries.size() + entries.size() / 2 + 64) {
    ++generation_;
    span_ = 0;
  }
  runBases_.clear();
  for (size_t i = 0; i < entries.size();) {
    size_t j = i + 1;
    while (j < entries.size() && entries[j].mesh == entries[i].mesh) ++j;
    const size_t n = j - i;
    Region& r = regions_[entries[i].mesh];
    if (r.generation != generation_ || r.capacity < n) {
      r = {span_, n + n / 8 + 2, generation_};
      span_ += r.capacity;
    }
    runBases_.push_back(r.base);
    i = j;
  }
  instances_.resize(span_ * kInstanceFloats);
  size_t run = 0;
  for (size_t i = 0; i < entries.size();) {
    // A mesh's one batch, pointed at by its vertex array [1] (see GpuMesh), casters first.
    Batch b{entries[i].mesh, runBases_[run++], 0, 0, 1, false};
    for (; i < entries.size() && entries[i].mesh == b.mesh; ++i) {
      const Entry& e = entries[i];
      WriteInstance(b.first + b.count++, InstanceOf(e));
      if (e.item->castShadows) {
        ++b.casters;
        b.inShadowMap |= e.inShadowMap;
      }
    }
    opaque_.push_back(b);
  }
}

void ScenePass::Emit(const std::vector<Entry>& entries, std::vector<Batch>& batches) {
  for (const Entry& e : entries) {
    size_t index = instances_.size() / kInstanceFloats;
    PushInstance(InstanceOf(e));
    if (!batches.empty() && batches.back().mesh == e.mesh) {
      ++batches.back().count;
      continue;
    }
    batches.push_back({e.mesh, index, 1, 0, 0});
  }
}

float ScenePass::EmblemOf(const Material& material, bool shown) {
  if (!shown || material.emblem.empty()) return textures_.White();
  auto it = emblems_.find(material.emblem);
  if (it != emblems_.end()) return it->second;
  return emblems_[material.emblem] = textures_.Layer(kEmblemPrefix + material.emblem);
}

void ScenePass::Resolve(size_t index, const DrawItem& item, bool emblems, Entry* entry) {
  Resolved& r = resolved_[index];
  const Material& mat = *item.material;
  if (!r.haveTextures || r.texture != mat.texture || r.emblemShown != emblems ||
      r.emblem != mat.emblem) {
    r.texture = mat.texture;
    r.emblem = mat.emblem;
    r.emblemShown = emblems;
    r.haveTextures = true;
    r.textureLayer = textures_.Layer(mat.texture);
    r.emblemLayer = EmblemOf(mat, emblems);
    r.mesh = nullptr;  // with or without an emblem, the part may take another mesh
  }
  if (!r.mesh || !(r.key == item.mesh)) {
    r.key = item.mesh;
    r.shape = ShareMesh(item.mesh, r.emblemLayer != textures_.White());
    r.mesh = &meshes_.Get(r.shape.key);
  }
  *entry = {r.mesh, r.textureLayer, r.emblemLayer, &item, &r.shape, 0, false};
}

void ScenePass::Gather(const FrameView& view, const Mat4& lightViewProjection) {
  // Parts neither in view nor able to throw a shadow into it are left out.
  Frustum seen = Frustum::FromMatrix(view.projection * view.view);
  Frustum lit = Frustum::FromMatrix(lightViewProjection);
  gathered_.clear();
  opaqueEntries_.clear();
  transparentEntries_.clear();
  opaque_.clear();
  transparent_.clear();
  particles_.clear();
  const bool emblems = CurrentViewSettings().emblems;
  // Sized before any entry points at its shape.
  if (resolved_.size() < view.items.size()) resolved_.resize(view.items.size());
  for (size_t i = 0; i < view.items.size(); ++i) {
    const DrawItem& item = view.items[i];
    Vec3 centre(item.model[3]);
    float radius = BoundingRadius(item);
    bool caster = item.castShadows && !item.material->transparent;
    bool inShadowMap = caster && lit.Intersects(centre, radius);
    // Neither seen nor casting a shadow into view: left out.
    if (!inShadowMap && !seen.Intersects(centre, radius)) continue;
    Entry e;
    Resolve(i, item, emblems, &e);
    e.inShadowMap = inShadowMap;
    if (item.material->transparent) {
      e.depth = glm::dot(Vec3(item.model[3]) - view.cameraPosition, view.cameraForward);
      transparentEntries_.push_back(e);
    } else {
      gathered_.push_back(e);
    }
  }
  // By mesh (in the order of their shapes), casters first; otherwise in the list's
  // order, so that which of two coinciding surfaces shows is the same in every frame.
  // The instances name their textures, so nothing else need group them: a counting
  // sort by (mesh rank, not casting) places each entry once.
  meshes_.Rank();
  auto bucket = [](const Entry& e) { return 2 * size_t{e.mesh->rank} + !e.item->castShadows; };
  bucketStarts_.assign(2 * meshes_.Size() + 1, 0);
  for (const Entry& e : gathered_) ++bucketStarts_[bucket(e) + 1];
  for (size_t b = 1; b < bucketStarts_.size(); ++b) bucketStarts_[b] += bucketStarts_[b - 1];
  opaqueEntries_.resize(gathered_.size());
  for (const Entry& e : gathered_) opaqueEntries_[bucketStarts_[bucket(e)]++] = e;
  std::stable_sort(transparentEntries_.begin(), transparentEntries_.end(),
                   [](const Entry& a, const Entry& b) { return a.depth > b.depth; });
  EmitOpaque();
  if (!view.particles.empty()) {
    const GpuMesh* box = &meshes_.Get(ParticleShape().key);
    size_t first = instances_.size() / kInstanceFloats;
    const Vec2 white(textures_.White());
    for (const ParticleDraw& p : view.particles)
      PushInstance({p.model, ParticleShape(), p.color, {0, 0, 1, 1}, white});
    particles_.push_back({box, first, view.particles.size(), 0, 0});
  }
  Emit(transparentEntries_, transparent_);
}

void ScenePass::ForgetUnusedMeshes(const FrameView& view) {
  if (meshes_.Size() <= forgetAbove_) return;
  meshesInUse_.clear();
  // Each part's mesh (the same with its emblems or without).
  for (const DrawItem& item : view.items) meshesInUse_.push_back(ShareMesh(item.mesh, false).key);
  meshesInUse_.push_back(ParticleShape().key);
  std::sort(meshesInUse_.begin(), meshesInUse_.end());
  meshesInUse_.erase(std::unique(meshesInUse_.begin(), meshesInUse_.end()), meshesInUse_.end());
  meshes_.KeepOnly(meshesInUse_);
  // Nothing may point at a freed mesh: the parts' meshes are looked up again and the
  // instance regions laid out afresh.
  resolved_.clear();
  regions_.clear();
  ++generation_;
  span_ = 0;
  forgetAbove_ = std::max<size_t>(256, 2 * meshes_.Size());
}

Mat4 ScenePass::FitShadow(const FrameView& view) {
  // The smallest sphere through the near point and the far corners of the slice.
  float dist = std::min(view.farClip, kShadowDistance);
  float tanV = std::tan(view.fieldOfView * kDeg2Rad / 2), tanH = tanV * view.aspect;
  float farSpread2 = dist * dist * (tanV * tanV + tanH * tanH);
  float along = std::min(dist, (dist * dist + farSpread2) / (2 * dist));
  float radius = along;
  shadowRadius_ = radius;
  Vec3 centre = view.cameraPosition + view.cameraForward * along;

  Vec3 dir = view.lightDirection;
  Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  Mat4 turn = glm::lookAt(Vec3(0), dir, up);
  Vec3 c = Vec3(turn * Vec4(centre, 1));
  float texel = 2 * radius / kShadowSize;
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  Mat4 ortho = glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                          -(c.z + radius + kCasterReach), -(c.z - radius));
  return ortho * turn;
}

void ScenePass::DrawCasters() {
  for (const Batch& b : opaque_) {
    if (!b.casters || !b.inShadowMap) continue;
    BindInstances(*b.mesh, b.arrays, instanceBuffer_, b.first);
    glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(b.casters));
  }
}

void ScenePass::DrawBatches(const std::vector<Batch>& batches) {
  for (const Batch& b : batches) {
    BindInstances(*b.mesh, b.arrays, instanceBuffer_, b.first);
    glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(b.count));
  }
}

void ScenePass::DrawShadows(const Mat4& lightViewProjection) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(depth_);
  SetMatrix(depthViewProjection_, lightViewProjection);
  DrawCasters();
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void ScenePass::DrawSky(const FrameView& view) {
  Color bg = view.background;
  Color zenith{bg.r * 0.78f, bg.g * 0.86f, std::min(1.0f, bg.b * 1.02f), 1};
  Color horizon = Lerp(bg, Color{1, 1, 1, 1}, 0.45f);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glUseProgram(sky_);
  SetMatrix(skyUniforms_.inverseViewProjection, glm::inverse(view.projection * view.view));
  skyMemo_.Set(skyUniforms_.zenith, zenith);
  skyMemo_.Set(skyUniforms_.horizon, horizon);
  glBindVertexArray(skyVao_);  // Draw unbinds it at its end
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

void ScenePass::SetLitUniforms(const FrameView& view, const Mat4& shadowMatrix) {
  glUseProgram(lit_);
  SetMatrix(litUniforms_.viewProjection, view.projection * view.view);
  Mat4 toTexture = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
  SetMatrix(litUniforms_.shadowMatrix, toTexture * shadowMatrix);
  float texelWorld = 2 * shadowRadius_ / kShadowSize;
  litMemo_.Set(litUniforms_.normalOffset, texelWorld * 1.5f);
  litMemo_.Set(litUniforms_.toLight, -view.lightDirection);
  litMemo_.Set(litUniforms_.lightColor, view.lightColor);
  litMemo_.Set(litUniforms_.ambient, view.ambient);
  litMemo_.Set(litUniforms_.cameraPosition, view.cameraPosition);
  litMemo_.Set(litUniforms_.fogColor, Lerp(view.background, Color{1, 1, 1, 1}, 0.45f));
  float fogEnd = std::max(120.0f, std::min(view.farClip, 320.0f));
  litMemo_.Set(litUniforms_.fogRange, Vec2(fogEnd * 0.3f, fogEnd));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D_ARRAY, textures_.Array());
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
}

void ScenePass::Draw(const FrameView& view, int width, int height, GLuint target) {
  Draw(view, Vec4(0, 0, width, height), target);
}

void ScenePass::Draw(const FrameView& view, Vec4 inset, GLuint target) {
  if (!Ready()) return;
  const GLint x = static_cast<GLint>(inset.x), y = static_cast<GLint>(inset.y);
  const GLsizei width = static_cast<GLsizei>(inset.z), height = static_cast<GLsizei>(inset.w);
  if (width <= 0 || height <= 0) return;
  ForgetUnusedMeshes(view);
  Mat4 lightViewProjection = FitShadow(view);
  Gather(view, lightViewProjection);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(float)),
               instances_.data(), GL_STREAM_DRAW);
  DrawShadows(lightViewProjection);

  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(x, y, width, height);
  glScissor(x, y, width, height);
  glEnable(GL_SCISSOR_TEST);  // an inset clears only its own rectangle (depth writes are on)
  glClearColor(view.background.r, view.background.g, view.background.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  DrawSky(view);

  // The view mirrors x (see FrameView), which turns outward faces clockwise. Culling the
  // back and the depth test's LESS are the context's defaults and nothing changes them.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  SetLitUniforms(view, lightViewProjection);
  DrawBatches(opaque_);
  DrawBatches(particles_);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  DrawBatches(transparent_);
  // The passes leave their last vertex array bound (each draw binds its own); none may
  // stay bound past the pass, where a buffer bound for an upload would change it.
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // WebGL refuses a draw into the shadow map while it is still bound for sampling. The
  // array texture may stay bound: nothing draws into it, and the interface samples a
  // 2D texture on unit 0, which is another binding.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace engine::gl
