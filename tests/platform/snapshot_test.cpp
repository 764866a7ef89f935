// Snapshots of the running world: what tools and tests read back of a run. A field
// written wrong here misleads every reader, so each part of an entry is checked on a
// tiny scene, and the runner's --snapshot-at files on a short real run.
#include "app/runner.h"
#include "support/fixture.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::Json;

// A behaviour the registry does not know: its class is shown, it has no fields.
class Unlisted : public engine::Behaviour {
  ENGINE_COMPONENT(Unlisted)
};

class Pointer : public engine::Behaviour {
  ENGINE_COMPONENT(Pointer)
  engine::Transform* target = nullptr;
  std::vector<engine::Transform*> marks;
  engine::GameObject* templ = nullptr;
  engine::GameObject* none = nullptr;
};

const Json* Entry(const Json& snap, const std::string& path) {
  for (const Json& o : snap["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

void ExpectVec(const Json& v, float x, float y, float z) {
  ASSERT_EQ(v.size(), 3u) << v;
  EXPECT_NEAR(v[0].get<float>(), x, 1e-4) << v;
  EXPECT_NEAR(v[1].get<float>(), y, 1e-4) << v;
  EXPECT_NEAR(v[2].get<float>(), z, 1e-4) << v;
}

TEST(Snapshot, EachLiveObjectWithItsPlaceLookAndComponents) {
  testsupport::GameFixture f;
  f.Load(R"({"objects": [
    {"name": "Base", "tag": "Player", "layer": "Player", "position": [1, 2, 3],
     "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "components": [{"type": "BoxCollider", "size": [1, 2, 3]},
                    {"type": "Rigidbody", "useGravity": false}],
     "children": [{"name": "Arm", "position": [0, 0, 1], "scale": [0.5, 1, 1]}]},
    {"name": "Off", "active": false, "children": [{"name": "Inner"}]},
    {"name": "Gone"}]})");
  engine::GameObject* base = f.world().FindByName("Base");
  base->AddComponent<Unlisted>();
  auto* body = base->GetComponent<engine::Rigidbody>();
  body->velocity = {0, 0, 4};
  body->angularVelocity = {0, 1, 0};
  f.world().Destroy(f.world().FindByName("Gone"));
  f.world().Destroy(base->GetComponent<engine::BoxCollider>());

  const Json snap = engine::SnapshotWorld(f.world());
  EXPECT_EQ(Entry(snap, "Gone"), nullptr) << "a destroyed object is not shown";

  const Json* b = Entry(snap, "Base");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ((*b)["name"], "Base");
  EXPECT_EQ((*b)["tag"], "Player");
  EXPECT_EQ((*b)["layer"], "Player");
  EXPECT_EQ((*b)["shown"], true);
  ExpectVec((*b)["position"], 1, 2, 3);
  ExpectVec((*b)["euler"], 0, 90, 0);
  ExpectVec((*b)["scale"], 2, 2, 2);
  // The destroyed collider is left out; the body shows its fields and motion.
  const Json& comps = (*b)["components"];
  ASSERT_EQ(comps.size(), 2u) << comps;
  EXPECT_EQ(comps[0]["class"], "Rigidbody");
  EXPECT_EQ(comps[0]["fields"]["useGravity"], false);
  ExpectVec(comps[0]["velocity"], 0, 0, 4);
  ExpectVec(comps[0]["angularVelocity"], 0, 1, 0);
  EXPECT_EQ(comps[1], Json({{"class", "Unlisted"}}));

  // A child: world position and angles, its own local scale, its path from the root.
  const Json* arm = Entry(snap, "Base/Arm");
  ASSERT_NE(arm, nullptr);
  ExpectVec((*arm)["position"], 3, 2, 3);  // 1 unit ahead, turned right and doubled
  ExpectVec((*arm)["euler"], 0, 90, 0);
  ExpectVec((*arm)["scale"], 0.5f, 1, 1);
  EXPECT_EQ((*arm)["layer"], "Default");

  // Hidden with its parent, though it was never hidden itself.
  for (const char* path : {"Off", "Off/Inner"}) {
    const Json* o = Entry(snap, path);
    ASSERT_NE(o, nullptr) << path;
    EXPECT_EQ((*o)["shown"], false) << path;
  }
}

TEST(Snapshot, FieldValuesInTheFormsReadersExpect) {
  // References by path (templates by name), materials by name and colour, mesh parts
  // as a count: a summary to read, not scene data to load again.
  engine::ComponentRegistry::Get()
      .Register<Pointer>()
      .Field("target", &Pointer::target)
      .Field("marks", &Pointer::marks)
      .Field("templ", &Pointer::templ)
      .Field("none", &Pointer::none);
  testsupport::GameFixture f;
  f.Load(R"({"objects": [
    {"name": "A", "components": [{"type": "Pointer", "target": {"child": "B/C"},
                                  "marks": [{"child": "B"}, {"path": "A/B/C"}]},
                                 {"type": "MeshRenderer", "materials": ["Red"],
                                  "parts": [{"shape": "box"}, {"shape": "sphere"}]}],
     "children": [{"name": "B", "children": [{"name": "C"}]}]}]})");
  auto* pointer = f.world().FindByName("A")->GetComponent<Pointer>();
  pointer->templ = f.world().CreateTemplate("Cell");

  const Json snap = engine::SnapshotWorld(f.world());
  const Json& comps = (*Entry(snap, "A"))["components"];
  EXPECT_EQ(comps[0]["fields"], Json::parse(R"({"target": {"path": "A/B/C"},
      "marks": [{"path": "A/B"}, {"path": "A/B/C"}], "templ": {"template": "Cell"},
      "none": null})"));
  const Json& mesh = comps[1]["fields"];
  EXPECT_EQ(mesh["parts"], 2);
  ASSERT_EQ(mesh["materials"].size(), 1u);
  EXPECT_EQ(mesh["materials"][0]["name"], "Red");
  EXPECT_EQ(mesh["materials"][0]["color"].size(), 4u);
}

TEST(Snapshot, TheRunnerWritesOneFileAtEachTimeAsked) {
  testsupport::Sandbox box;
  app::RunOptions o;
  o.assets = AR_ASSETS_DIR;
  o.memoryPrefs = true;
  o.headless = true;
  o.quiet = true;
  o.seconds = 1;
  // Given out of order: each is written at the first frame at or after its time.
  o.snapshotsAt = {{0.75, (box.dir() / "late.json").string()},
                   {0.25, (box.dir() / "early.json").string()}};
  ASSERT_EQ(app::RunHeadless(o), 0);
  struct Want {
    const char* file;
    int frame;
  };
  for (const Want& w : {Want{"early.json", 15}, Want{"late.json", 45}}) {
    SCOPED_TRACE(w.file);
    const Json snap = Json::parse(testsupport::ReadFile(box.dir() / w.file));
    EXPECT_EQ(snap["frame"], w.frame);
    EXPECT_NEAR(snap["t"].get<double>(), w.frame / 60.0, 1e-6);
    EXPECT_GT(snap["objects"].size(), 10u);
    EXPECT_NE(Entry(snap, "Manager"), nullptr);
  }
}

}  // namespace
