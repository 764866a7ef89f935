// Security frames that take luggage off the player's stack.
#include "game/hazards/luggage_frames.h"

namespace game {

void AirportFrame::Awake() {}
void AirportFrame::Start() {}
void AirportFrame::OnTriggerEnter(engine::Collider&) {}
void AirportFrame::Alert() {}
engine::Routine AirportFrame::AlertRoutine() { co_return; }

void AirportFrames::Awake() {}
void AirportFrames::Update() {}
void AirportFrames::OnTriggerEnter(engine::Collider&) {}

void FrameRemover::Awake() {}
void FrameRemover::Start() {}
void FrameRemover::Update() {}
void FrameRemover::OnTriggerEnter(engine::Collider&) {}
void FrameRemover::Alert() {}
engine::Routine FrameRemover::AlertRoutine() { co_return; }

}  // namespace game
