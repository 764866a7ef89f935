// Gathers the draw lists of a frame (see draw_list.h).
#include "platform/render/draw_list.h"

#include "platform/loop/loop.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace engine {

namespace {

// Turns a world into flat lists of matrices, mesh keys and colours for one picture. CollectFrame
// sets the camera first, then walks the objects once for the light, particles and mesh parts, and
// finally trims its lists to what was filled. Matrices of parts without animator data carry over
// from the previous call through keptParts and keptWorlds, so `out` has to be the same FrameView
// with its items untouched for that to work. CollectInset copies the lists of a view already
// filled and sets up another camera over them. Items point at materials rather than copy them, so
// they hold only while the renderers' material lists stay as they are.
const Material& FallbackMaterial() {
  static const Material m{"Default", {1, 1, 1, 1}, "", false, {}};
  return m;
}

// A bone's pose about `pivot`, its turn (the pose's rotation as a matrix) given.
Mat4 PoseMatrix(const BonePose& pose, Vec3 pivot, const Mat4& turn) {
  Mat4 m = glm::translate(Mat4(1.0f), pose.offset + pivot);
  m *= turn;
  return glm::translate(m, -pivot);
}

Mat4 TurnOf(Vec3 euler) { return glm::mat4_cast(QuatFromEuler(euler)); }

Mat4 PoseMatrix(const BonePose& pose, Vec3 pivot) {
  return PoseMatrix(pose, pivot, TurnOf(pose.rotation));
}

// The poses of one model's bones in this frame, each asked of its animator once: a
// model's parts share a few bones (a head of many parts), and a pose is looked up
// by names.
class BonePoses {
 public:
  explicit BonePoses(const Animator& animator) : animator_(animator) {}
  struct Posed {
    BonePose pose;
    Mat4 turn;
  };
  // `bone` must outlive this (the parts' own names do).
  const Posed& Of(const std::string& bone) {
    for (size_t i = 0; i < count_; ++i)
      if (*names_[i] == bone) return posed_[i];
    Posed& p = count_ < kKept ? posed_[count_] : spare_;
    p.pose = animator_.Pose(bone);
    p.turn = TurnOf(p.pose.rotation);
    if (count_ < kKept) names_[count_++] = &bone;
    return p;
  }

 private:
  static constexpr size_t kKept = 16;  // more than a model has; past it, asked each time
  const Animator& animator_;
  const std::string* names_[kKept] = {};
  Posed posed_[kKept];
  Posed spare_;
  size_t count_ = 0;
};

// The camera part of a view: an eye at `position` looking along `forward`, the
// picture moved by `shake` in the eye's own x and y.
void SetCamera(const Camera& camera, Vec3 position, Quat q, Vec2 shake, int width, int height,
               FrameView* out) {
  out->cameraPosition = position;
  out->cameraForward = q * Vec3(0, 0, 1);
  out->aspect = height > 0 ? static_cast<float>(width) / height : 1.0f;
  out->fieldOfView = FittedFieldOfView(camera, out->aspect);
  out->nearClip = camera.nearClip;
  out->farClip = camera.farClip;
  out->background = camera.background;
  // Eye and target shift together, so a shake slides the picture without turning it;
  // cameraPosition keeps the place without the shake.
  Vec3 eye = position + q * Vec3(shake.x, shake.y, 0);
  Mat4 look = glm::lookAt(eye, eye + out->cameraForward, q * Vec3(0, 1, 0));
  out->view = glm::scale(Mat4(1.0f), Vec3(-1, 1, 1)) * look;
  out->projection = ProjectionFor(camera, out->aspect);
}

// Without a main camera only hasCamera changes, and the other camera fields keep their former
// values, so readers must test it first.
void CollectCamera(const World& world, int width, int height, FrameView* out) {
  const Camera* camera = world.MainCamera();
  out->hasCamera = camera != nullptr;
  if (!camera) return;
  const Transform* t = camera->transform();
  SetCamera(*camera, t->Position(), t->Rotation(), camera->ShakeOffset(), width, height, out);
}

void CollectParticles(const ParticleSystem& ps, FrameView* out) {
  const Mat4& world = ps.transform()->LocalToWorld();
  // The floor keeps the division by `life` below from dividing by zero.
  float life = std::max(ps.lifetime, 1e-3f);
  for (const ParticleSystem::Particle& p : ps.Particles()) {
    // Pieces shrink away over the last quarter of their life instead of popping out.
    float fade = Clamp01((1 - p.age / life) * 4);
    // With a life of 2, a piece aged 1.75 has fade (1 - 0.875) * 4 = 0.5; from age 2 on it is 0
    // and nothing is drawn.
    if (fade <= 0) continue;
    Mat4 m = glm::translate(world, p.position);
    m = glm::rotate(m, p.angle * kDeg2Rad, p.spinAxis);
    m = glm::scale(m, Vec3(1, 0.6f, 0.08f) * (ps.size * fade));
    out->particles.push_back({m, p.color});
  }
}

}  // namespace

