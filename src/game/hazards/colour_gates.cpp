// Colour gates and multi-colour frame sets.
//
// The bars' state lives in `opened`, not in their scale: a gate the stack has never
// refreshed counts as shut whatever its bars look like in the scene. Opening and
// closing routines run side by side; the one started last writes last each frame,
// and since it cannot end earlier, the bars end at the target of the last call.
#include "game/hazards/colour_gates.h"

#include "game/hazards/scene_lookups.h"
#include "game/luggage/stack.h"
#include "game/player/player_movement.h"
#include "game/player/player_states.h"
#include "game/sounds.h"
#include "platform/audio/audio.h"
#include "platform/loop/loop.h"

namespace game {

namespace {

// Shared by both kinds of check volume: a shut, armed gate stops the player for good.
void StopPlayerIfShut(const engine::Behaviour& volume, bool& triggered,
                      const CrossbarPair& bars, Player_States* playerStates, int playerLayer,
                      engine::Collider& other) {
  if (triggered || bars.opened) return;
  if (other.gameObject()->Layer() != playerLayer) return;
  triggered = true;
  volume.Need<Player_MovementController>(other.gameObject(), "playerMovement")->Deactivate();
  playerStates->Stop();
}

}  // namespace

void CrossbarPair::Awake() {
  crossbar[0] = NeedChild(transform(), 0, "crossbar");
  crossbar[1] = NeedChild(transform(), 1, "crossbar");
}

void CrossbarPair::Open() {
  opened = true;
  Restart(open, OpenRoutine());
}

void CrossbarPair::Close() {
  opened = false;
  Restart(close, CloseRoutine());
}

engine::Routine CrossbarPair::OpenRoutine() { return ScaleBarsRoutine(engine::Vec3(0, 1, 1)); }

engine::Routine CrossbarPair::CloseRoutine() { return ScaleBarsRoutine(engine::Vec3(1, 1, 1)); }

// Both bars follow bar 0's scale at the start, so they always move together.
engine::Routine CrossbarPair::ScaleBarsRoutine(engine::Vec3 target) {
  const engine::Vec3 a = crossbar[0]->LocalScale();
  const engine::Vec3 b = target;
  float t = 0;
  do {
    const engine::Vec3 scale = engine::Lerp(a, b, t);
    crossbar[0]->SetLocalScale(scale);
    crossbar[1]->SetLocalScale(scale);
    t += 3.0f * DeltaTime();
    co_await engine::NextFrame{};
  } while (t < 1);
  crossbar[0]->SetLocalScale(b);
  crossbar[1]->SetLocalScale(b);
}

void FramePass::Awake() {
  crossbar = NeedOwn<FramePass_Crossbar>("crossbar");
  engine::Transform* coloured = NeedChild(transform(), 2, "colorName");
  colorName = hazards::NeedMaterial(*this, coloured->gameObject(), 1, "colorName")->name;
}

void FramePass::Refresh(const std::string& color) {
  Stack::NoteCall("FramePass.Refresh", gameObject()->Name());
  const bool wasOpen = crossbar->opened;
  crossbar->Close();
  if (colorName != color) return;
  crossbar->Open();
  if (!wasOpen) engine().audio().Play(sounds::kGateOpen);
}

void FramePass_CheckToPass::Awake() {
  engine::Transform* parent = transform()->Parent();
  if (!parent) FailMissing(gameObject(), "parent", "framePass");
  framePass = Need<FramePass>(parent->gameObject(), "framePass");
  crossbar = Need<FramePass_Crossbar>(parent->gameObject(), "crossbar");
  playerStates = Need<Player_States>(NeedTagged("Player", "playerStates"), "playerStates");
  playerLayer = NeedLayer("Player", "playerLayer");
}

void FramePass_CheckToPass::OnTriggerEnter(engine::Collider& other) {
  StopPlayerIfShut(*this, framePass->triggered, *crossbar, playerStates, playerLayer, other);
}

void AirportFrames_V3::Awake() {
  for (int i = 0; i < 2; ++i) {
    frame[i] = NeedChild(transform(), i, "frame");
    engine::GameObject* object = frame[i]->gameObject();
    frameCrossbar[i] = Need<AirportFrame_V3_Crossbars>(object, "frameCrossbar");
    frameCollider[i] = Need<engine::CapsuleCollider>(object, "frameCollider");
    frameColorName[i] = hazards::NeedMaterial(*this, object, 1, "frameColorName")->name;
  }
}

void AirportFrames_V3::Refresh(const std::string& colorName) {
  for (size_t i = 0; i < frame.size(); ++i) {
    frameCrossbar[i]->Close();
    if (frameColorName[i] == colorName) frameCrossbar[i]->Open();
  }
}

void AirportFrames_V3::RefreshAll(engine::World& world, const std::string& colorName) {
  // Gathered first: a pulse or refresh must not run while the list is walked. The
  // world keeps the sets' list, so a pick-up does not search the whole scene.
  std::vector<AirportFrames_V3*> sets = world.ComponentsOfClass<AirportFrames_V3>();
  std::erase_if(sets, [](const AirportFrames_V3* set) {
    return !set->gameObject()->ActiveInHierarchy();
  });
  for (AirportFrames_V3* set : sets) {
    std::array<bool, 2> wasOpen{};
    for (size_t i = 0; i < 2; ++i) wasOpen[i] = set->frameCrossbar[i]->opened;
    set->Refresh(colorName);
    for (size_t i = 0; i < 2; ++i) {
      if (wasOpen[i] || !set->frameCrossbar[i]->opened) continue;
      set->engine().audio().Play(sounds::kGateOpen);
      if (auto* light = set->frame[i]->gameObject()->GetComponent<AirportFrame_V3_Color>())
        light->Pulse();
    }
  }
}

void AirportFrame_V3_CheckToPass::Awake() {
  engine::Transform* parent = transform()->Parent();
  engine::Transform* grandparent = parent ? parent->Parent() : nullptr;
  if (!grandparent) FailMissing(gameObject(), "grandparent", "airportFrames");
  airportFrames = Need<AirportFrames_V3>(grandparent->gameObject(), "airportFrames");
  crossbar = Need<AirportFrame_V3_Crossbars>(parent->gameObject(), "crossbar");
  playerStates = Need<Player_States>(NeedTagged("Player", "playerStates"), "playerStates");
  playerLayer = NeedLayer("Player", "playerLayer");
}

void AirportFrame_V3_CheckToPass::OnTriggerEnter(engine::Collider& other) {
  StopPlayerIfShut(*this, airportFrames->triggered, *crossbar, playerStates, playerLayer,
                   other);
}

void AirportFrame_V3_Color::Awake() {
  frameColorMaterial = hazards::NeedMaterial(*this, gameObject(), 1, "frameColorMaterial");
  frameLightColor = frameColorMaterial->color;
  for (int i = 0; i < 2; ++i) {
    engine::Transform* bar = NeedChild(transform(), i, "crossbarColorMaterial");
    crossbarColorMaterial[i] = hazards::NeedMaterial(*this, bar->gameObject(), 0, "crossbarColorMaterial");
  }
}

void AirportFrame_V3_Color::Pulse() { Restart(pulse, PulseRoutine()); }

// Twice: to grey in about 0.2 s, back in about a third of a second. Only the frame's
// own light is set exactly at the end of each half; the bars keep their last step.
engine::Routine AirportFrame_V3_Color::PulseRoutine() {
  const engine::Color a = frameLightColor;
  const engine::Color b{0.5f, 0.5f, 0.5f, 1};
  auto paint = [this](engine::Color c) {
    frameColorMaterial->color = c;
    crossbarColorMaterial[0]->color = c;
    crossbarColorMaterial[1]->color = c;
  };
  for (int i = 0; i < 2; ++i) {
    float t = 0;
    do {
      paint(engine::Lerp(a, b, t));
      t += 5.0f * DeltaTime();
      co_await engine::NextFrame{};
    } while (t < 1);
    frameColorMaterial->color = b;
    t = 0;
    do {
      paint(engine::Lerp(b, a, t));
      t += 3.0f * DeltaTime();
      co_await engine::NextFrame{};
    } while (t < 1);
    frameColorMaterial->color = a;
  }
}

}  // namespace game
