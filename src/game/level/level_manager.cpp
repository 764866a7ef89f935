// Progress, scene order and the timed level change.
//
// Scene order: 1, 2, ..., N-1, then 6, 7, ..., N-1 over and over (N scenes in the
// build, the launch scene at 0). "level" counts won levels from 1 without end.
#include "game/level/level_manager.h"

#include "game/level/curtain_fade.h"
#include "game/prefs_keys.h"
#include "game/sounds.h"
#include "platform/audio/audio.h"
#include "platform/data/data.h"
#include "platform/loop/loop.h"
#include "platform/prefs/prefs.h"

#include <algorithm>
#include <limits>
#include <string>

namespace game {

namespace {
// Where the scene order starts over once every scene has been played.
constexpr int kWrapSceneIndex = 6;
}  // namespace

void Manager_LevelManager::Awake() {
  CheckValues();
  sceneIndex = GetFromPrefs();
  RefreshSceneIndex();
  KeepSceneIndexInBuild();
}

void Manager_LevelManager::Start() {
  // The load takes effect at the next frame, so the curtain is still found here.
  engine().scenes().LoadScene(sceneIndex);
  curtain = Need<Curtain_Fade>(NeedObject("Curtain", "curtain"), "curtain");
  curtain->MakeTransparent();
  engine().audio().PlayMusic(sounds::kMusic);
  Report(engine::ProgressionStatus::Start);
}

void Manager_LevelManager::NextLevel() {
  // A stored level at the top of the int range stays there instead of wrapping.
  SaveLevel(GetLevel() < std::numeric_limits<int>::max() ? GetLevel() + 1 : GetLevel());
  sceneIndex = sceneIndex + 1;
  RefreshSceneIndex();
  SaveToPrefs(sceneIndex);
  // Read after the increase: the text carries the number of the level that follows.
  Report(engine::ProgressionStatus::Complete);
  StartLevel(sceneIndex);
}

void Manager_LevelManager::RestartLevel() {
  Report(engine::ProgressionStatus::Fail);
  StartLevel(sceneIndex);
}

void Manager_LevelManager::CheckValues() {
  auto& prefs = engine().prefs();
  if (prefs.GetInt(prefs::kCheck, 0) <= 0) {
    prefs.DeleteAll();
    prefs.SetInt(prefs::kCheck, 1);
  }
}

void Manager_LevelManager::RefreshSceneIndex() {
  if (sceneIndex == engine().scenes().SceneCount()) {
    sceneIndex = kWrapSceneIndex;
    SaveToPrefs(sceneIndex);
  }
}

// Progress stored by a build with more scenes (or edited by hand) may name a scene
// this build does not have: loading it would fail on every start. Beyond the last
// scene the order goes on from 6, as after the last scene; below 1 (the launch scene)
// it starts over from 1.
void Manager_LevelManager::KeepSceneIndexInBuild() {
  const int count = engine().scenes().SceneCount();
  if (count < 2 || (sceneIndex >= 1 && sceneIndex < count)) return;
  sceneIndex = sceneIndex < 1 ? 1 : std::min(kWrapSceneIndex, count - 1);
  SaveToPrefs(sceneIndex);
}

void Manager_LevelManager::SaveLevel(int num) { engine().prefs().SetInt(prefs::kLevel, num); }

int Manager_LevelManager::GetLevel() {
  return engine().prefs().GetInt(prefs::kLevel, prefs::kFirstLevel);
}

void Manager_LevelManager::SaveToPrefs(int index) {
  engine().prefs().SetInt(prefs::kSceneIndex, index);
}

int Manager_LevelManager::GetFromPrefs() {
  auto& prefs = engine().prefs();
  return prefs.HasKey(prefs::kSceneIndex) ? prefs.GetInt(prefs::kSceneIndex) : 1;
}

void Manager_LevelManager::StartLevel(int index) {
  Report(engine::ProgressionStatus::Start);
  // At most one level change is pending: a newer request drops the older one.
  StopAllRoutines();
  StartRoutine(StartLevelRoutine(index));
}

engine::Routine Manager_LevelManager::StartLevelRoutine(int index) {
  co_await engine::Seconds{delay};
  curtain->FadeOut(fadeVelocity);
  engine().audio().StopMusic();
  co_await engine::Seconds{fadeVelocity};
  engine().scenes().LoadScene(index);
  engine().audio().PlayMusic(sounds::kMusic);
  curtain->FadeIn(fadeVelocity);
}

void Manager_LevelManager::Report(engine::ProgressionStatus status) {
  engine().analytics().ProgressionEvent(status, "Level " + std::to_string(GetLevel()), 0);
}

void Manager_DontDestroyOnLoad::Awake() { world().KeepAlive(gameObject()); }

void Manager_SetFPS::Awake() { engine().SetTargetFrameRate(60); }

}  // namespace game
