// The finish aircraft: the poses of its manoeuvres over time, the single-axis moves,
// the ramp and the removal, read by stepping frames of 1/60 s.
#include "game/finish/aircraft.h"
#include "support/fixture.h"
#include "support/scene_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using engine::Vec3;
using game::Aircraft;
using game::Aircraft_MovementController;
using game::Aircraft_RampantController;
using testsupport::GameFixture;

namespace {

// Signed difference of two angles in degrees, in (-180, 180].
float AngleDiff(float a, float b) {
  // fmod keeps the sign of its first argument, so d lies between -360 and 360 and one turn added
  // or taken away is enough. 350 against 10 gives 340, then -20; a difference of exactly -180
  // comes out as 180.
  float d = std::fmod(a - b, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

// One plane in a world of its own for each test. Its three scale values differ, so a check on one
// axis cannot pass by reading another. The raw pointers hold only while the plane exists; the test
// that runs a manoeuvre to the removal builds its own fixture and holds weak references instead.
class AircraftTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.Load(R"({"objects": [
      {"name": "Plane", "tag": "Main_Aircraft", "position": [3, 4, 5], "scale": [2, 3, 4],
       "components": [{"type": "Aircraft"}, {"type": "Aircraft_MovementController"},
                      {"type": "Aircraft_RampantController"}],
       "children": [{"name": "Rampant"}]}]})");
    f.Step();  // so that delta time reads one frame, as it does inside the game
    plane = f.Find("Plane");
    aircraft = plane->GetComponent<Aircraft>();
    move = plane->GetComponent<Aircraft_MovementController>();
    ramp = plane->GetComponent<Aircraft_RampantController>();
  }
  Vec3 Pos() const { return plane->transform()->Position(); }
  // Compare angles through AngleDiff, not directly: a turn of 0 and one of 360 are the same pose
  // but different numbers.
  float Yaw() const { return plane->transform()->LocalEulerAngles().y; }
  float Roll() const { return plane->transform()->LocalEulerAngles().z; }
  float Ramp() const { return ramp->RotX(); }

  GameFixture f;
  engine::GameObject* plane = nullptr;
  Aircraft* aircraft = nullptr;
  Aircraft_MovementController* move = nullptr;
  Aircraft_RampantController* ramp = nullptr;
};

TEST_F(AircraftTest, ArrivalPlacesAtOnceThenLevelsAndOpensTheRamp) {
  // No frame is stepped before the pose is read, so these values must be written inside the call
  // itself. The first argument is the height; z starts 25 beyond the second, 50 + 25 = 75.
  aircraft->Arrive(10, 50);
  EXPECT_FLOAT_EQ(Pos().x, -60);
  EXPECT_FLOAT_EQ(Pos().y, 10);
  EXPECT_FLOAT_EQ(Pos().z, 75);
  EXPECT_NEAR(AngleDiff(Yaw(), 40), 0, 1e-3);
  EXPECT_NEAR(AngleDiff(Roll(), 30), 0, 1e-3);

  f.StepSeconds(0.9);
  EXPECT_NEAR(AngleDiff(Ramp(), 0), 0, 1e-3) << "the ramp waits a second";
  f.StepSeconds(0.35);  // 1.25 s: halfway sideways, the ramp a quarter open
  EXPECT_NEAR(Pos().x, -30, 0.5);
  // The ramp swings from 360 down to 320 in one second after its wait, so a quarter of the way is
  // 360 - 0.25 * 40 = 350.
  EXPECT_NEAR(AngleDiff(Ramp(), 350), 0, 1.0);
  f.StepSeconds(1.25);  // 2.5 s
  EXPECT_NEAR(Pos().x, 0, 1e-3);
  EXPECT_NEAR(AngleDiff(Roll(), 0), 0, 1e-3);
  // At an even pace, 2.5 of 3.33 seconds leave about a quarter of the 40 degrees, roughly 10, well
  // clear of the bound.
  EXPECT_GT(AngleDiff(Yaw(), 0), 1.0f) << "the yaw takes 3.33 s";
  EXPECT_NEAR(AngleDiff(Ramp(), 320), 0, 1e-3);
  // The drift covers 5 units a second, about 0.083 a frame, so the tolerance allows a difference
  // of two frames: 75 + 12.5 = 87.5.
  EXPECT_NEAR(Pos().z, 75 + 100 * 0.05f * 2.5f, 0.2) << "slow forward drift";
  f.StepSeconds(1.0);
  EXPECT_FLOAT_EQ(Pos().x, 0);
  EXPECT_NEAR(AngleDiff(Yaw(), 0), 0, 1e-3);
  EXPECT_FLOAT_EQ(Pos().y, 10);
}

