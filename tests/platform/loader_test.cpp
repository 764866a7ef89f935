// Scene data: building objects, references, prefab copies and the errors for bad data.
#include "support/fixture.h"
#include "support/scene_error.h"

#include "platform/render/render.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace engine;
using testsupport::GameFixture;

namespace {
// Scene data is written into this class by field name: a whole number, a float, text, one
// reference, a list of references and a prefab, so that each kind of value has a member to land
// in.
class Holder : public Behaviour {
  ENGINE_COMPONENT(Holder)
  int count = 0;
  float speed = 0;
  std::string label;
  Transform* target = nullptr;
  std::vector<Transform*> marks;
  GameObject* templ = nullptr;
};

// Its set-up asks for two things in turn, an object named Platform and then a BoxCollider on it,
// so a scene can fail at either one with a different message.
class Needy : public Behaviour {
  ENGINE_COMPONENT(Needy)
  void Awake() override { Need<BoxCollider>(NeedObject("Platform", "border"), "border"); }
};

struct LoaderTest : ::testing::Test {
  void SetUp() override {
    // The strings are the names that scene data uses; a name not given here is refused, as 'nope'
    // is below. This runs before each test, after the fixture member is built but before any scene
    // that names these classes is loaded.
    ComponentRegistry::Get()
        .Register<Holder>()
        .Field("count", &Holder::count)
        .Field("speed", &Holder::speed)
        .Field("label", &Holder::label)
        .Field("target", &Holder::target)
        .Field("marks", &Holder::marks)
        .Field("templ", &Holder::templ);
    ComponentRegistry::Get().Register<Needy>();
  }
  GameFixture f;
};

// Loads the text under the name bad.json, which is why the expected messages start with that name,
// and returns the message of the scene error.
std::string ErrorOf(GameFixture& f, const std::string& json) {
  return testsupport::SceneErrorOf([&] { f.Load(json, "bad.json"); });
}
}  // namespace

TEST_F(LoaderTest, BuildsObjectsWithFieldsAndResolvesReferences) {
  // Root refers to Other, which stands after it in the file, so references can only be resolved
  // once all the objects exist. A child reference is looked up below the object that holds it,
  // with a slash for each level; Other lies outside Root and is named by a path.
  f.Load(R"({"objects": [
    {"name": "Root", "tag": "Player", "layer": "Player", "position": [1, 2, 3],
     "rotation": [0, 370, 0],
     "components": [{"type": "Holder", "count": 3, "speed": 1.5, "label": "hi",
                     "target": {"child": "Arm/Hand"}, "marks": [{"path": "Other"}, {"child": "Arm"}]}],
     "children": [{"name": "Arm", "children": [{"name": "Hand"}]}]},
    {"name": "Other"}]})");
  auto* root = f.Find("Root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Tag(), "Player");
  EXPECT_EQ(f.world().LayerName(root->Layer()), "Player");
  EXPECT_NEAR(root->transform()->LocalEulerAngles().y, 10, 1e-3);
  auto* h = root->GetComponent<Holder>();
  EXPECT_EQ(h->count, 3);
  EXPECT_EQ(h->label, "hi");
  EXPECT_EQ(h->target, f.Find("Hand")->transform());
  ASSERT_EQ(h->marks.size(), 2u);
  EXPECT_EQ(h->marks[0], f.Find("Other")->transform());
  EXPECT_EQ(h->marks[1], f.Find("Arm")->transform());
}

