// The bot's planner on small made-up tracks: the dog's bite and the escapes from it
// (a pad in a lane, a full-width pad, a walkway), and the lamp frame's piece.
#include "app/bot_plan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using app::PlanEvent;
using app::PlanInput;
using app::PlanZone;

// Five large pieces on the stack, colours 1..5, the traveller at the start of the
// centre lane; a dog is let out at z 10; the finish at z 200.
PlanInput FiveAndADog() {
  PlanInput in;
  for (app::PlanColor c = 1; c <= 5; ++c) in.stack.push_back({2, c});
  in.dogs.push_back({10});
  in.finishZ = 200;
  return in;
}

float XAt(const app::Plan& plan, float z) {
  float x = 0;
  for (const app::Waypoint& w : plan.route)
    if (w.z <= z) x = w.x;
  return x;
}

TEST(BotPlan, TheDogBitesUnlessTheRouteTakesItOverAPadOrOutrunsIt) {
  struct Case {
    const char* what;
    std::vector<PlanZone> zones;
    bool fewest;
    int count;     // at the finish
    float laneX;   // where the route is as the dog crosses (NAN: anywhere)
    float crossZ;  // the traveller's z then
  };
  const PlanZone padR{PlanZone::Stopper, 1.2f, 3.8f, 40, 46};
  const Case cases[] = {
      {"no way out: three pieces go", {}, false, 2, NAN, 0},
      {"a pad in lane R: the route holds R as the dog crosses", {padR}, false, 5, 2.5f, 46.5f},
      {"aiming to fail, the route lets the dog bite", {padR}, true, 2, NAN, 0},
      {"a full-width pad stops it on any lane", {{PlanZone::Stopper, -4.2f, 4.2f, 40, 46}}, false, 5,
       NAN, 0},
      {"a pad behind the dog's start is no help", {{PlanZone::Stopper, 1.2f, 3.8f, -4, 2}}, false, 2,
       NAN, 0},
      {"a lane walkway ridden long enough leaves it behind",
       {{PlanZone::Walkway, -3.8f, -1.2f, 30, 60}}, false, 5, -2.5f, 33},
      {"a lane walkway too short to shake it off", {{PlanZone::Walkway, -3.8f, -1.2f, 30, 33}}, false,
       2, NAN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlanInput in = FiveAndADog();
    in.zones = c.zones;
    in.fewest = c.fewest;
    if (!c.fewest) in.lowest = 5;
    app::Plan plan = app::PlanRoute(in);
    ASSERT_TRUE(plan.found);
    EXPECT_EQ(plan.finalCount, c.count);
    if (!std::isnan(c.laneX)) {
      EXPECT_FLOAT_EQ(XAt(plan, c.crossZ), c.laneX);
    }
  }
}

TEST(BotPlan, TheLampTakesTheSecondPieceFromTheBottom) {
  // Stack, bottom first: colours 1, 2, 3. After the lamp the top is still 3 and
  // colour 2 is gone, so a gate of 3 opens and a frame taking colour 2 takes nothing.
  PlanInput in;
  in.stack = {{2, 1}, {2, 2}, {1, 3}};
  in.events = {{PlanEvent::TakesOne, 10}, {PlanEvent::TakesColor, 20, 2}, {PlanEvent::Gate, 30, 3}};
  app::Plan plan = app::PlanRoute(in);
  ASSERT_TRUE(plan.found);
  EXPECT_EQ(plan.finalCount, 2);
  in.events.back().color = 2;
  EXPECT_FALSE(app::PlanRoute(in).found);
}

TEST(BotPlan, AColourFrameKeepsTheOtherPiecesInOrder) {
  PlanInput in;
  in.stack = {{2, 1}, {2, 2}, {1, 1}, {1, 3}, {0, 2}};
  in.events = {{PlanEvent::TakesColor, 10, 2}, {PlanEvent::Gate, 20, 3}};
  app::Plan plan = app::PlanRoute(in);
  ASSERT_TRUE(plan.found);
  EXPECT_EQ(plan.finalCount, 3);
}

}  // namespace
