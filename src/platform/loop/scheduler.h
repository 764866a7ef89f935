// Routine scheduler and delayed calls: the frame loop's private machinery.
//
// Routines are kept in the order they were started and stepped in that order. A
// routine only resumes for a wait that began before the stage that serves it (a
// routine that waits for the next frame during this frame's update resumes next
// frame). Stopping marks the entry; its coroutine frame is destroyed when it is not
// running, so a routine may stop itself or its siblings safely.
#pragma once

#include "platform/loop/routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Behaviour;

class RoutineScheduler {
 public:
  ~RoutineScheduler();
  RoutineHandle Register(const Behaviour* owner, Routine routine);
  // Runs a registered routine up to its first wait.
  void ResumeNew(RoutineHandle handle);
  void Stop(RoutineHandle handle);
  void StopAll(const Behaviour* owner);
  bool IsRunning(RoutineHandle handle) const;

  // `stamp` identifies the current frame, physics step or end-of-frame stage.
  void RunFrame(uint64_t frame, double now);
  void RunPhysics(uint64_t step);
  void RunEndOfFrame(uint64_t frame);
  void Compact();
  size_t Count() const { return entries_.size(); }

  // Set before each resume: what "now" is for a routine that starts to wait.
  uint64_t frame = 0, step = 0;
  double now = 0;

 private:
  struct Entry {
    uint64_t id;
    const Behaviour* owner;
    Routine::Handle handle;
    uint64_t waitStamp = 0;
    double due = 0;
    // What the routine waits for, as it said when it last stopped (a copy of its
    // promise's, so that a stage's walk need not look into every coroutine frame).
    WaitKind wait = WaitKind::None;
    bool counted = false;  // in waiting_
    bool stopped = false;
    bool running = false;
  };
  Entry* FindEntry(uint64_t id) const;
  size_t Waiting(WaitKind kind) const { return waiting_[static_cast<size_t>(kind)]; }
  void Resume(Entry& e);
  void Finish(Entry& e);
  void Count(Entry& e);
  void Uncount(Entry& e);
  template <class Pred>
  void RunWhere(Pred eligible);

  std::vector<std::unique_ptr<Entry>> entries_;
  // Routines waiting, by what they wait for: a stage that no routine waits for has
  // nothing to walk (one that starts to wait during a stage never resumes in it).
  size_t waiting_[5] = {};
  uint64_t nextId_ = 1;
  bool dirty_ = false;
};

class DelayedCalls {
 public:
  // `ownerId` is the id of the behaviour or object whose life bounds the call.
  void Add(double due, uint64_t ownerId, std::function<void()> call);
  // Runs every call due at `now` (scheduled before this stage), earliest first,
  // ties in scheduling order. `shouldRun` may veto a call (a hidden owner).
  void RunDue(double now, const std::function<bool(uint64_t ownerId)>& shouldRun);
  size_t Count() const { return calls_.size(); }

 private:
  struct Call {
    double due;
    uint64_t seq;
    uint64_t ownerId;
    std::function<void()> call;
  };
  std::vector<Call> calls_;
  uint64_t seq_ = 0;
};

}  // namespace engine
