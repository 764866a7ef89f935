#!/usr/bin/env bash
# The loop's own calls are out of game code's reach by the compiler: each one made
# directly, as a game class could try, must be refused as private, and the same calls
# through LoopAccess (engine_internal.h) must compile.
#   loop_internals_test.sh CXX SRC_DIR
set -euo pipefail
cxx="${1:?usage: loop_internals_test.sh CXX SRC_DIR}"
src="${2:?usage: loop_internals_test.sh CXX SRC_DIR}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
flags=(-std=c++20 -fsyntax-only -DGLM_FORCE_SILENT_WARNINGS -I"$src")

# Each call with its name: NAME|statement (e: Engine, w: World, b: Behaviour*, ...).
calls=(
  "RegisterRoutine|e.RegisterRoutine(b, engine::Routine{});"
  "ResumeNew|e.ResumeNew(h);"
  "DispatchTrigger|e.DispatchTrigger(c, c, true);"
  "ClearScene|w.ClearScene();"
  "ReclaimDestroyed|w.ReclaimDestroyed();"
  "AwakeScene|w.AwakeScene(roots);"
  "AwakeTree|w.AwakeTree(o);"
  "AwakeObjects|w.AwakeObjects(roots);"
  "BeginBatch|w.BeginBatch();"
  "EndBatch|w.EndBatch();"
  "RunStarts|w.RunStarts();"
  "errorSink_|w.errorSink_ = sink;"
)
args='engine::Engine& e, engine::World& w, engine::Behaviour* b, engine::Collider& c,
      engine::GameObject* o, engine::RoutineHandle h,
      const std::vector<engine::GameObject*>& roots, std::vector<std::string>* sink'
# All in one file: the compiler reports each refused access on its own.
{
  echo '#include "platform/loop/loop.h"'
  echo '#include "platform/scene/scene.h"'
  echo '#include <string>'
  echo '#include <vector>'
  echo "void Try($args) {"
  for entry in "${calls[@]}"; do echo "  ${entry#*|}"; done
  echo "}"
} >"$tmp/game.cpp"
fail=0
out=$("$cxx" "${flags[@]}" "$tmp/game.cpp" 2>&1) || true
for entry in "${calls[@]}"; do
  name=${entry%%|*}
  if ! grep -qiE "$name.*(private within this context|is a private member)" <<<"$out"; then
    echo "FAIL: game code may call $name"
    fail=1
  fi
done
# Any other error would mean the file tests nothing.
if other=$(grep "error:" <<<"$out" | grep -viE "private within this context|is a private member"); then
  echo "FAIL: the game-side file has other errors:"
  echo "$other" | head -5
  fail=1
fi

# The sanctioned way compiles.
cat >"$tmp/loop.cpp" <<CPP
#include "platform/loop/engine_internal.h"
void Try($args) {
  using engine::LoopAccess;
  h = LoopAccess::RegisterRoutine(e, b, engine::Routine{});
  LoopAccess::ResumeNew(e, h);
  LoopAccess::ClearScene(w);
  LoopAccess::AwakeScene(w, roots);
  LoopAccess::RunStarts(w);
  LoopAccess::ReclaimDestroyed(w);
  LoopAccess::BeginBatch(w);
  LoopAccess::EndBatch(w);
  LoopAccess::CollectErrors(w, sink);
  (void)c; (void)o;
}
CPP
if ! out=$("$cxx" "${flags[@]}" "$tmp/loop.cpp" 2>&1); then
  echo "FAIL: the calls through LoopAccess do not compile:"
  echo "$out" | head -10
  fail=1
fi
[ "$fail" -eq 0 ] && echo "loop internals: private to game code"
exit "$fail"
