// Fades of the curtain image's alpha. A fade always starts from its own start value,
// whatever the curtain showed before, and always ends exactly on its end value.
#include "game/level/curtain_fade.h"

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace game {

void Curtain_Fade::Awake() { image = NeedOwn<engine::Image>("image"); }

void Curtain_Fade::MakeTransparent() { transparency(0); }

void Curtain_Fade::MakeOpaque() { transparency(1); }

void Curtain_Fade::FadeIn(float fadeDuration) {
  StopAllRoutines();
  StartRoutine(FadeInCor(fadeDuration));
}

void Curtain_Fade::FadeOut(float fadeDuration) {
  StopAllRoutines();
  StartRoutine(FadeOutCor(fadeDuration));
}

engine::Routine Curtain_Fade::FadeInCor(float fadeDuration) {
  return FadeCor(1, 0, fadeDuration);
}

engine::Routine Curtain_Fade::FadeOutCor(float fadeDuration) {
  return FadeCor(0, 1, fadeDuration);
}

engine::Routine Curtain_Fade::FadeCor(float from, float to, float fadeDuration) {
  float t = 0;
  do {
    transparency(engine::Lerp(from, to, t));
    t += DeltaTime() / fadeDuration;
    co_await engine::EndOfFrame{};
  } while (t < 1);
  transparency(to);
}

float Curtain_Fade::transparency() const { return image->color.a; }

void Curtain_Fade::transparency(float value) { image->color.a = value; }

}  // namespace game
