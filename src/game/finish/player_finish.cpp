// The finish sequence: climb, then stay (fail) or run up and jump (try, success),
// and the jumping platform the character jumps from.
//
// From the climb on, the routines here place the character every frame, so its body
// is made kinematic when the climb starts: gravity would otherwise drag it off the
// ladder it does not collide with, and after a made jump it could not ride the
// target's parent.
#include "game/finish/player_finish.h"

#include "game/camera/main_camera.h"
#include "game/finish/aircraft.h"
#include "game/finish/finish.h"
#include "game/level/conclusion_screens.h"
#include "game/luggage/stack.h"
#include "game/player/player_states.h"
#include "game/props.h"
#include "game/sounds.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/loop/loop.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/services/services.h"

namespace game {

void Player_Finish::Awake() {
  playerStates = NeedOwn<Player_States>("playerStates");
  targetTransform = NeedObject("TargetPosition", "targetTransform")->transform();
  // The character joins the target's parent for the jump: not itself or its own part.
  if (targetTransform->Parent() && targetTransform->Parent()->IsChildOf(transform()))
    FailMissing(targetTransform->gameObject(), "parent outside the character", "targetTransform");
  groundTransform = NeedObject("Ground", "groundTransform")->transform();
  aircraft = Need<Aircraft>(NeedTagged("Main_Aircraft", "aircraft"), "aircraft");
  engine::Camera* camera = MainCamera();
  if (!camera) FailMissing(nullptr, "a main camera", "mainCamera");
  mainCamera = Need<game::MainCamera>(camera->gameObject(), "mainCamera");
  stack = Need<Stack>(NeedObject("Stack", "stack"), "stack");
  confetti = Need<Confetti>(NeedObject("JumpingPlatform", "confetti"), "confetti");
}

void Player_Finish::MoveUp() { Restart(moveUp, MoveUpRoutine()); }
void Player_Finish::RunUp() { Restart(runUp, RunUpRoutine()); }
void Player_Finish::SucceedJump() { Restart(succeedJump, SucceedJumpRoutine()); }
void Player_Finish::FailedJump() { Restart(failedJump, FailedJumpRoutine()); }
void Player_Finish::Stay() { playerStates->Dissapoint(); }

void Player_Finish::SendAircraft() {
  if (!aircraft) return;  // already removed after an earlier finish
  const float h = stack->Height();
  const float z = PosZ();
  if (fail)
    aircraft->Pass(h + 13, z - 100, z + 300, 0.2f);
  else if (success)
    aircraft->Arrive(h + 5, z + 5);
  else if (tryToSuccess)
    aircraft->Arrive(h + 7, z + 5);
}

// Each step climbs by the piece's own collider height from where the character
// stands and ends 0.3 short of the piece's centre in z. The list is read live and
// by index, so a change to it during the climb cannot leave the walk dangling.
engine::Routine Player_Finish::MoveUpRoutine() {
  if (auto* rb = GetComponent<engine::Rigidbody>()) {
    rb->isKinematic = true;
    rb->velocity = {0, 0, 0};
  }
  mainCamera->FinishShift();
  SendAircraft();
  luggages = &stack->GetList();
  for (size_t i = 0; i < luggages->size(); ++i) {
    engine::Transform* piece = (*luggages)[i];
    const auto* box = Need<engine::BoxCollider>(piece->gameObject(), "luggages");
    const float a = PosY();
    const float b = a + box->size.y;
    const float a1 = PosZ();
    const float b1 = props::PosZ(piece) - 0.3f;
    engine().audio().Play(sounds::kLadderStep, 1, sounds::RisingPitch(static_cast<int>(i)));
    float t = 0;
    do {
      PosY(engine::Lerp(a, b, t));
      PosZ(engine::Lerp(a1, b1, t));
      t += DeltaTime() * moveUpstairsSpeed;
      co_await engine::NextFrame{};
    } while (t <= 1);
    PosY(b);
    PosZ(b1);
  }
  if (fail)
    Stay();
  else
    RunUp();
}

engine::Routine Player_Finish::RunUpRoutine() {
  confetti->Activate(true);
  playerStates->RunUp();
  const float a = PosZ();
  const float b = a + 5;
  float t = 0;
  do {
    PosZ(engine::Lerp(a, b, t));
    t += DeltaTime() * runUpSpeed;
    co_await engine::NextFrame{};
  } while (t <= 1);
  PosZ(b);
  mainCamera->Freeze();
  mainCamera->FieldOfViewChange();
  if (success) {
    SucceedJump();
  } else if (tryToSuccess) {
    if (TryLands(engine().random().Value()))
      SucceedJump();
    else
      FailedJump();
  }
}

// The target is read afresh every frame, so the jump follows a moving landing point.
engine::Routine Player_Finish::SucceedJumpRoutine() {
  playerStates->Jump();
  engine::Vec3 s = transform()->Position();
  float t = 0;
  do {
    const engine::Vec3 target = targetTransform->Position();
    PosX(engine::Lerp(s.x, target.x, t));
    PosY(engine::Lerp(s.y, target.y + 0.01f, t));
    PosZ(engine::Lerp(s.z, target.z - 0.5f * (target.z - s.z), t));
    t += DeltaTime() * jumpSpeed;
    co_await engine::NextFrame{};
  } while (t <= 1);
  s = transform()->Position();
  t = 0;
  do {
    const engine::Vec3 target = targetTransform->Position();
    PosX(engine::Lerp(s.x, target.x, t));
    PosY(engine::Lerp(s.y, target.y, t));
    PosZ(engine::Lerp(s.z, target.z, t));
    t += DeltaTime() * jumpSpeed;
    co_await engine::NextFrame{};
  } while (t <= 1);
  const engine::Vec3 target = targetTransform->Position();
  PosX(target.x);
  PosY(target.y);
  PosZ(target.z);
  transform()->SetParent(targetTransform->Parent(), true);
  playerStates->Cheer();
  if (aircraft) aircraft->FlyAway();
}

// Falls short: an arc 1 up and 10 ahead, then a drop towards the ground.
engine::Routine Player_Finish::FailedJumpRoutine() {
  const float rate = jumpSpeed / 1.3f;
  playerStates->Jump();
  engine::Vec3 s = transform()->Position();
  const engine::Vec3 e{s.x, s.y + 1, s.z + 10};
  float t = 0;
  do {
    PosX(engine::Lerp(s.x, e.x, t));
    PosY(engine::Lerp(s.y, e.y + 0.3f, t));
    PosZ(engine::Lerp(s.z, e.z - 0.5f * (e.z - s.z), t));
    t += DeltaTime() * rate;
    co_await engine::NextFrame{};
  } while (t <= 1);
  s = transform()->Position();
  t = 0;
  do {
    PosX(engine::Lerp(s.x, e.x, t));
    PosY(engine::Lerp(s.y, e.y, t));
    PosZ(engine::Lerp(s.z, e.z, t));
    t += DeltaTime() * rate;
    co_await engine::NextFrame{};
  } while (t <= 1);
  transform()->SetPosition(e);
  playerStates->Fall();
  if (aircraft) aircraft->FlyAway();

  const float a = PosY();
  const float g = props::PosY(groundTransform);
  // The fall moves the character down at an even rate; it is drawn falling as under
  // gravity instead (a - (a - g) t^2), from rest to the ground at the same moment.
  auto* look = GetComponent<engine::Animator>();
  t = 0;
  do {
    PosY(engine::Lerp(a, g, t));
    const float u = engine::Clamp01(t);
    if (look) look->drawOffset.y = (a - g) * (u - u * u);
    t += DeltaTime() * fallSpeed;
    co_await engine::NextFrame{};
  } while (t <= 1);
  if (look) look->drawOffset = {0, 0, 0};
  playerStates->Dead();
}

float Player_Finish::PosX() const { return props::PosX(transform()); }
void Player_Finish::PosX(float v) { props::SetPosX(transform(), v); }
float Player_Finish::PosY() const { return props::PosY(transform()); }
void Player_Finish::PosY(float v) { props::SetPosY(transform(), v); }
float Player_Finish::PosZ() const { return props::PosZ(transform()); }
void Player_Finish::PosZ(float v) { props::SetPosZ(transform(), v); }

void JumpingPlatform::Awake() {
  platform = NeedChild(transform(), "JumpingPlatform", "platform");
  rods = NeedChild(transform(), "JumpingPlatformRods", "rods");
  engine::GameObject* finishObject = NeedTagged("Finish", "finishTransform");
  finishTransform = finishObject->transform();
  stack = Need<Stack>(NeedObject("Stack", "stack"), "stack");
  finish = Need<Finish>(finishObject, "finish");
}

void JumpingPlatform::Start() {
  initialPosZ = props::PosZ(finishTransform) + 20;
  PosZ(initialPosZ);
}

// Stands just beyond the ladder's far end while the stack is good for a try, and
// waits further out otherwise; the deck rides at the pile's height all level long.
void JumpingPlatform::FixedUpdate() {
  const float k = 10 * FixedDeltaTime();
  Height(engine::Lerp(Height(), stack->HeightIfOnGround(), k));
  const float targetZ = Player_Finish::tryToSuccess
                            ? props::PosZ(finishTransform) + stack->LedderLenght() + 0.7f
                            : initialPosZ;
  PosZ(engine::Lerp(PosZ(), targetZ, k));
}

float JumpingPlatform::Height() const { return props::PosY(platform); }
void JumpingPlatform::Height(float v) {
  props::SetPosY(platform, v);
  props::SetLocalScaleY(rods, v);
}
float JumpingPlatform::PosZ() const { return props::PosZ(transform()); }
void JumpingPlatform::PosZ(float v) { props::SetPosZ(transform(), v); }

}  // namespace game
