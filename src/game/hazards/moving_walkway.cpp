// Moving walkways.
//
// The speed is set, never added to: entry always gives normalSpeed + acceleration
// and exit always normalSpeed, so two touching walkways end the boost at the first
// exit. Each view change starts from its own start value, not from the camera's
// current view, and the two directions do not stop each other.
#include "game/hazards/moving_walkway.h"

#include "game/hazards/scene_lookups.h"
#include "game/sounds.h"
#include "platform/audio/audio.h"
#include "platform/loop/loop.h"
#include "game/player/player_movement.h"
#include "platform/services/services.h"

namespace game {

namespace {

constexpr int kStepVibration = 60;
constexpr float kBeltScrollPerSecond = 2.0f;

}  // namespace

void MovablePlatform_Accelerate::Start() {
  engine().haptics().Initialize();
  playerMovement =
      Need<Player_MovementController>(NeedTagged("Player", "playerMovement"), "playerMovement");
  engine::Transform* parent = transform()->Parent();
  if (!parent) FailMissing(gameObject(), "parent", "cameraShift");
  cameraShift = Need<MovablePlatform_CameraShift>(parent->gameObject(), "cameraShift");
  normalSpeed = playerMovement->MoveSpeed();
}

void MovablePlatform_Accelerate::OnTriggerEnter(engine::Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  engine().haptics().Vibrate(kStepVibration);
  engine().audio().Play(sounds::kWalkwayOn);
  cameraShift->MoveAway();
  playerMovement->MoveSpeed(acceleration + normalSpeed);
}

void MovablePlatform_Accelerate::OnTriggerExit(engine::Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  engine().haptics().Vibrate(kStepVibration);
  engine().audio().Play(sounds::kWalkwayOff);
  cameraShift->BringCloser();
  playerMovement->MoveSpeed(normalSpeed);
}

void MovablePlatform_CameraShift::Awake() {
  engine::Camera* camera = MainCamera();
  if (!camera) FailMissing(gameObject(), "main camera", "initialFieldOfView");
  initialFieldOfView = camera->fieldOfView;
}

void MovablePlatform_CameraShift::MoveAway() { Restart(moveAway, MoveAwayCor()); }

void MovablePlatform_CameraShift::BringCloser() { Restart(bringCloser, BringCloserCor()); }

engine::Routine MovablePlatform_CameraShift::MoveAwayCor() {
  return ShiftRoutine(initialFieldOfView, targetFieldOfView);
}

engine::Routine MovablePlatform_CameraShift::BringCloserCor() {
  return ShiftRoutine(targetFieldOfView, initialFieldOfView);
}

// A camera that has gone (the scene is being replaced) ends the change quietly.
engine::Routine MovablePlatform_CameraShift::ShiftRoutine(float a, float b) {
  float t = 0;
  do {
    engine::Camera* camera = MainCamera();
    if (!camera) co_return;
    camera->fieldOfView = engine::Lerp(a, b, t);
    t += DeltaTime() * shiftVelocity;
    co_await engine::NextFrame{};
  } while (t < 1);
  if (engine::Camera* camera = MainCamera()) camera->fieldOfView = b;
}

void MovablePlatform_MovingVisualization::Awake() {
  engine::Transform* belt = NeedChild(transform(), "MovablePlatform", "platformMaterial");
  platformMaterial = hazards::NeedMaterial(*this, belt->gameObject(), 1, "platformMaterial");
}

void MovablePlatform_MovingVisualization::Update() {
  platformMaterial->SetTextureOffset("_MainTex", engine::Vec2(0, yOffset));
  yOffset += kBeltScrollPerSecond * DeltaTime();
}

}  // namespace game
