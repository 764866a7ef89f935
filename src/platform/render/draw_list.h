// What a frame draws, gathered from a world without touching a GPU: the camera, the
// sun, one item per mesh part of every shown renderer (the part's pose from the
// object's animator applied) and one per particle in flight. A GPU back end sorts
// and batches the lists; tests and benchmarks read them directly.
#pragma once

#include "platform/animation/animation.h"
#include "platform/render/mesh.h"
#include "platform/render/render.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

struct DrawItem {
  MeshKey mesh;
  const Material* material;
  Mat4 model;
  bool castShadows;
};

struct ParticleDraw {
  Mat4 model;  // a unit box scaled to the piece
  Color color;
};

struct FrameView {
  bool hasCamera = false;
  // The world is left-handed on screen (+x to the right when looking along +z), so
  // `view` mirrors x: GPU back ends treat clockwise triangles as front faces.
  Mat4 view{1.0f};
  Mat4 projection{1.0f};
  Vec3 cameraPosition{0, 0, 0};
  Vec3 cameraForward{0, 0, 1};
  float fieldOfView = 60, aspect = 1, nearClip = 0.3f, farClip = 500;
  Color background{0.55f, 0.75f, 0.95f, 1};
  Vec3 lightDirection{0, -1, 0};  // the way the light travels
  Color lightColor{1, 1, 1, 1};
  Color ambient{0.52f, 0.55f, 0.6f, 1};
  std::vector<DrawItem> items;
  std::vector<ParticleDraw> particles;

  // What CollectFrame worked out each item's matrix from, so that a part whose object
  // has not moved keeps the matrix its item holds from the frame before: for each item
  // of a part without an animator, by its place in the list, the part's offset and
  // rotation and the place of its renderer among the frame's renderers; for each of
  // those, its object's matrix. The items are CollectFrame's own between its calls.
  struct KeptPart {
    Vec3 offset{0}, rotation{0};
    uint32_t renderer = 0;
    bool valid = false;
    // A posed part's own turn (its rotation as a matrix), for the rotation `turnOf`:
    // the pose changes every frame, the part's rotation seldom.
    bool hasTurn = false;
    Vec3 turnOf{0};
    Mat4 turn{1.0f};
  };
  std::vector<KeptPart> keptParts;
  std::vector<Mat4> keptWorlds;
};

// The volume a view or light projection sees, as six planes facing inwards.
struct Frustum {
  Vec4 planes[6];
  static Frustum FromMatrix(const Mat4& viewProjection);
  // False only when the sphere lies wholly outside one plane. Inline, as the next: the
  // scene pass asks for every part of every frame.
  bool Intersects(Vec3 centre, float radius) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
    return true;
  }
};

// A sphere around a part, in world space. Squared lengths, so one square root a part
// instead of four.
inline float BoundingRadius(const DrawItem& item) {
  auto length2 = [](Vec3 v) { return glm::dot(v, v); };
  float scale2 = std::max({length2(Vec3(item.model[0])), length2(Vec3(item.model[1])),
                           length2(Vec3(item.model[2]))});
  return 0.5f * std::sqrt(length2(item.mesh.size) * scale2);
}

// Fills `out` (its lists are rewritten, their memory kept for the next frame).
void CollectFrame(const World& world, int width, int height, FrameView* out);

// The view of an inset camera (see Camera) into a picture of `width` x `height`, with
// the scene's items taken from the main view `main`. False when the camera's target
// is missing (nothing to draw).
bool CollectInset(const World& world, const Camera& inset, int width, int height,
                  const FrameView& main, FrameView* out);

// The joint of a part's bone: its pivot, or the default joint (see MeshPart::pivot).
Vec3 JointOf(const MeshRenderer& renderer, const MeshPart& part);

// A part's matrix in its model's space: the animator's "root" pose, then the pose of
// the part's bone about `joint`, then the part's own offset and rotation.
Mat4 PartMatrix(const MeshPart& part, const Animator* animator, Vec3 joint);

}  // namespace engine
