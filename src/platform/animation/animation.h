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
// wait). Firing a trigger is traced.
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

class Animator : public Component {
  ENGINE_COMPONENT(Animator)
  std::string graph;  // asset name of the graph, e.g. "character"
  std::shared_ptr<const AnimationGraph> data;

  // Fires a trigger: takes the first matching transition from the current state.
  void SetTrigger(const std::string& trigger);
  const std::string& State() const { return state_; }
  float StateTime() const { return stateTime_; }
  // Advances the clip time; the frame loop calls it once per frame.
  void Advance(float dt);
  // Pose of one bone for the current state and time.
  BonePose Pose(const std::string& bone) const;

 private:
  std::string state_;
  float stateTime_ = 0;
};

// Procedural clips by name ("idle", "run", "carry", "jump", ...); unknown names pose
// nothing.
BonePose EvaluateClip(const std::string& clip, const std::string& bone, float time);

}  // namespace engine
