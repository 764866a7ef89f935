// Decorative background vehicles.
//
// Both move by delta time only, so their paths are the same at any frame rate up
// to one frame's overshoot. "Forward" is the object's own +z turned into the world
// by its orientation (not its scale).
#include "game/ambience/background_vehicles.h"

#include "game/props.h"

namespace game {

namespace {

void Drive(engine::Transform* t, float speed, float deltaTime) {
  t->SetPosition(t->Position() + t->Forward() * (deltaTime * speed));
}

}  // namespace

void Background_Aircraft::Start() {
  StopAllRoutines();
  StartRoutine(MoveCor());
}

// Pushed back about 4 units in 5 s, turned in place for about 25 s (from its yaw
// read in [0, 360) to nearly 360), rolled back about 25 units in 50 s, then rests.
engine::Routine Background_Aircraft::MoveCor() {
  float t = 0;
  while (t < 0.5f) {
    Drive(transform(), -0.8f, DeltaTime());
    t += 0.1f * DeltaTime();
    co_await engine::NextFrame{};
  }
  const float a = RotY();
  const float b = 360;
  t = 0;
  do {
    RotY(engine::Lerp(a, b, t));
    t += 0.04f * DeltaTime();
    co_await engine::NextFrame{};
  } while (t < 1);
  t = 0;
  do {
    Drive(transform(), -0.5f, DeltaTime());
    t += 0.1f * DeltaTime();
    co_await engine::NextFrame{};
  } while (t < 5);
}

float Background_Aircraft::RotY() const { return props::RotY(transform()); }
void Background_Aircraft::RotY(float yaw) { props::SetRotY(transform(), yaw); }

void Background_BaggageCar::Start() {
  StopAllRoutines();
  StartRoutine(MoveCor());
}

// Four legs for ever: A runs to the far end, B turns there, C runs to the near end,
// D turns there. A car placed facing the wrong way drives off and never turns.
engine::Routine Background_BaggageCar::MoveCor() {
  const float initPos = 0;
  const float finalPos = 600;
  bool towardsFar = startAtInitial;
  for (;;) {
    if (towardsFar) {
      while (PosZ() <= finalPos) {
        Drive(transform(), moveSpeed, DeltaTime());
        co_await engine::NextFrame{};
      }
      PosZ(finalPos);
    } else {
      while (PosZ() >= initPos) {
        Drive(transform(), moveSpeed, DeltaTime());
        co_await engine::NextFrame{};
      }
      PosZ(initPos);
    }
    // The half turn goes on while its progress is 1 or less, so it passes 1.
    const float a = RotY();
    const float b = a + 180;
    float t = 0;
    do {
      RotY(engine::Lerp(a, b, t));
      t += DeltaTime() * rotateSpeed;
      co_await engine::NextFrame{};
    } while (t <= 1);
    RotY(towardsFar ? 180.0f : 0.0f);
    towardsFar = !towardsFar;
  }
}

float Background_BaggageCar::RotY() const { return props::RotY(transform()); }
void Background_BaggageCar::RotY(float yaw) { props::SetRotY(transform(), yaw); }
float Background_BaggageCar::PosZ() const { return props::PosZ(transform()); }
void Background_BaggageCar::PosZ(float z) { props::SetPosZ(transform(), z); }

}  // namespace game
