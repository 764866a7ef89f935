// Finish thresholds and flags, the multiplier scale and the progress slider.
//
// Thresholds are fixed at set-up; the scale and the slider read them before their
// first frame, after every object's set-up. The scale keeps no state between stack
// changes beyond its cells: every change throws all cells away and builds one per
// piece anew, so whatever the stack did, the scale shows its list at the last change.
// Building is the costly part of a pick-up, and a pick-up only adds a cell at the top:
// the cells from the bottom up that would come out the same, bit for bit, are thrown
// away and brought back (World::Retire, World::Revive) instead of copied again, which
// the rest of the game cannot tell from new copies.
// It shows at most its capacity (T + T / 3) of cells; pieces beyond that add no cell,
// and a piece without a marker template gets a cell without a marker.
#include "game/finish/finish.h"

#include "game/finish/player_finish.h"
#include "game/luggage/luggage.h"
#include "game/luggage/stack.h"
#include "game/props.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <algorithm>

namespace game {

void Finish::Awake() {
  stack = Need<Stack>(NeedObject("Stack", "stack"), "stack");
  xScale = Need<XScale>(NeedObject("xScale", "xScale"), "xScale");
  // Float maths then truncation: T = 10 gives 5 and 7 (7.5 truncates).
  quantityForTrying = static_cast<int>(static_cast<float>(totalQuantity) * 0.5f);
  quantityForSuccess = static_cast<int>(static_cast<float>(totalQuantity) * 0.75f);
  // The flags are class-wide and outlive the scene: without this, a level in which no
  // piece is ever picked up would play out the previous level's outcome.
  RefreshOutcome();
}

void Finish::RefreshOutcome() {
  Stack::NoteCall("Finish.RefreshOutcome");
  const int n = stack->Count();
  Player_Finish::success = n > quantityForSuccess;
  Player_Finish::tryToSuccess = n > quantityForTrying;
  Player_Finish::fail = n <= quantityForTrying;
}

void Finish::OnTriggerEnter(engine::Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  stack->Fall();
  xScale->AdjustX();
}

void XScale::Awake() {
  stack = Need<Stack>(NeedObject("Stack", "stack"), "stack");
  player = NeedTagged("Player", "player")->transform();
  if (!xScaleCell) FailMissing(gameObject(), "cell template", "xScaleCell");
}

void XScale::Start() {
  const Finish* finish = Need<Finish>(NeedObject("Finish", "totalQuantity"), "totalQuantity");
  halfLuggagesQuantity = finish->QuantityForTrying();
  succeedLuggagesQuantity = finish->QuantityForSuccess();
  const int t = finish->TotalQuantity();
  totalQuantity = std::max(0, t + t / 3);
  cellInstance.assign(static_cast<size_t>(totalQuantity), {});
  xInstance.assign(static_cast<size_t>(totalQuantity), {});
  built.assign(static_cast<size_t>(totalQuantity), {});
}

XScale::Pose XScale::PoseOf(const engine::Transform* t) {
  return {t->LocalPosition(), t->LocalRotation(), t->LocalScale()};
}

void XScale::Refresh() {
  Stack::NoteCall("XScale.Refresh");
  const int n = std::min(stack->Count(), totalQuantity);
  const engine::Transform* self = transform();
  place = {self->LocalToWorld(), self->Rotation(), self->LossyScale()};
  int standing = 0;
  while (standing < n && CellStands(standing)) ++standing;
  standingCells.clear();
  standingMarkers.clear();
  for (int i = 0; i < static_cast<int>(cellInstance.size()); ++i) {
    engine::GameObject* cell = cellInstance[i].Get();
    if (cell && i < standing) {
      standingCells.push_back(cell);
      standingMarkers.push_back(xInstance[i].Get());
      world().Retire(cell);  // its marker is a child and goes with it
    } else if (cell) {
      Destroy(cell);
    }
    cellInstance[i] = {};
  }
  for (auto& marker : xInstance) marker = {};
  for (int i = 0; i < n; ++i) {
    if (i < standing)
      ReviveCell(i);
    else
      BuildCell(i);
  }
}

bool XScale::CellStands(int i) const {
  const Built& b = built[i];
  const engine::GameObject* cell = cellInstance[i].Get();
  if (!b.valid || !cell || cell->transform()->Parent() != transform()) return false;
  const engine::GameObject* marker = xInstance[i].Get();
  const bool wantsMarker = i < static_cast<int>(x.size()) && x[i];
  if (wantsMarker != (marker != nullptr)) return false;
  if (cell->transform()->ChildCount() != (marker ? 1 : 0)) return false;
  if (marker && marker->transform()->Parent() != cell->transform()) return false;
  // What the cell would be built from...
  if (!engine::SameBits(b.height, stack->LuggageAt(static_cast<size_t>(i))->height) ||
      !engine::SameBits(b.xPosition, xPosition) || !engine::SameBits(b.place.world, place.world) ||
      !engine::SameBits(b.place.rotation, place.rotation) || !engine::SameBits(b.place.lossy, place.lossy))
    return false;
  // ...and what it still is (the cell below, which places this one, is checked first).
  if (!engine::SameBits(b.cell, PoseOf(cell->transform()))) return false;
  if (marker && !engine::SameBits(b.marker, PoseOf(marker->transform()))) return false;
  // The renderer kept at building, if it is still one of the cell's components (looked
  // for by address first: one destroyed since may be gone).
  const auto& components = cell->Components();
  const bool kept = std::any_of(components.begin(), components.end(),
                                [&](const auto& c) { return c.get() == b.renderer; });
  if (!kept || b.renderer->IsDestroyed() || b.renderer->materials.size() < 2) return false;
  return engine::SameBits(b.colour, b.renderer->materials[1].color);
}

void XScale::ReviveCell(int i) {
  engine::GameObject* cell = standingCells[i];
  world().Revive(cell, transform());
  cellInstance[i] = cell;
  if (engine::GameObject* marker = standingMarkers[i]) {
    world().Revive(marker, cell->transform());
    xInstance[i] = marker;
  }
}

void XScale::BuildCell(int i) {
  engine::Transform* cell = Instantiate(*xScaleCell->gameObject(), transform())->transform();
  cellInstance[i] = cell->gameObject();
  props::SetLocalScaleY(cell, stack->LuggageAt(static_cast<size_t>(i))->height);

  if (i < static_cast<int>(x.size()) && x[i]) {
    engine::Transform* marker = Instantiate(*x[i]->gameObject(), transform())->transform();
    xInstance[i] = marker->gameObject();
    // Keeping the world pose undoes the cell's stretch on the marker.
    marker->SetParent(cell, true);
    marker->SetLocalPosition({xPosition, 0.5f, 0});
  }
  if (i > 0) {
    const engine::Transform* below = cellInstance[i - 1]->transform();
    engine::Vec3 p = cell->LocalPosition();
    p.y = below->LocalPosition().y + below->LocalScale().y;
    cell->SetLocalPosition(p);
  }
  Colorize(i);

  Built& b = built[i];
  b.valid = true;
  b.height = stack->LuggageAt(static_cast<size_t>(i))->height;
  b.xPosition = xPosition;
  b.place = place;
  b.cell = PoseOf(cell);
  if (engine::GameObject* marker = xInstance[i].Get()) b.marker = PoseOf(marker->transform());
  b.renderer = Need<engine::MeshRenderer>(cell->gameObject(), "xScaleCell");
  b.colour = b.renderer->materials[1].color;
}

void XScale::Colorize(int i) {
  if (i < 0 || i >= totalQuantity || !cellInstance[i]) return;
  const int half = halfLuggagesQuantity;
  const int succeed = succeedLuggagesQuantity;
  engine::Color c;
  // Each band's fraction is only computed inside its band, so an empty band (zero
  // width, as with T = 1) never divides by zero.
  if (i < half) {
    c = {engine::Lerp(0.8f, 1.2f, (1.0f / half) * i), 0, 0, 1};
  } else if (i < succeed) {
    c = {1, engine::Lerp(0.8f, 1.2f, (1.0f / (succeed - half)) * (i - half)), 0, 1};
  } else {
    c = {0, engine::Lerp(0.8f, 1.2f, (1.0f / (totalQuantity - succeed)) * (i - succeed)), 0,
         1};
  }
  engine::GameObject* cell = cellInstance[i].Get();
  auto* renderer = Need<engine::MeshRenderer>(cell, "xScaleCell");
  engine::Material* coloured = renderer->GetMaterial(1);
  if (!coloured) FailMissing(cell, "second material", "xScaleCell");
  coloured->color = c;
}

void XScale::Remove() {
  const int top = stack->Count() - 1;
  if (top < 0 || top >= totalQuantity) return;
  if (cellInstance[top]) Destroy(cellInstance[top].Get());
  cellInstance[top] = {};
  xInstance[top] = {};
}

void XScale::AdjustX() { Restart(adjustX, AdjustXRoutine()); }

// Eases from wherever the markers are; no final snap, so they end close to the side.
engine::Routine XScale::AdjustXRoutine() {
  float t = 0;
  do {
    const float target = props::PosX(player) > 2 ? 1.0f : -3.0f;
    xPosition = engine::Lerp(xPosition, target, t);
    for (auto& marker : xInstance) {
      if (!marker) continue;
      engine::Transform* m = marker->transform();
      engine::Vec3 p = m->LocalPosition();
      p.x = xPosition;
      m->SetLocalPosition(p);
    }
    t += DeltaTime() * adjustVelocity;
    co_await engine::NextFrame{};
  } while (t < 1);
}

void UI_Scale::Awake() {
  stack = Need<Stack>(NeedObject("Stack", "stack"), "stack");
  scale = NeedOwn<engine::Slider>("scale");
  finish = Need<Finish>(NeedTagged("Finish", "finish"), "finish");
  engine::Transform* fill =
      NeedChild(NeedChild(transform(), "FillArea", "fillImage"), "Fill", "fillImage");
  fillImage = Need<engine::Image>(fill->gameObject(), "fillImage");
}

void UI_Scale::Start() {
  quantityForSuccess = static_cast<float>(finish->QuantityForSuccess() + 1);
  step = scale->maxValue / quantityForSuccess;
  white = {1, 1, 1, 1};
  pink = {1, 0.5f, 1, 1};
}

void UI_Scale::AddLuggage() {
  Stack::NoteCall("UI_Scale.AddLuggage");
  value += step;
}

void UI_Scale::RemoveLuggage() {
  Stack::NoteCall("UI_Scale.RemoveLuggage");
  value -= step;
}

void UI_Scale::FixedUpdate() {
  const float k = 10 * FixedDeltaTime();
  scale->SetValue(engine::Lerp(scale->Value(), value, k));
  const bool full = quantityForSuccess <= static_cast<float>(stack->Count());
  fillImage->color = engine::Lerp(fillImage->color, full ? pink : white, k);
}

}  // namespace game
