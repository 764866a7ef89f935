// Retiring and reviving an object: to everything but the caller, the same as
// destroying it and making a fresh copy of it — trace lines, ids, look-ups, creation
// order, its parent's children — with only the memory and the values kept.
#include "platform/loop/loop.h"
#include "platform/scene/scene.h"
#include "platform/services/services.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A plain component with a value of its own.
class Plate : public Component {
  ENGINE_COMPONENT(Plate)
  int value = 0;
};

// Has no code of its own: it is there to put a behaviour into a subtree, which Retire refuses,
// whereas a plain component such as Plate may be retired.
class Mover : public Behaviour {
  ENGINE_COMPONENT(Mover)
};

// The lifecycle lines of the trace, as "destroy Name" / "create Name".
std::vector<std::string> Lifecycle(Engine& engine) {
  // Keeps the order of the trace and drops other kinds of event, so a test can compare the whole
  // sequence at once.
  std::vector<std::string> out;
  for (const TraceEvent& e : engine.trace().Events()) {
    if (e.Is<CreateEvent>()) out.push_back("create " + e.object);
    if (e.Is<DestroyEvent>()) out.push_back("destroy " + e.object);
  }
  return out;
}

TEST(RetireRevive, LooksLikeADestroyAndAFreshCopy) {
  Engine engine;
  World& world = engine.world();
  GameObject* rack = world.CreateObject("Rack");
  GameObject* cell = world.CreateObject("Cell", rack->transform());
  Plate* plate = cell->AddComponent<Plate>();
  plate->value = 7;
  GameObject* marker = world.CreateObject("Marker", cell->transform());
  marker->AddComponent<Plate>();
  GameObject* other = world.CreateObject("Other", rack->transform());
  cell->transform()->SetLocalPosition({1, 2, 3});
  (void)world.ComponentsOfClass<Plate>();  // the world keeps this class's list from now on
  // Taken while the objects live, to show that a weak reference dies on retiring and stays dead
  // after reviving, although the object is at the same address.
  WeakRef<GameObject> before(cell), markerBefore(marker);
  WeakRef<Plate> plateBefore(plate);
  // Drops the creation lines of the set-up, so that the comparison below sees only what retiring
  // and reviving wrote.
  engine.trace().Clear();

  world.Retire(cell);
  EXPECT_TRUE(cell->IsDestroyed());
  EXPECT_TRUE(marker->IsDestroyed()) << "the subtree goes with it";
  EXPECT_FALSE(before);
  EXPECT_FALSE(plateBefore);
  EXPECT_EQ(world.FindByName("Cell"), nullptr);
  EXPECT_EQ(world.FindByName("Marker"), nullptr);
  EXPECT_EQ(rack->transform()->Children(), std::vector<Transform*>{other->transform()});
  EXPECT_TRUE(world.ComponentsOfClass<Plate>().empty());

  // Reads the coming id without using it up, since the revived cell must get this very number. Its
  // Plate follows with next + 1 and the marker, revived later, with next + 2.
  const uint64_t next = NextId();
  world.Revive(cell, rack->transform());
  EXPECT_FALSE(cell->IsDestroyed());
  EXPECT_FALSE(before) << "a reference to the retired object stays dead";
  EXPECT_FALSE(plateBefore);
  EXPECT_EQ(cell->Id(), next) << "ids as a copy made now would get them";
  EXPECT_EQ(plate->Id(), next + 1);
  EXPECT_EQ(world.FindByName("Cell"), cell);
  EXPECT_EQ(world.Objects().back(), cell) << "last in the creation order";
  EXPECT_EQ(rack->transform()->Children().back(), cell->transform());
  EXPECT_EQ(plate->value, 7);
  EXPECT_EQ(cell->transform()->LocalPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(world.ComponentsOfClass<Plate>(), std::vector<Plate*>{plate});
  EXPECT_TRUE(marker->IsDestroyed()) << "each retired object is revived on its own";
  EXPECT_EQ(cell->transform()->ChildCount(), 0) << "no destroyed child under a live parent";

  // The parent comes first: the cell is live again by now and can take the marker as its child.
  world.Revive(marker, cell->transform());
  EXPECT_EQ(marker->Id(), next + 2);
  EXPECT_FALSE(markerBefore);
  EXPECT_EQ(cell->transform()->GetChild(0), marker->transform());
  EXPECT_EQ(world.ComponentsOfClass<Plate>().size(), 2u);
  // Retiring writes one line for the root of the subtree, while each revival writes its own, hence
  // one destroy against two creates.
  EXPECT_EQ(Lifecycle(engine),
            (std::vector<std::string>{"destroy Cell", "create Cell", "create Marker"}));

  engine.Step(1.0f / 60.0f);  // the end of the frame keeps what was revived
  EXPECT_EQ(world.FindByName("Marker"), marker);
  EXPECT_EQ(cell->GetComponent<Plate>(), plate);
}

TEST(RetireRevive, WhatIsNotRevivedIsReclaimedWithTheFrame) {
  Engine engine;
  World& world = engine.world();
  GameObject* cell = world.CreateObject("Cell");
  cell->AddComponent<Plate>();
  world.Retire(cell);
  engine.Step(1.0f / 60.0f);
  // Searches by name instead of reading through the cell pointer, whose memory may be gone once
  // the frame has ended.
  for (GameObject* o : world.Objects()) EXPECT_NE(o->Name(), "Cell");
}

TEST(RetireRevive, MisuseIsABugAndStopped) {
  Engine engine;
  World& world = engine.world();
  GameObject* live = world.CreateObject("Live");
  EXPECT_THROW(world.Revive(live, nullptr), std::logic_error) << "never retired";
  GameObject* destroyed = world.CreateObject("Destroyed");
  world.Destroy(destroyed);
  EXPECT_THROW(world.Revive(destroyed, nullptr), std::logic_error) << "destroyed, not retired";
  GameObject* moving = world.CreateObject("Moving");
  // The behaviour sits on the child, not on the object passed to Retire, so the check has to look
  // through the whole subtree.
  world.CreateObject("Child", moving->transform())->AddComponent<Mover>();
  EXPECT_THROW(world.Retire(moving), std::logic_error) << "a behaviour in the subtree";
  // The refusal must come before anything is taken apart, leaving the object live.
  EXPECT_FALSE(moving->IsDestroyed());
  GameObject* mould = world.CreateTemplate("Mould");
  EXPECT_THROW(world.Retire(mould), std::logic_error);
}

}  // namespace
