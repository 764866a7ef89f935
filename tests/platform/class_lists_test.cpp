// The world's per-class component lists read exactly as a walk over the scene's
// objects and their components would, however the scene changes after the first call.
#include "platform/loop/loop.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Marker : public Behaviour {
  ENGINE_COMPONENT(Marker)
};

// Another class with a ComponentsOfClass of its own; not a Marker to the list.
class SubMarker : public Marker {
  ENGINE_COMPONENT(SubMarker)
};

// What the list must match: every object in creation order, each one's components
// in attach order, destroyed ones left out.
std::vector<Marker*> Walk(const World& world) {
  std::vector<Marker*> out;
  for (GameObject* o : world.Objects()) {
    if (o->IsDestroyed()) continue;
    for (auto& c : o->Components())
      if (!c->IsDestroyed() && std::string(c->ClassName()) == "Marker")
        out.push_back(static_cast<Marker*>(c.get()));
  }
  return out;
}

TEST(ClassLists, ReadAsAWalkOverTheObjectsWhateverChanges) {
  Engine engine;
  World& world = engine.world();
  GameObject* a = world.CreateObject("A");
  GameObject* b = world.CreateObject("B");
  // Attached out of creation order: b's marker is registered before a's.
  b->AddComponent<Marker>();
  a->AddComponent<Marker>();
  a->AddComponent<SubMarker>();
  EXPECT_EQ(world.ComponentsOfClass<Marker>(), Walk(world));
  ASSERT_EQ(world.ComponentsOfClass<Marker>().size(), 2u);

  // Now kept by the world: later attaches, copies, templates, hiding and destroying.
  GameObject* mould = world.CreateTemplate("Mould");
  mould->AddComponent<Marker>();
  GameObject* c = world.CreateObject("C");
  c->AddComponent<Marker>();
  b->AddComponent<Marker>();  // attached after c's, yet listed before it
  EXPECT_EQ(world.ComponentsOfClass<Marker>(), Walk(world));
  GameObject* copy = world.Instantiate(*mould, a->transform());
  EXPECT_EQ(world.ComponentsOfClass<Marker>(), Walk(world));
  b->SetActive(false);  // hidden ones stay listed; callers decide what hidden means
  world.Destroy(a);     // and with it the copy under it, at once
  EXPECT_TRUE(copy->IsDestroyed());
  world.Destroy(c->GetComponent<Marker>());
  EXPECT_EQ(world.ComponentsOfClass<Marker>(), Walk(world));
  ASSERT_EQ(world.ComponentsOfClass<Marker>().size(), 2u);
  engine.Step(kFrame);  // the destroyed are reclaimed
  EXPECT_EQ(world.ComponentsOfClass<Marker>(), Walk(world));
  ASSERT_EQ(world.ComponentsOfClass<SubMarker>().size(), 0u);
}

}  // namespace
