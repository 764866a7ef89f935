// The carried stack: the order of its notifications, its heights, the removals from
// the top and by colour, the fall at the finish and the ladder. Pieces join through
// their own pick-up, as in the game. Each collaborator notes its own call as it runs
// (a "stack" event with the count at that moment), so the notes show the order the
// stack really made its calls in: moving one call in the stack fails these tests.
#include "luggage_scene.h"

#include "game/finish/finish.h"
#include "game/finish/player_finish.h"
#include "game/hazards/colour_gates.h"
#include "game/player/player_movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

using luggagetest::GateJson;
using luggagetest::LevelScene;
using luggagetest::ObjectIn;
using luggagetest::Piece;
using Notes = std::vector<std::string>;

namespace {

// n pieces P0..P(n-1) beside the track, out of the radar's reach.
std::vector<Piece> Row(int n, const std::function<void(int, Piece&)>& shape = {}) {
  std::vector<Piece> out;
  for (int i = 0; i < n; ++i) {
    Piece p;
    p.name = "P" + std::to_string(i);
    p.position = {4, 0, 10.0f + 2 * i};
    if (shape) shape(i, p);
    out.push_back(p);
  }
  return out;
}

std::vector<std::string> Names(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) out.push_back("P" + std::to_string(i));
  return out;
}

std::vector<std::string> ListNames(game::Stack* stack) {
  std::vector<std::string> out;
  for (engine::Transform* t : stack->GetList()) out.push_back(t->gameObject()->Name());
  return out;
}

bool Opened(LevelScene& s, const std::string& gate) {
  return s.Get<game::FramePass_Crossbar>(gate)->opened;
}

void SetTotal(engine::Json& scene, int total) {
  ObjectIn(scene, "Finish")["components"][1]["totalQuantity"] = total;
}

}  // namespace

TEST(StackNotify, AddAndRemoveTellEveryoneInOrder) {
  LevelScene s(Row(1), {GateJson("GateA", "Red", 150), GateJson("GateB", "Blue", 160)});

  size_t mark = s.Mark();
  s.Pick({"P0"});
  // The animation is refreshed before the piece is listed; the gates in scene order.
  EXPECT_EQ(s.StackNotes(mark),
            (Notes{"Player_States.Refresh 0", "RefreshHeight 1", "Finish.RefreshOutcome 1",
                   "UI_Scale.AddLuggage 1", "FramePass.Refresh GateA 1",
                   "FramePass.Refresh GateB 1", "XScale.Refresh 1"}));
  EXPECT_EQ(s.Count(engine::AnimationEvent{"Keep"}), 1);
  EXPECT_TRUE(Opened(s, "GateA"));
  EXPECT_FALSE(Opened(s, "GateB"));
  const float step = s.Get<game::UI_Scale>("Slider")->Value();
  EXPECT_GT(step, 0);

  mark = s.Mark();
  s.piece("P0")->RemoveFromStack(true, true);
  // Emptied: the height first, then the same notifications, but no gate is told.
  EXPECT_EQ(s.StackNotes(mark),
            (Notes{"RefreshHeight 0", "Player_States.Refresh 0", "Finish.RefreshOutcome 0",
                   "UI_Scale.RemoveLuggage 0", "XScale.Refresh 0"}));
  EXPECT_EQ(s.Count(engine::AnimationEvent{"Keep"}), 2);
  EXPECT_FLOAT_EQ(s.Get<game::UI_Scale>("Slider")->Value(), 0);
  EXPECT_TRUE(Opened(s, "GateA"));  // keeps the state of its last refresh
}