TEST_F(LoaderTest, BadDataNamesTheFileObjectAndField) {
  struct Case { const char* json; const char* expected; };
  // Each expected text is searched for inside the message, so it may be just a part of it, as in
  // the prefab case. An object below another is named by its whole path: B under A reads as A/B.
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": "x"}]}]})",
       "bad.json: A: field 'Holder.count': expected a whole number"},
      // Beyond a float: read as it stands it would be an infinite speed.
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "speed": -1e39}]}]})",
       "bad.json: A: field 'Holder.speed': number out of range"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "nope": 1}]}]})",
       "bad.json: A: field 'Holder.nope': not a field that scene data may set"},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Nothing"}]}]}]})",
       "bad.json: A/B: unknown component class 'Nothing'"},
      {R"({"objects": [{"name": "A", "layer": "Sky"}]})",
       "bad.json: A: field 'layer': unknown layer 'Sky'"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "target": {"child": "Missing"}}]}]})",
       "bad.json: A: field 'Holder.target': no object at 'Missing'"},
      {R"({"objects": [{"name": "A", "prefab": "../../etc/passwd"}]})",
       "not a path inside the assets folder"},
  };
  for (const Case& c : cases) {
    std::string err = ErrorOf(f, c.json);
    EXPECT_NE(err.find(c.expected), std::string::npos) << "got: " << err;
  }
  // Nothing of a scene that failed to build stays behind.
  EXPECT_EQ(f.Find("A"), nullptr);
  // A class that misses a collaborator names itself, its object and its field.
  const Case setUps[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Needy"}]}]})",
       "Needy on 'A': field 'border': needs an object named 'Platform'"},
      {R"({"objects": [{"name": "Platform"}, {"name": "B", "components": [{"type": "Needy"}]}]})",
       "Needy on 'B': field 'border': object 'Platform' has no BoxCollider"},
  };
  for (const Case& c : setUps) {
    std::string err = ErrorOf(f, c.json);
    EXPECT_NE(err.find(c.expected), std::string::npos) << "got: " << err;
  }
}

TEST_F(LoaderTest, CopiesOfTemplatesAreIndependentAndSetUpAtOnce) {
  auto* templ = f.world().CreateTemplate("Cell");
  auto* mr = templ->AddComponent<MeshRenderer>();
  // Set before the copies are made, so both start out red; changing the first copy's colour
  // further down must leave the second one red.
  mr->materials.push_back(Material{"Red", {1, 0, 0, 1}});
  f.world().CreateTemplate("Marker", templ->transform());
  EXPECT_EQ(f.Find("Cell"), nullptr);  // templates are not in the scene
  auto* parent = f.world().CreateObject("Scale");
  parent->transform()->SetPosition({0, 5, 0});
  auto* a = f.world().Instantiate(*templ, parent->transform());
  auto* b = f.world().Instantiate(*templ, parent->transform());
  a->GetComponent<MeshRenderer>()->materials[0].color = {0, 1, 0, 1};
  EXPECT_EQ(b->GetComponent<MeshRenderer>()->materials[0].color, (Color{1, 0, 0, 1}));
  // The one child is the copy of Marker: the whole tree under the template is copied, not just its
  // root.
  EXPECT_EQ(a->transform()->ChildCount(), 1);
  // The template was never moved, so its copy sits at the parent's own place, at height 5.
  EXPECT_NEAR(a->transform()->Position().y, 5, 1e-6);
  EXPECT_EQ(parent->transform()->ChildCount(), 2);
}

TEST_F(LoaderTest, TheGameAssetsLoadCleanly) {
  // Every scene of the build loads without a data error.
  f.engine().scenes().LoadBuildList();
  for (int i = 0; i < f.engine().scenes().SceneCount(); ++i) {
    // This only asks for the scene; the build happens in the next step, so the step is what must
    // not throw.
    f.engine().scenes().LoadScene(i);
    EXPECT_NO_THROW(f.Step()) << f.engine().scenes().ScenePath(i);
  }
}

