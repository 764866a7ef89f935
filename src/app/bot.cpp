// The headless bot. It plays through the pointer only: each frame it reads the
// scene to plan (where the character is, which pieces lie ahead, which gates and
// frames come), picks a lane, and drags the finger so that the character's sideways
// speed closes the gap. It never writes game state.
//
// Steering model: while the finger is held, the character's x speed is about 1.5
// units per second per pixel the finger moved since the last physics step, capped
// at 75. So the bot moves the finger by (wanted speed / 1.5) pixels each frame.
#include "app/bot.h"

#include "game/finish/finish.h"
#include "game/hazards/colour_gates.h"
#include "game/luggage/stack.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

namespace {
constexpr float kLookAhead = 14.0f;   // units of track the bot plans over
constexpr float kGain = 7.0f;         // wanted x speed per unit of x error
constexpr float kPixelsPerSpeed = 1.0f / 1.5f;

int SizeRank(const std::string& tag) {
  if (tag == "Luggage_Small") return 0;
  if (tag == "Luggage_Medium") return 1;
  if (tag == "Luggage_Large") return 2;
  return -1;
}

std::string MaterialName(engine::GameObject* o, int index) {
  auto* r = o ? o->GetComponent<engine::MeshRenderer>() : nullptr;
  auto* m = r ? r->GetMaterial(index) : nullptr;
  return m ? m->name : "";
}
}  // namespace

Bot::Bot(engine::Engine& engine, std::string aim, uint64_t seed)
    : engine_(engine), aim_(std::move(aim)), random_(seed) {
  auto previous = engine_.trace().sink;
  engine_.trace().sink = [this, previous](const engine::TraceEvent& e) {
    if (previous) previous(e);
    OnEvent(e);
  };
  PickAim();
}

void Bot::PickAim() {
  if (aim_ != "random") {
    levelAim_ = aim_;
    return;
  }
  float r = random_.Value();
  levelAim_ = r < 0.5f ? "success" : (r < 0.75f ? "try" : "fail");
}

void Bot::OnEvent(const engine::TraceEvent& e) {
  if (e.kind == "analytics") {
    if (e.detail.rfind("Complete", 0) == 0) ++wins_;
    if (e.detail.rfind("Fail", 0) == 0) ++losses_;
  }
  if (e.kind == "scene" && e.detail.rfind("load", 0) == 0) {
    player_ = {};
    PickAim();
  }
}