// A two-frame set: frame F0 of `left`, frame F1 of `right`.
engine::Json FrameSetJson(const std::string& left, const std::string& right) {
  auto frame = [](const std::string& name, const std::string& color, float x) {
    return engine::Json{
        {"name", name},
        {"position", {x, 0, 0}},
        {"components",
         {{{"type", "AirportFrame_V3_Crossbars"}},
          {{"type", "CapsuleCollider"}},
          {{"type", "MeshRenderer"}, {"materials", {"Grey", color}}}}},
        {"children",
         {{{"name", "Bar0"}},
          {{"name", "Bar1"}},
          {{"name", "Check"},
           {"components",
            {{{"type", "BoxCollider"}, {"isTrigger", true}},
             {{"type", "AirportFrame_V3_CheckToPass"}}}}}}}};
  };
  return {{"name", "FrameSet"},
          {"position", {0, 0, 170}},
          {"components", {{{"type", "AirportFrames_V3"}}}},
          {"children", {frame("F0", left, -2.5f), frame("F1", right, 2.5f)}}};
}

TEST(StackNotify, FrameSetsOpenForTheTopColourToo) {
  LevelScene s(Row(2, [](int i, Piece& p) { p.color = i == 0 ? "Blue" : "Red"; }),
               {FrameSetJson("Blue", "Red")});
  auto opened = [&](const char* frame) {
    return s.Get<game::AirportFrame_V3_Crossbars>(frame)->opened;
  };
  s.Pick({"P0"});
  EXPECT_TRUE(opened("F0"));
  EXPECT_FALSE(opened("F1"));
  s.Pick({"P1"});
  EXPECT_FALSE(opened("F0"));
  EXPECT_TRUE(opened("F1"));
}

TEST(StackHeights, FollowThePiecesAndTheTopDepth) {
  const float heights[] = {0.5f, 0.6f, 0.7f};
  LevelScene s(Row(3, [&](int i, Piece& p) {
    p.height = heights[i];
    p.depth = i == 2 ? 0.8f : 0.6f;
  }));
  game::Stack* stack = s.stack();
  EXPECT_FLOAT_EQ(stack->Height(), 1.582f);
  EXPECT_FLOAT_EQ(stack->HeightIfOnGround(), 0);
  EXPECT_FLOAT_EQ(stack->LedderLenght(), 0);

  s.Pick({"P0"});
  EXPECT_EQ(stack->Count(), 1);
  EXPECT_FLOAT_EQ(stack->Height(), 2.082f);
  EXPECT_FLOAT_EQ(stack->HeightIfOnGround(), 0.5f);

  s.Pick({"P1", "P2"});
  EXPECT_NEAR(stack->Height(), 3.382f, 1e-5);
  EXPECT_NEAR(stack->HeightIfOnGround(), 1.8f, 1e-5);
  EXPECT_NEAR(stack->LedderLenght(), 1.6f, 1e-5);

  // Each piece sits upright on the one below, at the height it was given.
  const float localY[] = {1.582f, 2.082f, 2.682f};
  for (int i = 0; i < 3; ++i) {
    engine::Transform* t = s.tr("P" + std::to_string(i));
    EXPECT_EQ(t->Parent(), s.tr("Stack"));
    EXPECT_NEAR(t->LocalPosition().y, localY[i], 1e-4);
    EXPECT_NEAR(t->LocalPosition().x, 0, 1e-5);
    EXPECT_NEAR(t->LocalPosition().z, 0, 1e-5);
    EXPECT_FLOAT_EQ(t->LocalScale().y, 1);
  }

  // A piece leaving the middle: the one above takes its slot, with its own height.
  s.piece("P1")->RemoveFromStack(true, true);
  EXPECT_NEAR(stack->Height(), 2.782f, 1e-5);
  EXPECT_NEAR(stack->HeightIfOnGround(), 1.2f, 1e-5);
}

