// Reading of public field values from scene JSON, with errors that name the place.
#include "platform/data/data.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {
// A number beyond a float's range would be read as infinity: that is bad data.
bool FitsFloat(const Json& v) { return std::fabs(v.get<double>()) <= FLT_MAX; }

// Once this returns, the caller can index the n elements and read them as floats unchecked. Types
// are checked in a first pass because FitsFloat on a text would raise the JSON library's own
// error, which names neither file nor field.
void ExpectNumbers(const Json& j, size_t n, LoadContext& ctx) {
  if (!j.is_array() || j.size() != n)
    ctx.Fail("expected an array of " + std::to_string(n) + " numbers");
  for (auto& v : j)
    if (!v.is_number()) ctx.Fail("expected an array of " + std::to_string(n) + " numbers");
  for (auto& v : j)
    if (!FitsFloat(v)) ctx.Fail("number out of range");
}

// {"prefab": p} | {"child": "A/B"} | {"path": "A/B"}, resolved to an object.
void ReadObjectRef(const Json& j, std::function<void(GameObject*)> store, LoadContext& ctx) {
  if (j.is_null()) return store(nullptr);
  if (!j.is_object() || j.size() != 1)
    ctx.Fail("expected {\"prefab\": ...}, {\"child\": ...} or {\"path\": ...}");
  auto [key, value] = *j.items().begin();
  if (!value.is_string()) ctx.Fail("the reference must be a text");
  std::string target = value.get<std::string>();
  // A template does not depend on the scene's objects, so it is stored at once. The other two
  // kinds may name objects that are not built yet and have to wait.
  if (key == "prefab") return store(ctx.loader->Prefab(target));
  if (key != "child" && key != "path") ctx.Fail("unknown reference kind '" + key + "'");
  GameObject* owner = ctx.owner;
  World* world = ctx.world;
  // The message prefix is made now: by the time the deferred part runs, the context has moved on
  // to other fields, or is gone if it belonged to a prefab. For the same reason the lambda
  // captures copies.
  std::string where = ctx.file + ": " + ctx.objectPath + ": field '" + ctx.field + "': ";
  bool child = key == "child";
  ctx.Defer([=] {
    Transform* found = nullptr;
    if (child) {
      found = owner->transform()->Find(target);
    } else {
      // "Finish/xScale/Cell" gives the head "Finish", matched against root objects, and the rest
      // "xScale/Cell", looked up below it. Without a slash the head is the whole text and the root
      // itself is the target.
      size_t slash = target.find('/');
      std::string head = target.substr(0, slash);
      for (GameObject* o : world->Objects()) {
        // Roots may share a name: the search goes on until one of them has the rest of the path.
        if (o->IsDestroyed() || o->transform()->Parent() || o->Name() != head) continue;
        found = slash == std::string::npos ? o->transform()
                                           : o->transform()->Find(target.substr(slash + 1));
        if (found) break;
      }
    }
    if (!found) throw SceneError(where + "no object at '" + target + "'");
    store(found->gameObject());
  });
}
}  // namespace

namespace {
// %g gives short bounds in messages: 10000 stays "10000", and 1e6 becomes "1e+06".
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
// Both bounds are allowed values. `v` points at the first of n floats that lie next to each other,
// so the callers rely on the member order of the vectors and of Color.
void CheckComponents(const float* v, int n, Range r, LoadContext& ctx) {
  for (int i = 0; i < n; ++i)
    if (!(v[i] >= r.lo && v[i] <= r.hi))  // NaN fails both
      ctx.Fail("expected " + std::string(n > 1 ? "numbers" : "a number") + " from " +
               Number(r.lo) + " to " + Number(r.hi));
}
}  // namespace

// An int converts to double exactly, so the comparison loses nothing.
void CheckRange(int v, Range r, LoadContext& ctx) {
  if (!(v >= r.lo && v <= r.hi))
    ctx.Fail("expected a whole number from " + Number(r.lo) + " to " + Number(r.hi));
}
void CheckRange(float v, Range r, LoadContext& ctx) { CheckComponents(&v, 1, r, ctx); }
void CheckRange(Vec2 v, Range r, LoadContext& ctx) { CheckComponents(&v.x, 2, r, ctx); }
void CheckRange(Vec3 v, Range r, LoadContext& ctx) { CheckComponents(&v.x, 3, r, ctx); }
// Starts at r and runs through g and b to a, so alpha must lie in the range as well.
void CheckRange(const Color& v, Range r, LoadContext& ctx) { CheckComponents(&v.r, 4, r, ctx); }

// Gives, for example, "scenes/level01.json: Stack/Cell: field 'position': expected an array of 3
// numbers", leaving out an empty path or field. It always throws, so callers need no return after
// it.
void LoadContext::Fail(const std::string& problem) const {
  std::string msg = file;
  if (!objectPath.empty()) msg += ": " + objectPath;
  if (!field.empty()) msg += ": field '" + field + "'";
  throw SceneError(msg + ": " + problem);
}

