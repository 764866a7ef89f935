// Whether an object is shown follows every change that decides it: its own flag, an
// ancestor's, a new parent, leaving a parent, and being made as a copy of a hidden one.
#include "platform/loop/loop.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(ShownState, FollowsFlagsParentsAndCopies) {
  Engine engine;
  World& world = engine.world();
  GameObject* hidden = world.CreateObject("Hidden");
  hidden->SetActive(false);
  GameObject* shown = world.CreateObject("Shown");
  GameObject* child = world.CreateObject("Child", shown->transform());
  GameObject* grandchild = world.CreateObject("Grandchild", child->transform());

  // Each step asks first, so that an answer kept from before the change is tested.
  EXPECT_TRUE(grandchild->ActiveInHierarchy());
  child->transform()->SetParent(hidden->transform(), false);
  EXPECT_FALSE(grandchild->ActiveInHierarchy());
  hidden->SetActive(true);
  EXPECT_TRUE(grandchild->ActiveInHierarchy());
  hidden->SetActive(false);
  EXPECT_FALSE(grandchild->ActiveInHierarchy());
  child->transform()->SetParent(nullptr, true);
  EXPECT_TRUE(grandchild->ActiveInHierarchy());

  // Leaving a hidden parent by being destroyed: the object is a root from then on.
  GameObject* under = world.CreateObject("Under", hidden->transform());
  GameObject* lone = world.CreateObject("Lone", under->transform());
  EXPECT_FALSE(lone->ActiveInHierarchy());
  EXPECT_FALSE(under->ActiveInHierarchy());
  world.Destroy(under);
  EXPECT_TRUE(under->ActiveInHierarchy());  // a root now, shown by its own flag

  // A copy of a hidden template is hidden from the start; templates never are shown.
  GameObject* mould = world.CreateTemplate("Mould");
  EXPECT_FALSE(mould->ActiveInHierarchy());
  mould->SetActive(false);
  GameObject* copy = world.Instantiate(*mould);
  EXPECT_FALSE(copy->ActiveInHierarchy());
  copy->SetActive(true);
  EXPECT_TRUE(copy->ActiveInHierarchy());
}

}  // namespace
