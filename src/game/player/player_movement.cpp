// The run and the steering.
//
// Only x and z velocity are written; y (gravity, landing) belongs to the body. The
// steering reference is moved to the pointer one physics step after every held step
// (the scheduled Clear), so the x velocity follows the finger's motion over roughly
// the last step, not since the touch began: a finger held still gives 0.
#include "game/player/player_movement.h"

#include "game/level/conclusion_screens.h"
#include "game/player/player_states.h"
#include "platform/input/input.h"
#include "platform/loop/loop.h"
#include "platform/physics/physics.h"

#include <cmath>

namespace game {

namespace {
constexpr float kMaxSteerInput = 5;
constexpr float kYawResetRate = 5;
constexpr float kHalfTurnNoise = 1e-3f;
}  // namespace

void Player_MovementController::Awake() {
  rb = NeedOwn<engine::Rigidbody>("rb");
  // The collider's own size, without the object's scale; half a unit kept free.
  auto* platform = Need<engine::BoxCollider>(NeedObject("Platform", "border"), "border");
  border = platform->size.x * 0.5f - 0.5f;
  playerRotation = NeedOwn<Player_Rotation>("playerRotation");
  playerStates = NeedOwn<Player_States>("playerStates");
  slideToMove = Need<UI_SlideToMove>(NeedObject("SlideToMove", "slideToMove"), "slideToMove");
}

void Player_MovementController::Update() {
  // A press that no step of its frame saw would leave the steering reference where
  // the last drag left it, and the next step would take the whole way from there to
  // the new finger for a swipe. It waits for the next step, as a move does.
  if (engine().input().PrimaryDown() && stepFrame != engine().FrameCount()) pressWaiting = true;
  if (engine().input().PrimaryDown() && !run) {
    StartMovement();
    run = true;
  }
}

void Player_MovementController::StartMovement() {
  playerStates->RunEmpty();
  slideToMove->Dissapear();
  MoveForward();
}

void Player_MovementController::MoveForward() {
  if (!stopped) Restart(moveForward, MoveForwardRoutine());
}

// The radar keeps picking luggage up after a stop, so a marked piece taken then
// must not start the steering of a character that has been stopped.
void Player_MovementController::MoveAside() {
  if (!stopped) Restart(moveAside, MoveAsideRoutine());
}

float Player_MovementController::MoveSpeed() const { return moveSpeed; }

void Player_MovementController::MoveSpeed(float speed) { moveSpeed = speed; }

void Player_MovementController::Deactivate() {
  stopped = true;
  ResetAngles();
  if (auto* rotation = GetComponent<Player_Rotation>()) Destroy(rotation);
  if (moveForward) StopRoutine(moveForward);
  if (moveAside) StopRoutine(moveAside);
  VelocityX(0);
  VelocityZ(0);
}

void Player_MovementController::ResetAngles() { Restart(resetAngels, ResetAnglesRoutine()); }

// One frame in six at 60 frames a second has no physics step. A finger's move in such
// a frame would become the new reference here before any step had seen it, and the
// flick would turn the character without moving it sideways. So the reference moves
// to the pointer of the latest step: the move waits and counts at the next step. In a
// frame that has a step this is the pointer of the frame, as before.
void Player_MovementController::Clear() { initialMousePositionForPos = stepPointer; }

engine::Routine Player_MovementController::MoveForwardRoutine() {
  for (;;) {
    VelocityZ(moveSpeed);
    co_await engine::NextPhysicsStep{};
  }
}

engine::Routine Player_MovementController::MoveAsideRoutine() {
  initialMousePositionForPos = stepPointer = Pointer();
  pressWaiting = false;
  for (;;) {
    stepPointer = Pointer();
    stepFrame = engine().FrameCount();
    const bool pressed = engine().input().PrimaryDown() || pressWaiting;
    pressWaiting = false;
    if (PosX() > border) {
      PosX(border);
    } else if (PosX() < -border) {
      PosX(-border);
    }
    auto& input = engine().input();
    if (pressed) {
      initialMousePositionForPos = Pointer();
    } else if (input.PrimaryHeld()) {
      actualMousePositionForPos = Pointer();
      mouseDisplacementForPos = actualMousePositionForPos - initialMousePositionForPos;
    }
    if (input.PrimaryHeld()) {
      const float steer = engine::Clamp(mouseDisplacementForPos.x * posSensitivity,
                                        -kMaxSteerInput, kMaxSteerInput);
      VelocityX(steer * velocityXMultiplier);
      Invoke([this] { Clear(); }, FixedDeltaTime());
    } else {
      VelocityX(0);
    }
    co_await engine::NextPhysicsStep{};
  }
}

engine::Routine Player_MovementController::ResetAnglesRoutine() {
  const float a = RotY();
  // Euler angles read back in [0, 360): above 180 the short way is up to 360. A
  // heading of 180 reads back a hair either side of it and still turns back to 0.
  const float b = a > 180 + kHalfTurnNoise ? 360.0f : 0.0f;
  float t = 0;
  while (t < 1) {
    RotY(engine::Lerp(a, b, t));
    t += DeltaTime() * kYawResetRate;
    co_await engine::NextFrame{};
  }
  RotY(b);
}

engine::Vec2 Player_MovementController::Pointer() const {
  const engine::Vec3 p = engine().input().PointerPosition();
  return {p.x, p.y};
}

float Player_MovementController::PosX() const { return rb->Position().x; }

void Player_MovementController::PosX(float x) {
  engine::Vec3 p = rb->Position();
  p.x = x;
  rb->SetPosition(p);
}

float Player_MovementController::RotY() const { return transform()->LocalEulerAngles().y; }

void Player_MovementController::RotY(float y) {
  engine::Vec3 e = transform()->LocalEulerAngles();
  e.y = y;
  transform()->SetLocalEulerAngles(e);
}

float Player_MovementController::VelocityX() const { return rb->velocity.x; }

void Player_MovementController::VelocityX(float x) { rb->velocity.x = x; }

float Player_MovementController::VelocityZ() const { return rb->velocity.z; }

void Player_MovementController::VelocityZ(float z) { rb->velocity.z = z; }

void Player_Rotation::Activate() {
  if (!active) active = true;
}

void Player_Rotation::Deactivate() {
  if (active) active = false;
}

void Player_Rotation::Update() {
  if (!active) return;
  auto& input = engine().input();
  if (input.PrimaryDown()) {
    initialMousePos = input.PointerPosition();
    currentMousePos = input.PointerPosition();
  }
  if (input.PrimaryHeld()) {
    currentMousePos = input.PointerPosition();
    deltaMousePosition = currentMousePos - initialMousePos;
  }
  const engine::Vec3 p = transform()->Position();
  transform()->LookAt({p.x + deltaMousePosition.x * 0.08f, p.y, p.z + 4});
  const float k = std::fmin(1.0f, DeltaTime() * 10);
  if (input.PrimaryHeld()) {
    initialMousePos += (currentMousePos - initialMousePos) * k;
  } else {
    deltaMousePosition -= deltaMousePosition * k;
  }
}

}  // namespace game