// A new shake replaces a running one instead of adding to it, and zero seconds stops it.
void Camera::Shake(float amplitude, float seconds) {
  shakeStart_ = engine().Time();
  shakeAmplitude_ = amplitude;
  shakeSeconds_ = seconds;
}

Vec2 Camera::ShakeOffset() const {
  if (shakeSeconds_ <= 0) return {0, 0};
  float e = static_cast<float>(engine().Time() - shakeStart_);
  if (shakeSeconds_ <= 0 || e < 0 || e >= shakeSeconds_) return {0, 0};
  // The fade is squared below: halfway through, an amplitude of 0.2 is down to 0.2 * 0.25 = 0.05.
  float fade = 1 - e / shakeSeconds_;
  // Two unrelated quick wobbles, strongest at the knock.
  return Vec2(std::sin(e * 71.0f), std::sin(e * 53.0f + 1.3f)) *
         (shakeAmplitude_ * fade * fade);
}

// Each false return comes before the first write, leaving `out` as it was. The kept matrices'
// records are not copied with the items, so give insets a FrameView apart from the one
// CollectFrame fills.
bool CollectInset(const World& world, const Camera& inset, int width, int height,
                  const FrameView& main, FrameView* out) {
  const GameObject* target = world.FindWithTag(inset.followTag);
  if (!target || width <= 0 || height <= 0) return false;
  Vec3 at = target->transform()->Position();
  // The target's position cancels out of `look`, which equals lookOffset - followOffset: the inset
  // keeps one direction however the target turns.
  Vec3 eye = at + inset.followOffset, look = at + inset.lookOffset - eye;
  if (glm::length(look) < 1e-4f) return false;
  // The view mirrors x (see FrameView), so the look rotation is built for +z forward.
  Quat q = glm::quatLookAtLH(glm::normalize(look), Vec3(0, 1, 0));
  out->items = main.items;
  out->particles = main.particles;
  out->lightDirection = main.lightDirection;
  out->lightColor = main.lightColor;
  out->ambient = main.ambient;
  out->hasCamera = true;
  SetCamera(inset, eye, q, {0, 0}, width, height, out);
  return true;
}

// A picture at least as wide as the reference keeps the camera's vertical angle. A narrower one
// widens it: 60 degrees at reference aspect 1.6 and aspect 0.8 gives tan 30 * 2 = 1.155, so about
// 98 degrees.
float FittedFieldOfView(const Camera& camera, float aspect) {
  float fov = Clamp(camera.fieldOfView, 1, 179);
  if (aspect > 0 && camera.referenceAspect > 0 && aspect < camera.referenceAspect) {
    // Same half-width in sight: tan(h/2) = tan(v/2) * aspect stays what the reference shows.
    float tanHalf = std::tan(fov * 0.5f * kDeg2Rad) * camera.referenceAspect / aspect;
    fov = 2 * std::atan(tanHalf) / kDeg2Rad;
  }
  return Clamp(fov, 1, 179);
}

Mat4 ProjectionFor(const Camera& camera, float aspect) {
  return glm::perspective(FittedFieldOfView(camera, aspect) * kDeg2Rad, aspect,
                          camera.nearClip, camera.farClip);
}

Frustum Frustum::FromMatrix(const Mat4& m) {
  // Rows of the matrix combine into the clip planes (x, y and z against w).
  Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  // glm indexes as m[column][row], so a row has to be gathered across the four columns.
  Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  Frustum f{{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2}};
  // Unit normals make the plane equation a distance in world units, which Intersects needs to
  // compare it with a radius.
  for (Vec4& p : f.planes) p /= std::max(1e-12f, glm::length(Vec3(p)));
  return f;
}

// A zero pivot counts as unset. The first part on the bone then decides the joint, so that parts
// sharing a bone turn about one point.
Vec3 JointOf(const MeshRenderer& renderer, const MeshPart& part) {
  if (part.pivot != Vec3(0) || part.bone.empty()) return part.pivot;
  const MeshPart* first = &part;
  for (const MeshPart& p : renderer.parts) {
    if (p.bone == part.bone) {
      first = &p;
      break;
    }
  }
  // For a first part 2 high, offset by (0, 1, 0) and unrotated, a Bottom joint lies at y = 0 and
  // any other at y = 2.
  bool base = ClipRegistry::Get().JointOf(part.bone) == BoneJoint::Bottom;
  Vec3 end(0, (base ? -0.5f : 0.5f) * first->size.y, 0);
  return first->offset + QuatFromEuler(first->rotation) * end;
}

