// The carried pile. The list is the truth; the height is recomputed from it after
// every change. Every change then tells, in a fixed order, the character's
// animation, the finish flags, the progress slider, the colour gates and the
// multiplier scale. Each of those notes itself in the trace as a "stack" event (the
// call and the count at the call) while a Telling scope is open, so a moved call shows
// up moved in the trace and in the stack's tests.
#include "game/luggage/stack.h"

#include "game/camera/main_camera.h"
#include "game/finish/finish.h"
#include "game/finish/player_finish.h"
#include "game/hazards/colour_gates.h"
#include "game/luggage/luggage.h"
#include "game/player/player_movement.h"
#include "game/player/player_states.h"
#include "platform/loop/loop.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/services/services.h"

#include <algorithm>

namespace game {

namespace {
// The stack telling of a change right now. The game runs on one thread and a change
// is told synchronously, so one pointer is enough; scopes nest (a throw-off inside a
// removal by colour tells of its own change) and each restores the one outside it.
Stack* telling = nullptr;
}  // namespace

Luggage* Stack::LuggageOf(engine::Transform* piece) const {
  return Need<Luggage>(piece->gameObject(), "luggages");
}

Luggage* Stack::LuggageAt(size_t slot) const {
  // Kept slot by slot: a pick-up only adds at the top, so every piece below is found
  // where it was. A slot whose piece changed (a removal shifts the rest down), or
  // whose luggage was destroyed, is looked up again.
  engine::Transform* piece = luggages[slot];
  if (pieceCache.size() < luggages.size()) pieceCache.resize(luggages.size());
  Luggage* known = pieceCache[slot].Get();
  if (!known || known->transform() != piece) {
    known = LuggageOf(piece);
    pieceCache[slot] = known;
  }
  return known;
}

class Stack::Telling {
 public:
  explicit Telling(Stack* stack) : outer_(telling) { telling = stack; }
  ~Telling() { telling = outer_; }
  Telling(const Telling&) = delete;
  Telling& operator=(const Telling&) = delete;

