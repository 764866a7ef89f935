// The pile of luggage the character carries above its head. Stack keeps the ordered
// list of the carried pieces (index 0 at the bottom) and the height at which the next
// piece goes, and after every change tells the character's animation, the finish
// flags, the progress slider, the colour gates and the multiplier scale; each of them
// notes the call as it runs (Stack::NoteCall), so the trace shows the order the calls
// really ran in, whatever order this file's comments claim. At the finish
// it drops to the ground in front of the character and lays the pieces out as a
// ladder.
#pragma once

#include "platform/loop/routine.h"
#include "platform/scene/scene.h"

#include <string>
#include <vector>

namespace game {

class Finish;
class Luggage;
class FramePass;
class MainCamera;
class Player_Finish;
class Player_MovementController;
class Player_Rotation;
class Player_States;
class UI_Scale;
class XScale;

// On the object named "Stack", a direct child of the character.
class Stack : public engine::Behaviour {
  ENGINE_COMPONENT(Stack)

  int Count() const;
  // The live list, bottom piece first.
  std::vector<engine::Transform*>& GetList();
  // Local y at which the next piece is placed.
  float Height() const;
  // Sum of the carried pieces' heights: the pile's height once it stands on the ground.
  float HeightIfOnGround() const;
  // z extent of the ladder: one step per piece plus half the top piece's depth.
  float LedderLenght() const;
  // The luggage of the piece in slot `slot` (0 at the bottom) of the list, kept from
  // one call to the next while the slot holds the same piece; a piece without one is
  // bad scene data (SceneError).
  Luggage* LuggageAt(size_t slot) const;
  // Local y of the bottom slot, where the lowest piece rests.
  float FloorHeight() const { return firstLuggagePosYinStack; }

  // A piece joins at the top (called by the piece itself).
  void Add(engine::Transform* luggageTransform);
  // A piece leaves; with singleLuggage false only the notifications run.
  void Remove(engine::Transform* luggageTransform, bool singleLuggage);
  // Every piece of this colour is thrown off.
  void RemoveWithColor(const std::string& colorName);
  // Throws `quantity` pieces off the top; asked for all of them or more, it takes
  // the top half instead, and a single piece is never taken.
  void Remove(int quantity);
  void RefreshHeight();
  // Called by a collaborator as it runs: while a stack tells of a change, notes `call`
  // in the trace (a "stack" event under the stack's name, with the count at that
  // moment; `gate` for a colour gate). Outside a change it notes nothing, so the same
  // methods called from elsewhere leave the trace as it was.
  static void NoteCall(const char* call, const std::string& gate = "");
  // The finish: the stack leaves the character, lands and becomes a ladder.
  void Fall();

  void Awake() override;

 private:
  void FramePassRefresh();
  void MakeUnableToFall();
  void MakeLedder();
  engine::Routine FallRoutine();
  engine::Routine BuildLedderRoutine();
  // Removes the current top piece through its own throw-off.
  void RemoveTop();
  // Notes one call in the trace ("stack" events), so a run can be read back.
  void Note(const std::string& call, const std::string& gate = "");
  // The luggage of a piece; a piece without one is bad scene data (SceneError).
  Luggage* LuggageOf(engine::Transform* piece) const;
  class Telling;
  mutable std::vector<engine::WeakRef<Luggage>> pieceCache;  // see LuggageAt

  std::vector<engine::Transform*> luggages;
  float firstLuggagePosYinStack = 1.582f;
  float stackHeight = 0;
  float fallSpeed = 4;
  float shiftInLedder = 0.4f;
  engine::Transform* playerTransform = nullptr;
  Player_States* playerStates = nullptr;
  Player_MovementController* playerMovement = nullptr;
  Player_Rotation* playerRotation = nullptr;
  Player_Finish* playerFinish = nullptr;
  Finish* finish = nullptr;
  UI_Scale* scale = nullptr;
  std::vector<FramePass*> framePass;
  XScale* xScale = nullptr;
  game::MainCamera* mainCamera = nullptr;
  engine::RoutineHandle fall;
  engine::RoutineHandle buildLedder;
};

}  // namespace game
