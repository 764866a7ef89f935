// Animation switches of the character and the three ways a level ends.
#include "game/player/player_states.h"

#include "game/level/conclusion_screens.h"
#include "game/level/level_manager.h"
#include "game/luggage/stack.h"
#include "game/sounds.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/loop/loop.h"
#include "platform/render/render.h"

namespace game {

namespace {
constexpr int kOutcomeVibration = 200;
constexpr int kDeadVibration = 50;
}  // namespace

void Player_States::Awake() {
  animator = NeedOwn<engine::Animator>("animator");
  // Kept for the classes that reach the stack through the character; nothing here
  // uses it, so a scene without one is left to the stack's own checks.
  if (auto* stackObject = Find("Stack")) stack = stackObject->GetComponent<Stack>();
  levelManager = Need<Manager_LevelManager>(NeedObject("Manager", "levelManager"),
                                            "levelManager");
  confetti = Need<Confetti>(NeedObject("Main Camera", "confetti"), "confetti");
  conclusionBanners = Need<UI_ConclusionBanners>(NeedObject("Canvas", "conclusionBanners"),
                                                 "conclusionBanners");
  engine().haptics().Initialize();
}

void Player_States::Trigger(const char* name) { animator->SetTrigger(name); }

void Player_States::RunEmpty() { Trigger("Empty"); }

void Player_States::Refresh() {
  Stack::NoteCall("Player_States.Refresh");
  RunKeeping();
}

void Player_States::RunKeeping() { Trigger("Keep"); }

void Player_States::ThrowOff() { Trigger("ThrowOff"); }

void Player_States::RunUp() { Trigger("RunUp"); }

void Player_States::Jump() {
  engine().audio().Play(sounds::kJump);
  Trigger("Jump");
}

void Player_States::Attacked() { Trigger("Attacked"); }

void Player_States::Cheer() {
  engine().haptics().Vibrate(kOutcomeVibration);
  engine().audio().Play(sounds::kCheer);
  Trigger("Cheer");
  confetti->Activate(false);
  conclusionBanners->Win();
  levelManager->NextLevel();
}

void Player_States::Dissapoint() {
  engine().haptics().Vibrate(kOutcomeVibration);
  engine().audio().Play(sounds::kDissapoint);
  Trigger("Dissapoint");
  conclusionBanners->Loose();
  levelManager->RestartLevel();
}

void Player_States::Stop() {
  engine().haptics().Vibrate(kOutcomeVibration);
  engine().audio().Play(sounds::kStop);
  Trigger("Stop");
  // The knock on the shut gate, felt in the picture (drawing only).
  if (engine::Camera* camera = world().MainCamera()) camera->Shake(0.3f, 0.45f);
  conclusionBanners->Loose();
  levelManager->RestartLevel();
}

void Player_States::Fall() {
  engine().haptics().Vibrate(kOutcomeVibration);
  engine().audio().Play(sounds::kFall);
  Trigger("Fall");
}

void Player_States::Dead() {
  engine().haptics().Vibrate(kDeadVibration);
  engine().audio().Play(sounds::kDead);
  Trigger("Dead");
  conclusionBanners->Loose();
  levelManager->RestartLevel();
}

}  // namespace game