 private:
  Stack* outer_;
};

void Stack::NoteCall(const char* call, const std::string& gate) {
  if (telling) telling->Note(call, gate);
}

void Stack::Awake() {
  luggages.clear();
  stackHeight = firstLuggagePosYinStack;

  engine::GameObject* player = NeedTagged("Player", "playerTransform");
  playerTransform = player->transform();
  playerStates = Need<Player_States>(player, "playerStates");
  playerMovement = Need<Player_MovementController>(player, "playerMovement");
  playerRotation = Need<Player_Rotation>(player, "playerRotation");
  playerFinish = Need<Player_Finish>(player, "playerFinish");

  finish = Need<Finish>(NeedTagged("Finish", "finish"), "finish");
  scale = Need<UI_Scale>(NeedTagged("Scale", "scale"), "scale");

  framePass.clear();
  for (engine::GameObject* gate : FindAllWithTag("FramePass"))
    framePass.push_back(Need<FramePass>(gate, "framePass"));

  xScale = Need<XScale>(NeedObject("xScale", "xScale"), "xScale");
  engine::Camera* camera = MainCamera();
  if (!camera) FailMissing(nullptr, "a main camera", "mainCamera");
  mainCamera = Need<game::MainCamera>(camera->gameObject(), "mainCamera");
}

int Stack::Count() const { return static_cast<int>(luggages.size()); }

std::vector<engine::Transform*>& Stack::GetList() { return luggages; }

float Stack::Height() const { return stackHeight; }

float Stack::HeightIfOnGround() const { return stackHeight - firstLuggagePosYinStack; }

float Stack::LedderLenght() const {
  if (luggages.empty()) return 0;
  auto* box = Need<engine::BoxCollider>(luggages.back()->gameObject(), "luggages");
  return shiftInLedder * Count() + box->size.z * 0.5f;
}

void Stack::Note(const std::string& call, const std::string& gate) {
  engine::StackEvent e{call, Count(), std::nullopt};
  if (!gate.empty()) e.gate = gate;
  engine().trace().Record(gameObject()->Name(), std::move(e));
}

void Stack::RefreshHeight() {
  stackHeight = firstLuggagePosYinStack;
  for (size_t i = 0; i < luggages.size(); ++i) stackHeight += LuggageAt(i)->height;
  Note("RefreshHeight");
}

void Stack::FramePassRefresh() {
  // An empty stack has no top colour: every gate keeps the state of its last refresh.
  if (luggages.empty()) return;
  const std::string color = LuggageAt(luggages.size() - 1)->color;
  for (FramePass* gate : framePass) gate->Refresh(color);
  // The two-frame sets open by the same rule as the single gates.
  AirportFrames_V3::RefreshAll(world(), color);
}

void Stack::Add(engine::Transform* luggageTransform) {
  Telling scope(this);
  playerStates->Refresh();
  luggages.push_back(luggageTransform);
  RefreshHeight();
  finish->RefreshOutcome();
  scale->AddLuggage();
  FramePassRefresh();
  xScale->Refresh();
}

void Stack::Remove(engine::Transform* luggageTransform, bool singleLuggage) {
  if (singleLuggage) {
    auto it = std::find(luggages.begin(), luggages.end(), luggageTransform);
    // A piece that was never listed (one that was refused) leaves nothing to update:
    // telling the slider would move it a step below the real count for good.
    if (it == luggages.end()) return;
    luggages.erase(it);
  }
  Telling scope(this);
  RefreshHeight();
  playerStates->Refresh();
  finish->RefreshOutcome();
  scale->RemoveLuggage();
  FramePassRefresh();
  xScale->Refresh();
}

void Stack::RemoveWithColor(const std::string& colorName) {
  std::vector<engine::Transform*> marked;
  // Walk a copy: each throw-off calls back into Remove and into the camera.
  const std::vector<engine::Transform*> pieces = luggages;
  for (engine::Transform* piece : pieces) {
    Luggage* luggage = LuggageOf(piece);
    if (luggage->color != colorName) continue;
    marked.push_back(piece);
    luggage->RemoveFromStack(false, true);
  }
  for (engine::Transform* piece : marked) {
    auto it = std::find(luggages.begin(), luggages.end(), piece);
    if (it != luggages.end()) luggages.erase(it);
  }
  // Only the calls below: each throw-off above told of its own change.
  Telling scope(this);
  mainCamera->RefreshPosition();
  RefreshHeight();
  FramePassRefresh();
}

void Stack::RemoveTop() { LuggageAt(luggages.size() - 1)->RemoveFromStack(true, true); }

void Stack::Remove(int quantity) {
  const int n = Count();
  if (quantity < n) {
    for (int k = 0; k < quantity; ++k) RemoveTop();
  } else if (n >= 2) {
    // Asked for all of them or more: halve the stack instead, keeping the bottom half.
    int i = 0;
    do {
      RemoveTop();
      ++i;
    } while (i < Count());
  }
  // Only the calls below: each throw-off above told of its own change.
  Telling scope(this);
  mainCamera->RefreshPosition();
  RefreshHeight();
  FramePassRefresh();
}

void Stack::MakeUnableToFall() {
  for (size_t i = 0; i < luggages.size(); ++i) LuggageAt(i)->UnableToFall();
}

void Stack::Fall() { Restart(fall, FallRoutine()); }

engine::Routine Stack::FallRoutine() {
  MakeUnableToFall();
  transform()->SetParent(nullptr, true);
  playerStates->ThrowOff();
  playerMovement->Deactivate();
  playerRotation->Deactivate();
  transform()->SetEulerAngles(engine::Vec3(0, 0, 0));

  // b.y is a world height: the bottom piece, at local y firstLuggagePosYinStack,
  // comes to rest on the ground at y 0.
  const engine::Vec3 a = transform()->Position();
  const engine::Vec3 b(a.x, -firstLuggagePosYinStack, a.z + 0.5f);
  float t = 0;
  while (t <= 1) {
    transform()->SetPosition(engine::Lerp(a, b, t));
    t += DeltaTime() * fallSpeed;
    co_await engine::NextFrame{};
  }
  transform()->SetPosition(b);
  // Dust where the pile lands (a look only: not traced, decides nothing).
  if (engine::Transform* dust = transform()->Find("Dust"))
    if (auto* puff = dust->gameObject()->GetComponent<engine::ParticleSystem>()) puff->Emit();
  MakeLedder();
  playerFinish->MoveUp();
}

void Stack::MakeLedder() { Restart(buildLedder, BuildLedderRoutine()); }

engine::Routine Stack::BuildLedderRoutine() {
  float shift = 0;
  // By index: the climb walks the same live list meanwhile.
  for (size_t i = 0; i < luggages.size(); ++i) {
    LuggageAt(i)->ShiftForLedder(shift);
    shift += shiftInLedder;
    co_await engine::NextFrame{};
  }
}

}  // namespace game
