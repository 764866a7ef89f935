// The dog chase.
//
// The dog reckons with the player's nominal speed of 12 and runs 5% faster, so from
// 9 units behind it gains 0.6 units per second. Its attack is at most once per dog:
// `attacked` also switches the give-up test off. The bite and the hard follow are
// delayed calls, which stopping the dog's routines does not cancel, so a dog stopper
// reached within 0.7 s of the attack still lets the bite land.
#include "game/hazards/dog_chase.h"

#include "game/hazards/scene_lookups.h"
#include "game/sounds.h"
#include "platform/audio/audio.h"
#include "platform/loop/loop.h"
#include "game/luggage/stack.h"
#include "game/player/player_movement.h"
#include "game/player/player_states.h"
#include "game/props.h"
#include "platform/services/services.h"

#include <glm/geometric.hpp>

namespace game {

namespace {

constexpr float kChaseFactor = 1.05f;       // the dog's speed over the player's nominal one
constexpr float kSideFollowRate = 5.0f;     // per second, towards the player's x
constexpr float kAttackDistance = 3.3f;     // on all three axes
constexpr float kGiveUpLead = 11.0f;        // the player's lead along z
constexpr float kHardFollowRate = 30.0f;    // per second, during the attack jump
constexpr float kHardFollowGap = 2.55f;     // how far behind the player the jump ends
constexpr float kDestroyDelay = 5.0f;

}  // namespace

void AirportFrameForDog::Awake() {
  dogEnemy = Need<Player_Enemies>(NeedTagged("Player", "dogEnemy"), "dogEnemy");
  // The frame releases the character's dog: a level with a dog frame needs the
  // template now, not when the frame fires mid-run.
  if (!dogEnemy->dogPf) FailMissing(dogEnemy->gameObject(), "dog template (dogPf)", "dogEnemy");
  lightMaterial = hazards::NeedMaterial(*this, gameObject(), 2, "lightMaterial");
  playerLayer = NeedLayer("Player", "playerLayer");
  engine().haptics().Initialize();
}

void AirportFrameForDog::OnTriggerEnter(engine::Collider& other) {
  if (other.gameObject()->Layer() != playerLayer || called) return;
  dogEnemy->InstantiateDog();
  Alert();
  called = true;
  engine().haptics().Vibrate(200);
  engine().audio().Play(sounds::kDogFrame);
}

void AirportFrameForDog::Alert() { Restart(alert, AlertRoutine()); }

// Each frame the light moves the fraction t of the remaining way to red.
engine::Routine AirportFrameForDog::AlertRoutine() {
  const engine::Color red{1, 0, 0, 1};
  float t = 0;
  do {
    lightMaterial->color = engine::Lerp(lightMaterial->color, red, t);
    t += DeltaTime();
    co_await engine::NextFrame{};
  } while (t < 1);
}

void Player_Enemies::Awake() {
  playerMovement = NeedOwn<Player_MovementController>("playerMovement");
}

void Player_Enemies::InstantiateDog() {
  NeedTemplate(dogPf, "dogPf");
  const engine::Vec3 at = transform()->Position() - engine::Vec3(0, 0, dogPositionOffset);
  dog = Instantiate(*dogPf, at, engine::Quat(1, 0, 0, 0));
}

void Dog::Awake() {
  engine::GameObject* player = NeedTagged("Player", "playerTransform");
  playerTransform = player->transform();
  playerMovement = Need<Player_MovementController>(player, "playerMovement");
  playerStates = Need<Player_States>(player, "playerStates");
  stack = Need<Stack>(NeedObject("Stack", "stack"), "stack");
  animator = NeedOwn<engine::Animator>("animator");
}

void Dog::Start() { RegularFollow(); }

void Dog::RegularFollow() { Restart(regularFollow, RegularFollowRoutine()); }

void Dog::StopRegularFollow() { StopRoutine(regularFollow); }

void Dog::HardFollow() {
  StopRoutine(regularFollow);
  Restart(hardFollow, HardFollowRoutine());
}

void Dog::StopHardFollow() { StopRoutine(hardFollow); }

void Dog::Attack() {
  const engine::Vec3 player = playerTransform->Position();
  if (glm::distance(transform()->Position(), player) <= kAttackDistance && !attacked) {
    attacked = true;
    AttackState();
    Invoke([this] { Attacked(); }, 0.3f);
    Invoke([this] { HardFollow(); }, 0.15f);
    Invoke([this] { StopHardFollow(); }, 0.7f);
  } else if (player.z - PosZ() >= kGiveUpLead && !attacked) {
    StayState();
    StopAllRoutines();
  }
}

void Dog::Attacked() {
  engine().audio().Play(sounds::kDogBite);
  playerStates->Attacked();
  stack->Remove(3);
}

void Dog::PaceState() { animator->SetTrigger("Pace"); }

void Dog::StayState() {
  animator->SetTrigger("Stay");
  Destroy(gameObject(), kDestroyDelay);
}

void Dog::AttackState() {
  animator->SetTrigger("Attack");
  Destroy(gameObject(), kDestroyDelay);
}

void Dog::Stop() {
  StopAllRoutines();
  StayState();
}

// Forward only, never up or down; the side position eases towards the player's.
engine::Routine Dog::RegularFollowRoutine() {
  for (;;) {
    PosZ(PosZ() + DeltaTime() * playerSpeed * kChaseFactor);
    PosX(engine::Lerp(PosX(), props::PosX(playerTransform), DeltaTime() * kSideFollowRate));
    Attack();
    co_await engine::NextFrame{};
  }
}

engine::Routine Dog::HardFollowRoutine() {
  for (;;) {
    const float rate = DeltaTime() * kHardFollowRate;
    PosZ(engine::Lerp(PosZ(), props::PosZ(playerTransform) - kHardFollowGap, rate));
    PosX(engine::Lerp(PosX(), props::PosX(playerTransform), rate));
    co_await engine::NextFrame{};
  }
}

float Dog::PosX() const { return props::PosX(transform()); }
float Dog::PosZ() const { return props::PosZ(transform()); }
void Dog::PosX(float x) { props::SetPosX(transform(), x); }
void Dog::PosZ(float z) { props::SetPosZ(transform(), z); }

void DogStopper::Awake() { dogLayer = NeedLayer("Dog", "dogLayer"); }

void DogStopper::OnTriggerEnter(engine::Collider& other) {
  if (other.gameObject()->Layer() != dogLayer) return;
  Dog* dog = Need<Dog>(other.gameObject(), "dog");
  dog->StopAllRoutines();
  dog->StayState();
}

}  // namespace game
