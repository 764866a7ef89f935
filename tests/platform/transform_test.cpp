// World poses read without their matrix: a root's position straight after a write is
// the matrix's last column, bit for bit, whatever the pose.
#include "platform/loop/loop.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace engine;

namespace {

bool SameVec(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(RootPosition, ReadBeforeTheMatrixIsTheMatrixColumnToTheBit) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Vec3 position;
    Quat rotation;  // as stored (not normalised)
    Vec3 scale;
  };
  const Case cases[] = {
      {"plain", {1.5f, -2.25f, 300.125f}, {1, 0, 0, 0}, {1, 1, 1}},
      {"turned and stretched", {-0.001f, 7e5f, 1e-30f}, {0.3f, -0.5f, 0.7f, 0.1f}, {2, -3, 0}},
      {"a zero", {0, 2, 3}, {0.7f, 0, 0.7f, 0}, {1, 1, 1}},
      {"a negative zero", {-0.0f, 2, 3}, {0.2f, -0.9f, 0.1f, 0.3f}, {1, 1, 1}},
      {"all negative zeros", {-0.0f, -0.0f, -0.0f}, {-1, 0, 0, 0}, {1, 1, 1}},
      {"infinite", {inf, 1, 1}, {1, 0, 0, 0}, {1, 1, 1}},
      {"not a number", {1, nan, 1}, {1, 0, 0, 0}, {1, 1, 1}},
      {"rotation not finite", {1, 2, 3}, {inf, 0, 0, 0}, {1, 1, 1}},
      {"scale not finite", {1, 2, 3}, {1, 0, 0, 0}, {inf, nan, 1}},
  };
  Engine engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transform* t = engine.world().CreateObject("Root")->transform();
    t->RestoreLocalPose(c.position, c.rotation, c.scale);
    const Vec3 early = t->Position();  // the matrix is not made yet
    const Vec3 column = Vec3(t->LocalToWorld()[3]);
    EXPECT_TRUE(SameVec(early, column));
    EXPECT_TRUE(SameVec(t->Position(), column));
  }
}

}  // namespace
