// What a frame draws: camera and sun, parts posed by the animator about their
// pivots, hidden objects left out, and the culling volumes.
#include "platform/loop/loop.h"
#include "platform/render/draw_list.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace engine;

namespace {

void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class DrawList : public ::testing::Test {
 protected:
  GameObject* Camera(Vec3 position, Vec3 euler) {
    GameObject* cam = engine.world().CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>()->fieldOfView = 50;
    cam->transform()->SetPosition(position);
    cam->transform()->SetEulerAngles(euler);
    return cam;
  }
  Vec2 Screen(const FrameView& v, Vec3 p) {
    Vec4 c = v.projection * v.view * Vec4(p, 1);
    return Vec2(c) / c.w;
  }
  Engine engine;
  FrameView view;
};

TEST_F(DrawList, CameraLooksAlongItsForwardWithPlusXOnTheRight) {
  Camera({0, 2, -10}, {0, 0, 0});
  CollectFrame(engine.world(), 540, 960, &view);
  ASSERT_TRUE(view.hasCamera);
  EXPECT_FLOAT_EQ(view.aspect, 0.5625f);
  Vec2 centre = Screen(view, {0, 2, 0});
  EXPECT_NEAR(centre.x, 0, 1e-5f);
  EXPECT_NEAR(centre.y, 0, 1e-5f);
  EXPECT_GT(Screen(view, {1, 2, 0}).x, 0.05f);   // right of the runner is right on screen
  EXPECT_GT(Screen(view, {0, 3, 0}).y, 0.05f);   // up is up
  // Vertical field of view: a point on the upper edge at 25 degrees.
  EXPECT_NEAR(Screen(view, {0, 2 + 10 * std::tan(25 * kDeg2Rad), 0}).y, 1, 1e-4f);
}

TEST_F(DrawList, SunDefaultsWhenTheSceneHasNone) {
  CollectFrame(engine.world(), 100, 100, &view);
  EXPECT_FALSE(view.hasCamera);
  EXPECT_LT(view.lightDirection.y, -0.5f);  // high and shining down
  GameObject* sun = engine.world().CreateObject("Sun");
  auto* light = sun->AddComponent<DirectionalLight>();
  light->intensity = 2;
  sun->transform()->SetEulerAngles({90, 0, 0});
  CollectFrame(engine.world(), 100, 100, &view);
  ExpectNear(view.lightDirection, {0, -1, 0});
  EXPECT_FLOAT_EQ(view.lightColor.r, 2 * light->color.r);
}

TEST_F(DrawList, PartsArePosedAboutTheirPivotsAndHiddenObjectsLeftOut) {
  GameObject* runner = engine.world().CreateObject("Runner");
  runner->transform()->SetPosition({0, 0, 5});
  auto* r = runner->AddComponent<MeshRenderer>();
  MeshPart arm{Primitive::Capsule, {0.2f, 0.8f, 0.2f}, {0.4f, 1.1f, 0}};
  arm.bone = "armR";
  arm.pivot = {0.4f, 1.5f, 0};  // the shoulder, at the top of the arm
  arm.material = 3;             // past the end: drawn in the default material
  r->parts.push_back(arm);
  r->materials.push_back({"Skin", {1, 0.8f, 0.7f, 1}, "", false, {}});

  // Arms up under the stack, the whole body leaning a little.
  ClipRegistry::Get().Register("test_carry", {1, [](const std::string& bone, float) {
                                                BonePose p;
                                                if (bone == ClipRegistry::kRoot) p.rotation.x = 4;
                                                if (bone == "armR") p.rotation = {-168, 0, -10};
                                                return p;
                                              }});
  auto graph = std::make_shared<AnimationGraph>();
  graph->initial = "Up";
  graph->states["Up"] = {"test_carry", true, 1, ""};
  runner->AddComponent<Animator>()->data = graph;

  GameObject* hidden = engine.world().CreateObject("Hidden");
  hidden->AddComponent<MeshRenderer>()->parts.push_back({});
  hidden->SetActive(false);

  CollectFrame(engine.world(), 100, 100, &view);
  ASSERT_EQ(view.items.size(), 1u);
  const DrawItem& item = view.items[0];
  EXPECT_EQ(item.material->name, "Default");
  // Raised overhead by the carry pose, the arm turns about the shoulder: its centre
  // is above the shoulder, the shoulder itself stays put, the root lean aside.
  Mat4 model = item.model;
  Vec3 centre(model[3]);
  EXPECT_GT(centre.y, 1.5f + 0.2f);
  BonePose root = ClipRegistry::Get().Evaluate("test_carry", ClipRegistry::kRoot, 0);
  Mat4 rootOnly = glm::translate(runner->transform()->LocalToWorld(), root.offset) *
                  glm::mat4_cast(QuatFromEuler(root.rotation));
  Vec3 shoulderNow = Vec3(model * Vec4(0, 0.4f, 0, 1));  // the top of the arm
  ExpectNear(shoulderNow, Vec3(rootOnly * Vec4(arm.pivot, 1)));
}

// What a frame keeps for the next (a part's matrix, a posed part's own turn) never
// stands for a part that changed or for another part that took its place in the list.
TEST_F(DrawList, KeptMatricesFollowChangedPartsAndPartsThatMoveUpTheList) {
  ClipRegistry::Get().Register("test_sway", {1, [](const std::string& bone, float t) {
                                               BonePose p;
                                               if (bone == "arm") p.rotation = {30 * t, 0, 10};
                                               return p;
                                             }});
  auto graph = std::make_shared<AnimationGraph>();
  graph->initial = "Sway";
  graph->states["Sway"] = {"test_sway", true, 1, ""};
  auto figure = [&](const char* name, Vec3 at, Vec3 turn, bool posed) {
    GameObject* o = engine.world().CreateObject(name);
    o->transform()->SetPosition(at);
    MeshPart part{Primitive::Box, {0.2f, 0.8f, 0.2f}, {0, 1, 0}};
    part.rotation = turn;
    if (posed) part.bone = "arm";
    o->AddComponent<MeshRenderer>()->parts.push_back(part);
    if (posed) o->AddComponent<Animator>()->data = graph;
    return o;
  };
  GameObject* first = figure("First", {0, 0, 0}, {0, 0, 20}, true);
  GameObject* second = figure("Second", {2, 0, 0}, {0, 45, 0}, true);
  GameObject* still = figure("Still", {4, 0, 0}, {10, 0, 0}, false);
  auto expectDrawn = [&](std::vector<GameObject*> shown) {
    SCOPED_TRACE(testing::Message() << shown.size() << " shown, frame " << engine.FrameCount());
    CollectFrame(engine.world(), 100, 100, &view);
    ASSERT_EQ(view.items.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto* r = shown[i]->GetComponent<MeshRenderer>();
      const MeshPart& part = r->parts[0];
      const Mat4 want = shown[i]->transform()->LocalToWorld() *
                        PartMatrix(part, shown[i]->GetComponent<Animator>(), JointOf(*r, part));
      EXPECT_TRUE(SameBits(view.items[i].model, want)) << shown[i]->Name();
    }
  };
  expectDrawn({first, second, still});
  engine.Step(0.1f);
  first->GetComponent<MeshRenderer>()->parts[0].rotation = {0, 0, -35};
  still->GetComponent<MeshRenderer>()->parts[0].rotation = {0, 90, 0};
  expectDrawn({first, second, still});
  first->SetActive(false);  // the others move up a place
  expectDrawn({second, still});
  second->SetActive(false);
  expectDrawn({still});
  first->SetActive(true);
  expectDrawn({first, still});
}

TEST(DrawListJoints, DefaultJointIsTheUpperEndOfALimbAndTheLowerEndOfTheRest) {
  // Which end a bone turns about is the clip registry's to say.
  ClipRegistry::Get().AddBone("test_head", BoneJoint::Bottom);
  ClipRegistry::Get().AddBone("test_tail", BoneJoint::Bottom);
  MeshRenderer r;
  auto part = [&](const char* bone, Vec3 size, Vec3 offset, Vec3 rotation = Vec3(0)) {
    MeshPart p{Primitive::Capsule, size, offset, rotation};
    p.bone = bone;
    r.parts.push_back(p);
  };
  part("test_arm", {0.15f, 0.5f, 0.15f}, {-0.32f, 0.9f, 0});  // not added: a limb
  part("test_arm", {0.14f, 0.14f, 0.14f}, {-0.32f, 0.62f, 0});  // the hand follows the arm's joint
  part("test_head", {0.38f, 0.38f, 0.38f}, {0, 1.34f, 0});
  part("test_tail", {0.1f, 0.4f, 0.1f}, {0, 0.8f, -0.6f}, {-90, 0, 0});  // laid back along -z
  part("test_leg", {0.2f, 0.6f, 0.2f}, {0.1f, 0.3f, 0});
  r.parts.back().pivot = {0.1f, 0.65f, 0};  // a pivot given wins
  const Vec3 want[] = {{-0.32f, 1.15f, 0}, {-0.32f, 1.15f, 0}, {0, 1.15f, 0}, {0, 0.8f, -0.4f},
                       {0.1f, 0.65f, 0}};
  for (size_t i = 0; i < r.parts.size(); ++i) {
    SCOPED_TRACE(r.parts[i].bone);
    ExpectNear(JointOf(r, r.parts[i]), want[i]);
  }
}

TEST(Frustum, SpheresInsideStraddlingAndOutside) {
  Mat4 viewProjection = glm::perspective(60 * kDeg2Rad, 1.0f, 0.5f, 100.0f) *
                        glm::lookAt(Vec3(0), Vec3(0, 0, -1), Vec3(0, 1, 0));
  Frustum f = Frustum::FromMatrix(viewProjection);
  struct Case {
    Vec3 centre;
    float radius;
    bool in;
  } cases[] = {
      {{0, 0, -10}, 1, true},    {{0, 0, 10}, 1, false},     // ahead, behind
      {{0, 0, 0.2f}, 1, true},    {{0, 0, -150}, 10, false},  // over the near plane, past far
      {{30, 0, -10}, 1, false},  {{30, 0, -10}, 30, true},   // aside, or big enough to reach in
  };
  for (const Case& c : cases) EXPECT_EQ(f.Intersects(c.centre, c.radius), c.in) << ToString(c.centre);
}

}  // namespace