TEST_F(AircraftTest, FlyAwayDuringArrivalShrinksClosesAndReplacesTheDrift) {
  aircraft->Arrive(10, 50);
  f.StepSeconds(1.5);  // ramp halfway open, drifting slowly
  const float z0 = Pos().z;
  aircraft->FlyAway();
  // Half a second into its swing the ramp stood near 340. Reading 320 before any step shows that
  // the call itself writes the closing move's start.
  EXPECT_NEAR(AngleDiff(Ramp(), 320), 0, 1e-3) << "the close starts from fully open";
  f.Step();
  EXPECT_LT(plane->transform()->LocalScale().x, 2.0f) << "the shrink has started";
  EXPECT_GT(AngleDiff(Ramp(), 320), 0.0f) << "the close writes after the opening";

  f.StepSeconds(0.9);
  const float zBefore = Pos().z;
  // 0.9 s of drift is 4.5 units. The single step taken after z0 adds less than 0.1, which the
  // tolerance absorbs.
  EXPECT_NEAR(zBefore - z0, 100 * 0.05f * 0.9f, 0.2) << "still the slow drift";
  f.StepSeconds(0.2);  // past the departure's wait: the fast move owns z now
  // The fast move makes 300 * 0.3 = 90 units a second. A tenth of a second of it, cut to 80
  // percent for frame rounding, is 7.2, while the slow drift alone would give only 1 over the
  // whole 0.2 s.
  EXPECT_GT(Pos().z - zBefore, 300 * 0.3f * 0.1f * 0.8f);
  EXPECT_NEAR(AngleDiff(Ramp(), 0), 0, 1e-3) << "ramp shut (360) after one second";
  // The opening would have written its final 320 two seconds after the arrival, half a second into
  // the departure. By now both swings are past their time, so this reads the angle that lasts.
  f.StepSeconds(0.6);
  EXPECT_NEAR(AngleDiff(Ramp(), 0), 0, 1e-3) << "the opening's own last write does not win";
}

TEST_F(AircraftTest, FlyAwayAfterArrivalCancelsThePendingRampOpening) {
  aircraft->Arrive(10, 50);
  f.StepSeconds(0.5);
  // Half a second in, the ramp is still in its one-second wait. An opening left pending would end
  // at 320 two seconds after the arrival, and the check comes at 2.5 s, late enough to see it.
  aircraft->FlyAway();
  f.StepSeconds(2.0);
  EXPECT_NEAR(AngleDiff(Ramp(), 0), 0, 1e-3);
}

TEST_F(AircraftTest, FlyByPlacesAtOnceAndSweepsAcross) {
  aircraft->Arrive(10, 50);  // an earlier pose the fly-by overwrites
  f.Step();
  // Height 20, z from -100 to 300, at a rate of 0.2 a second, so the sweep takes 1 / 0.2 = 5
  // seconds. The x of -60, the yaw of 40 and the roll of 30 left by the arrival must all be gone
  // before the next frame.
  aircraft->Pass(20, -100, 300, 0.2f);
  EXPECT_FLOAT_EQ(Pos().x, -10);
  EXPECT_FLOAT_EQ(Pos().y, 20);
  EXPECT_FLOAT_EQ(Pos().z, -100);
  EXPECT_NEAR(AngleDiff(Yaw(), 0), 0, 1e-3);
  EXPECT_NEAR(AngleDiff(Roll(), 0), 0, 1e-3);
  f.StepSeconds(2.9);
  EXPECT_FLOAT_EQ(plane->transform()->LocalScale().y, 3) << "no shrink before 3 s";
  EXPECT_FLOAT_EQ(Pos().y, 20);
  f.StepSeconds(0.5);
  EXPECT_LT(plane->transform()->LocalScale().y, 3.0f);
  EXPECT_GT(Pos().y, 20.0f) << "climbing away";
  // Nose up is a negative x angle here. AngleDiff brings a reading such as 350 to -10, so the two
  // bounds together mean a pitch between 0 and 30 degrees upward.
  EXPECT_GT(AngleDiff(plane->transform()->LocalEulerAngles().x, 0), -30.0f);
  EXPECT_LT(AngleDiff(plane->transform()->LocalEulerAngles().x, 0), 0.0f) << "nose up";
  f.StepSeconds(1.7);  // 5.1 s
  EXPECT_FLOAT_EQ(Pos().z, 300);
}

