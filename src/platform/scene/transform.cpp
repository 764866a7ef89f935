// Transforms: local pose relative to the parent, world pose derived and cached.
#include "platform/scene/scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

void Transform::MarkDirty() {
  // Children of a dirty transform may have been read (and so cleaned) since it was
  // marked, so the walk goes on even when this one is dirty already.
  MarkSelfDirty();
  // Most children are leaves (the stacked pieces): marked inline, in the same order.
  for (Transform* c : children_) {
    if (c->children_.empty())
      c->MarkSelfDirty();
    else
      c->MarkDirty();
  }
}

void Transform::SetLocalPosition(Vec3 p) {
  if (observer_) observer_->BeforeWrite(this, false);
  localPosition_ = p;
  localDirty_ = true;
  MarkDirty();
}
void Transform::SetLocalRotation(Quat q) {
  if (observer_) observer_->BeforeWrite(this, false);
  localRotation_ = glm::normalize(q);
  localDirty_ = true;
  MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
  if (observer_) observer_->BeforeWrite(this, false);
  localScale_ = s;
  localDirty_ = true;
  MarkDirty();
}

void Transform::RestoreLocalPose(Vec3 position, Quat rotation, Vec3 scale) {
  localPosition_ = position;
  localRotation_ = rotation;
  localScale_ = scale;
  localDirty_ = true;
  MarkDirty();
}

const Mat4& Transform::LocalToWorld() const {
  if (dirty_) {
    if (localDirty_) {
      local_ = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
               glm::scale(Mat4(1.0f), localScale_);
      localDirty_ = false;
    }
    world_ = parent_ ? parent_->LocalToWorld() * local_ : local_;
    dirty_ = false;
  }
  return world_;
}

namespace {
bool Finite(float v) { return std::isfinite(v); }
}  // namespace

Vec3 Transform::Position() const {
  // A root's world position is the last column of translate(p) * rotate(q) * scale(s).
  // Only the translation and the identity's own columns meet in it, each rotation or
  // scale entry times an exact zero: with p and q finite that adds only zeros to p,
  // which leaves every component that is not itself zero as it is, bit for bit. So a
  // root written since its matrix was last made, and read before it is made again
  // (a mover reads its place, changes it and writes it back), skips the matrix.
  if (dirty_ && !parent_) {
    const Vec3& p = localPosition_;
    const Quat& q = localRotation_;
    if (p.x != 0 && p.y != 0 && p.z != 0 && Finite(p.x) && Finite(p.y) && Finite(p.z) &&
        Finite(q.w) && Finite(q.x) && Finite(q.y) && Finite(q.z))
      return p;
  }
  return Vec3(LocalToWorld()[3]);
}

void Transform::SetPosition(Vec3 p) {
  if (parent_) {
    SetLocalPosition(Vec3(glm::inverse(parent_->LocalToWorld()) * Vec4(p, 1)));
  } else {
    SetLocalPosition(p);
  }
}

Quat Transform::Rotation() const {
  return parent_ ? glm::normalize(parent_->Rotation() * localRotation_) : localRotation_;
}

void Transform::SetRotation(Quat q) {
  SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * q : q);
}

Vec3 Transform::LossyScale() const {
  return parent_ ? parent_->LossyScale() * localScale_ : localScale_;
}

void Transform::Rotate(Vec3 degrees) { Rotate(QuatFromEuler(degrees)); }
void Transform::Rotate(const Quat& turn) { SetLocalRotation(localRotation_ * turn); }

void Transform::LookAt(Vec3 target, Vec3 up) {
  Vec3 dir = target - Position();
  if (glm::length(dir) < 1e-6f) return;
  SetRotation(LookRotation(dir, up));
}

Vec3 Transform::TransformDirection(Vec3 local) const { return Rotation() * local; }

Vec3 Transform::TransformPoint(Vec3 local) const {
  return Vec3(LocalToWorld() * Vec4(local, 1));
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  return Vec3(glm::inverse(LocalToWorld()) * Vec4(world, 1));
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  ++GameObject::activeEpoch_;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // A parent inside the object's own subtree would make a cycle: scene set-up checks
  // what it will reparent, so reaching this is a bug and is stopped, not ignored.
  if (parent && parent->IsChildOf(this))
    throw std::logic_error("'" + gameObject()->Name() + "' cannot be parented to '" +
                           parent->gameObject()->Name() + "', which it contains");
  if (observer_) observer_->BeforeWrite(this, true);
  ++hierarchyCount_;
  // The world pose to keep is read before the parent changes, and only when kept.
  Vec3 pos(0), scale(1);
  Quat rot(1, 0, 0, 0);
  if (worldPositionStays) pos = Position(), rot = Rotation(), scale = LossyScale();
  DetachFromParent();
  parent_ = parent;
  ++GameObject::activeEpoch_;
  if (parent) parent->children_.push_back(this);
  MarkDirty();
  if (!worldPositionStays) return;
  SetPosition(pos);
  SetRotation(rot);
  Vec3 ps = parent ? parent->LossyScale() : Vec3(1);
  auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  SetLocalScale({div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)});
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[index];
}

Transform* Transform::Find(std::string_view childName) const {
  // "A/B" walks down the path.
  size_t slash = childName.find('/');
  std::string_view head = childName.substr(0, slash);
  for (Transform* c : children_) {
    if (c->owner_->Name() == head) {
      if (slash == std::string_view::npos) return c;
      if (Transform* deeper = c->Find(childName.substr(slash + 1))) return deeper;
    }
  }
  return nullptr;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

}  // namespace engine
