// The clips and bones the game registers, looked up by name each frame.
#include "platform/animation/animation.h"

namespace engine {

ClipRegistry& ClipRegistry::Get() {
  static ClipRegistry registry;
  return registry;
}

ClipRegistry::ClipRegistry() { AddBone(kRoot, BoneJoint::Top); }

void ClipRegistry::AddBone(const std::string& name, BoneJoint joint) {
  // True only for a new name, so a repeated bone keeps its place in the list; the animator's
  // snapshots match bones by that index.
  if (joints_.insert_or_assign(name, joint).second) bones_.push_back(name);
}

void ClipRegistry::Register(const std::string& name, Clip clip) {
  clips_[name] = std::move(clip);
}

BonePose ClipRegistry::Evaluate(const std::string& clip, const std::string& bone,
                                float time) const {
  auto it = clips_.find(clip);
  // Calling an empty function would throw, so a clip registered without a pose leaves its bones
  // unmoved.
  return it == clips_.end() || !it->second.pose ? BonePose{} : it->second.pose(bone, time);
}

float ClipRegistry::Length(const std::string& clip) const {
  auto it = clips_.find(clip);
  // Not 0, because StatePose divides looping time by this length and fmod by 0 gives NaN.
  return it == clips_.end() ? 1.0f : it->second.length;
}

BoneJoint ClipRegistry::JointOf(const std::string& bone) const {
  auto it = joints_.find(bone);
  return it == joints_.end() ? BoneJoint::Top : it->second;
}

}  // namespace engine
