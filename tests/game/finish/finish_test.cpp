// Finish thresholds and outcome flags, the multiplier scale and the progress slider,
// each driven through the real stack by picking pieces up and throwing them off.
#include "finish_level.h"
#include "game/finish/finish.h"
#include "game/finish/player_finish.h"
#include "game/luggage/luggage.h"
#include "game/luggage/stack.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "support/scene_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using engine::Color;
using engine::Vec3;
using finishtest::LevelRun;
using finishtest::LevelSetup;
using game::Finish;
using game::Player_Finish;
using game::Stack;
using game::UI_Scale;
using game::XScale;

namespace {

// Picks up through the piece's own Luggage component, so the stack, the flags, the scale and the
// slider react as they do in play. Piece i must exist: a level made with n pieces has Piece0 to
// Piece(n-1), and a higher index would dereference a failed lookup.
void Take(LevelRun& r, int i) {
  r.f.Find("Piece" + std::to_string(i))->GetComponent<game::Luggage>()->AddToStack();
}
void ThrowTopOff(LevelRun& r) {
  // The stack's list runs from bottom to top, so back() is the top piece. The list must not be
  // empty, since back() on an empty one is undefined; callers throw off no more than they took.
  auto* stack = r.f.Get<Stack>("Stack");
  stack->GetList().back()->gameObject()->GetComponent<game::Luggage>()->RemoveFromStack(true,
                                                                                          true);
}

struct Flags {
  bool success, tryToSuccess, fail;
  // Lets EXPECT_EQ compare a whole outcome at once; the stream operator below makes a mismatch
  // readable in the failure message.
  bool operator==(const Flags&) const = default;
};
// Copies the static flags in the order of the struct's fields. The order matters because the
// values are matched by position, here and in the expected triples.
Flags Now() { return {Player_Finish::success, Player_Finish::tryToSuccess, Player_Finish::fail}; }
std::ostream& operator<<(std::ostream& o, const Flags& f) {
  return o << "{success " << f.success << ", try " << f.tryToSuccess << ", fail " << f.fail
           << "}";
}

// The live cells of the scale, bottom first.
std::vector<engine::Transform*> Cells(LevelRun& r) {
  // The pointers hold only until the stack next changes, because a rebuild throws cells away.
  // Fetch the cells again after each pick-up or removal.
  return r.f.Find("xScale")->transform()->Children();
}
Color CellColour(engine::Transform* cell) {
  // The scale tints the second material slot of a cell, so the template needs at least two
  // materials.
  return cell->gameObject()->GetComponent<engine::MeshRenderer>()->materials[1].color;
}
void ExpectColour(const Color& c, const Color& want) {
  EXPECT_NEAR(c.r, want.r, 1e-4);
  EXPECT_NEAR(c.g, want.g, 1e-4);
  EXPECT_NEAR(c.b, want.b, 1e-4);
  EXPECT_NEAR(c.a, want.a, 1e-4);
}

struct Count {
  int pieces;
  Flags flags;
};
// The counts sit on both sides of each threshold: the threshold itself must still give the lower
// outcome, and one piece more the higher one.
struct ThresholdCase {
  int total, trying, success, capacity;
  std::vector<Count> counts;  // in rising order
};

TEST(FinishCounts, ThresholdsAndFlagsFollowTheStackCount) {
  // The rows agree with a half, three quarters and 1.3 times the total, each rounded down: 7 gives
  // 3, 5 and 9. A total of 1 gives 0, 0 and 1, so a single piece goes straight from fail to
  // success without a try-only step.
  const ThresholdCase cases[] = {
      {1, 0, 0, 1, {{0, {false, false, true}}, {1, {true, true, false}}}},
      {7, 3, 5, 9,
       {{3, {false, false, true}}, {4, {false, true, false}}, {5, {false, true, false}},
        {6, {true, true, false}}}},
      {10, 5, 7, 13,
       {{5, {false, false, true}}, {6, {false, true, false}}, {7, {false, true, false}},
        {8, {true, true, false}}}},
      {20, 10, 15, 26,
       {{10, {false, false, true}}, {11, {false, true, false}}, {15, {false, true, false}},
        {16, {true, true, false}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("T = " + std::to_string(c.total));
    // Rising order makes the last count the largest, so the level gets just enough pieces for the
    // whole row.
    LevelRun r(LevelSetup{.totalQuantity = c.total, .pieces = c.counts.back().pieces});
    auto* finish = r.f.Get<Finish>("Finish");
    EXPECT_EQ(finish->QuantityForTrying(), c.trying);
    EXPECT_EQ(finish->QuantityForSuccess(), c.success);
    EXPECT_EQ(r.f.Get<XScale>("xScale")->Capacity(), c.capacity);
    // Kept across the counts, so each step adds only the missing pieces to the same stack. For the
    // total of 7 the first step takes three pieces and each later one takes a single piece.
    int taken = 0;
    for (const auto& count : c.counts) {
      while (taken < count.pieces) Take(r, taken++);
      EXPECT_EQ(Now(), count.flags) << count.pieces << " pieces";
    }
  }
}

TEST(FinishCounts, StackEmptiedByRemovalsFailsAndShowsNoCells) {
  // Eight pieces are one more than the success threshold of 7, so the run starts from full success
  // and has to lose it all.
  LevelRun r(LevelSetup{.totalQuantity = 10, .pieces = 8});
  for (int i = 0; i < 8; ++i) Take(r, i);
  r.f.Step(30);
  ASSERT_EQ(Now(), (Flags{true, true, false}));
  // No frame runs between these removals and the checks, so flags and cells must be up to date as
  // soon as the last removal returns.
  for (int i = 0; i < 8; ++i) ThrowTopOff(r);
  EXPECT_EQ(r.f.Get<Stack>("Stack")->Count(), 0);
  EXPECT_EQ(Now(), (Flags{false, false, true}));
  EXPECT_TRUE(Cells(r).empty());
}

TEST(FinishCounts, LevelStartRefreshesFlagsLeftByAnEarlierLevel) {
  // The flags are static and outlive a level. They are set here to the opposite of what an empty
  // stack gives, so the check passes only if loading the level overwrites all three.
  Player_Finish::success = Player_Finish::tryToSuccess = true;
  Player_Finish::fail = false;
  LevelRun r(LevelSetup{.totalQuantity = 10});
  EXPECT_EQ(Now(), (Flags{false, false, true})) << "an untouched stack is a fail";
}

TEST(FinishTrigger, OnlyThePlayerStartsTheFinish) {
  LevelRun r(LevelSetup{.totalQuantity = 10, .pieces = 1});
  auto* finish = r.f.Get<Finish>("Finish");
  auto* stack = r.f.Find("Stack")->transform();
  auto* piece = r.f.Find("Piece0")->GetComponent<engine::BoxCollider>();
  // The trigger is called directly with a chosen collider, which leaves out the physics step and
  // tests only how Finish tells the player from other objects.
  finish->OnTriggerEnter(*piece);
  // Gives a wrongly started finish a frame to show itself before the parent is checked.
  r.f.Step();
  EXPECT_EQ(stack->Parent(), r.f.Find("Player")->transform()) << "a piece is ignored";
  // Here the parent is read with no frame in between: the stack must be detached inside the call
  // itself.
  finish->OnTriggerEnter(*r.f.Find("Player")->GetComponent<engine::CapsuleCollider>());
  EXPECT_EQ(stack->Parent(), nullptr) << "the stack falls";
}

TEST(MultiplierScale, CellsOfTheTwentyPieceExampleStackAndColourByBand) {
  // 26 pieces fill the scale for a total of 20 exactly, so the last cell of the top band can be
  // checked too.
  LevelRun r(LevelSetup{.totalQuantity = 20, .pieces = 26, .pieceHeight = 0.5f});
  for (int i = 0; i < 26; ++i) Take(r, i);
  const auto cells = Cells(r);
  ASSERT_EQ(cells.size(), 26u);
  // A band starts at the cell whose index equals its threshold, here 10 for yellow and 15 for
  // green. Within a band the brightness rises from 0.8 by 0.4 times the cell's place over the
  // band's length: cell 5 of the 10 red ones gives 0.8 + 0.4 * 5 / 10 = 1.0, and cell 25, at place
  // 10 of 11 green ones, gives about 1.164.
  ExpectColour(CellColour(cells[0]), {0.8f, 0, 0, 1});
  ExpectColour(CellColour(cells[5]), {1.0f, 0, 0, 1});
  ExpectColour(CellColour(cells[10]), {1, 0.8f, 0, 1});
  ExpectColour(CellColour(cells[15]), {0, 0.8f, 0, 1});
  ExpectColour(CellColour(cells[25]), {0, 0.8f + 0.4f * 10 / 11, 0, 1});
  EXPECT_EQ(CellColour(cells[25]).g > 1.0f, true) << "bright green is stored unclamped";

  const float y0 = cells[0]->LocalPosition().y;
  EXPECT_FLOAT_EQ(y0, 0.2f) << "the bottom cell keeps the template's height";
  for (int i = 0; i < 26; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(cells[i]->LocalScale().y, 0.5f);
    // Equal heights of 0.5 make the positions a plain series: cell 25 sits at 0.2 + 12.5 = 12.7.
    EXPECT_NEAR(cells[i]->LocalPosition().y, y0 + 0.5f * i, 1e-4);
    EXPECT_FLOAT_EQ(cells[i]->LocalScale().x, 0.6f);
    ASSERT_EQ(cells[i]->ChildCount(), 1);
    const engine::Transform* marker = cells[i]->GetChild(0);
    EXPECT_NEAR(marker->LocalPosition().y, 0.5f, 1e-5);
    EXPECT_NEAR(marker->LocalPosition().x, 0.0f, 1e-5);
    // The marker is a child of a scaled cell, so its local scale would not show the size it is
    // drawn at. The lossy scale includes the parents and must come out equal in x and y.
    const Vec3 s = marker->LossyScale();
    EXPECT_NEAR(s.y, 0.3f, 1e-4) << "the cell's stretch does not stretch its marker";
    EXPECT_NEAR(s.x, 0.3f, 1e-4);
  }
}

TEST(MultiplierScale, CellsOfMixedSizesSitFlushOnTheOneBelow) {
  const float heights[] = {0.3f, 0.7f, 0.45f, 0.6f};
  finishtest::Json level = finishtest::Level(LevelSetup{.totalQuantity = 4, .pieces = 4});
  for (int i = 0; i < 4; ++i) {
    finishtest::Json& piece = finishtest::ObjectNamed(level, "Piece" + std::to_string(i));
    // Index 1 is the y size of the collider, which the scale uses as the height of the cell.
    piece["set"]["BoxCollider"]["size"][1] = heights[i];
  }
  LevelRun r(std::vector<finishtest::Json>{level});
  for (int i = 0; i < 4; ++i) Take(r, i);
  const auto cells = Cells(r);
  ASSERT_EQ(cells.size(), 4u);
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(cells[i]->LocalScale().y, heights[i]);
    // The step up is the full height of the cell below, so a cell's position is its bottom edge.
    // From cell 0 to cell 1 it is 0.3; with centred cells it would be the mean of both heights,
    // 0.5.
    EXPECT_NEAR(cells[i]->LocalPosition().y, cells[i - 1]->LocalPosition().y + heights[i - 1],
                1e-5);
  }
}

TEST(MultiplierScale, OnePieceTotalGivesOneGreenCell) {
  LevelRun r(LevelSetup{.totalQuantity = 1, .pieces = 1});
  Take(r, 0);
  // With both thresholds at 0 the red and yellow bands have no cells, so the very first cell opens
  // the green band.
  const auto cells = Cells(r);
  ASSERT_EQ(cells.size(), 1u);
  ExpectColour(CellColour(cells[0]), {0, 0.8f, 0, 1});
}

// Beyond its capacity the scale shows no further cells; beyond the marker templates
// a cell comes without a marker.
TEST(MultiplierScale, PiecesBeyondCapacityOrMarkersAreShownSafely) {
  {
    SCOPED_TRACE("more pieces than capacity");
    LevelRun r(LevelSetup{.totalQuantity = 1, .pieces = 3});
    for (int i = 0; i < 3; ++i) Take(r, i);
    EXPECT_EQ(Cells(r).size(), 1u);
    r.f.Get<XScale>("xScale")->Colorize(2);  // no cell there: nothing happens
    // Two pieces are still carried, more than the capacity of 1, so the one cell must stay.
    ThrowTopOff(r);
    EXPECT_EQ(Cells(r).size(), 1u);
  }
  {
    SCOPED_TRACE("more pieces than markers");
    // A total of 7 has room for 9 cells, so only the two markers run out here, not the capacity.
    LevelRun r(LevelSetup{.totalQuantity = 7, .pieces = 4, .markers = 2});
    for (int i = 0; i < 4; ++i) Take(r, i);
    const auto cells = Cells(r);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[1]->ChildCount(), 1);
    EXPECT_EQ(cells[2]->ChildCount(), 0);
    EXPECT_EQ(cells[3]->ChildCount(), 0);
    // A cell without a marker is still coloured. Index 3 equals the trying threshold of 7, so it
    // is the first yellow cell.
    ExpectColour(CellColour(cells[3]), {1, 0.8f, 0, 1});
  }
}

TEST(MultiplierScale, EveryRebuildThrowsTheOldCellsAway) {
  LevelRun r(LevelSetup{.totalQuantity = 10, .pieces = 4});
  Take(r, 0);
  // A weak reference turns false once its object is destroyed, whereas a plain pointer would
  // dangle and could not be tested.
  engine::WeakRef<engine::GameObject> first(Cells(r)[0]->gameObject());
  Take(r, 1);
  EXPECT_FALSE(first) << "the first rebuild's cell is gone";
  ASSERT_EQ(Cells(r).size(), 2u);

  // Two changes within one frame: only the second rebuild's cells remain.
  std::vector<engine::WeakRef<engine::GameObject>> before;
  for (auto* c : Cells(r)) before.emplace_back(c->gameObject());
  Take(r, 2);
  Take(r, 3);
  for (auto& c : before) EXPECT_FALSE(c);
  EXPECT_EQ(Cells(r).size(), 4u);
  // A later frame must neither bring old cells back nor take current ones away.
  r.f.Step();
  EXPECT_EQ(Cells(r).size(), 4u);
  int live = 0;
  // Searches the whole world, not just the scale's children, so that cells detached from the scale
  // but left alive are counted as well.
  for (auto* o : r.f.world().Objects())
    if (o->Name() == "Cell" && !o->IsDestroyed()) ++live;
  EXPECT_EQ(live, 4);

  r.f.Get<XScale>("xScale")->Remove();
  EXPECT_EQ(Cells(r).size(), 3u) << "Remove takes the top cell only";
}

// Whatever the stack did before, the cells are what one build from the stack's list
// gives, bit for bit, and in the creation order of new copies (cells that would come
// out the same are brought back rather than copied).
TEST(MultiplierScale, CellsAfterChangesEqualAFreshBuildOfTheSameList) {
  // All heights differ, so a cell built for the wrong piece shows up in its scale and in the
  // position of those above it.
  const float heights[] = {0.3f, 0.7f, 0.45f, 0.6f, 0.5f};
  finishtest::Json level = finishtest::Level(LevelSetup{.totalQuantity = 4, .pieces = 5});
  for (int i = 0; i < 5; ++i) {
    finishtest::Json& piece = finishtest::ObjectNamed(level, "Piece" + std::to_string(i));
    piece["set"]["BoxCollider"]["size"][1] = heights[i];
  }
  struct Case {
    const char* name;
    std::function<void(LevelRun&)> changes;
    std::vector<int> list;  // the pieces carried after the changes, bottom first
  };
  // Finds the piece by number rather than by place, so it can pull one out from under others.
  auto throwOff = [](LevelRun& r, int i) {
    r.f.Find("Piece" + std::to_string(i))->GetComponent<game::Luggage>()->RemoveFromStack(true,
                                                                                           true);
  };
  // The list is what is left after the changes. With piece 1 gone from the middle, piece 2 becomes
  // cell 1: it takes height 0.45 and sits 0.3 above cell 0, where piece 1's cell was.
  const Case cases[] = {
      {"pick-ups", [](LevelRun& r) { for (int i = 0; i < 4; ++i) Take(r, i); }, {0, 1, 2, 3}},
      {"the top thrown off", [](LevelRun& r) { for (int i = 0; i < 4; ++i) Take(r, i);
                                               ThrowTopOff(r); }, {0, 1, 2}},
      {"a middle piece thrown off", [&](LevelRun& r) { for (int i = 0; i < 4; ++i) Take(r, i);
                                                       throwOff(r, 1); }, {0, 2, 3}},
      {"frames between pick-ups", [](LevelRun& r) { for (int i = 0; i < 4; ++i) { Take(r, i);
                                                                                 r.f.Step(); } },
       {0, 1, 2, 3}},
      {"beyond the capacity and back", [](LevelRun& r) { for (int i = 0; i < 5; ++i) Take(r, i);
                                                         ThrowTopOff(r); ThrowTopOff(r); },
       {0, 1, 2}},
  };
  // Compares bytes, which is stricter than a tolerance or even ==, as 0 and -0 differ. It suits
  // only plain values without padding, such as these vectors, rotations and colours.
  auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelRun changed(std::vector<finishtest::Json>{level});
    c.changes(changed);
    // Taken after the changes and before the second level exists. Cells of the changed level must
    // have lower ids, so building the fresh level cannot have replaced them.
    const uint64_t madeBefore = engine::NextId();
    LevelRun fresh(std::vector<finishtest::Json>{level});
    for (int i : c.list) Take(fresh, i);
    const auto got = Cells(changed), want = Cells(fresh);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(same(got[i]->LocalPosition(), want[i]->LocalPosition()));
      EXPECT_TRUE(same(got[i]->LocalRotation(), want[i]->LocalRotation()));
      EXPECT_TRUE(same(got[i]->LocalScale(), want[i]->LocalScale()));
      EXPECT_TRUE(same(CellColour(got[i]), CellColour(want[i])));
      ASSERT_EQ(got[i]->ChildCount(), want[i]->ChildCount());
      for (int k = 0; k < got[i]->ChildCount(); ++k) {
        const engine::Transform *m = got[i]->GetChild(k), *n = want[i]->GetChild(k);
        EXPECT_TRUE(same(m->LocalPosition(), n->LocalPosition()));
        EXPECT_TRUE(same(m->LocalRotation(), n->LocalRotation()));
        EXPECT_TRUE(same(m->LocalScale(), n->LocalScale()));
      }
      // Ids must rise from bottom to top, as they would if the cells had just been made in that
      // order.
      if (i > 0) EXPECT_GT(got[i]->gameObject()->Id(), got[i - 1]->gameObject()->Id());
      EXPECT_LT(got[i]->gameObject()->Id(), madeBefore);
    }
  }
}