void LoadContext::Defer(std::function<void()> resolve) { deferred.push_back(std::move(resolve)); }

// 3.0 is refused, since the JSON library holds it as a floating-point number. The value is read as
// 64 bits first, so that 3000000000 is seen to exceed INT32_MAX and is not cut down to some other
// int.
void ReadField(const Json& j, int& out, LoadContext& ctx) {
  if (!j.is_number_integer()) ctx.Fail("expected a whole number");
  auto v = j.get<int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) ctx.Fail("number out of range");
  out = static_cast<int>(v);
}

// Whole numbers are accepted too. As in the other readers of single values, `out` is written only
// after the checks, so a failure leaves it as it was.
void ReadField(const Json& j, float& out, LoadContext& ctx) {
  if (!j.is_number()) ctx.Fail("expected a number");
  if (!FitsFloat(j)) ctx.Fail("number out of range");
  out = j.get<float>();
}

void ReadField(const Json& j, bool& out, LoadContext& ctx) {
  if (!j.is_boolean()) ctx.Fail("expected true or false");
  out = j.get<bool>();
}

void ReadField(const Json& j, std::string& out, LoadContext& ctx) {
  if (!j.is_string()) ctx.Fail("expected a text");
  out = j.get<std::string>();
}

void ReadField(const Json& j, Vec2& out, LoadContext& ctx) {
  ExpectNumbers(j, 2, ctx);
  out = {j[0].get<float>(), j[1].get<float>()};
}

void ReadField(const Json& j, Vec3& out, LoadContext& ctx) {
  ExpectNumbers(j, 3, ctx);
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Three numbers mean an opaque colour: [0.9, 0.1, 0.1] reads as (0.9, 0.1, 0.1, 1). Any other
// length goes on to the check for four, so the error then asks for 4 numbers.
void ReadField(const Json& j, Color& out, LoadContext& ctx) {
  if (j.is_array() && j.size() == 3) {
    ExpectNumbers(j, 3, ctx);
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), 1};
    return;
  }
  ExpectNumbers(j, 4, ctx);
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}

void ReadField(const Json& j, std::vector<Color>& out, LoadContext& ctx) {
  if (!j.is_array() || j.size() > kMaxListEntries)
    ctx.Fail("expected an array of at most " + std::to_string(kMaxListEntries) + " colours");
  out.clear();
  for (auto& c : j) ReadField(c, out.emplace_back(), ctx);
}

// The store may run long after this returns, and it writes through the address of `out`. That must
// therefore be the component's own field, never a local variable.
void ReadField(const Json& j, GameObject*& out, LoadContext& ctx) {
  GameObject** slot = &out;
  ReadObjectRef(j, [slot](GameObject* o) { *slot = o; }, ctx);
}

void ReadField(const Json& j, Transform*& out, LoadContext& ctx) {
  Transform** slot = &out;
  ReadObjectRef(j, [slot](GameObject* o) { *slot = o ? o->transform() : nullptr; }, ctx);
}

void ReadField(const Json& j, std::vector<Transform*>& out, LoadContext& ctx) {
  if (!j.is_array() || j.size() > kMaxListEntries)
    ctx.Fail("expected an array of at most " + std::to_string(kMaxListEntries) +
             " object references");
  // Sized in full first, so each reference has a fixed slot and the order of the data holds even
  // when some are filled in later. The callbacks keep the vector's address and an index, not a
  // pointer to an element.
  out.assign(j.size(), nullptr);
  std::vector<Transform*>* vec = &out;
  for (size_t i = 0; i < j.size(); ++i)
    ReadObjectRef(j[i], [vec, i](GameObject* o) { (*vec)[i] = o ? o->transform() : nullptr; }, ctx);
}

void ReadField(const Json& j, std::vector<Material>& out, LoadContext& ctx) {
  if (!j.is_array() || j.size() > kMaxListEntries)
    ctx.Fail("expected an array of at most " + std::to_string(kMaxListEntries) +
             " material names or materials");
  out.clear();
  for (auto& m : j) {
    if (m.is_string()) {
      const Material* lib = ctx.loader->FindMaterial(m.get<std::string>());
      if (!lib) ctx.Fail("unknown material '" + m.get<std::string>() + "'");
      // A copy: later changes to this list do not reach the library's material.
      out.push_back(*lib);
      continue;
    }
    if (!m.is_object()) ctx.Fail("expected a material name or a material");
    Material mat;
    // The base is copied before the other properties are read, because copying it afterwards would
    // overwrite them.
    if (m.contains("base")) {
      std::string base;
      ReadField(m["base"], base, ctx);
      const Material* lib = ctx.loader->FindMaterial(base);
      if (!lib) ctx.Fail("unknown material '" + base + "'");
      mat = *lib;
    }
    for (auto& [k, v] : m.items()) {
      if (k == "base") continue;
      if (k == "name") ReadField(v, mat.name, ctx);
      else if (k == "color") ReadField(v, mat.color, ctx);
      else if (k == "texture") ReadField(v, mat.texture, ctx);
      else if (k == "emblem") ReadField(v, mat.emblem, ctx);
      else if (k == "transparent") ReadField(v, mat.transparent, ctx);
      else if (k == "textureScale") ReadField(v, mat.textures["_MainTex"].scale, ctx);
      else ctx.Fail("unknown material property '" + k + "'");
    }
    out.push_back(std::move(mat));
  }
}

