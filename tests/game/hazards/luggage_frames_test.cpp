// Security frames: the flasher and glass frames take every carried piece of their
// colour once, the lamp frame knocks off exactly one carried piece, and the lamps
// turn a fixed step per frame.
#include "hazard_level.h"

#include "game/hazards/luggage_frames.h"
#include "support/scene_error.h"

#include <cstring>
#include <sstream>

namespace {

using hazardtest::HazardLevel;
using hazardtest::Piece;

// A see-through material of colour name `colour` (alpha 0.35).
std::string Glass(const std::string& colour) {
  // The colour goes into the material's name only; the base is the same "Glass" for every colour.
  return R"({"base": "Glass", "name": ")" + colour + R"("})";
}

// A trigger across the track at `z`, `height` tall from the ground.
std::string Volume(float height) {
  std::ostringstream s;
  // The centre sits at half the height, so the box stands on the ground: height 6 gives centre 3
  // and a span from 0 to 6.
  s << R"({"type": "BoxCollider", "isTrigger": true, "size": [10, )" << height
    << R"(, 1], "center": [0, )" << height / 2 << ", 0]}";
  return s.str();
}

// The glass comes second in the material list, as on the posts of GlassFrame, because Alphas reads
// index 1 for both kinds.
std::string FlasherFrame(const std::string& colour, float z) {
  return R"({"name": "Frame", "position": [0, 0, )" + std::to_string(z) + R"(],
    "components": [)" + Volume(1) + R"(, {"type": "AirportFrame"}],
    "children": [{"name": "Flasher", "position": [0, 3, 0],
                  "components": [{"type": "MeshRenderer", "materials": ["White", )" +
         Glass(colour) + "]}]}]}";
}

// `renderer` is pasted straight after the position, so it must be empty or begin with a comma.
// `lampPath` is the JSON of the post's child object.
std::string Post(const std::string& name, float x, const std::string& renderer,
                 const std::string& lampPath) {
  std::ostringstream s;
  s << R"({"name": ")" << name << R"(", "position": [)" << x << R"(, 0, 0])" << renderer
    << R"(, "children": [)" << lampPath << "]}";
  return s.str();
}

std::string GlassFrame(const std::string& colour, float z) {
  const std::string renderer =
      R"(, "components": [{"type": "MeshRenderer", "materials": ["White", )" + Glass(colour) + "]}]";
  const std::string lamp = R"({"name": "Lamp", "position": [0, 3, 0]})";
  return R"({"name": "Frame", "position": [0, 0, )" + std::to_string(z) + R"(],
    "components": [)" + Volume(1) + R"(, {"type": "FrameRemover"}],
    "children": [)" + Post("Post0", -2, renderer, lamp) + ", " + Post("Post1", 2, renderer, lamp) +
         "]}";
}

// Tall enough to take in the character and every piece on its stack.
std::string LampFrame(float z) {
  // The lamp hangs one level deeper here than in GlassFrame, under an "Arm", and the posts have no
  // renderer of their own.
  const std::string lamp = R"({"name": "Arm", "children": [{"name": "Lamp", "position": [0, 3, 0]}]})";
  return R"({"name": "Frame", "position": [0, 0, )" + std::to_string(z) + R"(],
    "components": [)" + Volume(6) + R"(, {"type": "AirportFrames"}],
    "children": [)" + Post("Post0", -2, "", lamp) + ", " + Post("Post1", 2, "", lamp) + "]}";
}

std::string LayerOf(HazardLevel& f, const std::string& object) {
  return f.world().LayerName(f.Find(object)->Layer());
}

// Alpha of every glass-like material the frame fades (the flasher's, or both posts').
std::vector<float> Alphas(HazardLevel& f) {
  // Only direct children with a MeshRenderer count: one value for the flasher frame, two for the
  // glass frame.
  std::vector<float> out;
  engine::Transform* frame = f.Find("Frame")->transform();
  for (engine::Transform* child : frame->Children())
    if (auto* r = child->gameObject()->GetComponent<engine::MeshRenderer>())
      out.push_back(r->materials[1].color.a);
  return out;
}

struct ColourFrame {
  const char* name;
  std::string (*make)(const std::string& colour, float z);
};

// GoogleTest finds this overload through the parameter's namespace and prints the name in place of
// raw bytes.
void PrintTo(const ColourFrame& c, std::ostream* os) { *os << c.name; }

class ColourFrameTest : public ::testing::TestWithParam<ColourFrame> {};

TEST_P(ColourFrameTest, TakesEveryPieceOfItsColourWhereverItIsAndOnlyOnce) {
  HazardLevel f;
  f.Load({GetParam().make("Red", 8), Piece("R0", "Red", -5), Piece("B1", "Blue", -6),
          Piece("R2", "Red", -7), Piece("G3", "Green", -8), Piece("R4", "Red", -9),
          Piece("R5", "Red", -10)});
  // R5 is left out on purpose: it is the red piece kept for the second pass.
  f.Carry({"R0", "B1", "R2", "G3", "R4"});
  f.StartRun();
  f.StepSeconds(1.0);  // through the frame at z 8
  // The red pieces sat at the bottom, middle and top of the stack, and the two that stay keep
  // their order.
  EXPECT_EQ(f.Carried(), (std::vector<std::string>{"B1", "G3"}));
  for (const char* lost : {"R0", "R2", "R4"}) EXPECT_EQ(LayerOf(f, lost), "Luggage_Lost") << lost;
  EXPECT_EQ(f.Stops(), 0) << "a security frame never stops the run";

  // The frame's light turns opaque over about one second; meanwhile it is on its way.
  for (float a : Alphas(f)) EXPECT_GT(a, 0.35f);
  f.StepSeconds(1.0);
  for (float a : Alphas(f)) EXPECT_NEAR(a, 1.0f, 1e-3f);

  // A second pass with a red piece on top takes nothing.
  f.Carry({"R5"});
  // Back in front of the frame at z 8, so that the run crosses it a second time.
  f.Teleport({0, 0.5f, 2});
  f.StepSeconds(1.0);
  // Shows that the frame really was crossed again; otherwise the unchanged stack below would prove
  // nothing.
  EXPECT_GT(f.PlayerZ(), 10);
  EXPECT_EQ(f.Carried(), (std::vector<std::string>{"B1", "G3", "R5"}));
}

// The first pass carries blue only, yet it uses up the frame's single firing, so the red piece
// brought later gets through.
TEST_P(ColourFrameTest, FiresEvenWithNothingOfItsColour) {
  HazardLevel f;
  f.Load({GetParam().make("Red", 8), Piece("B0", "Blue", -5), Piece("R1", "Red", -6)});
  f.Carry({"B0"});
  f.StartRun();
  f.StepSeconds(2.0);
  EXPECT_EQ(f.Carried(), (std::vector<std::string>{"B0"}));
  for (float a : Alphas(f)) EXPECT_NEAR(a, 1.0f, 1e-3f) << "the alert played";
  f.Carry({"R1"});
  f.Teleport({0, 0.5f, 2});
  f.StepSeconds(1.0);
  EXPECT_EQ(f.Carried(), (std::vector<std::string>{"B0", "R1"}));
}

// Each test runs once per frame kind. The last argument supplies the test name's suffix, which has
// to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Frames, ColourFrameTest,
                         ::testing::Values(ColourFrame{"Flasher", FlasherFrame},
                                           ColourFrame{"Glass", GlassFrame}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(LampFrameTest, TakesExactlyOnePieceThoughSeveralEnterInTheSameStep) {
  HazardLevel f;
  f.Load({LampFrame(8), Piece("P0", "Red", -5), Piece("P1", "Blue", -6), Piece("P2", "Green", -7),
          Piece("P3", "Red", -8)});
  f.Carry({"P0", "P1", "P2"});
  f.StartRun();
  f.StepSeconds(1.5);
  ASSERT_GT(f.PlayerZ(), 12);
  EXPECT_EQ(f.Stack()->Count(), 2);
  int lost = 0;
  // Each comparison adds 0 or 1. The test leaves open which piece is lost and requires only that
  // the total is one.
  for (const char* p : {"P0", "P1", "P2"}) lost += LayerOf(f, p) == "Luggage_Lost";
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(f.Count(engine::HapticsEvent{.ms = 20}), 3 + 1) << "three pick-ups, one throw-off";

  f.Carry({"P3"});
  f.Teleport({0, 0.5f, 2});
  f.StepSeconds(1.5);
  // Two pieces were left and P3 makes three; a second firing would bring the count back to two.
  EXPECT_EQ(f.Stack()->Count(), 3) << "the frame fired once";
}

// Passing with an empty stack must not use up the firing: on the second pass one of the two pieces
// still goes.
TEST(LampFrameTest, StaysArmedWhenThePlayerPassesWithNothingCarried) {
  HazardLevel f;
  f.Load({LampFrame(8), Piece("P0", "Red", -5), Piece("P1", "Blue", -6)});
  f.StartRun();
  f.StepSeconds(1.5);
  ASSERT_GT(f.PlayerZ(), 12);
  f.Carry({"P0", "P1"});
  f.Teleport({0, 0.5f, 2});
  f.StepSeconds(1.5);
  EXPECT_EQ(f.Stack()->Count(), 1);
}

TEST(LampFrameTest, LampsTurnThreeDegreesPerFrameWhateverTheFrameTime) {
  struct Case {
    std::string frame;
    std::vector<std::string> lampPath;
  };
  const std::vector<Case> cases = {{LampFrame(50), {"Post0", "Arm", "Lamp"}},
                                   {GlassFrame("Red", 50), {"Post1", "Lamp"}}};
  for (const Case& c : cases) {
    // A turn scaled by time would give the same angle at both rates. A fixed step gives 60 * 3 =
    // 180 degrees at 60 frames and 30 * 3 = 90 at 30.
    for (int fps : {60, 30}) {
      SCOPED_TRACE(c.lampPath.size() == 3 ? "lamp frame" : "glass frame");
      SCOPED_TRACE(std::to_string(fps) + " frames per second");
      HazardLevel f;
      f.Load({c.frame});
      // The walk goes down from the frame by name because both posts hold a child called "Lamp".
      engine::Transform* lamp = f.Find("Frame")->transform();
      for (const std::string& name : c.lampPath) lamp = lamp->Find(name);
      const float before = lamp->LocalEulerAngles().y;
      // A twin turned with Rotate by the same angles: the lamp ends on the same bits.
      engine::Transform* twin = f.world().CreateObject("Twin")->transform();
      // The pose has to be copied before the frames are stepped, so that lamp and twin start from
      // identical values.
      twin->RestoreLocalPose(lamp->LocalPosition(), lamp->LocalRotation(), lamp->LocalScale());
      f.Step(fps, 1.0f / fps);  // one second
      const float turned = lamp->LocalEulerAngles().y - before;
      EXPECT_NEAR(turned, 3.0f * fps, 0.01f);
      // One call per frame, not a single large turn: rounding builds up with each step, and the
      // bitwise comparison below needs the same sequence.
      for (int i = 0; i < fps; ++i) twin->Rotate(engine::Vec3(0, 3, 0));
      const engine::Quat a = lamp->LocalRotation(), b = twin->LocalRotation();
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    }
  }
}

// Each scene lacks one part: a lamp under the post, glass renderers on the posts, or the flasher's
// second material. Loading must fail with an error that mentions it.
TEST(FrameSceneTest, MissingPartsAreNamedErrors) {
  struct Case {
    std::string object;
    const char* mentions;
  };
  const std::vector<Case> cases = {
      {R"({"name": "Frame", "components": [{"type": "AirportFrames"}], "children": [{"name": "Post0"}]})",
       "lamps"},
      {R"({"name": "Frame", "components": [{"type": "FrameRemover"}],
           "children": [{"name": "Post0", "children": [{"name": "Lamp"}]},
                        {"name": "Post1", "children": [{"name": "Lamp"}]}]})",
       "glass"},
      {R"({"name": "Frame", "components": [{"type": "AirportFrame"}],
           "children": [{"name": "Flasher", "components": [{"type": "MeshRenderer", "materials": ["White"]}]}]})",
       "flasherMaterial"}};
  for (const Case& c : cases) {
    HazardLevel f;
    testsupport::ExpectSceneError([&] { f.Load({c.object}); }, {c.mentions});
  }
}

}  // namespace
