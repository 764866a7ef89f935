// Drawing between physics steps; see interpolation.h.
#include "platform/loop/interpolation.h"

#include <glm/gtc/quaternion.hpp>

namespace engine {

StepInterpolation::~StepInterpolation() { Transform::SetWriteObserver(nullptr); }

StepInterpolation::Pose StepInterpolation::Read(const Transform* t) {
  return {t->LocalPosition(), t->LocalRotation(), t->LocalScale()};
}

// Whether the entry's transform now belongs to another object than the one it was
// tracked for: an object destroyed and brought back (World::Revive) is a new object
// under new ids, with its own entry, though its memory is the same.
bool StepInterpolation::Revived(const Entry& e) {
  return e.transform->gameObject()->Id() != e.objectId;
}

// The forgotten transform may be gone already (destroyed), so only the one moved
// into its place is told its new index; the stale slot left behind fails the check
// in BeforeWrite. An entry left over from before a revival tells the revived object
// nothing: its slot is its own entry's.
void StepInterpolation::Forget(size_t index) {
  if (index + 1 != entries_.size()) {
    entries_[index] = entries_.back();
    if (!Revived(entries_[index]))
      entries_[index].transform->SetObserverSlot(static_cast<int>(index));
  }
  entries_.pop_back();
}

void StepInterpolation::BeginPhysics() {
  Transform::SetWriteObserver(nullptr);  // a step that threw may have left it set
  for (size_t i = entries_.size(); i-- > 0;) {
    // Destroyed (a scene load destroys the whole scene): its memory may be gone.
    if (!IsAlive(entries_[i].objectId)) Forget(i);
  }
  for (Entry& e : entries_) {
    const Pose now = Read(e.transform);
    // What was written since EndPhysics stays where it was put, as both poses.
    for (int k = 0; k < 3; ++k) {
      if (now.position[k] != e.shown.position[k])
        e.current.position[k] = e.previous.position[k] = now.position[k];
      if (now.scale[k] != e.shown.scale[k])
        e.current.scale[k] = e.previous.scale[k] = now.scale[k];
    }
    if (now.rotation != e.shown.rotation) e.current.rotation = e.previous.rotation = now.rotation;
    e.transform->RestoreLocalPose(e.current.position, e.current.rotation, e.current.scale);
  }
}

void StepInterpolation::BeginStep() {
  firstNewId_ = NextId();
  for (Entry& e : entries_) {
    e.previous = e.current;
    e.teleported = false;
  }
  Transform::SetWriteObserver(this);
}

void StepInterpolation::BeforeWrite(Transform* transform, bool reparent) {
  GameObject* object = transform->gameObject();
  if (object->IsTemplate()) return;
  const int slot = transform->ObserverSlot();
  size_t index;
  if (slot >= 0 && static_cast<size_t>(slot) < entries_.size() &&
      entries_[slot].transform == transform) {
    index = static_cast<size_t>(slot);
  } else {
    index = entries_.size();
    Entry e;
    e.transform = transform;
    e.objectId = object->Id();
    e.previous = e.current = e.shown = Read(transform);
    e.teleported = object->Id() >= firstNewId_;
    entries_.push_back(e);
    transform->SetObserverSlot(static_cast<int>(index));
  }
  if (reparent) entries_[index].teleported = true;
}

void StepInterpolation::EndStep() {
  Transform::SetWriteObserver(nullptr);
  for (Entry& e : entries_) {
    e.current = Read(e.transform);
    if (e.teleported) e.previous = e.current;
  }
}

void StepInterpolation::EndPhysics(float fraction) {
  const float f = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
  for (size_t i = entries_.size(); i-- > 0;) {
    Entry& e = entries_[i];
    if (e.previous == e.current) {
      Forget(i);  // still over the last step: it stands at its simulated pose
      continue;
    }
    if (Revived(e)) continue;  // left over; forgotten with the next frame (dead id)
    Quat to = e.current.rotation;
    if (glm::dot(e.previous.rotation, to) < 0) to = -to;  // the short way round
    e.shown.position = e.previous.position + (e.current.position - e.previous.position) * f;
    e.shown.rotation = glm::normalize(e.previous.rotation + (to - e.previous.rotation) * f);
    e.shown.scale = e.previous.scale + (e.current.scale - e.previous.scale) * f;
    e.transform->RestoreLocalPose(e.shown.position, e.shown.rotation, e.shown.scale);
  }
}

}  // namespace engine