TEST(MultiplierScale, MarkersShiftTowardsTheSideOfThePlayer) {
  struct Case {
    float playerX, target;
  };
  // The limit itself belongs to the lower side: at exactly 2.0 the markers go to -3, and just
  // above it to 1.
  for (const Case c : {Case{2.0f, -3.0f}, Case{2.01f, 1.0f}, Case{-1.0f, -3.0f}}) {
    SCOPED_TRACE(c.playerX);
    LevelRun r(LevelSetup{.totalQuantity = 10, .pieces = 2});
    Take(r, 0);
    Take(r, 1);
    auto* player = r.f.Find("Player")->transform();
    auto p = player->Position();
    player->SetPosition({c.playerX, p.y, p.z});
    auto* scale = r.f.Get<XScale>("xScale");
    // Called after the player is moved, because the side is chosen from the player's position.
    scale->AdjustX();
    // The shift takes several frames. The tolerance of 0.05 allows for the last bit of travel,
    // while the markers must match the scale's current value at whatever point it has reached.
    r.f.Step(30);
    EXPECT_NEAR(scale->XPosition(), c.target, 0.05);
    for (auto* cell : Cells(r))
      EXPECT_FLOAT_EQ(cell->GetChild(0)->LocalPosition().x, scale->XPosition());
  }
}

