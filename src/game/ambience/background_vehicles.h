// Decorative vehicles beside the track; they move on their own and touch nothing.
//  - Background_Aircraft: pushed back, turned in place, rolled back further, then rests.
//  - Background_BaggageCar: shuttles for ever between z 0 and z 600, half-turning at
//    each end.
#pragma once

#include "platform/loop/routine.h"
#include "platform/scene/scene.h"

namespace game {

class Background_Aircraft : public engine::Behaviour {
  ENGINE_COMPONENT(Background_Aircraft)
 public:
  void Start() override;

 private:
  engine::Routine MoveCor();
  float RotY() const;
  void RotY(float yaw);
};

class Background_BaggageCar : public engine::Behaviour {
  ENGINE_COMPONENT(Background_BaggageCar)
 public:
  bool startAtInitial = false;  // true: begin with the run towards z 600

  void Start() override;

 private:
  engine::Routine MoveCor();
  float RotY() const;
  void RotY(float yaw);
  float PosZ() const;
  void PosZ(float z);

  float moveSpeed = 20.5f;
  float rotateSpeed = 0.5f;
};

}  // namespace game
