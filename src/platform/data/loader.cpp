// The scene and prefab loader: builds object trees from JSON, checks every name,
// type and field on the way, and resolves references once a file is built.
#include "platform/data/data.h"
#include "platform/loop/engine_internal.h"
#include "platform/services/services.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace engine {

namespace {
// Data files name other data files; none may leave the assets folder.
bool SafeRelative(const std::string& rel) {
  // Parts are compared whole, so "scenes/../build.json" is refused even though it leads back
  // inside, while a file name such as "a..b" passes.
  std::filesystem::path p(rel);
  if (rel.empty() || p.is_absolute()) return false;
  for (auto& part : p)
    if (part == "..") return false;
  return true;
}
}  // namespace

SceneLoader::SceneLoader(std::filesystem::path assets, World* world)
    : assets_(std::move(assets)), world_(world) {}

// Each check guards the next step: the name before the disk is touched, the size limit during the
// read, the nesting before the parse. A failure at any of them leaves as a SceneError that begins
// with the relative path.
Json SceneLoader::ReadJson(const std::string& rel) {
  if (!SafeRelative(rel)) throw SceneError(rel + ": not a path inside the assets folder");
  std::string text, error;
  if (!ReadWholeFile((assets_ / rel).string(), kMaxDataFileBytes, &text, &error))
    throw SceneError(rel + ": cannot read " + error);
  // nlohmann's parser does not recurse, but its copies, comparisons and dumps do:
  // a value nested tens of thousands deep would overflow the stack later.
  if (JsonNesting(text) > kMaxJsonNesting)
    throw SceneError(rel + ": invalid JSON: arrays and objects nest more than " +
                     std::to_string(kMaxJsonNesting) + " deep");
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    throw SceneError(rel + ": invalid JSON: " + e.what());
  }
}

void SceneLoader::LoadLayers(PhysicsWorld* physics) {
  Json j = ReadJson("layers.json");
  LoadContext ctx;
  ctx.file = "layers.json";
  ctx.loader = this;
  // The order of the tests matters: contains comes before [], which on a non-const Json object
  // would insert a null for a missing key. A list of 32 names passes, 33 fails.
  if (!j.is_object() || !j.contains("layers") || !j["layers"].is_array() ||
      j["layers"].size() > 32)
    ctx.Fail("expected {\"layers\": [up to 32 names], \"ignore\": [[a, b], ...]}");
  std::vector<std::string> names;
  for (auto& n : j["layers"]) {
    if (!n.is_string()) ctx.Fail("layer names must be texts");
    names.push_back(n.get<std::string>());
  }
  // The world must have its names before the ignore pairs are read, because LayerFromName looks
  // them up there and answers below zero for an unknown one.
  world_->SetLayerNames(names);
  if (!j.contains("ignore")) return;
  for (auto& pair : j["ignore"]) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      ctx.Fail("each ignore entry is a pair of layer names");
    int a = world_->LayerFromName(pair[0].get<std::string>());
    int b = world_->LayerFromName(pair[1].get<std::string>());
    if (a < 0 || b < 0) ctx.Fail("unknown layer in " + pair.dump());
    // Without a physics world the pairs are still checked, so a bad name fails either way; they
    // are just not applied.
    if (physics) physics->Layers().Set(a, b, false);
  }
}

const Material* SceneLoader::FindMaterial(const std::string& name) {
  if (!materialsLoaded_) {
    materialsLoaded_ = true;
    Json j = ReadJson("materials.json");
    LoadContext ctx;
    ctx.file = "materials.json";
    ctx.loader = this;
    if (!j.is_object()) ctx.Fail("expected an object of materials by name");
    for (auto& [k, v] : j.items()) {
      ctx.objectPath = k;
      Json entry = v;
      // The key serves as the name unless the entry gives its own: an entry under "Red" with no
      // "name" becomes a material named "Red", and is found under "Red" in both cases.
      entry["name"] = entry.value("name", k);
      std::vector<Material> one;
      // The entry is wrapped in a one-element array because it is read as a list of materials;
      // one[0] below is that element.
      ReadField(Json::array({entry}), one, ctx);
      materials_[k] = one[0];
    }
  }
  // An unknown name gives null. The pointer leads into materials_, so the loader keeps ownership.
  auto it = materials_.find(name);
  return it == materials_.end() ? nullptr : &it->second;
}

