// The frame loop's own calls into the engine and the world, for the engine itself,
// the scene loader, the entry points, tests and fuzzers.
//
// They are private members of Engine and World, reachable only through LoopAccess,
// and scripts/check-includes.sh keeps this header out of the game: a game class that
// ran a scene's set-up, cleared the scene or reclaimed memory in the middle of a frame
// would break the order the loop promises (see loop.h), so the compiler stops it.
#pragma once

#include "platform/loop/loop.h"
#include "platform/loop/routine.h"
#include "platform/scene/scene.h"

#include <string>
#include <utility>
#include <vector>

namespace engine {

class LoopAccess {
 public:
  // A routine made without its first step, and that step (Behaviour::Restart stores
  // the handle between the two, so that the first step can already stop it).
  static RoutineHandle RegisterRoutine(Engine& e, Behaviour* owner, Routine routine) {
    return e.RegisterRoutine(owner, std::move(routine));
  }
  static void ResumeNew(Engine& e, RoutineHandle handle) { e.ResumeNew(handle); }

  // The scene switch: every root not kept alive is destroyed.
  static void ClearScene(World& w) { w.ClearScene(); }
  // Set-up of freshly built scene roots and their subtrees, in file order.
  static void AwakeScene(World& w, const std::vector<GameObject*>& roots) {
    w.AwakeScene(roots);
  }
  // Runs queued first-frame calls (until none is left).
  static void RunStarts(World& w) { w.RunStarts(); }
  // The behaviours the loop walks for per-frame and per-step calls (see World).
  static std::vector<Behaviour*>& Updaters(World& w) { return w.updaters_; }
  static std::vector<Behaviour*>& FixedUpdaters(World& w) { return w.fixedUpdaters_; }
  // Reclaims the memory of everything destroyed this frame.
  static void ReclaimDestroyed(World& w) { w.ReclaimDestroyed(); }
  // While building a batch (a scene, a copy), attaching does not run set-up.
  static void BeginBatch(World& w) { w.BeginBatch(); }
  static void EndBatch(World& w) { w.EndBatch(); }
  // When set, bad-data errors of set-up and first-frame calls are collected here
  // (one line each) instead of thrown, so that a check can report them all.
  static void CollectErrors(World& w, std::vector<std::string>* sink) { w.errorSink_ = sink; }
};

}  // namespace engine