// A routine's whole life in one place: where the object goes, and when it is removed.
struct RemovalCase {
  const char* name;
  std::function<void(Aircraft*)> call;
  // Seconds from the call to the removal. The test looks 0.1 s before this moment and 0.05 s after
  // it.
  double removedAfter;
  bool shrunkBeforeRemoval;  // the departure's shrink ends a second early
};

TEST_F(AircraftTest, RemovedAfterItsManoeuvre) {
  const RemovalCase cases[] = {
      {"Pass", [](Aircraft* a) { a->Pass(20, -100, 300, 0.2f); }, 8.0, false},
      {"FlyAway", [](Aircraft* a) { a->FlyAway(); }, 6.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameFixture g;
    g.Load(R"({"objects": [{"name": "Plane", "tag": "Main_Aircraft",
      "components": [{"type": "Aircraft"}, {"type": "Aircraft_MovementController"},
                     {"type": "Aircraft_RampantController"}],
      "children": [{"name": "Rampant"}]}]})");
    g.Step();
    // A weak reference turns false once its object is destroyed, which is what the test waits for;
    // a plain pointer would be left dangling.
    engine::WeakRef<engine::GameObject> obj(g.Find("Plane"));
    engine::WeakRef<engine::GameObject> rampObj(g.Find("Rampant"));
    c.call(obj->GetComponent<Aircraft>());
    g.StepSeconds(c.removedAfter - 0.1);
    ASSERT_TRUE(obj);
    const Vec3 s = obj->transform()->LocalScale();
    // Comparing two truth values checks both directions: the departing plane must already be at
    // exactly zero, and the passing one must not be there yet.
    EXPECT_EQ(s == Vec3(0, 0, 0), c.shrunkBeforeRemoval) << s.x;
    g.StepSeconds(0.15);
    EXPECT_FALSE(obj);
    EXPECT_FALSE(rampObj) << "the ramp goes with it";
  }
}

TEST_F(AircraftTest, ShrinkEndsAtExactlyZero) {
  move->ShrinkSize(0.2f);
  f.StepSeconds(4.9);
  EXPECT_GT(plane->transform()->LocalScale().z, 0.0f);
  // A rate of 0.2 means five seconds, so 0.1 s before the end a fiftieth of the scale is left: 4 *
  // 0.1 / 5 = 0.08.
  EXPECT_NEAR(plane->transform()->LocalScale().z, 4 * 0.1f / 5, 0.05);
  f.StepSeconds(0.2);
  // Exact equality is meant: the last write has to be the end value itself, not a small remainder
  // of the interpolation.
  EXPECT_EQ(plane->transform()->LocalScale(), Vec3(0, 0, 0));
}

// Each axis move, read back through its own property.
struct AxisCase {
  const char* name;
  // Arguments are the controller, the start, the destination and the speed, where 1 / speed is the
  // duration in seconds.
  std::function<void(Aircraft_MovementController&, float, float, float)> move;
  std::function<float(const Aircraft_MovementController&)> read;
};

