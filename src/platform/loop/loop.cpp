// The frame loop: one Step is one frame, stage by stage (see loop.h).
#include "platform/loop/loop.h"

#include "platform/audio/audio.h"
#include "platform/data/data.h"
#include "platform/input/input.h"
#include "platform/loop/engine_internal.h"
#include "platform/loop/interpolation.h"
#include "platform/loop/scheduler.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"
#include "platform/services/services.h"

#include <algorithm>

namespace engine {

namespace {
// Bounds the work of one frame: at the default step of 0.02 s, ten steps simulate at most 0.2 s,
// and Step drops what is left.
constexpr int kMaxPhysicsStepsPerFrame = 10;
}

Engine::Engine(EngineOptions options)
    : physicsStep_(options.physicsStep),
      trace_(std::make_unique<Trace>()),
      analytics_(std::make_unique<Analytics>(trace_.get())),
      haptics_(std::make_unique<Haptics>(trace_.get())),
      audio_(std::make_unique<Audio>(trace_.get())),
      random_(std::make_unique<Random>(options.seed)),
      input_(std::make_unique<Input>()) {
  if (!options.prefs) options.prefs = std::make_shared<MemoryPrefsStore>();
  prefs_ = std::make_unique<Preferences>(options.prefs);
  prefs_->onSet = [this](const std::string& key, int value) {
    trace_->Record("", PrefsEvent{.key = key, .value = value});
  };
  prefs_->onDeleteAll = [this] { trace_->Record("", PrefsEvent{.op = "delete_all"}); };
  physics_ = std::make_unique<PhysicsWorld>();
  routines_ = std::make_unique<RoutineScheduler>();
  delayed_ = std::make_unique<DelayedCalls>();
  interpolation_ = std::make_unique<StepInterpolation>();
  world_ = std::make_unique<World>(this);
  scenes_ = std::make_unique<SceneManager>(this, options.assets);
}

Engine::~Engine() {
  // Routines refer to behaviours: end them before the world goes.
  routines_.reset();
  scenes_.reset();
  world_.reset();
  physics_.reset();
}

// The renderer is borrowed, not owned: Step calls it each frame, so it must stay alive until
// another one, or null, is set here.
void Engine::SetRenderer(Renderer* renderer, int width, int height) {
  renderer_ = renderer;
  width_ = width;
  height_ = height;
  input_->SetScreenSize(width, height);
}

void Engine::SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

void Engine::Step(float frameTime) {
  if (paused_) {
    input_->Sample(sampled_++);
    if (renderer_) renderer_->Render(*world_, width_, height_);
    audio_->Poll();
    return;
  }
  ++frame_;
  frameDelta_ = deltaTime_ = frameTime;
  time_ += frameTime;
  // The trace and the scheduler keep their own copies of the clock. They are set before any stage
  // runs, because a routine that begins to wait in this frame is stamped from the scheduler's
  // copy.
  trace_->frame = frame_;
  trace_->time = time_;
  routines_->frame = frame_;
  routines_->now = time_;

  scenes_->ApplyPendingLoad();
  // Scripts place presses by frame; counting paused frames keeps them in order.
  input_->Sample(sampled_++);

  accumulator_ += frameTime;
  interpolation_->BeginPhysics();
  int steps = 0;
  // With 0.02 s steps, a 0.05 s frame on an empty accumulator runs two steps and leaves 0.01, so
  // EndPhysics gets 0.5. The 1e-9 lets a step run when rounding leaves the sum a hair short of it;
  // the slightly negative rest is clamped by EndPhysics.
  while (accumulator_ + 1e-9 >= physicsStep_ && steps < kMaxPhysicsStepsPerFrame) {
    accumulator_ -= physicsStep_;
    ++steps;
    RunPhysicsStep();
  }
  // A frame of 0.5 s runs ten steps of 0.02 s and discards the other 0.3 s; kept, it would force
  // ten more steps into the next frame as well. time_ has still advanced by the full 0.5 s.
  if (steps == kMaxPhysicsStepsPerFrame) accumulator_ = 0;  // a long stall: drop time
  interpolation_->EndPhysics(static_cast<float>(accumulator_ / physicsStep_));
  if (onStage) onStage("physics");

  LoopAccess::RunStarts(*world_);
  RunUpdates();
  if (onStage) onStage("update");

  delayed_->RunDue(time_, [](uint64_t ownerId) { return IsAlive(ownerId); });
  routines_->RunFrame(frame_, time_);
  if (onStage) onStage("routines");

  AdvancePresentation();
  if (renderer_) renderer_->Render(*world_, width_, height_);

  routines_->RunEndOfFrame(frame_);
  // Must come before ReclaimDestroyed: the trigger calls made here still read colliders and their
  // objects, whose memory may go there.
  physics_->FlushRemoved([this](Collider& self, Collider& other, bool enter) {
    DispatchTrigger(self, other, enter);
  });
  LoopAccess::ReclaimDestroyed(*world_);
  routines_->Compact();
  audio_->Poll();
  if (onStage) onStage("end");
}

void Engine::RunPhysicsStep() {
  ++physicsSteps_;
  deltaTime_ = physicsStep_;
  routines_->step = physicsSteps_;
  interpolation_->BeginStep();
  // Walked by index: a call may make behaviours, which wait for the next step.
  auto& behaviours = LoopAccess::FixedUpdaters(*world_);
  bool idle = false;
  for (size_t i = 0, n = behaviours.size(); i < n; ++i) {
    Behaviour* b = behaviours[i];
    if (b->noFixedUpdate_) {
      idle = true;
      continue;
    }
    if (!b->IsDestroyed() && b->started_ && b->gameObject()->ActiveInHierarchy())
      b->FixedUpdate();
  }
  // A class without its own per-step call (most of them) is not looked at again.
  if (idle) DropIdle(behaviours, &Behaviour::noFixedUpdate_);
  physics_->Step(physicsStep_, [this](Collider& self, Collider& other, bool enter) {
    DispatchTrigger(self, other, enter);
  });
  DeliverHeldEntries();
  routines_->RunPhysics(physicsSteps_);
  interpolation_->EndStep();
  deltaTime_ = frameDelta_;
}

void Engine::DropIdle(std::vector<Behaviour*>& behaviours, bool Behaviour::*none) {
  behaviours.erase(std::remove_if(behaviours.begin(), behaviours.end(),
                                  [none](const Behaviour* b) { return b->*none; }),
                   behaviours.end());
}

void Engine::RunUpdates() {
  auto& behaviours = LoopAccess::Updaters(*world_);
  bool idle = false;
  for (size_t i = 0, n = behaviours.size(); i < n; ++i) {
    Behaviour* b = behaviours[i];
    if (b->noUpdate_) {
      idle = true;
      continue;
    }
    if (!b->IsDestroyed() && b->started_ && b->gameObject()->ActiveInHierarchy()) b->Update();
  }
  if (idle) DropIdle(behaviours, &Behaviour::noUpdate_);
}

// Each animator and particle system only reads the scene and moves its own state,
// so their order does not matter; the world keeps them in a list of their own so
// that a frame does not look at every component of every object.
void Engine::AdvancePresentation() {
  for (Presenter* p : world_->Presenters()) {
    if (p->IsDestroyed() || !p->gameObject()->ActiveInHierarchy()) continue;
    p->Present(frameDelta_);
  }
}

RoutineHandle Engine::StartRoutine(Behaviour* owner, Routine routine) {
  RoutineHandle h = routines_->Register(owner, std::move(routine));
  routines_->ResumeNew(h);
  return h;
}

RoutineHandle Engine::RegisterRoutine(Behaviour* owner, Routine routine) {
  return routines_->Register(owner, std::move(routine));
}

void Engine::ResumeNew(RoutineHandle handle) { routines_->ResumeNew(handle); }
void Engine::StopRoutine(RoutineHandle handle) { routines_->Stop(handle); }
void Engine::StopAllRoutines(const Behaviour* owner) { routines_->StopAll(owner); }
bool Engine::IsRunning(RoutineHandle handle) const { return routines_->IsRunning(handle); }

void Engine::Invoke(Behaviour* owner, std::function<void()> call, float delay) {
  uint64_t ownerId = owner->Id();
  GameObject* object = owner->gameObject();
  uint64_t objectId = object->Id();
  // With time_ at 2.0, a delay of 0.5 is due at 2.5. RunDue checks the owner by id; the closure
  // checks the object by id before touching its pointer. A call that comes due while the object is
  // hidden is lost, not postponed.
  delayed_->Add(time_ + delay, ownerId,
                [object, objectId, call = std::move(call)] {
                  // Hidden objects get no calls.
                  if (IsAlive(objectId) && object->ActiveInHierarchy()) call();
                });
}

void Engine::DestroyLater(GameObject* object, float delay) {
  uint64_t id = object->Id();
  World* world = world_.get();
  // Keyed by the object's own id, so the pointer is used just when the object is still alive.
  // Hidden objects are destroyed too.
  delayed_->Add(time_ + delay, id, [world, object] { world->Destroy(object); });
}

void Engine::DispatchTrigger(Collider& self, Collider& other, bool enter) {
  GameObject* o = self.gameObject();
  if (!o || o->IsDestroyed() || !o->ActiveInHierarchy()) return;
  const auto& comps = o->Components();
  for (size_t i = 0; i < comps.size(); ++i) {
    auto* b = comps[i]->AsBehaviour();
    if (!b || b->IsDestroyed() || !b->awoken_) continue;
    // A class looks its collaborators up in its first-frame call, so a trigger call
    // before it would meet them unset: the entry waits for that call.
    if (!b->started_) {
      if (enter) {
        // The ids go along with the pointers, so that delivery can tell whether either side has
        // been destroyed before it touches them.
        heldEntries_.push_back({b, &other, b->Id(), other.Id()});
      } else {
        auto same = [&](const HeldEntry& h) { return h.behaviour == b && h.other == &other; };
        heldEntries_.erase(std::remove_if(heldEntries_.begin(), heldEntries_.end(), same),
                           heldEntries_.end());
      }
      continue;
    }
    if (!enter) {
      // The overlap ended before a held entry went out: the behaviour hears of neither.
      auto held = std::find_if(heldEntries_.begin(), heldEntries_.end(), [&](const HeldEntry& h) {
        return h.behaviour == b && h.other == &other;
      });
      // For example, an entry is held in step 3, the first-frame call runs, and step 4 reports the
      // exit before DeliverHeldEntries gets its turn.
      if (held != heldEntries_.end()) {
        heldEntries_.erase(held);
        continue;
      }
    }
    if (enter)
      b->OnTriggerEnter(other);
    else
      b->OnTriggerExit(other);
    if (o->IsDestroyed() || !o->ActiveInHierarchy()) break;
  }
}

void Engine::DeliverHeldEntries() {
  if (heldEntries_.empty()) return;
  std::vector<HeldEntry> held;
  // With the list swapped out, handlers can cause new held entries, and entries that still wait
  // can go back, without disturbing this loop.
  held.swap(heldEntries_);
  for (size_t i = 0; i < held.size(); ++i) {
    const HeldEntry& h = held[i];
    if (!IsAlive(h.behaviourId) || !IsAlive(h.otherId)) continue;
    if (!h.behaviour->started_) {
      heldEntries_.push_back(h);
      continue;
    }
    // An entry whose object is hidden at this moment is dropped, not held again.
    if (h.behaviour->gameObject()->ActiveInHierarchy()) h.behaviour->OnTriggerEnter(*h.other);
  }
}

}  // namespace engine
