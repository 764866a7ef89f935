// Background vehicles: the aircraft's push-back, turn and roll-away, and the baggage
// car's legs and half turns, stepped at a fixed frame time.
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using testsupport::GameFixture;

engine::Transform* Spawn(GameFixture& f, const std::string& type, engine::Vec3 position,
                         float yaw, const std::string& extra = "") {
  char json[512];
  std::snprintf(json, sizeof json,
                R"({"objects": [{"name": "Vehicle", "position": [%g, %g, %g],
                    "rotation": [0, %g, 0], "components": [{"type": "%s"%s}]}]})",
                position.x, position.y, position.z, yaw, type.c_str(), extra.c_str());
  f.Load(json);
  return f.Find("Vehicle")->transform();
}

float Yaw(const engine::Transform* t) { return t->LocalEulerAngles().y; }

// The difference of two yaws read in [0, 360), the short way round.
float YawGap(float a, float b) {
  float d = std::fabs(a - b);
  return d > 180 ? 360 - d : d;
}

struct BackgroundAircraftCase {
  float startYaw;
  engine::Vec3 pushDirection;  // where the nose points at the start
};

class BackgroundAircraftTest : public ::testing::TestWithParam<BackgroundAircraftCase> {};

TEST_P(BackgroundAircraftTest, PushesBackTurnsToNearlyFullCircleAndRollsAway) {
  const BackgroundAircraftCase c = GetParam();
  GameFixture f;
  engine::Transform* plane = Spawn(f, "Background_Aircraft", {10, 2, 50}, c.startYaw);
  const engine::Vec3 start = plane->Position();

  // Push-back: 0.8 units per second backwards for about 5 s, heading unchanged.
  f.StepSeconds(5.05);
  const engine::Vec3 pushed = plane->Position();
  EXPECT_NEAR(glm::distance(pushed, start - c.pushDirection * 4.0f), 0, 0.05f);
  EXPECT_NEAR(YawGap(Yaw(plane), c.startYaw), 0, 1.0f);

  // Turn in place: the yaw rises linearly from its start towards 360 over 25 s.
  f.StepSeconds(12.5);
  EXPECT_NEAR(Yaw(plane), c.startYaw + (360 - c.startYaw) * 0.5f, 1.5f);
  EXPECT_NEAR(glm::distance(plane->Position(), pushed), 0, 1e-3f);
  f.StepSeconds(12.5);
  EXPECT_NEAR(YawGap(Yaw(plane), 360), 0, 0.5f);

  // Roll-away: 0.5 units per second backwards, now along -z, for about 50 s; then rest.
  f.StepSeconds(50.1);
  const engine::Vec3 rested = plane->Position();
  EXPECT_NEAR(glm::distance(rested, pushed - engine::Vec3(0, 0, 25)), 0, 0.2f);
  EXPECT_FLOAT_EQ(rested.y, start.y);
  f.StepSeconds(10);
  EXPECT_EQ(plane->Position(), rested);
}

INSTANTIATE_TEST_SUITE_P(StartingYaws, BackgroundAircraftTest,
                         ::testing::Values(BackgroundAircraftCase{0, {0, 0, 1}},
                                           BackgroundAircraftCase{90, {1, 0, 0}}));

// Position and yaw of a car sampled at whole seconds over two full shuttles.
struct Sample {
  float z, yaw;
};

std::vector<Sample> SampleCar(bool startAtInitial, float frameTime, int seconds) {
  GameFixture f;
  const float z0 = startAtInitial ? 0.0f : 600.0f;
  engine::Transform* car =
      Spawn(f, "Background_BaggageCar", {-20, 0, z0}, startAtInitial ? 0.0f : 180.0f,
            std::string(R"(, "startAtInitial": )") + (startAtInitial ? "true" : "false"));
  std::vector<Sample> out;
  const int framesPerSecond = static_cast<int>(std::lround(1.0f / frameTime));
  for (int s = 0; s < seconds; ++s) {
    f.Step(framesPerSecond, frameTime);
    out.push_back({car->Position().z, Yaw(car)});
    EXPECT_FLOAT_EQ(car->Position().x, -20);
  }
  return out;
}

