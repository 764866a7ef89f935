// The finish sequence on the small test level: the character runs into the finish
// with the pieces it holds, climbs the ladder, and stays, or runs up and jumps; read
// from the trace (animation triggers, vibrations, analytics, scene requests) and from
// the objects, frame by frame.
#include "finish_level.h"
#include "game/finish/player_finish.h"
#include "game/luggage/luggage.h"
#include "game/luggage/stack.h"
#include "platform/services/services.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Vec3;
using finishtest::Json;
using finishtest::Level;
using finishtest::LevelRun;
using finishtest::LevelSetup;
using game::Player_Finish;
using game::Stack;

namespace {

// The first seed whose first draw lies above 0.5 (or at or below it).
uint64_t SeedWithFirstDraw(bool above) {
  // The loop has no upper bound and ends at the first seed that fits. Each seed gets a fresh
  // generator, so only its first draw counts. A draw of exactly 0.5 belongs to the low side, the
  // same side on which TryLands succeeds.
  for (uint64_t seed = 1;; ++seed) {
    engine::Random r(seed);
    if ((r.Value() > 0.5f) == above) return seed;
  }
}

// Follows one level's finish frame by frame.
class Finale {
 public:
  // The level goes into the build twice so that a win has a next level to load. The launch scene
  // has index 0, so the two copies are scenes 1 and 2.
  Finale(const LevelSetup& setup, uint64_t seed = 1)
      : run(std::vector<Json>{Level(setup), Level(setup)}, seed), f(run.f) {
    // The pieces are handed to the stack directly instead of being picked up on the run; by
    // default they are parked off the track.
    for (int i = 0; i < setup.pieces; ++i)
      f.Find("Piece" + std::to_string(i))->GetComponent<game::Luggage>()->AddToStack();
    f.StepSeconds(0.5);  // the pieces settle on the stack
    player = f.Find("Player")->transform();
  }

  // First touch, then run until the climb starts: the aircraft is sent in or past
  // inside that call, so its first pose marks the frame.
  void RunToClimb() {
    f.Press(540, 400);
    f.Step();
    f.Release();
    // The exact comparison works because -10 and -60 are the starting x values of the fly-by and
    // the arrival, written unchanged. The arrival leaves -60 in the following frames, so the
    // position has to be looked at frame by frame. ASSERT_TRUE can only be used in a function
    // returning void.
    ASSERT_TRUE(f.StepUntil([&] {
      const float x = f.Find("Aircraft")->transform()->Position().x;
      return x == -10.0f || x == -60.0f;
    }, 900)) << "the climb never started";
    // The zero points for later checks: frame counts of the climb start from climbFrame, heights
    // and distances from climbStart.
    climbFrame = f.engine().FrameCount();
    climbStart = player->Position();
  }
  // Steps until the character's animation fires `trigger`; false after `maxFrames`.
  bool StepUntilTrigger(const std::string& trigger, int maxFrames = 1200) {
    // The trigger may already be in the trace, as with an empty stack, where the disappointment
    // comes in the very frame the climb starts.
    if (Fired(trigger)) return true;
    return f.StepUntil([&] { return Fired(trigger); }, maxFrames);
  }
  bool Fired(const std::string& trigger) const { return FrameOf(trigger) != 0; }
  // Returns the frame of the first matching event in the trace, or 0 for none. Fired relies on
  // that 0, so a trigger in frame 0 would count as not fired.
  uint64_t FrameOf(const std::string& trigger) const {
    for (const auto& e : f.Events<engine::AnimationEvent>())
      if (e.object == "Player" && e.As<engine::AnimationEvent>()->trigger == trigger) return e.frame;
    return 0;
  }
  std::vector<std::string> Triggers() const { return f.Triggers("Player"); }
  Vec3 Aircraft() const { return f.Find("Aircraft")->transform()->Position(); }
  float StackHeight() { return f.Get<Stack>("Stack")->Height(); }

