// Banners, hint and confetti.
//
// A banner slides from its scene position to an anchored y of 0 at `velocity` per
// second and stops without a final write, so it rests just short of 0.
#include "game/level/conclusion_screens.h"

#include "game/sounds.h"
#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/loop/loop.h"
#include "platform/render/render.h"
#include "platform/services/services.h"
#include "platform/ui/ui.h"

namespace game {

// Slides the banners and fires the confetti, each as a routine handed to Restart with its own
// handle. Both Awake methods find the children first, because the later calls use the stored
// pointers without checking them. Win and Loose duck the music, ask for the jingle and start the
// same slide on different transforms; the slide also hides the progress slider. Confetti goes from
// Activate through its routine to Burst.
void UI_ConclusionBanners::Awake() {
  winTransform = Need<engine::RectTransform>(
      NeedChild(transform(), "Win", "winTransform")->gameObject(), "winTransform");
  looseTransform = Need<engine::RectTransform>(
      NeedChild(transform(), "Loose", "looseTransform")->gameObject(), "looseTransform");
  slider = NeedChild(transform(), "Slider", "slider")->gameObject();
}

// The music steps back under a banner and its jingle.
void UI_ConclusionBanners::Win() {
  engine().audio().DuckMusic();
  engine().audio().Play(sounds::kWinBanner);
  Restart(win, WinRoutine());
}

void UI_ConclusionBanners::Loose() {
  engine().audio().DuckMusic();
  engine().audio().Play(sounds::kLoseBanner);
  Restart(loose, LooseRoutine());
}

void UI_ConclusionBanners::DisableSlider() { slider->SetActive(false); }

engine::Routine UI_ConclusionBanners::WinRoutine() { return SlideRoutine(winTransform); }

engine::Routine UI_ConclusionBanners::LooseRoutine() { return SlideRoutine(looseTransform); }

engine::Routine UI_ConclusionBanners::SlideRoutine(engine::RectTransform* banner) {
  DisableSlider();
  // The start height is read when the slide begins, so it runs from wherever the banner then
  // stands. At velocity 1, from y 600 in steps of 0.25 s, it writes 600, 450, 300 and 150; t is
  // then 1 and the loop ends.
  const float a = banner->anchoredPosition.y;
  const float b = 0;
  float t = 0;
  do {
    banner->anchoredPosition.y = engine::Lerp(a, b, t);
    t += DeltaTime() * velocity;
    co_await engine::NextFrame{};
  } while (t < 1);
}

float UI_ConclusionBanners::WinPosY() const { return winTransform->anchoredPosition.y; }

void UI_ConclusionBanners::WinPosY(float y) { winTransform->anchoredPosition.y = y; }

float UI_ConclusionBanners::LoosePosY() const { return looseTransform->anchoredPosition.y; }

void UI_ConclusionBanners::LoosePosY(float y) { looseTransform->anchoredPosition.y = y; }

void UI_SlideToMove::Dissapear() { gameObject()->SetActive(false); }

void Confetti::Awake() {
  engine().haptics().Initialize();
  // Sized before the loop so that every index below confettiQuantity has a slot; the object needs
  // at least that many children, each with a particle system.
  confetti.assign(confettiQuantity, nullptr);
  for (int i = 0; i < confettiQuantity; ++i) {
    auto* effect = Need<engine::ParticleSystem>(
        NeedChild(transform(), i, "confetti")->gameObject(), "confetti");
    confetti[i] = effect;
    effect->Stop();
  }
}

void Confetti::Activate(bool pairs) { Restart(activate, ActivateRoutine(pairs)); }

void Confetti::Burst(int i) {
  // The upper bound serves the pairs: with 5 effects the last pass asks for 4 and 5, and 5 is
  // dropped.
  if (i < confettiQuantity) confetti[i]->Play();
}

engine::Routine Confetti::ActivateRoutine(bool pairs) {
  if (pairs) {
    // One vibration and one sound go with each pair, so 5 effects give three of each, at i = 0, 2
    // and 4.
    for (int i = 0; i < confettiQuantity; i += 2) {
      Burst(i);
      Burst(i + 1);
      engine().haptics().Vibrate(20);
      engine().audio().Play(sounds::kConfetti);
      co_await engine::Seconds{0.3f};
    }
  } else {
    co_await engine::Seconds{0.5f};
    for (int i = 0; i < confettiQuantity; ++i) {
      Burst(i);
      engine().haptics().Vibrate(20);
      engine().audio().Play(sounds::kConfetti);
      co_await engine::NextFrame{};
    }
  }
}

}  // namespace game
