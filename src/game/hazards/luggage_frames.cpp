// Security frames that take luggage off the player's stack.
//
// Each frame fires once. The flasher and glass frames fire on the player's entry,
// even when the stack holds nothing of their colour; the lamp frame fires on the
// first carried piece that touches it and ignores the player itself, so it stays
// armed for a later piece. The lamps turn a fixed 3 degrees per frame.
#include "game/hazards/luggage_frames.h"

#include "game/hazards/scene_lookups.h"
#include "game/luggage/luggage.h"
#include "game/luggage/stack.h"
#include "game/sounds.h"
#include "platform/audio/audio.h"
#include "platform/loop/loop.h"

namespace game {

namespace {

constexpr float kLampDegreesPerFrame = 3.0f;

// Turns a lamp by its step of the frame: the turn depends on the angles alone, so it
// is worked out once.
void TurnLamp(engine::Transform* lamp) {
  static const engine::Quat turn = engine::QuatFromEuler({0, kLampDegreesPerFrame, 0});
  lamp->Rotate(turn);
}

// Every piece of `color` leaves the stack carried by the player who entered.
void RemoveColorFromPlayer(const engine::Behaviour& frame, engine::Collider& other,
                           const std::string& color) {
  engine::Transform* stackObject = frame.NeedChild(other.transform(), "Stack", "stack");
  frame.Need<Stack>(stackObject->gameObject(), "stack")->RemoveWithColor(color);
}

// Alpha only: each step moves the fraction t of the way from the current alpha to 1.
engine::Color TowardsOpaque(engine::Color c, float t) {
  engine::Color opaque = c;
  opaque.a = 1;
  return engine::Lerp(c, opaque, t);
}

}  // namespace

void AirportFrame::Awake() {
  engine::Transform* flasher = NeedChild(transform(), 0, "flasherMaterial");
  flasherMaterial = hazards::NeedMaterial(*this, flasher->gameObject(), 1, "flasherMaterial");
}

void AirportFrame::Start() { color = flasherMaterial->name; }

void AirportFrame::OnTriggerEnter(engine::Collider& other) {
  if (triggered || !other.gameObject()->CompareTag("Player")) return;
  RemoveColorFromPlayer(*this, other, color);
  triggered = true;
  Alert();
}

void AirportFrame::Alert() {
  engine().audio().Play(sounds::kFrameAlert);
  Restart(alert, AlertRoutine());
}

engine::Routine AirportFrame::AlertRoutine() {
  float t = 0;
  do {
    flasherMaterial->color = TowardsOpaque(flasherMaterial->color, t);
    t += DeltaTime();
    co_await engine::NextFrame{};
  } while (t < 1);
}

void AirportFrames::Awake() {
  for (int i = 0; i < 2; ++i) {
    engine::Transform* post = NeedChild(transform(), i, "lamps");
    lamps[i] = NeedChild(NeedChild(post, 0, "lamps"), 0, "lamps");
  }
  takenLayer = NeedLayer("Luggage_Taken", "takenLayer");
}

void AirportFrames::Update() {
  for (engine::Transform* lamp : lamps) TurnLamp(lamp);
}

void AirportFrames::OnTriggerEnter(engine::Collider& other) {
  if (triggered) return;
  if (other.gameObject()->Layer() != takenLayer) return;
  Need<Luggage>(other.gameObject(), "luggage")->RemoveFromStack(true, true);
  triggered = true;
}

void FrameRemover::Awake() {
  for (int i = 0; i < 2; ++i) {
    engine::Transform* post = NeedChild(transform(), i, "lamp");
    lamp[i] = NeedChild(post, 0, "lamp");
    glass[i] = hazards::NeedMaterial(*this, post->gameObject(), 1, "glass");
  }
}

void FrameRemover::Start() { color = glass[0]->name; }

void FrameRemover::Update() {
  for (engine::Transform* l : lamp) TurnLamp(l);
}

void FrameRemover::OnTriggerEnter(engine::Collider& other) {
  if (triggered || !other.gameObject()->CompareTag("Player")) return;
  RemoveColorFromPlayer(*this, other, color);
  triggered = true;
  Alert();
}

void FrameRemover::Alert() {
  engine().audio().Play(sounds::kFrameAlert);
  Restart(alert, AlertRoutine());
}

engine::Routine FrameRemover::AlertRoutine() {
  float t = 0;
  do {
    for (engine::Material* g : glass) g->color = TowardsOpaque(g->color, t);
    t += DeltaTime();
    co_await engine::NextFrame{};
  } while (t < 1);
}

}  // namespace game