TEST(FittedView, NarrowerScreensWidenToKeepTheWidthAndWiderOnesKeepTheHeight) {
  engine::Camera camera;
  camera.fieldOfView = 70;
  const float tanRef = std::tan(35 * engine::kDeg2Rad) * 9 / 16;  // half-width at 9:16
  struct Case {
    float aspect;
    bool widens;
  };
  for (const Case& c : {Case{9.0f / 21, true}, Case{780.0f / 1688, true}, Case{9.0f / 16, false},
                        Case{3.0f / 4, false}, Case{16.0f / 9, false}}) {
    SCOPED_TRACE(c.aspect);
    float fov = engine::FittedFieldOfView(camera, c.aspect);
    float tanHalfWidth = std::tan(fov / 2 * engine::kDeg2Rad) * c.aspect;
    if (c.widens) {
      EXPECT_GT(fov, 70);
      EXPECT_NEAR(tanHalfWidth, tanRef, 1e-5);
    } else {
      EXPECT_FLOAT_EQ(fov, 70);
      EXPECT_GE(tanHalfWidth, tanRef - 1e-6);
    }
    // The projection uses the fitted view.
    engine::Mat4 p = engine::ProjectionFor(camera, c.aspect);
    EXPECT_NEAR(p[1][1], 1 / std::tan(fov / 2 * engine::kDeg2Rad), 1e-4);
  }
  camera.fieldOfView = 170;  // the final widening can go far: never past a half turn
  EXPECT_LE(engine::FittedFieldOfView(camera, 0.3f), 179);
}

