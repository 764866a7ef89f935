// Presentation over the play: the win and lose banners, the "slide to move" hint and
// the confetti bursts. None of them decides anything; other classes tell them when.
#pragma once

#include "platform/scene/scene.h"

#include <vector>

namespace engine {
class ParticleSystem;
class RectTransform;
}  // namespace engine

namespace game {

// On the "Canvas" of a level: slides the "Win" or "Loose" banner in and hides the
// progress "Slider".
class UI_ConclusionBanners : public engine::Behaviour {
  ENGINE_COMPONENT(UI_ConclusionBanners)

  void Win();
  void Loose();

  void Awake() override;

 private:
  void DisableSlider();
  engine::Routine WinRoutine();
  engine::Routine LooseRoutine();
  engine::Routine SlideRoutine(engine::RectTransform* banner);

  float WinPosY() const;
  void WinPosY(float y);
  float LoosePosY() const;
  void LoosePosY(float y);

  engine::GameObject* slider = nullptr;
  engine::RectTransform* winTransform = nullptr;
  engine::RectTransform* looseTransform = nullptr;
  engine::RoutineHandle win;
  engine::RoutineHandle loose;
  float velocity = 1;
};

// The hint shown until the run starts.
class UI_SlideToMove : public engine::Behaviour {
  ENGINE_COMPONENT(UI_SlideToMove)
  void Dissapear();
};

// Confetti bursts from the object's particle-effect children, each with a short
// vibration: in pairs 0.3 s apart, or singly frame by frame after 0.5 s.
class Confetti : public engine::Behaviour {
  ENGINE_COMPONENT(Confetti)

  int confettiQuantity = 0;

  void Activate(bool pairs);

  void Awake() override;

 private:
  engine::Routine ActivateRoutine(bool pairs);
  void Burst(int i);

  std::vector<engine::ParticleSystem*> confetti;
  engine::RoutineHandle activate;
};

}  // namespace game
