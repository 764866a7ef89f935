// The level manager and its two companions in the launch scene.
//
// The manager outlives every scene load. It keeps the player's progress in the
// preferences "check", "level" and "sceneIndex", loads the level scene to play, and
// when a level ends reports the outcome to analytics and, after a pause, changes to
// the next scene (a win) or the same one (a loss) behind the fade curtain.
#pragma once

#include "platform/scene/scene.h"
#include "platform/services/services.h"

namespace game {

class Curtain_Fade;

class Manager_LevelManager : public engine::Behaviour {
  ENGINE_COMPONENT(Manager_LevelManager)

  // The level was won: progress moves on and the next scene loads 2.3 s later.
  void NextLevel();
  // The level was lost: the same scene loads again 2.3 s later; progress stays.
  void RestartLevel();

  void Awake() override;
  void Start() override;

 private:
  void CheckValues();
  void RefreshSceneIndex();
  void KeepSceneIndexInBuild();
  void SaveLevel(int num);
  int GetLevel();
  void SaveToPrefs(int index);
  int GetFromPrefs();
  void StartLevel(int index);
  engine::Routine StartLevelRoutine(int index);
  void Report(engine::ProgressionStatus status);

  int sceneIndex = 0;
  float delay = 2;
  // A duration despite its name: the fade-out, the wait before the load, the fade-in.
  float fadeVelocity = 0.3f;
  Curtain_Fade* curtain = nullptr;
};

// Keeps its own object alive across scene loads.
class Manager_DontDestroyOnLoad : public engine::Behaviour {
  ENGINE_COMPONENT(Manager_DontDestroyOnLoad)
  void Awake() override;
};

// Fixes the target frame rate at 60.
class Manager_SetFPS : public engine::Behaviour {
  ENGINE_COMPONENT(Manager_SetFPS)
  void Awake() override;
};

}  // namespace game