TEST_F(DrawList, AShakeMovesOnlyThePictureAndDiesAway) {
  GameObject* cam = Camera({0, 2, -10}, {0, 0, 0});
  cam->GetComponent<engine::Camera>()->Shake(0.3f, 0.5f);
  float biggest = 0;
  for (int frame = 0; frame < 20; ++frame) {
    engine.Step(1.0f / 60);
    CollectFrame(engine.world(), 540, 960, &view);
    biggest = std::max(biggest, glm::length(Screen(view, {0, 2, 0})));
    ExpectNear(cam->transform()->Position(), {0, 2, -10});
  }
  EXPECT_GT(biggest, 0.01f) << "the picture shakes";
  engine.Step(0.5f);
  CollectFrame(engine.world(), 540, 960, &view);
  EXPECT_NEAR(glm::length(Screen(view, {0, 2, 0})), 0, 1e-5f) << "and comes to rest";
}

TEST_F(DrawList, AnInsetCameraLooksAtItsTargetFromItsOffset) {
  Camera({0, 2, -10}, {0, 0, 0});
  GameObject* player = engine.world().CreateObject("Traveller");
  player->SetTag("Player");
  player->transform()->SetPosition({5, 20, 300});
  engine::Camera inset;
  inset.followTag = "Player";
  inset.followOffset = {2, 0.9f, -3.2f};
  inset.lookOffset = {0, 1, 0};
  CollectFrame(engine.world(), 540, 960, &view);
  FrameView picture;
  ASSERT_TRUE(CollectInset(engine.world(), inset, 600, 400, view, &picture));
  EXPECT_FLOAT_EQ(picture.aspect, 1.5f);
  ExpectNear(picture.cameraPosition, Vec3(7, 20.9f, 296.8f));
  Vec2 centre = Screen(picture, {5, 21, 300});
  EXPECT_NEAR(centre.x, 0, 1e-4f);
  EXPECT_NEAR(centre.y, 0, 1e-4f);
  EXPECT_GT(Screen(picture, {5, 21.5f, 300}).y, 0.01f) << "up is up";
  inset.followTag = "Nobody";
  EXPECT_FALSE(CollectInset(engine.world(), inset, 600, 400, view, &picture));
}