namespace {
// The animator's "root" pose, shared by all of a model's parts.
Mat4 RootMatrix(const Animator& animator) {
  // drawOffset stands outside the root pose, so the root's rotation does not turn it.
  return glm::translate(Mat4(1.0f), animator.drawOffset) *
         PoseMatrix(animator.Pose(ClipRegistry::kRoot), Vec3(0));
}

// PartMatrix with the root pose worked out already (`root`, when there is an animator
// with data, whose poses `bones` gives) and the part's own turn (TurnOf).
Mat4 PosedPart(const MeshPart& part, BonePoses* bones, const Mat4* root, Vec3 joint,
               const Mat4& turn) {
  Mat4 m(1.0f);
  if (root) {
    m = *root;
    if (!part.bone.empty()) {
      const BonePoses::Posed& p = bones->Of(part.bone);
      m *= PoseMatrix(p.pose, joint, p.turn);
    }
  }
  m = glm::translate(m, part.offset);
  return m * turn;
}
}  // namespace

Mat4 PartMatrix(const MeshPart& part, const Animator* animator, Vec3 joint) {
  const Mat4 turn = TurnOf(part.rotation);
  if (!animator || !animator->data) return PosedPart(part, nullptr, nullptr, joint, turn);
  Mat4 root = RootMatrix(*animator);
  BonePoses bones(*animator);
  return PosedPart(part, &bones, &root, joint, turn);
}

void CollectFrame(const World& world, int width, int height, FrameView* out) {
  out->particles.clear();
  size_t items = 0;
  uint32_t renderers = 0;
  CollectCamera(world, width, height, out);
  bool haveLight = false;
  for (const GameObject* o : world.Objects()) {
    if (o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
    if (!haveLight) {
      if (const DirectionalLight* light = o->GetComponent<DirectionalLight>()) {
        haveLight = true;
        out->lightDirection = glm::normalize(o->transform()->Forward());
        const Color& c = light->color;
        out->lightColor = {c.r * light->intensity, c.g * light->intensity,
                           c.b * light->intensity, 1};
        out->ambient = light->ambient;
      }
    }
    if (const ParticleSystem* ps = o->GetComponent<ParticleSystem>()) CollectParticles(*ps, out);
    const MeshRenderer* renderer = o->GetComponent<MeshRenderer>();
    if (!renderer) continue;
    const Animator* animator = o->GetComponent<Animator>();
    const Mat4& toWorld = o->transform()->LocalToWorld();
    Mat4 root(1.0f);
    const bool posed = animator && animator->data;
    if (posed) root = RootMatrix(*animator);
    std::optional<BonePoses> bones;
    if (posed) bones.emplace(*animator);
    // The object's matrix the same, bit for bit, as this renderer's place held before.
    const uint32_t place = renderers++;
    if (place >= out->keptWorlds.size()) out->keptWorlds.emplace_back(0.0f);
    const bool stood = SameBits(out->keptWorlds[place], toWorld);
    out->keptWorlds[place] = toWorld;
    for (const MeshPart& part : renderer->parts) {
      const Material* material = &FallbackMaterial();
      if (part.material >= 0 && part.material < static_cast<int>(renderer->materials.size()))
        material = &renderer->materials[part.material];
      if (items == out->items.size()) out->items.emplace_back();
      if (items == out->keptParts.size()) out->keptParts.emplace_back();
      DrawItem& item = out->items[items];
      FrameView::KeptPart& kept = out->keptParts[items];
      ++items;
      item.mesh = KeyOf(part);
      item.material = material;
      item.castShadows = renderer->castShadows;
      if (posed) {
        if (!kept.hasTurn || !SameBits(kept.turnOf, part.rotation)) {
          kept.turn = TurnOf(part.rotation);
          kept.turnOf = part.rotation;
          kept.hasTurn = true;
        }
        item.model = toWorld * PosedPart(part, &*bones, &root, JointOf(*renderer, part), kept.turn);
        kept.valid = false;
      } else if (!(kept.valid && stood && kept.renderer == place &&
                   SameBits(kept.offset, part.offset) && SameBits(kept.rotation, part.rotation))) {
        item.model = toWorld * PartMatrix(part, nullptr, Vec3(0));
        kept.offset = part.offset;
        kept.rotation = part.rotation;
        kept.renderer = place;
        kept.valid = true;
      }
    }
  }
  // Nothing is kept for places this frame did not fill.
  out->items.resize(items);
  out->keptParts.resize(items);
  out->keptWorlds.resize(renderers);
  if (!haveLight) {
    // The sun of a scene without one: high, from behind the left shoulder.
    out->lightDirection = glm::normalize(QuatFromEuler({50, -30, 0}) * Vec3(0, 0, 1));
    out->lightColor = DirectionalLight().color;
    out->ambient = DirectionalLight().ambient;
  }
}

}  // namespace engine