TEST(ProgressSlider, FullAndPinkAtTheFirstSuccessCount) {
  LevelRun r(LevelSetup{.totalQuantity = 10, .pieces = 9});  // success from 8 pieces
  auto* slider = r.f.Find("Slider")->GetComponent<engine::Slider>();
  auto* fill = r.f.Find("Fill")->GetComponent<engine::Image>();
  auto* ui = r.f.Get<UI_Scale>("Slider");
  for (int i = 0; i < 7; ++i) Take(r, i);
  // The slider moves to its target over time, so a second passes before each reading.
  r.f.StepSeconds(1.0);
  // The slider shows the count over the first success count: 7 of 8 is 0.875, still white.
  EXPECT_NEAR(slider->Value(), 7.0f / 8.0f, 1e-3);
  ExpectColour(fill->color, {1, 1, 1, 1});

  Take(r, 7);
  r.f.StepSeconds(1.0);
  EXPECT_NEAR(slider->Value(), slider->maxValue, 1e-3);
  ExpectColour(fill->color, {1, 0.5f, 1, 1});

  Take(r, 8);
  r.f.StepSeconds(1.0);
  // Nine pieces give a target of 9 / 8 = 1.125. The UI_Scale value keeps the excess while the
  // slider itself stops at its maximum.
  EXPECT_GT(ui->Value(), slider->maxValue) << "the target is not clamped";
  EXPECT_EQ(slider->Value(), slider->maxValue) << "the slider stays full";

  // Two pieces must go, from 9 to 7, to fall below the success count; the pink then has to turn
  // back to white.
  ThrowTopOff(r);
  ThrowTopOff(r);
  r.f.StepSeconds(1.0);
  EXPECT_NEAR(slider->Value(), 7.0f / 8.0f, 1e-3);
  ExpectColour(fill->color, {1, 1, 1, 1});
}

}  // namespace

