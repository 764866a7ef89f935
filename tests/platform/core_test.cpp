// Euler convention, read-back range and clamped interpolation.
#include "platform/core/core.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
void ExpectVecNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Core, EulerRoundTripsAndReadsBackInRange) {
  struct Case { Vec3 in, out; };
  const Case cases[] = {
      {{0, 370, 0}, {0, 10, 0}},      {{0, -10, 0}, {0, 350, 0}},
      {{30, 40, 50}, {30, 40, 50}},   {{-20, 200, 10}, {340, 200, 10}},
      {{0, 0, 0}, {0, 0, 0}},         {{10, 0, 350}, {10, 0, 350}},
  };
  for (const Case& c : cases) ExpectVecNear(EulerFromQuat(QuatFromEuler(c.in)), c.out);
}

TEST(Core, RotationDirectionsFollowTheWorldConvention) {
  // A positive turn about y takes +z towards +x; about x takes +z towards -y.
  ExpectVecNear(QuatFromEuler({0, 90, 0}) * Vec3(0, 0, 1), {1, 0, 0});
  ExpectVecNear(QuatFromEuler({90, 0, 0}) * Vec3(0, 0, 1), {0, -1, 0});
  // z is applied first, then x, then y.
  Quat q = QuatFromEuler({90, 90, 0});
  ExpectVecNear(q * Vec3(0, 0, 1), {0, -1, 0});
  ExpectVecNear(q * Vec3(1, 0, 0), {0, 0, -1});
}

TEST(Core, LookRotationFacesTheTarget) {
  ExpectVecNear(LookRotation({1, 0, 1}) * Vec3(0, 0, 1), glm::normalize(Vec3(1, 0, 1)));
  EXPECT_NEAR(EulerFromQuat(LookRotation({4, 0, 4})).y, 45, 1e-3);
}

TEST(Core, InterpolationClampsTheFraction) {
  EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, -1.0f), 2.0f);
  EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, 7.0f), 4.0f);
  Color c = Lerp(Color{0, 0, 0, 1}, Color{1, 1.2f, 0, 1}, 2.0f);
  EXPECT_FLOAT_EQ(c.g, 1.2f);  // colours are not clamped, only the fraction
  EXPECT_GE(Repeat360(-1e-8f), 0.0f);  // a tiny negative angle reads back in [0, 360)
  EXPECT_LT(Repeat360(-1e-8f), 360.0f);
}
