// The finish line's bookkeeping: the try and success thresholds and the outcome
// flags (Finish), the coloured multiplier scale at the finish (XScale) and the
// progress slider on screen (UI_Scale). The stack drives all three after every add
// and every removal.
#pragma once

#include "platform/scene/scene.h"

#include <vector>

namespace engine {
class Collider;
class Image;
class MeshRenderer;
class Slider;
}  // namespace engine

namespace game {

class Stack;
class XScale;

// On the object named "Finish" (tagged "Finish", with a trigger volume).
class Finish : public engine::Behaviour {
  ENGINE_COMPONENT(Finish)

  // The level's designed luggage total (scene data).
  int totalQuantity = 0;

  int TotalQuantity() const { return totalQuantity; }
  int QuantityForTrying() const { return quantityForTrying; }
  int QuantityForSuccess() const { return quantityForSuccess; }

  // Recomputes the class-wide outcome flags of Player_Finish from the stack count.
  void RefreshOutcome();

  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  int quantityForTrying = 0;
  int quantityForSuccess = 0;
  Stack* stack = nullptr;
  XScale* xScale = nullptr;
};

// On the object named "xScale": one cell per carried piece, each as tall as its
// piece, coloured red, yellow or green by band, each with a marker.
class XScale : public engine::Behaviour {
  ENGINE_COMPONENT(XScale)

  // Cell template; its renderer's second material is the coloured one (scene data).
  engine::Transform* xScaleCell = nullptr;
  // Marker templates, entry i copied into cell i (scene data).
  std::vector<engine::Transform*> x;

  // Throws every cell away and builds one per stack piece. A cell that would come
  // out the same, bit for bit, is brought back instead of copied again (World::Retire
  // and World::Revive): to the rest of the game it is still a new copy.
  void Refresh();
  // Restarts the marker shift towards the side the character stands on.
  void AdjustX();
  // Destroys the cell of the topmost piece, if it exists.
  void Remove();
  // Colours the second material of cell i by its band.
  void Colorize(int i);

  void Awake() override;
  void Start() override;

  // The scale's capacity (threshold total plus a third); valid after Start.
  int Capacity() const { return totalQuantity; }
  float XPosition() const { return xPosition; }

 private:
  engine::Routine AdjustXRoutine();
  void BuildCell(int i);
  // Whether cell i, as it stands, is what BuildCell(i) would make now.
  bool CellStands(int i) const;
  void ReviveCell(int i);

  // A transform's local pose, to tell whether a cell is still as it was built.
  struct Pose {
    engine::Vec3 position{0, 0, 0};
    engine::Quat rotation{1, 0, 0, 0};
    engine::Vec3 scale{1, 1, 1};
  };
  // What cell i was built from and what came out: its piece's height, the markers'
  // side, the scale's own place (the marker keeps its world pose when it moves into
  // the cell), and the cell's and marker's poses and colour after building.
  static Pose PoseOf(const engine::Transform* t);
  struct Place {
    engine::Mat4 world{1.0f};
    engine::Quat rotation{1, 0, 0, 0};
    engine::Vec3 lossy{1, 1, 1};
  };
  struct Built {
    bool valid = false;
    float height = 0;
    float xPosition = 0;
    Place place;
    Pose cell, marker;
    engine::Color colour;
    const engine::MeshRenderer* renderer = nullptr;  // the cell's, coloured
  };

  int halfLuggagesQuantity = 0;
  int succeedLuggagesQuantity = 0;
  int totalQuantity = 0;
  Stack* stack = nullptr;
  // Weak handles: a cell destroyed elsewhere reads as empty.
  std::vector<engine::WeakRef<engine::GameObject>> cellInstance;
  std::vector<engine::WeakRef<engine::GameObject>> xInstance;
  std::vector<Built> built;  // per cell, see CellStands
  Place place;  // the scale's own, at the last Refresh
  // The cells kept at this Refresh (and their markers), bottom first.
  std::vector<engine::GameObject*> standingCells, standingMarkers;
  engine::Transform* player = nullptr;
  float xPosition = 0;
  engine::RoutineHandle adjustX;
  float adjustVelocity = 3;
};

// On the slider tagged "Scale": one step per piece, full exactly at the first count
// that is a success, and the fill turns pink from that count on.
class UI_Scale : public engine::Behaviour {
  ENGINE_COMPONENT(UI_Scale)

  void AddLuggage();
  void RemoveLuggage();

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

  // The value the slider eases towards (not clamped here).
  float Value() const { return value; }

 private:
  float step = 0;
  float value = 0;
  float quantityForSuccess = 0;
  Stack* stack = nullptr;
  engine::Slider* scale = nullptr;
  Finish* finish = nullptr;
  engine::Image* fillImage = nullptr;
  engine::Color white{1, 1, 1, 1};
  engine::Color pink{1, 0.5f, 1, 1};
};

}  // namespace game
