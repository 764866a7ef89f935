// A piece of luggage. Its layer is its life stage: "Luggage_Ownerless" on the track,
// "Luggage_Taken" from the pick-up on, "Luggage_Lost" once thrown off. The add
// routine runs its first step inside AddToStack, so the radar never hands the same
// piece over twice. The sinking routine keeps carried pieces resting on one another.
#include "game/luggage/luggage.h"

#include "game/camera/main_camera.h"
#include "game/luggage/stack.h"
#include "game/player/player_movement.h"
#include "game/props.h"
#include "game/sounds.h"
#include "platform/audio/audio.h"
#include "platform/loop/loop.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/services/services.h"

#include <algorithm>

namespace game {

namespace {
constexpr float kLostLifetime = 5.0f;
constexpr int kPulseMs = 20;
}  // namespace

void Luggage::Awake() {
  boxCollider = NeedOwn<engine::BoxCollider>("boxCollider");
  height = boxCollider->size.y;
  engine::GameObject* stackObject = NeedObject("Stack", "stackTransform");
  stackTransform = stackObject->transform();
  stack = Need<Stack>(stackObject, "stack");
  engine::Camera* camera = MainCamera();
  if (!camera) FailMissing(nullptr, "a main camera", "mainCamera");
  mainCamera = Need<game::MainCamera>(camera->gameObject(), "mainCamera");
  playerMovement =
      Need<Player_MovementController>(NeedTagged("Player", "playerMovement"), "playerMovement");
  ownerlessLayer = NeedLayer("Luggage_Ownerless", "layer");
  takenLayer = NeedLayer("Luggage_Taken", "layer");
  lostLayer = NeedLayer("Luggage_Lost", "layer");
  engine().haptics().Initialize();
}

void Luggage::Start() {
  auto* renderer = NeedOwn<engine::MeshRenderer>("color");
  if (renderer->materials.empty()) FailMissing(gameObject(), "a first material", "color");
  color = renderer->materials[0].name;
}

void Luggage::AddToStack() {
  if (gameObject()->Layer() != ownerlessLayer) return;
  Restart(addToStack, AddToStackRoutine());
}

bool Luggage::CouldBeInStack() const {
  // An empty or one-piece stack takes any piece, even one larger than the one there.
  if (stack->Count() <= 1) return true;
  const engine::GameObject* top = stack->GetList().back()->gameObject();
  const engine::GameObject* self = gameObject();
  if (self->CompareTag("Luggage_Small") &&
      (top->CompareTag("Luggage_Medium") || top->CompareTag("Luggage_Large")))
    return true;
  if (self->CompareTag("Luggage_Medium") && top->CompareTag("Luggage_Large")) return true;
  return self->Tag() == top->Tag();
}

engine::Routine Luggage::AddToStackRoutine() {
  engine().haptics().Vibrate(kPulseMs);
  // Higher with every piece already carried.
  engine().audio().Play(sounds::kPickUp, 1, sounds::RisingPitch(stack->Count()));
  // The camera sees the count without this piece.
  mainCamera->RefreshPosition();
  const engine::Vec3 targetPosition(0, stack->Height(), 0);
  const bool couldBeInStack = CouldBeInStack();
  if (couldBeInStack) stack->Add(transform());
  gameObject()->SetLayer(takenLayer);
  if (firstOnPlatform) playerMovement->MoveAside();

  // Shrink where it lay.
  const engine::Vec3 a = transform()->LocalScale();
  const engine::Vec3 b(0, 0, 0);
  float t = 0;
  while (t < 1) {
    transform()->SetLocalScale(engine::Lerp(a, b, t));
    t += DeltaTime() * shrinkVelocity;
    co_await engine::NextFrame{};
  }
  transform()->SetLocalScale(b);

  // Grow again on top of the stack, at the height it had when this piece came.
  transform()->SetParent(stackTransform, true);
  transform()->SetLocalPosition(targetPosition);
  const float c = LocalScaleY();
  const float d = 1;
  t = 0;
  transform()->SetLocalScale(engine::Vec3(1, 0, 1));
  transform()->SetLocalEulerAngles(engine::Vec3(0, 0, 0));
  while (t < 1) {
    LocalScaleY(engine::Lerp(c, d, t));
    t += DeltaTime() * growVelocity;
    co_await engine::NextFrame{};
  }
  LocalScaleY(d);
  AbleToFall();
  if (!couldBeInStack) RemoveFromStack(true, false);
}

void Luggage::RemoveFromStack(bool singleLuggage, bool removeFromList) {
  gameObject()->SetLayer(lostLayer);
  // A piece thrown off while it still shrinks or grows must not be put back on the
  // stack by the rest of its add routine.
  StopRoutine(addToStack);
  if (removeFromList) {
    stack->Remove(transform(), singleLuggage);
    mainCamera->RefreshPosition();
  }
  transform()->SetParent(nullptr, true);
  if (!GetComponent<engine::Rigidbody>()) {
    auto* body = gameObject()->AddComponent<engine::Rigidbody>();
    body->AddAngularVelocityChange(engine::Vec3(-10, 0, 0));
    body->AddVelocityChange(engine::Vec3(0, 3, 0));
    // No positive mass: the physics layer uses the smallest it accepts.
    body->mass = 0;
  }
  Destroy(gameObject(), kLostLifetime);
  engine().haptics().Vibrate(kPulseMs);
  engine().audio().Play(sounds::kThrowOff);
}

void Luggage::UnableToFall() {
  if (ableToFall) StopRoutine(ableToFall);
}

void Luggage::AbleToFall() {
  if (firstOnPlatform) return;
  Restart(ableToFall, AbleToFallRoutine());
}

const Luggage* Luggage::PieceBelow() const {
  auto& list = stack->GetList();
  // The list only changes at pick-ups and throws: the last place is nearly always right.
  if (stackSlot >= list.size() || list[stackSlot] != transform()) {
    auto it = std::find(list.begin(), list.end(), transform());
    if (it == list.end()) return nullptr;
    stackSlot = static_cast<size_t>(it - list.begin());
  }
  if (stackSlot == 0) return nullptr;
  const engine::GameObject* o = list[stackSlot - 1]->gameObject();
  if (o->Id() != belowObject) {
    belowObject = o->Id();
    below = o->GetComponent<Luggage>();
  }
  return below;
}

bool Luggage::InAir() const {
  const int taken = takenLayer;
  if (gameObject()->Layer() != taken) return false;
  const engine::Vec3 from = boxCollider->WorldBounds().center;
  const engine::Vec3 down(0, -1, 0);
  const float reach = height * 0.5f + 0.01f;
  engine::RaycastHit hit;
  // The ray nearly always finds the piece below in the stack's order. Testing that
  // piece first gives the same answer as the cast over every collider (a hit on it is
  // a hit of the cast); only a piece with a gap below it pays for the whole cast.
  const Luggage* under = PieceBelow();
  if (under && under->gameObject()->Layer() == taken && under->boxCollider &&
      under->boxCollider->Raycast(from, down, reach, &hit))
    return false;
  return !engine().physics().Raycast(from, down, reach, 1u << taken, &hit);
}

engine::Routine Luggage::AbleToFallRoutine() {
  for (;;) {
    if (InAir()) Sink(FixedDeltaTime() * fallVelocity);
    co_await engine::NextPhysicsStep{};
  }
}

void Luggage::Sink(float distance) {
  PosY(PosY() - distance);
  // With nothing under it, the lowest piece comes down to the bottom slot and rests
  // there; it never sinks into the character.
  if (transform()->Parent() != stackTransform) return;
  engine::Vec3 local = transform()->LocalPosition();
  if (local.y < stack->FloorHeight()) {
    local.y = stack->FloorHeight();
    transform()->SetLocalPosition(local);
  }
}

void Luggage::ShiftForLedder(float shift) {
  Restart(shiftForLedder, ShiftForLedderRoutine(shift));
}

engine::Routine Luggage::ShiftForLedderRoutine(float shift) {
  const float a = PosZ();
  const float b = PosZ() + shift;
  float t = 0;
  while (t <= 1) {
    PosZ(engine::Lerp(a, b, t));
    t += DeltaTime() * shiftForLedderVelocity;
    co_await engine::NextFrame{};
  }
  PosZ(b);
}

float Luggage::PosX() const { return props::PosX(transform()); }
void Luggage::PosX(float v) { props::SetPosX(transform(), v); }
float Luggage::PosY() const { return props::PosY(transform()); }
void Luggage::PosY(float v) { props::SetPosY(transform(), v); }
float Luggage::PosZ() const { return props::PosZ(transform()); }
void Luggage::PosZ(float v) { props::SetPosZ(transform(), v); }
float Luggage::LocalScaleX() const { return props::LocalScaleX(transform()); }
void Luggage::LocalScaleX(float v) { props::SetLocalScaleX(transform(), v); }
float Luggage::LocalScaleY() const { return props::LocalScaleY(transform()); }
void Luggage::LocalScaleY(float v) { props::SetLocalScaleY(transform(), v); }
float Luggage::LocalScaleZ() const { return props::LocalScaleZ(transform()); }
void Luggage::LocalScaleZ(float v) { props::SetLocalScaleZ(transform(), v); }

void PlatformLuggages::Awake() {
  luggages = transform()->Children();
}

}  // namespace game