TEST(StackRemove, FromTheTopLeavesWhatTheDogMayNotTake) {
  struct Case {
    int quantity, pieces, left;
  };
  const Case cases[] = {{3, 0, 0}, {3, 1, 1}, {3, 2, 1}, {3, 3, 1}, {3, 4, 1},
                        {3, 5, 2}, {10, 6, 3}, {10, 7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Remove(" + std::to_string(c.quantity) + ") of " + std::to_string(c.pieces));
    LevelScene s(Row(c.pieces), {GateJson("Gate", "Red", 150)});
    s.Pick(Names(0, c.pieces));
    ASSERT_EQ(s.stack()->Count(), c.pieces);

    const size_t mark = s.Mark();
    s.stack()->Remove(c.quantity);
    EXPECT_EQ(ListNames(s.stack()), Names(0, c.left));  // the bottom ones, in order
    for (const std::string& gone : Names(c.left, c.pieces)) {
      EXPECT_EQ(s.LayerOf(gone), "Luggage_Lost");
      EXPECT_EQ(s.tr(gone)->Parent(), nullptr);
    }
    EXPECT_FLOAT_EQ(s.stack()->Height(), 1.582f + 0.5f * c.left);

    // Camera, height and gates are refreshed in every case, after the removals.
    Notes tail = {"MainCamera.RefreshPosition " + std::to_string(c.left),
                  "RefreshHeight " + std::to_string(c.left)};
    if (c.left > 0) tail.push_back("FramePass.Refresh Gate " + std::to_string(c.left));
    Notes notes = s.StackNotes(mark);
    ASSERT_GE(notes.size(), tail.size());
    EXPECT_EQ(Notes(notes.end() - tail.size(), notes.end()), tail);
    EXPECT_EQ(s.Count(engine::AnimationEvent{"Keep"}), 2 * c.pieces - c.left);
  }
}

TEST(StackRemoveWithColor, SomeMatchesLeaveStaleFlagsUntilTheNextChange) {
  const char* colors[] = {"Red", "Blue", "Green", "Blue", "Red", "Red", "Red"};
  // 10 pieces in the level: a try needs more than 5.
  LevelScene s(Row(7, [&](int i, Piece& p) { p.color = colors[i]; }),
               {GateJson("Gate", "Red", 150)}, [](engine::Json& j) { SetTotal(j, 10); });
  s.Pick(Names(0, 6));
  auto* slider = s.Get<game::UI_Scale>("Slider");
  const float step = slider->Value() / 6;
  ASSERT_TRUE(game::Player_Finish::tryToSuccess);

  const size_t mark = s.Mark();
  s.stack()->RemoveWithColor("Blue");
  EXPECT_EQ(ListNames(s.stack()), (std::vector<std::string>{"P0", "P2", "P4", "P5"}));
  EXPECT_EQ(s.LayerOf("P1"), "Luggage_Lost");
  EXPECT_EQ(s.LayerOf("P3"), "Luggage_Lost");
  EXPECT_NEAR(slider->Value(), 4 * step, 1e-5);  // two steps down
  EXPECT_FLOAT_EQ(s.stack()->Height(), 1.582f + 4 * 0.5f);
  // Everything but the camera, height and gates last saw all six pieces.
  const Notes notes = s.StackNotes(mark);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), "XScale.Refresh 6"), 2);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), "Finish.RefreshOutcome 6"), 2);
  EXPECT_EQ(Notes(notes.end() - 3, notes.end()),
            (Notes{"MainCamera.RefreshPosition 4", "RefreshHeight 4", "FramePass.Refresh Gate 4"}));
  EXPECT_TRUE(game::Player_Finish::tryToSuccess);  // still counts 6

  // The pieces above a gap sink onto the piece below and rest there.
  s.StepSeconds(1);
  const auto& list = s.stack()->GetList();
  EXPECT_NEAR(list[0]->LocalPosition().y, 1.582f, 1e-4);
  for (size_t i = 1; i < list.size(); ++i) {
    const float gap = list[i]->LocalPosition().y - (list[i - 1]->LocalPosition().y + 0.5f);
    EXPECT_LE(gap, 0.011f) << i;
    EXPECT_GE(gap, -0.1f) << i;
  }

  // The next change counts again: 5 pieces are not a try.
  s.Pick({"P6"});
  EXPECT_FALSE(game::Player_Finish::tryToSuccess);
}

