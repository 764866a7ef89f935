// The animation controller: triggers move a data graph of states, each state plays a
// procedural clip, and a change of state cross-fades from the old pose to the new.
#include "platform/animation/animation.h"

#include "platform/loop/loop.h"
#include "platform/services/services.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kBlendTime = 0.15f;

BonePose Mix(const BonePose& a, const BonePose& b, float t) {
  return {a.offset + (b.offset - a.offset) * t, a.rotation + (b.rotation - a.rotation) * t};
}

}  // namespace

void Animator::SetTrigger(const std::string& trigger) {
  // Recorded before the graph is looked at, so a trigger that no transition takes still shows up
  // in the trace.
  if (GameObject* o = gameObject()) engine().trace().Record(o->Name(), AnimationEvent{trigger});
  if (!data) return;
  const std::string current = State();
  // Order in the graph decides: a "*" entry listed ahead of one naming the current state wins.
  for (const AnimationGraph::Transition& t : data->transitions) {
    if (t.trigger == trigger && (t.from == current || t.from == "*")) {
      Enter(t.to);
      return;
    }
  }
}

void Animator::Enter(const std::string& state) {
  std::vector<BonePose> now;
  // Pose still reads the old state, time, blend and snapshot here, so the new snapshot is gathered
  // in a local and the fields change only after the loop.
  for (const std::string& bone : ClipRegistry::Get().Bones()) now.push_back(Pose(bone));
  snapshot_ = std::move(now);
  blend_ = 0;
  state_ = state;
  stateTime_ = 0;
}

void Animator::Advance(float dt) {
  if (!data) return;
  stateTime_ += dt;
  blend_ = std::min(1.0f, blend_ + dt / kBlendTime);
  auto it = data->states.find(State());
  if (it == data->states.end()) return;
  const AnimationGraph::State& s = it->second;
  // Compared in clip time: at speed 2 a clip of length 1 ends after 0.5 s.
  if (!s.loop && !s.next.empty() && stateTime_ * s.speed >= ClipRegistry::Get().Length(s.clip))
    Enter(s.next);
}

BonePose Animator::StatePose(const std::string& state, float time,
                             const std::string& bone) const {
  auto it = data->states.find(state);
  if (it == data->states.end()) return {};
  const AnimationGraph::State& s = it->second;
  const ClipRegistry& clips = ClipRegistry::Get();
  float length = clips.Length(s.clip);
  float t = time * s.speed;
  t = s.loop ? std::fmod(t, length) : std::min(t, length);
  return clips.Evaluate(s.clip, bone, t);
}

BonePose Animator::Pose(const std::string& bone) const {
  if (!data) return {};
  BonePose current = StatePose(State(), stateTime_, bone);
  if (blend_ >= 1) return current;
  const std::vector<std::string>& bones = ClipRegistry::Get().Bones();
  auto it = std::find(bones.begin(), bones.end(), bone);
  size_t i = static_cast<size_t>(it - bones.begin());
  // A name missing from the bones gives an index past the snapshot, as does a bone added since it
  // was taken; neither has an old pose to fade from.
  if (i >= snapshot_.size()) return current;
  // Eases both ends of the fade: a blend of 0.25 weighs the new pose at about 0.16.
  float t = blend_ * blend_ * (3 - 2 * blend_);
  return Mix(snapshot_[i], current, t);
}

}  // namespace engine
