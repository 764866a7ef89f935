// Decorative background vehicles.
#include "game/ambience/background_vehicles.h"

namespace game {

void Background_Aircraft::Start() {}
engine::Routine Background_Aircraft::MoveCor() { co_return; }
float Background_Aircraft::RotY() const { return 0; }
void Background_Aircraft::RotY(float) {}

void Background_BaggageCar::Start() {}
engine::Routine Background_BaggageCar::MoveCor() { co_return; }
float Background_BaggageCar::RotY() const { return 0; }
void Background_BaggageCar::RotY(float) {}
float Background_BaggageCar::PosZ() const { return 0; }
void Background_BaggageCar::PosZ(float) {}

}  // namespace game
