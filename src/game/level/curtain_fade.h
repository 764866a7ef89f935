// The full-screen curtain that hides level changes. The level manager clears it at
// launch and fades it in and out around every scene load; it decides nothing itself.
#pragma once

#include "platform/scene/scene.h"

namespace engine {
class Image;
}

namespace game {

class Curtain_Fade : public engine::Behaviour {
  ENGINE_COMPONENT(Curtain_Fade)

  void MakeTransparent();
  void MakeOpaque();
  // Clear to opaque over `fadeDuration` seconds; stops any fade that runs.
  void FadeOut(float fadeDuration);
  // Opaque to clear over `fadeDuration` seconds; stops any fade that runs.
  void FadeIn(float fadeDuration);

  void Awake() override;

 private:
  engine::Routine FadeInCor(float fadeDuration);
  engine::Routine FadeOutCor(float fadeDuration);
  engine::Routine FadeCor(float from, float to, float fadeDuration);

  // The image's alpha: despite the name it is the opacity (0 shows the scene).
  float transparency() const;
  void transparency(float value);

  engine::Image* image = nullptr;
};

}  // namespace game
