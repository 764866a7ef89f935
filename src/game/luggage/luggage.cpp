#include "game/luggage/luggage.h"

#include "game/props.h"

namespace game {

void Luggage::Awake() {}
void Luggage::Start() {}
void Luggage::AddToStack() {}
void Luggage::RemoveFromStack(bool, bool) {}
void Luggage::UnableToFall() {}
void Luggage::AbleToFall() {}
void Luggage::ShiftForLedder(float) {}

float Luggage::PosX() const { return props::PosX(transform()); }
void Luggage::PosX(float v) { props::SetPosX(transform(), v); }
float Luggage::PosY() const { return props::PosY(transform()); }
void Luggage::PosY(float v) { props::SetPosY(transform(), v); }
float Luggage::PosZ() const { return props::PosZ(transform()); }
void Luggage::PosZ(float v) { props::SetPosZ(transform(), v); }
float Luggage::LocalScaleX() const { return props::LocalScaleX(transform()); }
void Luggage::LocalScaleX(float v) { props::SetLocalScaleX(transform(), v); }
float Luggage::LocalScaleY() const { return props::LocalScaleY(transform()); }
void Luggage::LocalScaleY(float v) { props::SetLocalScaleY(transform(), v); }
float Luggage::LocalScaleZ() const { return props::LocalScaleZ(transform()); }
void Luggage::LocalScaleZ(float v) { props::SetLocalScaleZ(transform(), v); }

void PlatformLuggages::Awake() {}

}  // namespace game
