// Moving walkways.
#include "game/hazards/moving_walkway.h"

namespace game {

void MovablePlatform_Accelerate::Start() {}
void MovablePlatform_Accelerate::OnTriggerEnter(engine::Collider&) {}
void MovablePlatform_Accelerate::OnTriggerExit(engine::Collider&) {}

void MovablePlatform_CameraShift::Awake() {}
void MovablePlatform_CameraShift::MoveAway() {}
void MovablePlatform_CameraShift::BringCloser() {}
engine::Routine MovablePlatform_CameraShift::MoveAwayCor() { return ShiftRoutine(initialFieldOfView, targetFieldOfView); }
engine::Routine MovablePlatform_CameraShift::BringCloserCor() { return ShiftRoutine(targetFieldOfView, initialFieldOfView); }
engine::Routine MovablePlatform_CameraShift::ShiftRoutine(float, float) { co_return; }

void MovablePlatform_MovingVisualization::Awake() {}
void MovablePlatform_MovingVisualization::Update() {}

}  // namespace game