// Graphs are cached by name and shared, hence the const. The cache is filled on the last step,
// after the checks, so a graph that fails is not kept and would be read again on the next request.
std::shared_ptr<const AnimationGraph> SceneLoader::Graph(const std::string& name) {
  if (auto it = graphs_.find(name); it != graphs_.end()) return it->second;
  std::string rel = "animation/" + name + ".json";
  Json j = ReadJson(rel);
  LoadContext ctx;
  ctx.file = rel;
  auto g = std::make_shared<AnimationGraph>();
  try {
    // at() throws when a key is missing, so "initial", "states" and "transitions" are required,
    // while value() below supplies defaults. A state "idle": {} plays the clip "idle", looping, at
    // speed 1, with no next state.
    g->initial = j.at("initial").get<std::string>();
    for (auto& [k, v] : j.at("states").items()) {
      AnimationGraph::State s;
      s.clip = v.value("clip", k);
      s.loop = v.value("loop", true);
      s.speed = v.value("speed", 1.0f);
      if (!(std::fabs(s.speed) <= 100)) ctx.Fail("state '" + k + "': speed must be from -100 to 100");
      s.next = v.value("next", std::string());
      g->states[k] = s;
    }
    for (auto& t : j.at("transitions"))
      g->transitions.push_back({t.at("from").get<std::string>(), t.at("trigger").get<std::string>(),
                                t.at("to").get<std::string>()});
  } catch (const Json::exception& e) {
    ctx.Fail(std::string("bad animation graph: ") + e.what());
  }
  // Names are checked after the whole file is read, since a state may move on to one that is
  // listed later.
  if (!g->states.count(g->initial)) ctx.Fail("initial state '" + g->initial + "' is not a state");
  for (auto& [stateName, st] : g->states) {
    // The game registers its clips before any scene loads.
    if (!ClipRegistry::Get().Has(st.clip))
      ctx.Fail("state '" + stateName + "' plays unknown clip '" + st.clip + "'");
    if (!st.next.empty() && !g->states.count(st.next))
      ctx.Fail("state '" + stateName + "' moves on to unknown state '" + st.next + "'");
  }
  for (auto& t : g->transitions)
    if (!g->states.count(t.to)) ctx.Fail("transition to unknown state '" + t.to + "'");
  graphs_[name] = g;
  return g;
}

// Every request is noted, cached or not: in the set of the build under way, or in pinned_ when
// there is none. The reference leads into prefabJson_ and ends when ForgetUnusedPrefabs erases the
// entry.
const Json& SceneLoader::PrefabJson(const std::string& rel) {
  (asking_ ? *asking_ : pinned_).insert(rel);
  auto it = prefabJson_.find(rel);
  if (it == prefabJson_.end()) it = prefabJson_.emplace(rel, ReadJson(rel)).first;
  return it->second;
}

GameObject* SceneLoader::Prefab(const std::string& rel) {
  (asking_ ? *asking_ : pinned_).insert(rel);
  // The request is recorded before this early return, so a scene that reuses a finished template
  // still counts as its user.
  if (auto it = prefabs_.find(rel); it != prefabs_.end()) return it->second;
  // What this template asks for is its own, kept as long as it is.
  std::set<std::string> needs;
  std::set<std::string>* outer = asking_;
  asking_ = &needs;
  // The destructor puts the outer set back on success and on a throw. If prefab A asks for B while
  // being built, B goes into A's needs, B's own requests go into B's, and then A's set is current
  // again.
  struct Restore {
    std::set<std::string>*& asking;
    std::set<std::string>* outer;
    ~Restore() { asking = outer; }
  } restore{asking_, outer};
  LoadContext ctx;
  ctx.file = rel;
  ctx.world = world_;
  ctx.loader = this;
  LoopAccess::BeginBatch(*world_);
  GameObject* t = nullptr;
  try {
    t = BuildObject(PrefabJson(rel), nullptr, ctx, true);
    for (auto& d : ctx.deferred) d();
  } catch (...) {
    LoopAccess::EndBatch(*world_);
    throw;
  }
  LoopAccess::EndBatch(*world_);
  prefabs_[rel] = t;
  // The list also holds rel itself, because PrefabJson noted it above. That does no harm when
  // needs are followed, as a name already kept is not followed again.
  prefabNeeds_[rel].assign(needs.begin(), needs.end());
  return t;
}

