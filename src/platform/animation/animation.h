// Animation: a controller per object whose named triggers move a graph of states
// read from data (assets/animation/*.json); each state plays a procedural clip that
// poses the parts of the object's model.
//
// Graph file:
//   { "initial": "Idle",
//     "states": { "Idle": {"clip": "idle"}, "Run": {"clip": "run", "loop": true}, ... },
//     "transitions": [ {"from": "Idle", "trigger": "Empty", "to": "Run"},
//                      {"from": "*", "trigger": "Cheer", "to": "Cheer"} ] }
// A trigger with no transition from the current state is dropped (triggers do not
// wait). Firing a trigger is traced. A state that does not loop holds its clip's last
// pose, or moves on to its "next" state when the clip ends:
//   "Attacked": {"clip": "attacked", "loop": false, "next": "Carry"}
// Changing state cross-fades the pose over a short blend.
//
// Each state plays a clip of the ClipRegistry, which poses bones by name: a model part
// follows the bone its MeshPart names, and the bone "root" moves the whole model about
// its origin (leaning, hopping, falling flat) before each part's own bone. The game
// registers its bones and clips there.
#pragma once

#include "platform/scene/scene.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct AnimationGraph {
  struct State {
    std::string clip;
    bool loop = true;
    float speed = 1.0f;
    std::string next;  // for a clip that does not loop: the state after it ends
  };
  struct Transition {
    std::string from;  // "*" for any state
    std::string trigger;
    std::string to;
  };
  std::string initial;
  std::map<std::string, State> states;
  std::vector<Transition> transitions;
};

// A pose channel: local offset and Euler angles added to a model part named by bone.
struct BonePose {
  Vec3 offset{0, 0, 0};
  Vec3 rotation{0, 0, 0};
};

class Animator : public Presenter {
  ENGINE_COMPONENT(Animator)
  std::string graph;  // asset name of the graph, e.g. "character"
  std::shared_ptr<const AnimationGraph> data;

  // Fires a trigger: takes the first matching transition from the current state.
  void SetTrigger(const std::string& trigger);
  // The current state (the graph's initial state until a trigger moves it).
  const std::string& State() const {
    return state_.empty() && data ? data->initial : state_;
  }
  float StateTime() const { return stateTime_; }
  // Advances the clip time; the frame loop calls it once per frame.
  void Advance(float dt);
  void Present(float frameDelta) override { Advance(frameDelta); }
  // Pose of one bone for the current state and time.
  BonePose Pose(const std::string& bone) const;

  // A look-only shift of the whole model, in its own space, on top of the root pose:
  // lets drawing ease a motion that the game moves in straight lines. Nothing reads it
  // but the draw list.
  Vec3 drawOffset{0, 0, 0};

 private:
  void Enter(const std::string& state);
  BonePose StatePose(const std::string& state, float time, const std::string& bone) const;

  std::string state_;
  float stateTime_ = 0;
  // The pose of every bone at the last change, faded out over a short blend (so a
  // change in the middle of another fade does not jump).
  std::vector<BonePose> snapshot_;
  float blend_ = 1;
};

// Where a model part turns on its bone when its model gives it no pivot: a limb
// hangs from a joint at its top end, a body, head or tail turns about its lower end.
enum class BoneJoint { Top, Bottom };

// A procedural clip: the length of one cycle in seconds (a looping clip repeats after
// it, a one-shot clip holds its pose from then on) and the pose of a bone at a time
// (nothing for a bone it does not move).
struct Clip {
  float length = 1;
  std::function<BonePose(const std::string& bone, float time)> pose;
};

// The clips and bones there are, by name. The engine knows how to play and blend a
// clip; the game says which clips exist and what they do, and registers them before
// any scene loads (as it registers its component classes).
class ClipRegistry {
 public:
  // The process-wide registry.
  static ClipRegistry& Get();

  // Moves the whole model about its origin before each part's own bone: always there.
  static constexpr const char* kRoot = "root";

  // A bone some clip poses (once; a second call changes its joint).
  void AddBone(const std::string& name, BoneJoint joint);
  // A clip, replacing one of the same name.
  void Register(const std::string& name, Clip clip);

  bool Has(const std::string& clip) const { return clips_.count(clip) != 0; }
  // The pose of one bone; nothing for an unknown clip.
  BonePose Evaluate(const std::string& clip, const std::string& bone, float time) const;
  // 1 for an unknown clip.
  float Length(const std::string& clip) const;
  // Every bone, in the order added (the root first).
  const std::vector<std::string>& Bones() const { return bones_; }
  // Top for a bone never added.
  BoneJoint JointOf(const std::string& bone) const;

 private:
  ClipRegistry();
  std::map<std::string, Clip> clips_;
  std::vector<std::string> bones_;
  std::map<std::string, BoneJoint> joints_;
};

}  // namespace engine