namespace {

// A level missing what a finish class needs fails to load with an error naming the
// scene file, the class and the field, instead of crashing later.
TEST(FinishScene, MissingCollaboratorsAreNamedSceneErrors) {
  using finishtest::ComponentOf;
  using finishtest::Json;
  using finishtest::ObjectNamed;
  struct Case {
    const char* field;
    const char* owner;
    std::function<void(Json&)> breakIt;
  };
  // Each edit removes one thing a class looks for: a field, a child object, a name or a tag. The
  // child indices follow the order in the test level, so reordering those children means changing
  // them here.
  const Case cases[] = {
      {"xScaleCell", "XScale",
       [](Json& s) { ComponentOf(ObjectNamed(s, "xScale"), "XScale").erase("xScaleCell"); }},
      {"fillImage", "UI_Scale",
       [](Json& s) { ObjectNamed(s, "Canvas")["children"][2].erase("children"); }},
      {"rods", "JumpingPlatform",
       [](Json& s) { ObjectNamed(s, "JumpingPlatform")["children"].erase(3); }},
      {"groundTransform", "Player_Finish", [](Json& s) { ObjectNamed(s, "Ground")["name"] = "Floor"; }},
      {"aircraft", "Player_Finish", [](Json& s) { ObjectNamed(s, "Aircraft")["tag"] = "Untagged"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // Built anew for each case, since the edit changes it in place and would otherwise carry over
    // to the next one.
    Json level = finishtest::Level(LevelSetup{});
    c.breakIt(level);
    // Loading happens in the constructor, so the LevelRun has to be made inside the lambda for the
    // error to be caught.
    testsupport::ExpectSceneError([&] { LevelRun r(std::vector<Json>{level}); },
                                  {"levels/level1.json", c.owner, c.field});
  }
}

}  // namespace
