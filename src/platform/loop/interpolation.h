// Drawing between physics steps: what moves in steps is shown where it would be at
// the frame's time, between the poses of the last two steps.
//
// Frames come every 1/60 s and steps every 0.02 s, so one frame in six has no step.
// Shown at the last step's pose, that frame would repeat the picture before it. So
// every transform written during a step (bodies the physics moves, and whatever
// per-step calls, trigger calls and routines waiting for the step write) is tracked:
//  - BeginPhysics puts each back to its last simulated pose, so that per-step calls,
//    the routines waiting for the step and the physics see the simulated pose;
//  - during the steps, each write's transform is tracked (its pose before the step
//    is kept), and EndStep keeps every tracked pose as the step left it;
//  - EndPhysics sets each to the pose between its last two steps by how far the
//    frame is into the next step, so the per-frame calls, the camera and drawing
//    all see the same pose: a follower moves with what it follows, without shear.
// Local poses are interpolated (position and scale linearly, rotation along the
// short arc), so a child moved in steps under a parent moved in steps follows both.
//
// Teleports are shown at the new place, with no smear from the old one:
//  - a part of the pose (an axis of the position or the scale, or the rotation)
//    written outside the steps (a per-frame call, a delayed call) is taken as it
//    stands: both of its last two poses become the written one;
//  - an object re-parented, or made, during a step starts from its pose at the end
//    of that step;
//  - a destroyed object, and with it a scene load, simply leaves the list.
// A transform that did not move over the last step leaves the list as well, at its
// simulated pose; a later write in a step brings it back.
//
// None of this depends on drawing, so a headless run repeats a drawn one exactly.
#pragma once

#include "platform/scene/scene.h"

#include <cstdint>
#include <vector>

namespace engine {

class StepInterpolation : private Transform::WriteObserver {
 public:
  StepInterpolation() = default;
  StepInterpolation(const StepInterpolation&) = delete;
  StepInterpolation& operator=(const StepInterpolation&) = delete;
  ~StepInterpolation();

  // Before the frame's first step (every frame, steps or not).
  void BeginPhysics();
  // Around each step: the writes in between are the step's.
  void BeginStep();
  void EndStep();
  // After the frame's last step; `fraction` is how far the frame is into the next
  // step (clamped to [0, 1]).
  void EndPhysics(float fraction);

  // Transforms shown between two steps at the moment (for tests and benchmarks).
  size_t Tracked() const { return entries_.size(); }

 private:
  struct Pose {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
    bool operator==(const Pose&) const = default;
  };
  struct Entry {
    Transform* transform = nullptr;
    uint64_t objectId = 0;
    Pose previous;  // as the step before the last left it
    Pose current;   // as the last step left it (the simulated pose)
    Pose shown;     // what EndPhysics wrote
    bool teleported = false;  // made or re-parented during this step
  };

  void BeforeWrite(Transform* transform, bool reparent) override;
  static Pose Read(const Transform* t);
  static bool Revived(const Entry& e);
  void Forget(size_t index);

  // Each tracked transform knows its index here (Transform::ObserverSlot).
  std::vector<Entry> entries_;
  uint64_t firstNewId_ = 0;  // objects with this id or above were made in this step
};

}  // namespace engine
