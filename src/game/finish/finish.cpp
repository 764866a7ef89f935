#include "game/finish/finish.h"

namespace game {

void Finish::RefreshOutcome() {}
void Finish::Awake() {}
void Finish::OnTriggerEnter(engine::Collider&) {}

void XScale::Refresh() {}
void XScale::AdjustX() {}
void XScale::Remove() {}
void XScale::Colorize(int) {}
void XScale::Awake() {}
void XScale::Start() {}
engine::Routine XScale::AdjustXRoutine() { co_return; }
void XScale::BuildCell(int) {}

void UI_Scale::AddLuggage() {}
void UI_Scale::RemoveLuggage() {}
void UI_Scale::Awake() {}
void UI_Scale::Start() {}
void UI_Scale::FixedUpdate() {}

}  // namespace game
