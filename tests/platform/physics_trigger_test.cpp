// Trigger entry and exit, stepped frame by frame through the engine.
#include "physics_scene.h"

#include <gtest/gtest.h>

namespace physics_test {
namespace {

using Log = std::vector<std::string>;

// A kinematic mover carried through a static trigger volume at x = 0.
struct Crossing {
  Crossing() {
    zone = s.Object("Zone", {0, 0, 0});
    s.Box(zone, {1, 2, 2}, true);
    s.Listen(zone);
    mover = s.Object("Mover", {-3, 0, 0});
    s.Body(mover, false, true);
    s.Sphere(mover, 0.25f);
    s.Listen(mover);
  }
  void MoveTo(float x, int frames = 3) {
    mover->transform()->SetPosition({x, 0, 0});
    s.Frames(frames);
  }
  Scene s;
  engine::GameObject* zone = nullptr;
  engine::GameObject* mover = nullptr;
};

TEST(PhysicsTrigger, OneEntryAndOneExitOnBothSides) {
  Crossing c;
  auto& s = c.s;
  for (float x = -3; x <= 3; x += 0.1f) c.MoveTo(x, 1);
  s.Frames(3);
  EXPECT_EQ(s.TakeLog(), (Log{"Zone enter Mover", "Mover enter Zone", "Zone exit Mover",
                              "Mover exit Zone"}));
}

TEST(PhysicsTrigger, TouchingIsNotOverlapping) {
  Crossing c;
  c.MoveTo(-0.75f);  // sphere surface on the trigger's face
  EXPECT_TRUE(c.s.TakeLog().empty());
  c.MoveTo(-0.74f);
  EXPECT_EQ(c.s.TakeLog().size(), 2u);
}

TEST(PhysicsTrigger, HidingScalingOrDestroyingInsideGivesTheExit) {
  struct Case {
    const char* what;
    std::function<void(Crossing&)> end, restore;
    Log ended, restored;
  } cases[] = {
      {"mover hidden", [](Crossing& c) { c.mover->SetActive(false); },
       [](Crossing& c) { c.mover->SetActive(true); },
       {"Zone exit Mover"},  // the hidden side hears nothing
       {"Zone enter Mover", "Mover enter Zone"}},
      {"zone hidden", [](Crossing& c) { c.zone->SetActive(false); },
       [](Crossing& c) { c.zone->SetActive(true); }, {"Mover exit Zone"},
       {"Zone enter Mover", "Mover enter Zone"}},
      {"mover scaled to zero",
       [](Crossing& c) { c.mover->transform()->SetLocalScale(Vec3(0)); },
       [](Crossing& c) { c.mover->transform()->SetLocalScale(Vec3(1)); },
       {"Zone exit Mover", "Mover exit Zone"}, {"Zone enter Mover", "Mover enter Zone"}},
      {"zone's collider destroyed",
       [](Crossing& c) { c.s.world().Destroy(c.zone->GetComponent<engine::BoxCollider>()); },
       nullptr, {"Zone exit Mover", "Mover exit Zone"}, {}},
      {"mover destroyed", [](Crossing& c) { c.s.world().Destroy(c.mover); }, nullptr,
       {"Zone exit Mover"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Crossing t;
    t.MoveTo(0);
    ASSERT_EQ(t.s.TakeLog().size(), 2u);
    c.end(t);
    t.s.Frames(3);
    EXPECT_EQ(t.s.TakeLog(), c.ended);
    if (!c.restore) continue;
    c.restore(t);
    t.s.Frames(3);
    EXPECT_EQ(t.s.TakeLog(), c.restored);
  }
}

// Destroys whatever enters its trigger, as a pick-up volume might.
struct Eater : engine::Behaviour {
  ENGINE_COMPONENT(Eater)
  void OnTriggerEnter(engine::Collider& other) override { world().Destroy(other.gameObject()); }
};

TEST(PhysicsTrigger, DestroyedDuringAnEntryCallStillEndsTheOverlap) {
  Crossing c;
  auto& s = c.s;
  c.zone->AddComponent<Eater>();
  c.MoveTo(0);
  s.Frames(5);
  // Zone hears the entry, then the exit when the mover goes; the mover's own entry
  // call is skipped since it is already destroyed.
  EXPECT_EQ(s.TakeLog(), (Log{"Zone enter Mover", "Zone exit Mover"}));
  EXPECT_EQ(s.physics().ColliderCount(), 1);
}

TEST(PhysicsTrigger, NeedsABodyOnOneSideAndLayersThatMeet) {
  Scene s;
  engine::GameObject* zone = s.Object("Zone", {0, 0, 0});
  s.Box(zone, Vec3(2), true);
  s.Listen(zone);
  engine::GameObject* rock = s.Object("Rock", {0, 0, 0});  // still, no body
  s.Box(rock, Vec3(1));
  s.Listen(rock);
  engine::GameObject* ghost = s.Object("Ghost", {0, 0.2f, 0});  // body, ignored layer
  ghost->SetLayer(5);
  s.Body(ghost, false);
  s.Sphere(ghost, 0.3f);
  s.physics().Layers().Set(5, 0, false);
  s.Frames(5);
  EXPECT_TRUE(s.TakeLog().empty());
  // Giving the rock a body makes the pair count.
  s.Body(rock, false, true);
  s.Frames(2);
  EXPECT_EQ(s.TakeLog(), (Log{"Zone enter Rock", "Rock enter Zone"}));
  // Taking the body away leaves two still colliders: the overlap ends.
  s.world().Destroy(rock->GetComponent<engine::Rigidbody>());
  s.Frames(2);
  EXPECT_EQ(s.TakeLog(), (Log{"Zone exit Rock", "Rock exit Zone"}));
}

TEST(PhysicsTrigger, ChildOfABodyEntersAStillTriggerAsItself) {
  // A piece carried by the character (a child collider of the body) reaches a lamp
  // volume above the track.
  Scene s;
  engine::GameObject* lamp = s.Object("Lamp", {0, 3, 5});
  s.Box(lamp, {4, 1, 1}, true);
  s.Listen(lamp);
  engine::GameObject* runner = s.Object("Runner", {0, 1, 0});
  s.Body(runner, false, true);
  s.Capsule(runner, 0.5f, 2);
  s.Listen(runner);
  engine::GameObject* stack = s.Object("Stack", {0, 1.5f, 0}, Vec3(0), Vec3(1), runner);
  engine::GameObject* piece = s.Object("Piece", {0, 0.6f, 0}, Vec3(0), Vec3(1), stack);
  s.Box(piece, {0.8f, 0.5f, 0.8f});
  s.Listen(piece);
  for (int i = 0; i < 60; ++i) {
    runner->transform()->SetPosition({0, 1, i * 0.2f});
    s.Frames(1);
  }
  EXPECT_EQ(s.TakeLog(), (Log{"Lamp enter Piece", "Piece enter Lamp", "Lamp exit Piece",
                              "Piece exit Lamp"}));
}

// A column of pieces carried by the character shares what lies near the whole column;
// each piece still meets only what is at its own height: a still lamp and a still bar
// over the track, and a hovering body's trigger beside the top piece.
TEST(PhysicsTrigger, EachPieceOfATallColumnMeetsWhatIsAtItsHeight) {
  Scene s;
  s.Floor();
  engine::GameObject* runner = s.Object("Runner", {0, 1, 0});
  s.Body(runner, false, true);
  s.Capsule(runner, 0.5f, 2);
  engine::GameObject* stack = s.Object("Stack", {0, 1.5f, 0}, Vec3(0), Vec3(1), runner);
  for (int i = 0; i < 8; ++i) {
    engine::GameObject* piece =
        s.Object("P" + std::to_string(i), {0, 0.6f + 0.55f * i, 0}, Vec3(0), Vec3(1), stack);
    s.Box(piece, {0.8f, 0.5f, 0.8f});
  }
  // Piece i's centre is at 3.1 + 0.55 i.
  auto still = [&](const char* name, float y, float z) {
    engine::GameObject* o = s.Object(name, {0, y, z});
    s.Box(o, {4, 0.2f, 1}, true);
    s.Listen(o);
  };
  still("Lamp", 3.1f + 0.55f * 6, 5);
  still("Bar", 3.1f + 0.55f * 1, 8);
  engine::GameObject* drone = s.Object("Drone", {0, 3.1f + 0.55f * 7, 10});
  s.Body(drone, false, true);
  s.Sphere(drone, 0.2f, true);
  s.Listen(drone);
  for (int i = 0; i <= 60; ++i) {
    runner->transform()->SetPosition({0, 1, i * 0.2f});
    s.Frames(1);
  }
  EXPECT_EQ(s.TakeLog(), (Log{"Lamp enter P6", "Lamp exit P6", "Bar enter P1", "Bar exit P1",
                              "Drone enter P7", "Drone exit P7"}));
}

// A trigger carried in a column of solid pieces meets a solid still box at its height:
// the column's other parts, and the still boxes they pass, take no part in it.
TEST(PhysicsTrigger, ATriggerInAColumnMeetsASolidBoxAtItsHeight) {
  Scene s;
  s.Floor();
  engine::GameObject* runner = s.Object("Runner", {0, 1, 0});
  s.Body(runner, false, true);
  s.Capsule(runner, 0.5f, 2);
  engine::GameObject* sensor = nullptr;
  for (int i = 0; i < 6; ++i) {
    std::string name = "P";
    name += std::to_string(i);
    engine::GameObject* piece = s.Object(name, {0, 1.6f + 0.55f * i, 0}, Vec3(0), Vec3(1), runner);
    s.Box(piece, {0.8f, 0.5f, 0.8f}, i == 4);
    if (i == 4) sensor = piece;
  }
  s.Listen(sensor);
  engine::GameObject* sign = s.Object("Sign", {0, 2.6f + 0.55f * 4, 5});
  s.Box(sign, {4, 0.2f, 1});
  engine::GameObject* low = s.Object("Low", {0, 2.6f + 0.55f * 1, 3});
  s.Box(low, {4, 0.2f, 1});
  for (int i = 0; i <= 40; ++i) {
    runner->transform()->SetPosition({0, 1, i * 0.2f});
    s.Frames(1);
  }
  EXPECT_EQ(s.TakeLog(), (Log{"P4 enter Sign", "P4 exit Sign"}));
}

TEST(PhysicsTrigger, ExitsComeBeforeEntriesInAStep) {
  // Two touching walkway volumes: stepping from one into the other reports leaving
  // the first before entering the second, whatever their order of creation.
  Scene s;
  engine::GameObject* second = s.Object("Second", {1, 0, 0});
  s.Box(second, {1, 1, 1}, true);
  engine::GameObject* first = s.Object("First", {0, 0, 0});
  s.Box(first, {1, 1, 1}, true);
  engine::GameObject* runner = s.Object("Runner", {0, 0, 0});
  s.Body(runner, false, true);
  s.Sphere(runner, 0.1f);
  s.Listen(runner);
  s.Frames(3);
  EXPECT_EQ(s.TakeLog(), (Log{"Runner enter First"}));
  runner->transform()->SetPosition({1, 0, 0});
  s.Frames(3);
  EXPECT_EQ(s.TakeLog(), (Log{"Runner exit First", "Runner enter Second"}));
}

}  // namespace
}  // namespace physics_test
