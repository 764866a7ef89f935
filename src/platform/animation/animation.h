// Animation: a controller per object whose named triggers move a graph of states
// read from data (assets/animation/*.json); each state plays a procedural clip that
// poses the parts of the object's model (limbs of the character, legs of the dog).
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
// Bones the clips pose (a model part follows the bone its MeshPart names):
//   character: "body", "head", "armL", "armR", "legL", "legR"
//   dog:       "body", "head", "tail", "legFL", "legFR", "legBL", "legBR"
//   both:      "root" moves the whole model about its origin (leaning, hopping,
//              falling flat) before each part's own bone.
// Limbs hang down (-y) from their joint, the tail points back (-z) from its base;
// the joint is the part's pivot.
#pragma once

#include "platform/scene/scene.h"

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

// Procedural clips by name; unknown names pose nothing.
//   character: "idle", "run", "carry" (arms up holding the stack), "throw", "climb",
//              "runup", "jump", "cheer", "disappointed", "attacked", "stop", "fall",
//              "dead"
//   dog:       "dog_run", "dog_attack", "dog_sit"
BonePose EvaluateClip(const std::string& clip, const std::string& bone, float time);
// Every bone some clip poses, in a fixed order.
const std::vector<std::string>& ClipBones();
// Length of one cycle of a clip in seconds (a looping clip repeats after it; a
// one-shot clip holds its pose from then on). 1 for unknown clips.
float ClipLength(const std::string& clip);

}  // namespace engine
