// The engine and its frame loop.
//
// One frame, in this order:
//  1. scene switch (a load requested during the previous frame);
//  2. input sampled;
//  3. physics: for each whole step of the accumulator, FixedUpdate of every shown
//     behaviour, the simulation, trigger calls, routines waiting for the next step;
//     then what moves in steps is put between its last two steps' poses, by how far
//     the frame is into the next step, until the next frame's steps (see
//     interpolation.h);
//  4. first-frame calls (Start) of everything queued;
//  5. Update of every shown behaviour;
//  6. delayed calls that are due, earliest first (ties in scheduling order);
//  7. routines waiting for one frame or for seconds that have passed, in start order;
//  8. render (animation and particles advance here);
//  9. routines waiting for the end of the frame; destroyed memory is reclaimed.
// The headless runner steps with a fixed frame time so that every run repeats.
#pragma once

#include "platform/loop/routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// This is the header game code includes to reach the engine: the services are only
// named here, and a file includes the header of each one it uses (input.h, audio.h,
// services.h, physics.h, prefs.h, data.h), so that a game class compiles only what
// it needs. The loop's own calls are in engine_internal.h, which the game may not
// include.
class World;
class Behaviour;
class GameObject;
class Collider;
class Input;
class Audio;
class Trace;
class Analytics;
class Haptics;
class Random;
class PhysicsWorld;
class Renderer;
class Preferences;
class PrefsStore;
class SceneManager;

struct EngineOptions {
  // The assets folder, as text: <filesystem> would be the costliest header here,
  // and no game file needs it.
  std::string assets = "assets";
  float physicsStep = 0.02f;
  uint64_t seed = 1;
  std::shared_ptr<PrefsStore> prefs;  // in memory when empty
};

class RoutineScheduler;
class DelayedCalls;
class StepInterpolation;

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  World& world() { return *world_; }
  PhysicsWorld& physics() { return *physics_; }
  Input& input() { return *input_; }
  Preferences& prefs() { return *prefs_; }
  Analytics& analytics() { return *analytics_; }
  Haptics& haptics() { return *haptics_; }
  Audio& audio() { return *audio_; }
  Random& random() { return *random_; }
  Trace& trace() { return *trace_; }
  SceneManager& scenes() { return *scenes_; }

  // One frame of `frameTime` seconds (see the order above).
  void Step(float frameTime);
  // While paused (a settings panel is open), a frame samples the input, so that the
  // interface can take presses, and draws; nothing else runs, and neither the frame
  // count nor the time moves, so a paused stretch leaves no mark on the trace.
  void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }
  // The renderer used by stage 8 (none: nothing is drawn).
  void SetRenderer(Renderer* renderer, int width, int height);

  float DeltaTime() const { return deltaTime_; }
  float FixedDeltaTime() const { return physicsStep_; }
  double Time() const { return time_; }
  uint64_t FrameCount() const { return frame_; }
  int TargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps);

  // Routines and delayed calls (behaviours call these through their own methods).
  RoutineHandle StartRoutine(Behaviour* owner, Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines(const Behaviour* owner);
  bool IsRunning(RoutineHandle handle) const;
  // A delayed call; it is dropped when its owner is destroyed, skipped while hidden.
  void Invoke(Behaviour* owner, std::function<void()> call, float delay);
  // Objects destroyed after a delay (Destroy(object, t)).
  void DestroyLater(GameObject* object, float delay);

  // Hooks for tests and tools, run at the end of each stage ("physics", "update"...).
  std::function<void(const char* stage)> onStage;

 private:
  // The loop's own calls (loop/engine_internal.h), which game code cannot make.
  friend class LoopAccess;
  RoutineHandle RegisterRoutine(Behaviour* owner, Routine routine);
  void ResumeNew(RoutineHandle handle);  // the first step of a registered routine
  // Delivers a trigger call to the behaviours of `self`'s object.
  void DispatchTrigger(Collider& self, Collider& other, bool enter);
  void RunPhysicsStep();
  void RunUpdates();
  // Takes out of a walk list the behaviours whose class has no such call (`none`).
  static void DropIdle(std::vector<Behaviour*>& behaviours, bool Behaviour::*none);
  void AdvancePresentation();
  void DeliverHeldEntries();

  // A trigger entry that reached a behaviour before its first-frame call: it is
  // delivered at the first step after that call, unless the overlap ended first.
  struct HeldEntry {
    Behaviour* behaviour;
    Collider* other;
    uint64_t behaviourId, otherId;
  };
  std::vector<HeldEntry> heldEntries_;

  float physicsStep_;
  double accumulator_ = 0;
  float deltaTime_ = 0;
  float frameDelta_ = 0;
  double time_ = 0;
  uint64_t frame_ = 0;
  uint64_t physicsSteps_ = 0;
  int targetFrameRate_ = -1;
  bool paused_ = false;
  uint64_t sampled_ = 0;  // frames whose input was sampled, paused ones included

  // Made in this order (the last three report to the trace), ended in the reverse.
  std::unique_ptr<Trace> trace_;
  std::unique_ptr<Analytics> analytics_;
  std::unique_ptr<Haptics> haptics_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<Random> random_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Preferences> prefs_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<World> world_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<DelayedCalls> delayed_;
  std::unique_ptr<StepInterpolation> interpolation_;
  Renderer* renderer_ = nullptr;
  int width_ = 1080, height_ = 1920;
};

}  // namespace engine
