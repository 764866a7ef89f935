// The finish aircraft. Every manoeuvre is a short script of single-axis moves that
// run side by side, each on its own handle, so a later manoeuvre replaces only the
// axes it moves again (the departure's forward move replaces the arrival's slow z
// drift, say) and leaves the others to finish.
#include "game/finish/aircraft.h"

#include "game/props.h"
#include "game/sounds.h"
#include "platform/audio/audio.h"
#include "platform/loop/loop.h"

namespace game {

void Aircraft::Awake() {
  movementController = NeedOwn<Aircraft_MovementController>("movementController");
  rampantController = NeedOwn<Aircraft_RampantController>("rampantController");
}

void Aircraft::Arrive(float posY, float posZ) {
  engine().audio().Play(sounds::kAircraft);
  Restart(arrive, ArriveRoutine(posY, posZ));
}

void Aircraft::Pass(float posY, float initPosZ, float destPosZ, float speed) {
  engine().audio().Play(sounds::kAircraft);
  Restart(pass, PassRoutine(posY, initPosZ, destPosZ, speed));
}

// Leaving ends the arrival's script, so a ramp opening it still had pending never
// comes; the arrival's moves are separate routines and run on.
void Aircraft::FlyAway() {
  engine().audio().Play(sounds::kAircraft);
  StopRoutine(arrive);
  Restart(flyAway, FlyAwayRoutine());
}

engine::Routine Aircraft::ArriveRoutine(float posY, float posZ) {
  auto* m = movementController;
  m->PosY(posY);
  m->MoveX(-60, 0, 0.4f);
  m->RotateY(40, 0, 0.3f);
  m->RotateZ(30, 0, 0.4f);
  m->MoveZ(posZ + 25, posZ + 125, 0.05f);
  co_await engine::Seconds{1.0f};
  rampantController->Open();
}

engine::Routine Aircraft::PassRoutine(float posY, float initPosZ, float destPosZ,
                                      float speed) {
  auto* m = movementController;
  m->PosX(-10);
  m->PosY(posY);
  m->RotY(0);
  m->RotZ(0);
  m->MoveZ(initPosZ, destPosZ, speed);
  co_await engine::Seconds{3.0f};
  m->ShrinkSize(0.2f);
  m->MoveY(m->PosY(), m->PosY() + 100, 0.1f);
  m->RotateX(360, 330, 1.3f);
  Destroy(gameObject(), 5.0f);
}

engine::Routine Aircraft::FlyAwayRoutine() {
  auto* m = movementController;
  m->ShrinkSize(0.2f);
  rampantController->Close();
  co_await engine::Seconds{1.0f};
  m->MoveZ(m->PosZ(), m->PosZ() + 300, 0.3f);
  m->MoveY(m->PosY(), m->PosY() + 100, 0.1f);
  m->RotateX(360, 330, 0.7f);
  Destroy(gameObject(), 5.0f);
}

void Aircraft_MovementController::MoveX(float init, float dest, float speed) {
  Restart(moveX, MoveRoutine(init, dest, speed, [this](float v) { PosX(v); }));
}
void Aircraft_MovementController::MoveY(float init, float dest, float speed) {
  Restart(moveY, MoveRoutine(init, dest, speed, [this](float v) { PosY(v); }));
}
void Aircraft_MovementController::MoveZ(float init, float dest, float speed) {
  Restart(moveZ, MoveRoutine(init, dest, speed, [this](float v) { PosZ(v); }));
}
void Aircraft_MovementController::RotateX(float init, float dest, float speed) {
  Restart(rotateX, MoveRoutine(init, dest, speed, [this](float v) { RotX(v); }));
}
void Aircraft_MovementController::RotateY(float init, float dest, float speed) {
  Restart(rotateY, MoveRoutine(init, dest, speed, [this](float v) { RotY(v); }));
}
void Aircraft_MovementController::RotateZ(float init, float dest, float speed) {
  Restart(rotateZ, MoveRoutine(init, dest, speed, [this](float v) { RotZ(v); }));
}
void Aircraft_MovementController::ShrinkSize(float shrinkVelocity) {
  Restart(shrinkSize, ShrinkSizeRoutine(shrinkVelocity));
}

// Angles go through as plain numbers: 360 to 330 turns by 30 degrees.
engine::Routine Aircraft_MovementController::MoveRoutine(float init, float dest, float speed,
                                                         std::function<void(float)> write) {
  const float a = init;
  const float b = dest;
  float t = 0;
  do {
    write(engine::Lerp(a, b, t));
    t += DeltaTime() * speed;
    co_await engine::NextFrame{};
  } while (t <= 1);
  write(b);
}

// Strict test, then an exact zero: the aircraft vanishes completely.
engine::Routine Aircraft_MovementController::ShrinkSizeRoutine(float shrinkVelocity) {
  const engine::Vec3 a = transform()->LocalScale();
  const engine::Vec3 b{0, 0, 0};
  float t = 0;
  do {
    transform()->SetLocalScale(engine::Lerp(a, b, t));
    t += DeltaTime() * shrinkVelocity;
    co_await engine::NextFrame{};
  } while (t < 1);
  transform()->SetLocalScale(b);
}

float Aircraft_MovementController::PosX() const { return props::PosX(transform()); }
void Aircraft_MovementController::PosX(float v) { props::SetPosX(transform(), v); }
float Aircraft_MovementController::PosY() const { return props::PosY(transform()); }
void Aircraft_MovementController::PosY(float v) { props::SetPosY(transform(), v); }
float Aircraft_MovementController::PosZ() const { return props::PosZ(transform()); }
void Aircraft_MovementController::PosZ(float v) { props::SetPosZ(transform(), v); }
float Aircraft_MovementController::RotX() const { return props::RotX(transform()); }
void Aircraft_MovementController::RotX(float v) { props::SetRotX(transform(), v); }
float Aircraft_MovementController::RotY() const { return props::RotY(transform()); }
void Aircraft_MovementController::RotY(float v) { props::SetRotY(transform(), v); }
float Aircraft_MovementController::RotZ() const { return props::RotZ(transform()); }
void Aircraft_MovementController::RotZ(float v) { props::SetRotZ(transform(), v); }

void Aircraft_RampantController::Awake() {
  rampant = NeedChild(transform(), "Rampant", "rampant");
}

// Open and shut have their own handles: a close during an opening runs alongside it
// and, started later, writes last each frame.
void Aircraft_RampantController::Open() { Restart(open, SwingRoutine(360, 320)); }
void Aircraft_RampantController::Close() { Restart(close, SwingRoutine(320, 360)); }

engine::Routine Aircraft_RampantController::SwingRoutine(float a, float b) {
  float t = 0;
  do {
    RotX(engine::Lerp(a, b, t));
    t += DeltaTime() * moveVelocity;
    co_await engine::NextFrame{};
  } while (t <= 1);
  RotX(b);
}

float Aircraft_RampantController::RotX() const { return props::RotX(rampant); }
void Aircraft_RampantController::RotX(float v) { props::SetRotX(rampant, v); }

}  // namespace game
