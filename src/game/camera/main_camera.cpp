// The camera's routines. The follow writes the camera's height and z every frame; the
// height shift only moves `yPosition`, which the follow then carries to the camera,
// so a shift stops showing once the follow has ended. The look-at writes only the
// yaw and runs beside the finish framing and the final widening.
#include "game/camera/main_camera.h"

#include "game/luggage/stack.h"
#include "game/props.h"
#include "platform/render/render.h"

#include <cmath>

namespace game {

void MainCamera::Awake() {
  playerTransform = NeedTagged("Player", "playerTransform")->transform();
  stack = Need<Stack>(NeedObject("Stack", "stack"), "stack");
  camera = NeedOwn<engine::Camera>("camera");
}

void MainCamera::Start() {
  // Set before the follow starts, because the follow copies this value to the camera and would
  // otherwise put it at height 0.
  yPosition = posY0;
  Follow();
}

void MainCamera::Follow() { Restart(follow, FollowRoutine()); }

engine::Routine MainCamera::FollowRoutine() {
  for (;;) {
    PosY(yPosition);
    PosZ(props::PosZ(playerTransform) + zPosition);
    co_await engine::NextFrame{};
  }
}

void MainCamera::RefreshPosition() {
  Stack::NoteCall("MainCamera.RefreshPosition");
  const int n = stack->Count();
  // With the default limits, 12 pieces pick posY0, 13 and 17 both pick posY1, and 18 picks posY2.
  // A negative count returns early and leaves the height as it is.
  float target;
  if (n >= 0 && n < luggagesQuantity0)
    target = posY0;
  else if (n >= luggagesQuantity0 && n <= luggagesQuantity1)
    target = posY1;
  else if (n > luggagesQuantity1)
    target = posY2;
  else
    return;
  Shift(target, shiftVelocity);
}

void MainCamera::Shift(float yNewPosition, float velocity) {
  Restart(shift, ShiftRoutine(yNewPosition, velocity));
}

engine::Routine MainCamera::ShiftRoutine(float yNewPosition, float velocity) {
  // Starts from the height reached so far, not from a band's height, so a shift that replaces an
  // unfinished one goes on without a jump.
  const float a = yPosition;
  const float b = yNewPosition;
  float t = 0;
  do {
    yPosition = engine::Lerp(a, b, t);
    t += DeltaTime() * velocity;
    co_await engine::NextFrame{};
  } while (t <= 1);
  // The loop leaves once t has passed 1, so this write lands exactly on the target. At velocity 2
  // that takes about half a second.
  yPosition = b;
}

void MainCamera::FinishShift() {
  Restart(finishShift, FinishShiftRoutine());
  // The follow writes y and z every frame and would overwrite the framing's own moves.
  StopRoutine(follow);
}

engine::Routine MainCamera::FinishShiftRoutine() {
  LookAtPlayer();
  const float x = PosX(), y = PosY(), z = PosZ(), rX = RotX();
  // The end pose is fixed here, once: a stack that changes height during the two seconds or so of
  // framing does not move it.
  const float x1 = x + 4, y1 = stack->Height(), z1 = z + 3, rX1 = 10;
  float t = 0;
  do {
    PosX(engine::Lerp(x, x1, t));
    PosY(engine::Lerp(y, y1, t));
    PosZ(engine::Lerp(z, z1, t));
    RotX(engine::Lerp(rX, rX1, t));
    t += DeltaTime() * finishShiftVelocity;
    co_await engine::NextFrame{};
  } while (t <= 1);
  PosX(x1);
  PosY(y1);
  PosZ(z1);
  RotX(rX1);
}

void MainCamera::LookAtPlayer() { Restart(lookAtPlayer, LookAtPlayerRoutine()); }

engine::Routine MainCamera::LookAtPlayerRoutine() {
  for (;;) {
    const float dx = props::PosX(playerTransform) - PosX();
    const float dz = props::PosZ(playerTransform) - PosZ();
    // Level with the character the direction is undefined: keep the yaw this frame
    // rather than write an infinite or undefined angle.
    if (dz != 0) {
      // The arctangent lies within 90 degrees of zero, so the target lies between 270 and 450.
      const float target = std::atan(dx / dz) * 57.29578f + 360;
      float from = RotY();
      // Takes the short way round. With yaw 10 and target 365, 10 is below 185 and becomes 370, so
      // the camera turns back 5 degrees instead of forward 355.
      if (from < target - 180) from += 360;
      // Closes a share of the remaining angle each frame, about a fifteenth at 60 frames a second,
      // so the turn slows as it nears the target.
      RotY(engine::Lerp(from, target, 4 * DeltaTime()));
    }
    co_await engine::NextFrame{};
  }
}

// This also ends the look-at, which has no end of its own. A shift or framing cut off here skips
// its closing writes.
void MainCamera::Freeze() { StopAllRoutines(); }

void MainCamera::FieldOfViewChange() {
  Restart(fieldOfViewChange, FieldOfViewChangeRoutine());
}

engine::Routine MainCamera::FieldOfViewChangeRoutine() {
  LookAtPlayer();
  // All three ranges start from the camera's present state. The finish framing writes the same x
  // and z, so the two should not overlap.
  const float a = camera->fieldOfView, b = a + 50;
  const float a_1 = PosZ(), b_1 = a_1 + 23;
  const float a_2 = PosX(), b_2 = a_2 + 3;
  float t = 0;
  do {
    camera->fieldOfView = engine::Lerp(a, b, t);
    PosZ(engine::Lerp(a_1, b_1, t));
    PosX(engine::Lerp(a_2, b_2, t));
    t += DeltaTime() * fieldOfViewChangeVelocity;
    co_await engine::NextFrame{};
  } while (t < 1);
}

float MainCamera::PosX() const { return props::PosX(transform()); }
void MainCamera::PosX(float v) { props::SetPosX(transform(), v); }
float MainCamera::PosY() const { return props::PosY(transform()); }
void MainCamera::PosY(float v) { props::SetPosY(transform(), v); }
float MainCamera::PosZ() const { return props::PosZ(transform()); }
void MainCamera::PosZ(float v) { props::SetPosZ(transform(), v); }
float MainCamera::RotX() const { return props::RotX(transform()); }
void MainCamera::RotX(float v) { props::SetRotX(transform(), v); }
float MainCamera::RotY() const { return props::RotY(transform()); }
void MainCamera::RotY(float v) { props::SetRotY(transform(), v); }
float MainCamera::RotZ() const { return props::RotZ(transform()); }
void MainCamera::RotZ(float v) { props::SetRotZ(transform(), v); }

}  // namespace game