TEST_F(LoaderTest, ALoadKeepsThePrefabsOfWhatStandsAndDropsTheRest) {
  // The launch scene's kept object, level A's object and the prefab its prefab asks
  // for, and level B's: each level load drops what no standing object can reach.
  auto dir = std::filesystem::temp_directory_path() / ("ar-prefabs-" + std::to_string(::getpid()));
  // The process id in the folder name keeps test programs running at the same time out of each
  // other's files.
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "prefabs");
  // The fixture takes this folder in place of the game's assets, so the layer and material files
  // must be there too. Overwriting lets a folder left by a broken-off run be used again.
  for (const char* file : {"layers.json", "materials.json"})
    std::filesystem::copy_file(std::filesystem::path(AR_ASSETS_DIR) / file, dir / file,
                               std::filesystem::copy_options::overwrite_existing);
  // Gives an object whose closing brace is left off, so the caller can add more fields, as Keeper
  // does with keepAlive, or just close it.
  auto holding = [](const char* name, const char* prefab) {
    return std::string(R"({"name": ")") + name +
           R"(", "components": [{"type": "Holder", "templ": {"prefab": ")" + prefab + R"("}}])";
  };
  std::ofstream(dir / "build.json")
      << R"({"scenes": ["scenes/launch.json", "scenes/a.json", "scenes/b.json"]})";
  std::ofstream(dir / "scenes/launch.json") << R"({"objects": [)"
                                            << holding("Keeper", "prefabs/kept.json")
                                            << R"(, "keepAlive": true}]})";
  // UserA refers to a prefab as a template, while the second object is itself a copy of one. The
  // two are counted differently below.
  std::ofstream(dir / "scenes/a.json") << R"({"objects": [)"
                                       << holding("UserA", "prefabs/outer.json")
                                       << R"(}, {"prefab": "prefabs/copied.json"}]})";
  std::ofstream(dir / "scenes/b.json")
      << R"({"objects": [)" << holding("UserB", "prefabs/b.json") << "}]}";
  // The outer prefab holds a reference to the inner one, so inner is reachable only through outer;
  // no scene names it.
  std::ofstream(dir / "prefabs/outer.json") << holding("Outer", "prefabs/inner.json") << "}";
  for (const char* name : {"kept", "inner", "b", "copied"})
    std::ofstream(dir / "prefabs" / (std::string(name) + ".json")) << R"({"name": "P"})";

  GameFixture g(dir);
  SceneLoader& loader = g.engine().scenes().Loader();
  // A requested load takes effect in the next frame, so the step is part of loading; without it
  // the checks would still see the previous scene.
  auto load = [&](int index) {
    g.engine().scenes().LoadScene(index);
    g.Step();
  };
  // Null when no such object is in the scene, so a missing holder fails an assertion instead of
  // being followed.
  auto templateOf = [&](const char* holder) {
    GameObject* o = g.Find(holder);
    return o ? o->GetComponent<Holder>()->templ : nullptr;
  };
  g.LoadBuild(0);
  g.Step();
  load(1);
  GameObject* kept = templateOf("Keeper");
  GameObject* outer = templateOf("UserA");
  ASSERT_NE(outer, nullptr);
  GameObject* inner = outer->GetComponent<Holder>()->templ;
  ASSERT_NE(inner, nullptr);
  // Ids are noted while both templates still exist. After the next level load the pointers may
  // lead nowhere, and only the ids can be asked about.
  const uint64_t outerId = outer->Id(), innerId = inner->Id();
  // The three are kept, outer and inner. The fourth file is copied.json, which was read to make an
  // object but is held by no reference as a template.
  EXPECT_EQ(loader.CachedPrefabs(), 3u);
  EXPECT_EQ(loader.CachedPrefabFiles(), 4u);  // and the copy's own

  load(1);  // the same level again builds no prefab again
  // The same pointer, not merely an equal template: the one already built was used again.
  EXPECT_EQ(templateOf("UserA"), outer);
  EXPECT_EQ(loader.CachedPrefabs(), 3u);
  // A copy made while the level runs still finds the prefab its prefab asks for.
  GameObject* copy = g.world().Instantiate(*outer);
  // A reference that leads out of the copied tree is carried over as it is, so the copy shares
  // inner with outer and inner must live as long as either can be used.
  EXPECT_EQ(copy->GetComponent<Holder>()->templ, inner);
  EXPECT_TRUE(IsAlive(innerId));

  // UserA and the copy of outer both go with level A, so nothing standing leads to outer any more,
  // nor through it to inner. Keeper survives and still holds its own template.
  load(2);
  EXPECT_FALSE(IsAlive(outerId));
  EXPECT_FALSE(IsAlive(innerId));
  EXPECT_TRUE(IsAlive(kept->Id()));
  EXPECT_EQ(templateOf("Keeper"), kept);
  // What remains is kept and b, each from its own file; copied.json is dropped along with the
  // level that used it.
  EXPECT_EQ(loader.CachedPrefabs(), 2u);
  EXPECT_EQ(loader.CachedPrefabFiles(), 2u);

  load(1);  // built afresh, whole
  ASSERT_NE(templateOf("UserA"), nullptr);
  EXPECT_NE(templateOf("UserA")->GetComponent<Holder>()->templ, nullptr);
  // Again kept, outer and inner: b went with level B, and asking for outer brought inner back with
  // it.
  EXPECT_EQ(loader.CachedPrefabs(), 3u);
  std::filesystem::remove_all(dir);
}
