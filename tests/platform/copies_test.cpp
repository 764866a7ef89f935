// Copies of templates: the set-up of every shown behaviour in the copied tree runs
// inside the copy call, once, wherever in the tree it sits; a hidden one waits until
// it is shown.
#include "platform/loop/loop.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class SetUpCounter : public Behaviour {
  ENGINE_COMPONENT(SetUpCounter)
  void Awake() override { ++setUps; }
  int setUps = 0;
};

int SetUps(GameObject* copy, std::string_view path) {
  Transform* t = copy->transform()->Find(path);
  return t ? t->gameObject()->GetComponent<SetUpCounter>()->setUps : -1;
}

TEST(Copies, SetUpRunsInsideTheCopyForEveryShownBehaviourOfTheTree) {
  Engine engine;
  World& world = engine.world();
  // Only the children carry behaviours: the root of the copy has none.
  GameObject* mould = world.CreateTemplate("Mould");
  world.CreateTemplate("Inner", mould->transform())->AddComponent<SetUpCounter>();
  GameObject* deep = world.CreateTemplate("Deep", mould->transform()->Find("Inner"));
  deep->AddComponent<SetUpCounter>();
  deep->SetActive(false);

  GameObject* first = world.Instantiate(*mould);
  EXPECT_EQ(SetUps(first, "Inner"), 1);
  EXPECT_EQ(SetUps(first, "Inner/Deep"), 0);
  first->transform()->Find("Inner/Deep")->gameObject()->SetActive(true);
  EXPECT_EQ(SetUps(first, "Inner/Deep"), 1);

  GameObject* second = world.Instantiate(*mould);
  EXPECT_EQ(SetUps(second, "Inner"), 1);
  EXPECT_EQ(SetUps(first, "Inner"), 1);
  EXPECT_EQ(SetUps(first, "Inner/Deep"), 1);
}

}  // namespace