// Marks the prefabs still in use, then sweeps the rest. Marks come from pinned_ and the recorded
// builds, not from a set that asking_ points to, so call it when no build is under way.
void SceneLoader::ForgetUnusedPrefabs() {
  std::set<std::string> keep = pinned_;
  std::vector<Build> standing;
  for (Build& b : builds_) {
    // One living object is enough to keep all prefabs of its build; once the last is gone the
    // record is dropped as well.
    if (std::none_of(b.objects.begin(), b.objects.end(), [](uint64_t id) { return IsAlive(id); }))
      continue;
    keep.insert(b.prefabs.begin(), b.prefabs.end());
    standing.push_back(std::move(b));
  }
  builds_ = std::move(standing);
  std::vector<std::string> open(keep.begin(), keep.end());
  // Follows needs of needs: if a scene used A and A asked for B, then A is taken from open, B is
  // added, and both stay. Pushing only newly kept names makes the loop end even when needs form a
  // circle.
  while (!open.empty()) {
    std::string rel = std::move(open.back());
    open.pop_back();
    if (auto it = prefabNeeds_.find(rel); it != prefabNeeds_.end())
      for (const std::string& n : it->second)
        if (keep.insert(n).second) open.push_back(n);
  }
  for (auto it = prefabs_.begin(); it != prefabs_.end();) {
    if (keep.count(it->first)) {
      ++it;
      continue;
    }
    // The object and the key are read through the iterator, so both uses must come before the
    // erase.
    world_->Destroy(it->second);
    prefabNeeds_.erase(it->first);
    it = prefabs_.erase(it);
  }
  // The descriptions of prefab copies in scenes (built from the file, not the template).
  for (auto it = prefabJson_.begin(); it != prefabJson_.end();)
    it = keep.count(it->first) ? std::next(it) : prefabJson_.erase(it);
}

std::vector<GameObject*> SceneLoader::LoadScene(const std::string& rel) {
  return BuildScene(ReadJson(rel), rel);
}

std::vector<GameObject*> SceneLoader::BuildScene(const Json& j, const std::string& rel) {
  LoadContext ctx;
  ctx.file = rel;
  ctx.world = world_;
  ctx.loader = this;
  if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
    ctx.Fail("expected {\"objects\": [...]}");
  std::vector<GameObject*> roots;
  Build build;
  std::set<std::string>* outer = asking_;
  // From here on, prefab requests are credited to this build. The pointer leads to a local, so it
  // must be restored on both ways out.
  asking_ = &build.prefabs;
  LoopAccess::BeginBatch(*world_);
  try {
    for (auto& o : j["objects"]) roots.push_back(BuildObject(o, nullptr, ctx, false));
    for (auto& d : ctx.deferred) d();
  } catch (...) {
    asking_ = outer;
    LoopAccess::EndBatch(*world_);
    // A failed scene leaves none of its finished roots in the world; the caller gets the exception
    // instead.
    for (GameObject* r : roots) world_->Destroy(r);
    throw;
  }
  asking_ = outer;
  LoopAccess::EndBatch(*world_);
  // When this runs inside another build, that build depends on the same prefabs too.
  if (outer) outer->insert(build.prefabs.begin(), build.prefabs.end());
  // Walks each root and its descendants: a root with two children records three objects. Ids are
  // stored instead of pointers so that IsAlive can be asked after an object is gone.
  std::vector<const Transform*> open;
  for (GameObject* r : roots) open.push_back(r->transform());
  while (!open.empty()) {
    const Transform* t = open.back();
    open.pop_back();
    build.objects.push_back(t->gameObject()->Id());
    open.insert(open.end(), t->Children().begin(), t->Children().end());
  }
  // A build that asked for no prefab has nothing to keep, so it leaves no record.
  if (!build.prefabs.empty()) builds_.push_back(std::move(build));
  return roots;
}

}  // namespace engine
