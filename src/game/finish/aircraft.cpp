#include "game/finish/aircraft.h"

namespace game {

void Aircraft::Arrive(float, float) {}
void Aircraft::Pass(float, float, float, float) {}
void Aircraft::FlyAway() {}
void Aircraft::Awake() {}
engine::Routine Aircraft::ArriveRoutine(float, float) { co_return; }
engine::Routine Aircraft::PassRoutine(float, float, float, float) { co_return; }
engine::Routine Aircraft::FlyAwayRoutine() { co_return; }

void Aircraft_MovementController::MoveX(float, float, float) {}
void Aircraft_MovementController::MoveY(float, float, float) {}
void Aircraft_MovementController::MoveZ(float, float, float) {}
void Aircraft_MovementController::RotateX(float, float, float) {}
void Aircraft_MovementController::RotateY(float, float, float) {}
void Aircraft_MovementController::RotateZ(float, float, float) {}
void Aircraft_MovementController::ShrinkSize(float) {}
float Aircraft_MovementController::PosX() const { return 0; }
void Aircraft_MovementController::PosX(float) {}
float Aircraft_MovementController::PosY() const { return 0; }
void Aircraft_MovementController::PosY(float) {}
float Aircraft_MovementController::PosZ() const { return 0; }
void Aircraft_MovementController::PosZ(float) {}
float Aircraft_MovementController::RotX() const { return 0; }
void Aircraft_MovementController::RotX(float) {}
float Aircraft_MovementController::RotY() const { return 0; }
void Aircraft_MovementController::RotY(float) {}
float Aircraft_MovementController::RotZ() const { return 0; }
void Aircraft_MovementController::RotZ(float) {}
engine::Routine Aircraft_MovementController::MoveRoutine(float, float, float,
                                                         std::function<void(float)>) {
  co_return;
}
engine::Routine Aircraft_MovementController::ShrinkSizeRoutine(float) { co_return; }

void Aircraft_RampantController::Open() {}
void Aircraft_RampantController::Close() {}
void Aircraft_RampantController::Awake() {}
float Aircraft_RampantController::RotX() const { return 0; }
void Aircraft_RampantController::RotX(float) {}
engine::Routine Aircraft_RampantController::SwingRoutine(float, float) { co_return; }

}  // namespace game
