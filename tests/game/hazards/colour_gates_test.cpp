// Colour gates and multi-colour frame sets: which colour opens them, how the bars
// move, when a check volume stops the character, and the frames' light pulse.
#include "hazard_level.h"

#include "game/hazards/colour_gates.h"
#include "support/scene_error.h"

#include <sstream>

namespace {

using hazardtest::HazardLevel;
using hazardtest::Piece;

// A single gate across the track at `z`: bars at `barScale` in x, the colour on the
// second material of child 2, and a check volume `depth` long.
std::string Gate(const std::string& name, const std::string& colour, float z,
                 float depth = 1, float barScale = 1) {
  // The gate starts with opened false whatever barScale says, so bars can look open on a gate that
  // counts as shut. Keep the order of the children: the sign has to stay third, after the two
  // bars.
  std::ostringstream s;
  s << R"({"name": ")" << name << R"(", "tag": "FramePass", "position": [0, 0, )" << z << R"(],
    "components": [{"type": "FramePass", "triggered": false},
                   {"type": "FramePass_Crossbar", "opened": false}],
    "children": [
      {"name": "Bar0", "position": [-1, 1, 0], "scale": [)" << barScale << R"(, 1, 1]},
      {"name": "Bar1", "position": [1, 1, 0], "scale": [)" << barScale << R"(, 1, 1]},
      {"name": "Sign", "position": [0, 3, 0],
       "components": [{"type": "MeshRenderer", "materials": ["White", ")" << colour << R"("]}]},
      {"name": "Check", "position": [0, 1, 0],
       "components": [{"type": "BoxCollider", "isTrigger": true, "size": [10, 2, )" << depth << R"(]},
                      {"type": "FramePass_CheckToPass"}]}]})";
  return s.str();
}

// One frame of a set at side position `x`, 2 wide; `pulse` adds its light pulse.
std::string Frame(const std::string& name, const std::string& colour, float x, bool pulse) {
  // The check volume is 2 wide and centred on the frame, so a frame at x covers x - 1 to x + 1.
  // The optional pulse component brings its own leading comma, which keeps the component list
  // valid JSON with or without it.
  std::ostringstream s;
  s << R"({"name": ")" << name << R"(", "position": [)" << x << R"(, 0, 0],
    "components": [{"type": "AirportFrame_V3_Crossbars", "opened": false},
                   {"type": "CapsuleCollider", "isTrigger": true, "radius": 0.1, "center": [1, 1, 0]},
                   {"type": "MeshRenderer", "materials": ["White", ")" << colour << R"("]})"
    << (pulse ? R"(, {"type": "AirportFrame_V3_Color"})" : "") << R"(],
    "children": [
      {"name": "Bar0", "components": [{"type": "MeshRenderer", "materials": ["White"]}]},
      {"name": "Bar1", "components": [{"type": "MeshRenderer", "materials": ["White"]}]},
      {"name": "Check", "position": [0, 1, 0],
       "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 1]},
                      {"type": "AirportFrame_V3_CheckToPass"}]}]})";
  return s.str();
}

// A set at `z`: frame 0 across the character's path (x 0), frame 1 beside it (x 4).
std::string FrameSet(float z, const std::string& colour0, const std::string& colour1,
                     bool pulse = false) {
  // The check volumes span x -1 to 1 and 3 to 5, so the character can be in one without touching
  // the other. The triggered flag sits on the set, not on the frames, so both share it.
  return R"({"name": "Set", "position": [0, 0, )" + std::to_string(z) +
         R"(], "components": [{"type": "AirportFrames_V3", "triggered": false}], "children": [)" +
         Frame("Frame0", colour0, 0, pulse) + ", " + Frame("Frame1", colour1, 4, pulse) + "]}";
}

// A mismatch between the bars is reported without ending the test, and the first bar's scale is
// still returned for the caller's own check.
engine::Vec3 BarScale(HazardLevel& f, const std::string& owner) {
  engine::Transform* t = f.Find(owner)->transform();
  const engine::Vec3 bar0 = t->Find("Bar0")->LocalScale();
  EXPECT_EQ(bar0, t->Find("Bar1")->LocalScale()) << "the two bars of " << owner << " differ";
  return bar0;
}

// An open bar is squeezed to nothing along x only. Comparing whole vectors also catches a change
// in y or z.
const engine::Vec3 kOpen(0, 1, 1);
const engine::Vec3 kShut(1, 1, 1);