TEST_F(AircraftTest, EveryAxisMoveWritesStartAndEndsOnTheDestination) {
  using M = Aircraft_MovementController;
  const AxisCase cases[] = {
      {"MoveX", [](M& m, float a, float b, float v) { m.MoveX(a, b, v); },
       [](const M& m) { return m.PosX(); }},
      {"MoveY", [](M& m, float a, float b, float v) { m.MoveY(a, b, v); },
       [](const M& m) { return m.PosY(); }},
      {"MoveZ", [](M& m, float a, float b, float v) { m.MoveZ(a, b, v); },
       [](const M& m) { return m.PosZ(); }},
      {"RotateX", [](M& m, float a, float b, float v) { m.RotateX(a, b, v); },
       [](const M& m) { return m.RotX(); }},
      {"RotateY", [](M& m, float a, float b, float v) { m.RotateY(a, b, v); },
       [](const M& m) { return m.RotY(); }},
      {"RotateZ", [](M& m, float a, float b, float v) { m.RotateZ(a, b, v); },
       [](const M& m) { return m.RotZ(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A rate that passes 1 in the first frame: the start once, then the destination.
    c.move(*move, 10, 20, 100);
    // Read before any step, so the start comes from the call. At speed 100 the first frame
    // advances by 100 / 60 = 1.67, past 1, and the next read must already be the destination.
    EXPECT_NEAR(c.read(*move), 10, 1e-3);
    f.Step();
    EXPECT_NEAR(c.read(*move), 20, 1e-3);
    c.move(*move, 30, 30, 100);  // leave the routine's end to show it has ended
    f.Step();
    // A slow move holds its pace: halfway after half of 1 / speed.
    c.move(*move, 40, 80, 2);
    f.StepSeconds(0.25);
    // From 40 to 80 in half a second is 1.33 a frame, so the tolerance is a little over half a
    // frame.
    EXPECT_NEAR(c.read(*move), 60, 0.8);
    f.StepSeconds(0.3);
    EXPECT_NEAR(c.read(*move), 80, 1e-3);
  }
  // Angles are plain numbers: 360 to 330 turns back by 30, not forward by 330.
  move->RotateX(360, 330, 2);
  f.StepSeconds(0.25);
  EXPECT_NEAR(AngleDiff(move->RotX(), 345), 0, 0.8);
}

TEST_F(AircraftTest, OneAxisRestartLeavesTheOthersRunning) {
  move->MoveX(0, 10, 1);
  move->MoveY(0, 10, 1);
  f.StepSeconds(0.5);
  // Start and destination are equal, so x reads 100 whatever the progress. An old x move still
  // running would pull it back towards 10, while y, left alone, reaches 10 after its full second.
  move->MoveX(100, 100, 1);  // replaces only the x move
  f.StepSeconds(0.6);
  EXPECT_FLOAT_EQ(move->PosX(), 100);
  EXPECT_FLOAT_EQ(move->PosY(), 10);
}

TEST_F(AircraftTest, RampSwingsInOneSecondAndASecondOpenStartsAgainFrom360) {
  ramp->Open();
  f.StepSeconds(0.5);
  EXPECT_NEAR(AngleDiff(Ramp(), 340), 0, 0.5);
  ramp->Open();
  // 360 and 0 are the same angle, so a difference of 0 means shut. The ramp stood near 340 just
  // before, and the read comes without a step, so the jump happens in the call.
  EXPECT_NEAR(AngleDiff(Ramp(), 0), 0, 1e-3) << "jumps back to shut";
  f.StepSeconds(1.05);
  EXPECT_NEAR(AngleDiff(Ramp(), 320), 0, 1e-3);
  ramp->Close();
  f.StepSeconds(1.05);
  EXPECT_NEAR(AngleDiff(Ramp(), 0), 0, 1e-3);
}

TEST(AircraftScene, MissingRampIsANamedSceneError) {
  GameFixture f;
  // The load runs inside the lambda because the error must come from loading. The scene is the
  // usual plane without its child, and the two strings are the missing child and the object that
  // needs it.
  testsupport::ExpectSceneError([&] {
    f.Load(R"({"objects": [{"name": "Plane", "components": [
      {"type": "Aircraft"}, {"type": "Aircraft_MovementController"},
      {"type": "Aircraft_RampantController"}]}]})");
  }, {"Rampant", "Plane"});
}

}  // namespace