// A view collected frame after frame keeps what it worked out for parts that did not
// move; whatever changed since, the items are those a fresh view collects.
TEST_F(DrawList, AViewCollectedAgainMatchesAFreshOneWhateverMoved) {
  World& w = engine.world();
  GameObject* cart = w.CreateObject("Cart");
  GameObject* crate = w.CreateObject("Crate", cart->transform());
  auto* r = crate->AddComponent<MeshRenderer>();
  r->parts.push_back({Primitive::Box, {1, 1, 1}, {0, 0.5f, 0}});
  r->parts.push_back({Primitive::Sphere, {0.5f, 0.5f, 0.5f}, {0, 1.2f, 0}, {0, 30, 0}});
  GameObject* post = w.CreateObject("Post");
  post->AddComponent<MeshRenderer>()->parts.push_back({Primitive::Cylinder, {0.2f, 2, 0.2f}});

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"nothing", [] {}},
      {"the object moved", [&] { crate->transform()->SetLocalPosition({1, 0, 2}); }},
      {"its parent turned", [&] { cart->transform()->SetEulerAngles({0, 45, 0}); }},
      {"a part's offset", [&] { r->parts[1].offset = {0.3f, 1.4f, 0}; }},
      {"a part's rotation", [&] { r->parts[1].rotation = {10, 30, 0}; }},
      {"an object before it hidden", [&] { crate->SetActive(false); }},
      {"shown again", [&] { crate->SetActive(true); }},
  };
  for (const Change& c : changes) {
    CollectFrame(w, 100, 100, &view);
    c.apply();
    CollectFrame(w, 100, 100, &view);
    FrameView fresh;
    CollectFrame(w, 100, 100, &fresh);
    ASSERT_EQ(view.items.size(), fresh.items.size()) << c.what;
    for (size_t i = 0; i < fresh.items.size(); ++i)
      EXPECT_TRUE(view.items[i].model == fresh.items[i].model) << c.what << ", item " << i;
  }
}
