// Routine scheduler and delayed calls.
#include "platform/loop/scheduler.h"

#include <algorithm>

namespace engine {

namespace {
// Frame times are sums of floats; a wait of 0.3 s must end on the frame at 0.3 s.
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

RoutineScheduler::~RoutineScheduler() {
  for (auto& e : entries_)
    if (e->handle) e->handle.destroy();
}

RoutineHandle RoutineScheduler::Register(const Behaviour* owner, Routine routine) {
  auto e = std::make_unique<Entry>();
  e->id = nextId_++;
  e->owner = owner;
  e->handle = routine.Release();
  RoutineHandle h{e->id};
  // Entries live on the heap behind unique_ptr, so the Entry& held by Resume stays valid when the
  // resumed routine starts another and this vector grows.
  entries_.push_back(std::move(e));
  return h;
}

RoutineScheduler::Entry* RoutineScheduler::FindEntry(uint64_t id) const {
  // Entries are sorted by id (ids grow and compaction keeps the order).
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const std::unique_ptr<Entry>& e, uint64_t v) { return e->id < v; });
  return (it != entries_.end() && (*it)->id == id) ? it->get() : nullptr;
}

void RoutineScheduler::ResumeNew(RoutineHandle handle) {
  // The routine may have been stopped between Register and this call; its coroutine is then
  // destroyed and must not be resumed.
  if (Entry* e = FindEntry(handle.id); e && !e->stopped) Resume(*e);
}

// The tallies per wait kind let a stage that nobody waits for return without walking the list.
void RoutineScheduler::Count(Entry& e) {
  ++waiting_[static_cast<size_t>(e.wait)];
  e.counted = true;
}

void RoutineScheduler::Uncount(Entry& e) {
  // Stop and then Finish both come here; the flag keeps the tally from dropping twice.
  if (!e.counted) return;
  --waiting_[static_cast<size_t>(e.wait)];
  e.counted = false;
}

void RoutineScheduler::Finish(Entry& e) {
  Uncount(e);
  if (e.handle) e.handle.destroy();
  e.handle = {};
  e.stopped = true;
  dirty_ = true;
}

void RoutineScheduler::Resume(Entry& e) {
  Uncount(e);
  // While this is set, a Stop from inside the routine just marks the entry, since a coroutine
  // cannot be destroyed while it executes; the check after the resume finishes it.
  e.running = true;
  e.handle.resume();
  e.running = false;
  auto& p = e.handle.promise();
  if (p.error) {
    // Copied out first, because Finish destroys the promise that holds it.
    auto error = p.error;
    Finish(e);
    std::rethrow_exception(error);
  }
  if (e.stopped || e.handle.done()) return Finish(e);
  e.wait = p.wait;
  Count(e);
  switch (p.wait) {
    case WaitKind::NextFrame: e.waitStamp = frame; break;
    case WaitKind::Seconds:
      e.waitStamp = frame;
      // Counted from the frame that resumed it, so overshoot adds up: with 0.02 s frames, two
      // waits of 0.05 s begun at 0 end at 0.06 and 0.12.
      e.due = now + p.seconds;
      break;
    case WaitKind::NextPhysicsStep: e.waitStamp = step; break;
    case WaitKind::EndOfFrame: e.waitStamp = frame; break;
    case WaitKind::None: break;
  }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  Entry* e = FindEntry(handle.id);
  if (!e || e->stopped) return;
  e->stopped = true;
  Uncount(*e);
  dirty_ = true;
  if (!e->running) Finish(*e);
}

void RoutineScheduler::StopAll(const Behaviour* owner) {
  for (auto& e : entries_)
    if (e->owner == owner && !e->stopped) Stop(RoutineHandle{e->id});
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  Entry* e = FindEntry(handle.id);
  return e && !e->stopped;
}

template <class Pred>
void RoutineScheduler::RunWhere(Pred eligible) {
  // Routines started during this stage are appended; they are not eligible because
  // their wait began in this stage.
  size_t n = entries_.size();
  for (size_t i = 0; i < n && i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (e.stopped || e.running) continue;
    if (eligible(e, e.wait)) Resume(e);
  }
}

void RoutineScheduler::RunFrame(uint64_t f, double t) {
  frame = f;
  now = t;
  if (Waiting(WaitKind::NextFrame) + Waiting(WaitKind::Seconds) == 0) return;
  RunWhere([&](const Entry& e, WaitKind w) {
    if (w == WaitKind::NextFrame) return e.waitStamp < f;
    // Both tests must hold, so even Seconds{0} begun in frame 7 resumes in frame 8 at the
    // earliest.
    if (w == WaitKind::Seconds) return e.waitStamp < f && t + kTimeEpsilon >= e.due;
    return false;
  });
}

void RoutineScheduler::RunPhysics(uint64_t s) {
  step = s;
  if (Waiting(WaitKind::NextPhysicsStep) == 0) return;
  RunWhere([&](const Entry& e, WaitKind w) {
    return w == WaitKind::NextPhysicsStep && e.waitStamp < s;
  });
}

void RoutineScheduler::RunEndOfFrame(uint64_t f) {
  if (Waiting(WaitKind::EndOfFrame) == 0) return;
  // A routine that waits for the end of the frame during this stage waits a frame.
  frame = f + 1;
  // With f = 7, a wait stamped 7 resumes now; one begun during this stage is stamped 8 and is left
  // for the end of frame 8.
  RunWhere([&](const Entry& e, WaitKind w) { return w == WaitKind::EndOfFrame && e.waitStamp <= f; });
  frame = f;
}

void RoutineScheduler::Compact() {
  if (!dirty_) return;
  dirty_ = false;
  // Erasing shifts indexes, so this must not run inside RunWhere. remove_if keeps the order, which
  // FindEntry's binary search needs.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const std::unique_ptr<Entry>& e) {
                                  return e->stopped && !e->running;
                                }),
                 entries_.end());
}

void DelayedCalls::Add(double due, uint64_t ownerId, std::function<void()> call) {
  calls_.push_back({due, seq_++, ownerId, std::move(call)});
}

void DelayedCalls::RunDue(double now, const std::function<bool(uint64_t)>& shouldRun) {
  // Due calls leave the queue before the first one runs, so a call may add others; those wait for
  // the next RunDue, even with no delay.
  std::vector<Call> due;
  auto split = std::stable_partition(calls_.begin(), calls_.end(), [&](const Call& c) {
    return !(now + kTimeEpsilon >= c.due);
  });
  if (split == calls_.end()) return;
  due.assign(std::make_move_iterator(split), std::make_move_iterator(calls_.end()));
  calls_.erase(split, calls_.end());
  // Calls due at 1.0, 0.9 and 1.0, added in that order, run second, first, third.
  std::sort(due.begin(), due.end(), [](const Call& a, const Call& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  // Asked right before each call, so an earlier call that destroys an owner also cancels that
  // owner's later ones.
  for (Call& c : due)
    if (shouldRun(c.ownerId)) c.call();
}

}  // namespace engine