TEST(StackRemoveWithColor, NoMatchOrEveryPiece) {
  struct Case {
    std::string color;
    int left;
  };
  for (const Case& c : {Case{"Purple", 3}, Case{"Red", 0}}) {
    SCOPED_TRACE(c.color);
    LevelScene s(Row(3), {GateJson("Gate", "Red", 150)});
    s.Pick(Names(0, 3));
    ASSERT_TRUE(Opened(s, "Gate"));

    const size_t mark = s.Mark();
    s.stack()->RemoveWithColor(c.color);
    EXPECT_EQ(s.stack()->Count(), c.left);
    Notes tail = {"MainCamera.RefreshPosition " + std::to_string(c.left),
                  "RefreshHeight " + std::to_string(c.left)};
    if (c.left > 0) tail.push_back("FramePass.Refresh Gate " + std::to_string(c.left));
    const Notes notes = s.StackNotes(mark);
    ASSERT_GE(notes.size(), tail.size());
    EXPECT_EQ(Notes(notes.end() - tail.size(), notes.end()), tail);
    if (c.left == 3) {
      EXPECT_EQ(notes.size(), tail.size());  // nothing else was told
    }
    EXPECT_TRUE(Opened(s, "Gate"));  // an emptied stack leaves the gate as it was
  }
}

TEST(StackFall, LandsAheadUprightAndLaysALadderOneFrameAPart) {
  LevelScene s(Row(4));
  s.Pick(Names(0, 4));
  // The character runs turned 30 degrees to the right when it reaches the finish.
  engine::GameObject* player = s.Find("Player");
  player->GetComponent<game::Player_Rotation>()->Deactivate();
  player->transform()->SetEulerAngles({0, 30, 0});
  player->transform()->SetPosition({1, 0, 50});
  const engine::Vec3 a = s.tr("Stack")->Position();

  s.stack()->Fall();
  EXPECT_EQ(s.tr("Stack")->Parent(), nullptr);
  EXPECT_EQ(s.Count(engine::AnimationEvent{"ThrowOff"}), 1);

  // The frame in which each piece first leaves its place over the stack's origin.
  std::map<int, int> firstMove;
  const float landedZ = a.z + 0.5f;
  for (int frame = 1; frame <= 60; ++frame) {
    s.Step();
    const float stackZ = s.tr("Stack")->Position().z;
    for (int i = 0; i < 4; ++i) {
      const float z = s.tr("P" + std::to_string(i))->Position().z;
      if (!firstMove.count(i) && std::abs(z - stackZ) > 1e-4f) firstMove[i] = frame;
    }
  }

  const engine::Vec3 p = s.tr("Stack")->Position();
  EXPECT_NEAR(p.x, a.x, 1e-4);
  EXPECT_NEAR(p.y, -1.582f, 1e-4);
  EXPECT_NEAR(p.z, a.z + 0.5f, 1e-4);
  const engine::Vec3 e = s.tr("Stack")->EulerAngles();
  for (float angle : {e.x, e.y, e.z}) EXPECT_NEAR(std::fmod(angle + 180, 360) - 180, 0, 1e-3);

  // Steps 0.4 apart; the bottom piece rests on the ground and nothing sinks any more.
  for (int i = 0; i < 4; ++i) {
    const engine::Vec3 q = s.tr("P" + std::to_string(i))->Position();
    EXPECT_NEAR(q.z, landedZ + 0.4f * i, 1e-4) << i;
    EXPECT_NEAR(q.y, 0.5f * i, 1e-4) << i;
  }
  EXPECT_FALSE(firstMove.count(0));  // its step is 0
  ASSERT_TRUE(firstMove.count(1) && firstMove.count(2) && firstMove.count(3));
  EXPECT_EQ(firstMove[2] - firstMove[1], 1);
  EXPECT_EQ(firstMove[3] - firstMove[2], 1);
}
