// Colour gates and multi-colour frame sets.
#include "game/hazards/colour_gates.h"

namespace game {

void CrossbarPair::Awake() {}
void CrossbarPair::Open() {}
void CrossbarPair::Close() {}
engine::Routine CrossbarPair::OpenRoutine() { return ScaleBarsRoutine(engine::Vec3(0, 1, 1)); }
engine::Routine CrossbarPair::CloseRoutine() { return ScaleBarsRoutine(engine::Vec3(1, 1, 1)); }
engine::Routine CrossbarPair::ScaleBarsRoutine(engine::Vec3) { co_return; }

void FramePass::Awake() {}
void FramePass::Refresh(const std::string&) {}

void FramePass_CheckToPass::Awake() {}
void FramePass_CheckToPass::OnTriggerEnter(engine::Collider&) {}

void AirportFrames_V3::Awake() {}
void AirportFrames_V3::Refresh(const std::string&) {}
void AirportFrames_V3::RefreshAll(engine::World&, const std::string&) {}

void AirportFrame_V3_CheckToPass::Awake() {}
void AirportFrame_V3_CheckToPass::OnTriggerEnter(engine::Collider&) {}

void AirportFrame_V3_Color::Awake() {}
void AirportFrame_V3_Color::Pulse() {}
engine::Routine AirportFrame_V3_Color::PulseRoutine() { co_return; }

}  // namespace game