  // Must stay declared before f: members are initialised in declaration order, and f refers to the
  // fixture inside run.
  LevelRun run;
  testsupport::GameFixture& f;
  engine::Transform* player = nullptr;
  uint64_t climbFrame = 0;
  Vec3 climbStart{0, 0, 0};
};

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(FinishSequence, EmptyStackFliesByAndIsDisappointedAtOnce) {
  Finale fin(LevelSetup{.totalQuantity = 10});
  fin.RunToClimb();
  ASSERT_TRUE(Player_Finish::fail);
  const Vec3 a = fin.Aircraft();
  EXPECT_FLOAT_EQ(a.x, -10);
  // With nothing stacked the plane passes 13 above the stack's height and begins 100 behind the
  // character.
  EXPECT_FLOAT_EQ(a.y, fin.StackHeight() + 13);
  EXPECT_FLOAT_EQ(a.z, fin.climbStart.z - 100);
  EXPECT_EQ(fin.FrameOf("Dissapoint"), fin.climbFrame) << "no climbing step";
  fin.f.StepSeconds(3.0);
  EXPECT_FALSE(fin.Fired("RunUp"));
  EXPECT_FALSE(fin.Fired("Jump"));
  EXPECT_EQ(fin.f.Count(engine::AnalyticsEvent{"Fail", "Level 1", 0}), 1);
  // One load comes from the launch scene at the start, the second is the retry, hence 2.
  EXPECT_EQ(fin.f.Count(engine::SceneLoadEvent{1, "levels/level1.json"}), 2) << "the same level again";
}

TEST(FinishSequence, FailClimbsEveryPieceThenStaysOnTop) {
  // Both counts stay below the six of ten pieces that already make a try in the tests further
  // down.
  for (int pieces : {1, 3}) {
    SCOPED_TRACE(std::to_string(pieces) + " pieces");
    Finale fin(LevelSetup{.totalQuantity = 10, .pieces = pieces, .pieceHeight = 0.5f});
    fin.RunToClimb();
    ASSERT_TRUE(Player_Finish::fail);
    ASSERT_TRUE(fin.StepUntilTrigger("Dissapoint"));
    // A step lasts until t passes 1 at 5.5 per second: 11 frames.
    EXPECT_EQ(fin.FrameOf("Dissapoint"), fin.climbFrame + 11u * pieces);
    const float top = fin.player->Position().y;
    // One step is a single addition and must match exactly; several steps may gather rounding
    // error, so they get a tolerance.
    if (pieces == 1)
      EXPECT_EQ(top, fin.climbStart.y + 0.5f) << "exactly one piece higher";
    else
      EXPECT_NEAR(top, fin.climbStart.y + 0.5f * pieces, 1e-4);
    // The list runs from bottom to top, so its last entry is the piece the character has just
    // climbed.
    const engine::Transform* last = fin.f.Get<Stack>("Stack")->GetList().back();
    EXPECT_LT(fin.player->Position().z, last->Position().z);
    fin.f.StepSeconds(1.0);
    EXPECT_EQ(fin.player->Position().y, top) << "stays on top, disappointed";
    EXPECT_FALSE(fin.Fired("RunUp"));
  }
}

TEST(FinishSequence, TryLandsOnAnEvenChance) {
  struct Case {
    float r;
    bool lands;
  };
  // nextafter gives the smallest float above 0.5, which pins the limit down: 0.5 itself still
  // lands, the very next value does not.
  for (const Case c : {Case{0.0f, true}, Case{0.5f, true}, Case{std::nextafter(0.5f, 1.0f), false},
                       Case{1.0f, false}}) {
    EXPECT_EQ(Player_Finish::TryLands(c.r), c.lands) << c.r;
  }
}

// Success and both outcomes of a try, each from the run to the next scene request.
struct JumpCase {
  const char* name;
  int pieces;
  // The success case uses a draw above 0.5, which would mean a fall in a try, so its landing
  // cannot be owed to the draw.
  bool drawAbove;       // the seeded first random draw
  float aircraftAbove;  // the arrival height over the stack
  bool lands;
};

TEST(FinishSequence, RunUpAndJumpEndInWinOrFall) {
  const JumpCase cases[] = {
      {"success", 8, true, 5, true},
      {"try, r <= 0.5", 6, false, 7, true},
      {"try, r > 0.5", 6, true, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Finale fin(LevelSetup{.totalQuantity = 10, .pieces = c.pieces}, SeedWithFirstDraw(c.drawAbove));
    fin.RunToClimb();
    const Vec3 a = fin.Aircraft();
    EXPECT_FLOAT_EQ(a.x, -60);
    EXPECT_FLOAT_EQ(a.y, fin.StackHeight() + c.aircraftAbove);
    // The 25 is the offset the arrival adds to the z it is given, so the aircraft is called to a
    // point 5 beyond the character.
    EXPECT_FLOAT_EQ(a.z, fin.climbStart.z + 5 + 25);

    ASSERT_TRUE(fin.StepUntilTrigger("RunUp"));
    EXPECT_EQ(fin.f.Count(engine::ParticleEvent{"play"}), 2) << "confetti from the platform";
    ASSERT_TRUE(fin.StepUntilTrigger("Jump"));
    // Taken in the frame of the jump, as the origin for measuring the fall below.
    const Vec3 s = fin.player->Position();
    ASSERT_TRUE(fin.StepUntilTrigger(c.lands ? "Cheer" : "Fall"));
    if (c.lands) {
      const Vec3 target = fin.f.Find("TargetPosition")->transform()->Position();
      // Exact equality holds only if the landing ends on the target's own position instead of an
      // interpolated value close to it.
      EXPECT_EQ(fin.player->Position(), target) << "exactly on the target";
      engine::Transform* carrier = fin.f.Find("Carrier")->transform();
      EXPECT_EQ(fin.player->Parent(), carrier);
      // The carrier is moved by hand and no frame is stepped, so the character can follow only
      // through being its child.
      carrier->SetPosition(carrier->Position() + Vec3(3, 0, 0));
      EXPECT_NEAR(fin.player->Position().x, target.x + 3, 1e-4) << "rides the carrier";
    } else {
      // Position when the fall begins: a missed jump has carried the character 10 forward and 1
      // up, with no sideways movement. From there it drops until Dead fires at ground height.
      const Vec3 e = fin.player->Position();
      EXPECT_NEAR(e.x - s.x, 0, 1e-4);
      EXPECT_NEAR(e.y - s.y, 1, 1e-4);
      EXPECT_NEAR(e.z - s.z, 10, 1e-4);
      ASSERT_TRUE(fin.StepUntilTrigger("Dead"));
      EXPECT_NEAR(fin.player->Position().y, fin.f.Find("Ground")->transform()->Position().y,
                  0.05);
    }
    fin.f.StepSeconds(0.5);
    EXPECT_LT(fin.f.Find("Aircraft")->transform()->LocalScale().x, 0.95f) << "flying away";
    fin.f.StepSeconds(2.5);
    const auto triggers = fin.Triggers();
    EXPECT_TRUE(Contains(triggers, "ThrowOff"));
    EXPECT_FALSE(Contains(triggers, "Dissapoint"));
    EXPECT_EQ(Contains(triggers, "Dead"), !c.lands);
    // A win is reported under the level it leads to, Level 2, a fall under the level just played.
    EXPECT_EQ(fin.f.Count(c.lands ? engine::AnalyticsEvent{"Complete", "Level 2", 0}
                                  : engine::AnalyticsEvent{"Fail", "Level 1", 0}), 1);
    // Scene 2 is requested for the first time after a win, so its count is 1. Scene 1 was already
    // loaded at the start, so a repeat makes 2.
    if (c.lands)
      EXPECT_EQ(fin.f.Count(engine::SceneLoadEvent{2, "levels/level2.json"}), 1) << "the next level";
    else
      EXPECT_EQ(fin.f.Count(engine::SceneLoadEvent{1, "levels/level1.json"}), 2) << "the same again";
  }
}

TEST(JumpingPlatformTest, WaitsBeyondTheFinishUntilATryThenStandsAtTheLadder) {
  LevelRun r(LevelSetup{.totalQuantity = 10, .pieces = 6, .pieceHeight = 0.5f});
  auto& f = r.f;
  engine::Transform* platform = f.Find("JumpingPlatform")->transform();
  // The deck has the same name as its parent, so it is looked up from the parent's transform, not
  // from the whole scene.
  engine::Transform* deck = platform->Find("JumpingPlatform");
  engine::Transform* rods = platform->Find("JumpingPlatformRods");
  EXPECT_FLOAT_EQ(platform->Position().z, 70) << "finish z + 20 from the first frame";
  auto take = [&](int i) {
    f.Find("Piece" + std::to_string(i))->GetComponent<game::Luggage>()->AddToStack();
  };
  for (int i = 0; i < 5; ++i) take(i);
  f.StepSeconds(1.0);
  EXPECT_FLOAT_EQ(platform->Position().z, 70) << "five pieces are no try";
  // The deck stands at the height of the stack, 5 * 0.5 = 2.5, and the rods are stretched to the
  // same value.
  EXPECT_NEAR(deck->Position().y, 2.5f, 1e-3);
  EXPECT_NEAR(rods->LocalScale().y, 2.5f, 1e-3);

  take(5);
  // Checked before any frame is stepped: the sixth piece must set the flag while it is being
  // added.
  ASSERT_TRUE(Player_Finish::tryToSuccess);
  f.Step(5);
  EXPECT_LT(platform->Position().z, 70.0f);
  EXPECT_GT(platform->Position().z, 53.4f) << "eases, no jump";
  f.StepSeconds(1.0);
  // Finish z, the ladder's length and a gap of 0.7. The expected 53.4 implies a ladder 2.7 long
  // for six pieces.
  const float ladderEnd = 50 + f.Get<Stack>("Stack")->LedderLenght() + 0.7f;
  EXPECT_NEAR(ladderEnd, 53.4f, 1e-4);
  EXPECT_NEAR(platform->Position().z, ladderEnd, 1e-3);
  EXPECT_NEAR(deck->Position().y, 3.0f, 1e-3);

  auto* stack = f.Get<Stack>("Stack");
  // Taking the top piece off leaves five, one short of a try, so the platform has to travel back
  // and the deck sink by one piece, from 3.0 to 2.5.
  stack->GetList().back()->gameObject()->GetComponent<game::Luggage>()->RemoveFromStack(true, true);
  f.StepSeconds(1.0);
  EXPECT_NEAR(platform->Position().z, 70, 1e-3) << "back when the try is lost";
  EXPECT_NEAR(deck->Position().y, 2.5f, 1e-3);
}

}  // namespace