void ReadField(const Json& j, std::vector<MeshPart>& out, LoadContext& ctx) {
  static const std::map<std::string, Primitive> shapes = {
      {"box", Primitive::Box},         {"roundedBox", Primitive::RoundedBox},
      {"cylinder", Primitive::Cylinder}, {"capsule", Primitive::Capsule},
      {"sphere", Primitive::Sphere},   {"plane", Primitive::Plane}};
  if (!j.is_array() || j.size() > kMaxListEntries)
    ctx.Fail("expected an array of at most " + std::to_string(kMaxListEntries) + " mesh parts");
  out.clear();
  for (auto& p : j) {
    if (!p.is_object()) ctx.Fail("expected a mesh part object");
    MeshPart part;
    // Properties left out keep the defaults of MeshPart. The comma operator keeps each read and
    // its range check in one branch; "material" may be 0 to 999, the indices of the longest list
    // allowed.
    for (auto& [k, v] : p.items()) {
      if (k == "shape") {
        // A shape that is not a text counts as not found without being read as one, and the
        // message then gives its JSON type, such as "number".
        auto it = v.is_string() ? shapes.find(v.get<std::string>()) : shapes.end();
        if (it == shapes.end()) ctx.Fail("unknown shape " + (v.is_string() ? v.get<std::string>() : v.type_name()));
        part.shape = it->second;
      } else if (k == "size") ReadField(v, part.size, ctx), CheckRange(part.size, kSizeRange, ctx);
      else if (k == "offset") ReadField(v, part.offset, ctx), CheckRange(part.offset, kPositionRange, ctx);
      else if (k == "rotation") ReadField(v, part.rotation, ctx), CheckRange(part.rotation, kAngleRange, ctx);
      else if (k == "roundness") ReadField(v, part.roundness, ctx), CheckRange(part.roundness, kSizeRange, ctx);
      else if (k == "material") ReadField(v, part.material, ctx), CheckRange(part.material, Range{0, kMaxListEntries - 1.0}, ctx);
      else if (k == "bone") ReadField(v, part.bone, ctx);
      else if (k == "pivot") ReadField(v, part.pivot, ctx), CheckRange(part.pivot, kPositionRange, ctx);
      else ctx.Fail("unknown mesh part property '" + k + "'");
    }
    out.push_back(part);
  }
}

}  // namespace engine

namespace engine {

Json WriteField(int v) { return v; }
// The float is widened to double, so 0.1f appears in a snapshot as about 0.10000000149.
Json WriteField(float v) { return v; }
Json WriteField(bool v) { return v; }
Json WriteField(const std::string& v) { return v; }
Json WriteField(Vec2 v) { return Json::array({v.x, v.y}); }
Json WriteField(Vec3 v) { return Json::array({v.x, v.y, v.z}); }
// Always four numbers, even for a colour that was read from three.
Json WriteField(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
// A null pointer becomes JSON null, which ReadObjectRef takes back as no object. A scene object is
// written in the {"path": ...} form that it also reads, but "template" is not a kind it accepts.
Json WriteField(const GameObject* v) {
  if (!v) return nullptr;
  return v->IsTemplate() ? Json{{"template", v->Name()}} : Json{{"path", ObjectPath(v)}};
}
Json WriteField(const Transform* v) { return WriteField(v ? v->gameObject() : nullptr); }
// Null entries are written as null, so positions in the output match the indices of the list.
Json WriteField(const std::vector<Transform*>& v) {
  Json out = Json::array();
  for (auto* t : v) out.push_back(WriteField(t));
  return out;
}
// Only the name and colour are written, so a change of texture or emblem does not show in a
// snapshot.
Json WriteField(const std::vector<Material>& v) {
  Json out = Json::array();
  for (auto& m : v) out.push_back({{"name", m.name}, {"color", WriteField(m.color)}});
  return out;
}
// Only the number of parts is written: two lists of equal length look the same in a snapshot.
Json WriteField(const std::vector<MeshPart>& v) { return static_cast<int>(v.size()); }
Json WriteField(const std::vector<Color>& v) {
  Json out = Json::array();
  for (auto& c : v) out.push_back(WriteField(c));
  return out;
}

}  // namespace engine