// A gap of 0 puts all the refreshes into the same frame. Gaps of 3 or 5 are shorter than the 20
// frames a move takes, so the next refresh arrives while the bars are still moving.
struct RefreshCase {
  const char* name;
  std::vector<const char*> colours;  // refreshes of a red gate, `gap` frames apart
  int gap;
  bool open;
};

class GateRefreshTest : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(GateRefreshTest, LastRefreshDecidesOpenness) {
  const RefreshCase& c = GetParam();
  HazardLevel f;
  f.Load({Gate("Gate", "Red", 20)});
  auto* gate = f.Get<game::FramePass>("Gate");
  for (const char* colour : c.colours) {
    gate->Refresh(colour);
    f.Step(c.gap);
  }
  // A move takes a third of a second, 20 frames, so 25 are enough for the last one to end and the
  // bars can be compared exactly.
  f.Step(25);
  EXPECT_EQ(f.Get<game::FramePass_Crossbar>("Gate")->opened, c.open);
  EXPECT_EQ(BarScale(f, "Gate"), c.open ? kOpen : kShut);
}

// Each name becomes part of a test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Sequences, GateRefreshTest,
    ::testing::Values(RefreshCase{"own", {"Red"}, 0, true},
                      RefreshCase{"other", {"Blue"}, 0, false},
                      RefreshCase{"ownTwice", {"Red", "Red"}, 3, true},
                      RefreshCase{"ownThenOther", {"Red", "Blue"}, 3, false},
                      RefreshCase{"alternatingEndsOwn", {"Blue", "Red", "Blue", "Red"}, 5, true},
                      RefreshCase{"alternatingEndsOther", {"Red", "Blue", "Red", "Blue"}, 5, false},
                      RefreshCase{"sameFrame", {"Red", "Blue"}, 0, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Ten of the 20 frames bring the bars halfway, and the tolerance of 0.06 allows for about one
// frame of 0.05. Twelve more frames pass the end, where the scale must be exact.
TEST(GateTest, BarsMoveInAThirdOfASecondFromWhereverTheyAre) {
  HazardLevel f;
  f.Load({Gate("Gate", "Red", 20)});
  auto* gate = f.Get<game::FramePass>("Gate");
  gate->Refresh("Red");
  f.Step(10);
  EXPECT_NEAR(BarScale(f, "Gate").x, 0.5f, 0.06f);
  f.Step(12);
  EXPECT_EQ(BarScale(f, "Gate"), kOpen);
  // A shut from half open still takes the full third of a second.
  gate->Refresh("Red");
  f.Step(25);
  gate->Refresh("Blue");
  f.Step(10);
  EXPECT_NEAR(BarScale(f, "Gate").x, 0.5f, 0.06f);
  f.Step(12);
  EXPECT_EQ(BarScale(f, "Gate"), kShut);
}

// Bars at scale 0 look just like an open gate, but no refresh ever set opened. The stop therefore
// has to depend on that flag and not on where the bars are.
TEST(GateTest, NeverRefreshedGateStopsThePlayerEvenWithOpenLookingBars) {
  HazardLevel f;
  f.Load({Gate("Gate", "Red", 10, 1, /*barScale=*/0)});
  f.StartRun();
  ASSERT_TRUE(f.StepUntil([&] { return f.Stops() == 1; }, 120));
  f.Step(2);  // the pose drawn between steps catches up with the stopped one
  const float stoppedAt = f.PlayerZ();
  // The check volume spans z 9.5 to 10.5, and the character is expected to halt around its near
  // face.
  EXPECT_NEAR(stoppedAt, 9.1f, 0.5f);
  EXPECT_TRUE(f.Get<game::FramePass>("Gate")->triggered);
  EXPECT_EQ(f.Count(engine::HapticsEvent{.ms = 200}), 1);
  f.Step(60);
  // A second later the character must not have crept on, so the stop has to last rather than
  // cancel the speed for one frame.
  EXPECT_NEAR(f.PlayerZ(), stoppedAt, 0.05f);
  EXPECT_FLOAT_EQ(f.Body()->velocity.z, 0);
  EXPECT_EQ(BarScale(f, "Gate"), kOpen) << "the gate never moves its bars by itself";
}

// The red piece is added last and so lies on top; the blue one beneath it must not matter.
// Swapping the two names in Carry would leave the gate shut.
TEST(GateTest, TopPieceOfTheGatesColourLetsThePlayerThrough) {
  HazardLevel f;
  f.Load({Gate("Gate", "Red", 10), Piece("P0", "Blue", -5), Piece("P1", "Red", -6)});
  f.Carry({"P0", "P1"});
  EXPECT_EQ(BarScale(f, "Gate"), kOpen);
  f.StartRun();
  f.StepSeconds(1.5);
  EXPECT_EQ(f.Stops(), 0);
  EXPECT_GT(f.PlayerZ(), 15);
}

// Taking the last piece off leaves no top colour to refresh with, so the red gate stays open and
// the blue one shut. The run then passes z 10 and stops at z 30, and the triggered flags confirm
// which gate did it.
TEST(GateTest, EmptiedStackLeavesEveryGateAsItWas) {
  HazardLevel f;
  f.Load({Gate("RedGate", "Red", 10), Gate("BlueGate", "Blue", 30), Piece("P0", "Red", -5)});
  f.Carry({"P0"});
  f.Stack()->RemoveWithColor("Red");
  ASSERT_EQ(f.Stack()->Count(), 0);
  f.Step(30);
  EXPECT_EQ(BarScale(f, "RedGate"), kOpen);
  EXPECT_EQ(BarScale(f, "BlueGate"), kShut);
  f.StartRun();
  ASSERT_TRUE(f.StepUntil([&] { return f.Stops() == 1; }, 240));
  EXPECT_TRUE(f.Get<game::FramePass>("BlueGate")->triggered);
  EXPECT_FALSE(f.Get<game::FramePass>("RedGate")->triggered);
}

// A depth of 8 makes the volume span z 6 to 14, so at 7.5 the character is already inside. Adding
// the blue piece shuts the gate around it, and the run must still get past 14, because only
// entering a shut gate stops the character.
TEST(GateTest, ShuttingWhileThePlayerIsInsideDoesNothing) {
  HazardLevel f;
  f.Load({Gate("Gate", "Red", 10, /*depth=*/8), Piece("P0", "Red", -5), Piece("P1", "Blue", -6)});
  f.Carry({"P0"});
  f.StartRun();
  ASSERT_TRUE(f.StepUntil([&] { return f.PlayerZ() > 7.5f; }, 120));
  f.Get<game::Luggage>("P1")->AddToStack();
  EXPECT_FALSE(f.Get<game::FramePass_Crossbar>("Gate")->opened);
  f.StepSeconds(1);
  EXPECT_EQ(f.Stops(), 0);
  EXPECT_GT(f.PlayerZ(), 16);
}

// One body for each other layer is dropped from y 3 through the volume, which reaches from y 0 to
// 2. They are spread over x -2 to 2 so that they fall side by side.
TEST(GateTest, OnlyThePlayerLayerCountsInTheCheckVolume) {
  HazardLevel f;
  std::vector<std::string> objects = {Gate("Gate", "Red", 10)};
  int i = 0;
  for (const char* layer : {"Luggage_Ownerless", "Luggage_Taken", "Luggage_Lost", "Dog", "Default"}) {
    std::ostringstream s;
    s << R"({"name": "Visitor)" << i << R"(", "layer": ")" << layer << R"(",
             "position": [)" << (i - 2) << R"(, 3, 10],
             "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "size": [0.4, 0.4, 0.4]}]})";
    objects.push_back(s.str());
    ++i;
  }
  f.Load(objects);
  // They fall through the volume onto the track.
  f.StepSeconds(1);
  // Shows that a body really fell into the volume; otherwise the absence of stops would prove
  // nothing.
  EXPECT_LT(f.Find("Visitor0")->transform()->Position().y, 1.0f);
  EXPECT_EQ(f.Stops(), 0);
  EXPECT_FALSE(f.Get<game::FramePass>("Gate")->triggered);
  // The visitors must not have used up the gate's single stop either, so the character still has
  // to be caught afterwards.
  f.StartRun();
  EXPECT_TRUE(f.StepUntil([&] { return f.Stops() == 1; }, 120)) << "the gate is still armed";
}

TEST(GateTest, StoppingOnceDisarmsTheGateForGood) {
  HazardLevel f;
  f.Load({Gate("Gate", "Red", 10)});
  f.StartRun();
  ASSERT_TRUE(f.StepUntil([&] { return f.Stops() == 1; }, 120));
  // Each pass leaves the volume and enters it again while the gate is still shut. The five frames
  // after each teleport let the physics notice the change.
  for (int pass = 0; pass < 2; ++pass) {
    f.Teleport({0, 0.5f, 5});
    f.Step(5);
    f.Teleport({0, 0.5f, 10});
    f.Step(5);
  }
  EXPECT_EQ(f.Stops(), 1);
  EXPECT_EQ(f.Count(engine::HapticsEvent{.ms = 200}), 1);
}

// Refreshes the set directly, without a stack, so the result depends only on the colours. The
// mixed pairs show that each frame is judged by its own colour, and the last pair that a set may
// have no match.
TEST(FrameSetTest, RefreshOpensEveryFrameOfThatColour) {
  struct Case {
    const char* frame0;
    const char* frame1;
    bool open0, open1;
  };
  for (const Case& c : {Case{"Red", "Red", true, true}, Case{"Red", "Blue", true, false},
                        Case{"Blue", "Red", false, true}, Case{"Blue", "Green", false, false}}) {
    SCOPED_TRACE(std::string(c.frame0) + "/" + c.frame1);
    HazardLevel f;
    f.Load({FrameSet(20, c.frame0, c.frame1)});
    f.Get<game::AirportFrames_V3>("Set")->Refresh("Red");
    f.Step(25);
    EXPECT_EQ(f.Get<game::AirportFrame_V3_Crossbars>("Frame0")->opened, c.open0);
    EXPECT_EQ(f.Get<game::AirportFrame_V3_Crossbars>("Frame1")->opened, c.open1);
    EXPECT_EQ(BarScale(f, "Frame0"), c.open0 ? kOpen : kShut);
    EXPECT_EQ(BarScale(f, "Frame1"), c.open1 ? kOpen : kShut);
  }
}

// The triggered flag belongs to the set, so a stop at the first frame must also disarm the second.
// The teleports enter the other frame first and then return to the first one from outside.
TEST(FrameSetTest, OneStopDisarmsBothFrames) {
  HazardLevel f;
  f.Load({FrameSet(10, "Red", "Blue")});
  f.StartRun();
  ASSERT_TRUE(f.StepUntil([&] { return f.Stops() == 1; }, 120)) << "never refreshed: both shut";
  EXPECT_TRUE(f.Get<game::AirportFrames_V3>("Set")->triggered);
  f.Teleport({4, 0.5f, 10});  // into the other frame's volume
  f.Step(5);
  f.Teleport({0, 0.5f, 5});
  f.Step(5);
  f.Teleport({0, 0.5f, 10});  // and back into the first
  f.Step(5);
  EXPECT_EQ(f.Stops(), 1);
}

// Here the refresh comes from the stack when a piece is added, not from a direct call. A pulse
// belongs to the change from shut to open, so a refresh that leaves a frame as it was must not
// start one.
TEST(FrameSetTest, StackRefreshesTheSetsAndAnOpeningFramePulses) {
  HazardLevel f;
  f.Load({FrameSet(12, "Red", "Blue", /*pulse=*/true), Piece("P0", "Red", -5),
          Piece("P1", "Red", -6)});
  // These point into the renderers' material lists, so later reads see the current colour; the
  // colours copied below are what they are compared with.
  auto* light0 = &f.Find("Frame0")->GetComponent<engine::MeshRenderer>()->materials[1];
  auto* light1 = &f.Find("Frame1")->GetComponent<engine::MeshRenderer>()->materials[1];
  const engine::Color red = light0->color;
  const engine::Color blue = light1->color;

  f.Get<game::Luggage>("P0")->AddToStack();
  EXPECT_TRUE(f.Get<game::AirportFrame_V3_Crossbars>("Frame0")->opened);
  EXPECT_FALSE(f.Get<game::AirportFrame_V3_Crossbars>("Frame1")->opened);
  // Six frames is halfway through the 12-frame fade to grey, when the colour differs clearly from
  // red.
  f.Step(6);
  EXPECT_NE(light0->color, red) << "the frame that opened fades towards grey";
  EXPECT_EQ(light1->color, blue) << "a frame that stays shut does not pulse";
  // Two rounds of 12 frames to grey and 20 back take 64 frames, a little over a second, so the
  // pulse is finished by now.
  f.StepSeconds(1.2);
  EXPECT_EQ(light0->color, red);

  // A second piece of the same colour keeps the frame open: no new pulse.
  f.Get<game::Luggage>("P1")->AddToStack();
  // A new pulse would be halfway to grey at this point, so an unchanged red shows that none was
  // started.
  f.Step(6);
  EXPECT_EQ(light0->color, red);

  f.StartRun();
  f.StepSeconds(1.5);
  EXPECT_EQ(f.Stops(), 0);
  EXPECT_GT(f.PlayerZ(), 16);
}

TEST(FrameSetTest, PulseFadesToGreyAndBackTwiceAndRestartsFromTheLightColour) {
  HazardLevel f;
  f.Load({FrameSet(20, "Red", "Blue", /*pulse=*/true)});
  engine::GameObject* frame = f.Find("Frame0");
  engine::Material* light = &frame->GetComponent<engine::MeshRenderer>()->materials[1];
  engine::Material* bar = &frame->transform()->Find("Bar1")->gameObject()
                               ->GetComponent<engine::MeshRenderer>()->materials[0];
  const engine::Color red = light->color;
  const engine::Color grey{0.5f, 0.5f, 0.5f, 1};
  // The largest difference over red, green and blue; alpha is left out.
  auto gap = [](engine::Color a, engine::Color b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
  };
  auto* pulse = frame->GetComponent<game::AirportFrame_V3_Color>();

  // Grey is written exactly once per fade (at its end), the light colour at the end of
  // each way back; every other frame lies in between.
  pulse->Pulse();
  std::vector<int> greyAt, redAt;
  for (int frameNo = 1; frameNo <= 90; ++frameNo) {
    f.Step(1);
    if (light->color == grey) greyAt.push_back(frameNo);
    if (light->color == red) redAt.push_back(frameNo);
  }
  ASSERT_EQ(greyAt.size(), 2u);
  EXPECT_NEAR(greyAt[0], 12, 1);                // 0.2 s to grey
  EXPECT_NEAR(greyAt[1] - greyAt[0], 33, 2);    // a third of a second back, 0.2 s to grey
  ASSERT_FALSE(redAt.empty());
  EXPECT_NEAR(redAt[0] - greyAt[0], 20, 1);     // back to the light colour
  ASSERT_GE(redAt.size(), 2u);
  EXPECT_NEAR(redAt[1], greyAt[1] + 20, 1) << "the pulse ends after two rounds";
  // One entry for the first return, then one for each frame from the second return to frame 90. If
  // that return comes at frame 65, this makes 1 + 26 = 27 entries.
  EXPECT_EQ(redAt.size(), 1 + (90 - redAt[1] + 1)) << "and rests at the light colour";
  // The bars only have to come near the light colour, unlike the light itself, which must match it
  // exactly.
  EXPECT_LT(gap(bar->color, red), 0.05f) << "the bars end close to the light colour";

  pulse->Pulse();
  f.Step(6);
  // Restarts while the light is partly grey. The pulse has to remember the true light colour:
  // taking the faded one as its base would make it end on the wrong colour, which the last checks
  // would catch.
  pulse->Pulse();  // restarts: the first step writes the light colour at once
  EXPECT_EQ(light->color, red);
  EXPECT_EQ(bar->color, red);
  f.StepSeconds(1.2);
  EXPECT_EQ(light->color, red);
  EXPECT_LT(gap(bar->color, red), 0.05f);
}

TEST(GateSceneTest, MissingPiecesOfAGateAreNamedErrors) {
  struct Case {
    std::string object;
    const char* mentions;
  };
  // Without the sign there is no third child to read the gate's colour from. The other case is a
  // set that holds one frame where it needs two.
  const std::string noSign =
      R"({"name": "Gate", "tag": "FramePass", "components": [{"type": "FramePass"}, {"type": "FramePass_Crossbar"}],
          "children": [{"name": "Bar0"}, {"name": "Bar1"}]})";
  const std::string oneFrame =
      R"({"name": "Set", "components": [{"type": "AirportFrames_V3"}], "children": [)" +
      Frame("Frame0", "Red", 0, false) + "]}";
  for (const Case& c : {Case{noSign, "colorName"}, Case{oneFrame, "frame"}}) {
    HazardLevel f;
    // The load runs inside the lambda so that its error can be caught and its text searched for
    // the missing field.
    testsupport::ExpectSceneError([&] { f.Load({c.object}); }, {c.mentions});
  }
}

}  // namespace