// One run of 600 units takes 600 / 20.5 = 29.3 s; a half turn a little over 2 s.
TEST(BaggageCarTest, ShuttlesBetweenTheEndsTurningHalfATurnAtEach) {
  for (bool startAtInitial : {true, false}) {
    SCOPED_TRACE(startAtInitial ? "starts towards 600" : "starts towards 0");
    const auto s = SampleCar(startAtInitial, testsupport::kFrame, 130);
    const float farEnd = startAtInitial ? 600.0f : 0.0f;
    const float nearEnd = 600.0f - farEnd;
    const float outYaw = startAtInitial ? 0.0f : 180.0f;
    const float backYaw = 180.0f - outYaw;
    auto travelled = [&](int second) { return std::fabs(s[second - 1].z - nearEnd); };

    EXPECT_NEAR(travelled(10), 205, 0.5f);  // first run at 20.5 units per second
    EXPECT_NEAR(YawGap(s[9].yaw, outYaw), 0, 0.01f);
    EXPECT_FLOAT_EQ(s[29].z, farEnd);        // 30 s: turning at the far end
    EXPECT_GT(YawGap(s[29].yaw, outYaw), 5);
    EXPECT_NEAR(YawGap(s[33].yaw, backYaw), 0, 0.01f);  // 34 s: on the way back
    EXPECT_NEAR(std::fabs(s[33].z - farEnd), 20.5f * 2.7f, 1.5f);
    EXPECT_FLOAT_EQ(s[61].z, nearEnd);       // 62 s: turning at the near end
    EXPECT_NEAR(YawGap(s[65].yaw, outYaw), 0, 0.01f);  // and off again
    EXPECT_GT(travelled(70), 100);
    for (const Sample& x : s) {
      EXPECT_GE(x.z, -0.01f);
      EXPECT_LE(x.z, 600.01f);
    }
  }
}

TEST(BaggageCarTest, SamePathAtThirtyAndSixtyFramesPerSecond) {
  for (bool startAtInitial : {true, false}) {
    SCOPED_TRACE(startAtInitial ? "starts towards 600" : "starts towards 0");
    const auto fast = SampleCar(startAtInitial, 1.0f / 60, 95);
    const auto slow = SampleCar(startAtInitial, 1.0f / 30, 95);
    // Each end adds up to one frame's overshoot; over three legs that is at most
    // three frames at 30 per second.
    const float slack = 3.0f / 30;
    for (size_t i = 0; i < fast.size(); ++i) {
      SCOPED_TRACE("second " + std::to_string(i + 1));
      EXPECT_NEAR(fast[i].z, slow[i].z, 20.5f * slack + 0.01f);
      EXPECT_NEAR(YawGap(fast[i].yaw, slow[i].yaw), 0, 90.0f * slack + 0.5f);
    }
  }
}

TEST(BaggageCarTest, PlacedBeyondItsEndJumpsThereAndTurns) {
  GameFixture f;
  engine::Transform* car = Spawn(f, "Background_BaggageCar", {0, 0, 640}, 0,
                                 R"(, "startAtInitial": true)");
  f.Step(1);
  EXPECT_FLOAT_EQ(car->Position().z, 600);
  f.StepSeconds(3);
  EXPECT_NEAR(YawGap(Yaw(car), 180), 0, 0.01f);
  EXPECT_LT(car->Position().z, 600);
}

TEST(BaggageCarTest, PlacedFacingAwayDrivesOffAndNeverTurns) {
  GameFixture f;
  engine::Transform* car = Spawn(f, "Background_BaggageCar", {0, 0, 300}, 180,
                                 R"(, "startAtInitial": true)");
  f.StepSeconds(40);
  EXPECT_LT(car->Position().z, 0);
  EXPECT_NEAR(YawGap(Yaw(car), 180), 0, 0.01f);
}

}  // namespace