// Which x to aim at, given what lies ahead.
float Bot::PlanX(const engine::Vec3& p) {
  engine::World& world = engine_.world();
  auto* stackObj = world.FindByName("Stack");
  auto* stack = stackObj ? stackObj->GetComponent<game::Stack>() : nullptr;
  auto* finishObj = world.FindWithTag("Finish");
  auto* finish = finishObj ? finishObj->GetComponent<game::Finish>() : nullptr;
  if (!stack) return p.x;
  int count = stack->Count();
  std::string topTag, topColor;
  if (count > 0) {
    auto* top = stack->GetList().back()->gameObject();
    topTag = top->Tag();
    topColor = MaterialName(top, 0);
  }
  int wantMax = 1 << 20;
  if (finish && levelAim_ == "try") wantMax = finish->QuantityForSuccess();
  if (finish && levelAim_ == "fail") wantMax = std::min(1, finish->QuantityForTrying());

  // The next colour requirement: the nearest gate ahead, or a frame set's lane.
  std::string needColor;
  float gateZ = 1e9f;
  float laneX = p.x;
  bool laneFixed = false;
  for (auto* g : world.FindAllWithTag("FramePass")) {
    float gz = g->transform()->Position().z;
    if (gz > p.z - 0.5f && gz < gateZ) {
      gateZ = gz;
      auto* child = g->transform()->GetChild(2);
      needColor = MaterialName(child ? child->gameObject() : nullptr, 1);
    }
  }
  for (auto* o : world.Objects()) {
    if (o->IsDestroyed() || !o->ActiveInHierarchy() || !o->GetComponent<game::AirportFrames_V3>())
      continue;
    float z = o->transform()->Position().z;
    if (z < p.z - 0.5f || z > gateZ) continue;
    gateZ = z;
    needColor.clear();
    for (int i = 0; i < 2; ++i) {
      auto* f = o->transform()->GetChild(i);
      if (!f) continue;
      std::string c = MaterialName(f->gameObject(), 1);
      if (c == topColor || !laneFixed) {
        laneX = f->Position().x;
        laneFixed = c == topColor;
        if (laneFixed) needColor = c;
      }
    }
  }

  // Pieces ahead that would join, with the gate's colour first when one comes.
  int ownerless = world.LayerFromName("Luggage_Ownerless");
  float bestScore = 1e9f, bestX = laneFixed ? laneX : p.x;
  bool avoid = count >= wantMax;
  std::vector<float> blockers;
  for (auto* o : world.Objects()) {
    if (o->IsDestroyed() || o->Layer() != ownerless || !o->ActiveInHierarchy()) continue;
    engine::Vec3 q = o->transform()->Position();
    float dz = q.z - p.z;
    if (dz < 0.3f || dz > kLookAhead) continue;
    int rank = SizeRank(o->Tag());
    bool fits = count <= 1 || rank <= SizeRank(topTag);
    std::string color = MaterialName(o, 0);
    bool beforeGate = q.z < gateZ;
    bool wrongForGate = beforeGate && !needColor.empty() && color != needColor &&
                        gateZ - q.z < 6.0f;
    if (avoid || !fits || wrongForGate) {
      blockers.push_back(q.x);
      continue;
    }
    float score = dz + std::fabs(q.x - p.x) * 0.6f;
    if (!needColor.empty() && color == needColor && beforeGate) score -= 4.0f;
    if (rank == SizeRank(topTag)) score -= 1.0f;  // keeps larger pieces possible later
    if (score < bestScore) {
      bestScore = score;
      bestX = q.x;
    }
  }
  if (bestScore < 1e9f) return bestX;
  // Nothing to take: stay clear of the pieces to avoid.
  float x = laneFixed ? laneX : p.x;
  for (int pass = 0; pass < 3; ++pass)
    for (float b : blockers)
      if (std::fabs(b - x) < 1.1f) x = b + (x >= b ? 1.2f : -1.2f);
  return x;
}

void Bot::BeforeFrame() {
  ++frame_;
  engine::World& world = engine_.world();
  engine::GameObject* player = world.FindWithTag("Player");
  engine::Input& input = engine_.input();
  const float width = static_cast<float>(input.ScreenWidth());
  if (!player) {
    held_ = false;
    input.Set({false, {fingerX_, 500}});
    return;
  }
  if (player_.Get() != player) {
    // A new level: lift the finger so that the next press is a first touch.
    player_ = player;
    startFrame_ = frame_ + 3;
    held_ = false;
    fingerX_ = width * 0.5f;
    input.Set({false, {fingerX_, 500}});
    return;
  }
  if (frame_ < startFrame_) return;
  engine::Vec3 p = player->transform()->Position();
  float targetX = PlanX(p);
  float speed = std::clamp((targetX - p.x) * kGain, -70.0f, 70.0f);
  float step = speed * kPixelsPerSpeed;
  if (!held_) {
    held_ = true;
    input.Set({true, {fingerX_, 500}});
    return;
  }
  if (fingerX_ + step < 0 || fingerX_ + step > width) {
    // Out of room: lift and put the finger down in the middle again.
    held_ = false;
    fingerX_ = width * 0.5f;
    input.Set({false, {fingerX_, 500}});
    return;
  }
  fingerX_ += step;
  input.Set({true, {fingerX_, 500}});
}

void Bot::PrintSummary() const {
  std::printf("bot: %d levels, %d won, %d lost\n", FinishedLevels(), wins_, losses_);
}

}  // namespace app
