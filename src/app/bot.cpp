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
#include "game/hazards/dog_chase.h"
#include "game/hazards/moving_walkway.h"
#include "game/hazards/luggage_frames.h"
#include "game/luggage/luggage.h"
#include "game/luggage/stack.h"
#include "platform/animation/animation.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace app {

namespace {
constexpr float kGain = 7.0f;         // wanted x speed per unit of x error
constexpr float kPixelsPerSpeed = 1.0f / 1.5f;
constexpr float kHoldAfterPickUp = 1.8f;  // z: the radar takes a piece about 1 ahead
constexpr float kDogFrameReach = 0.85f;  // half the frame's volume and the traveller's radius
// The traveller's lead over a dog just made, as the dog reckons it: the dog attacks
// within 3.3 some 8.85 s after it is made, gaining 0.6 units a second.
constexpr float kDogLeadAtStart = 3.3f + 0.6f * 8.85f;

int SizeRank(const std::string& tag) {
  if (tag == "Luggage_Small") return 0;
  if (tag == "Luggage_Medium") return 1;
  if (tag == "Luggage_Large") return 2;
  return -1;
}

const std::string& MaterialName(engine::GameObject* o, int index) {
  static const std::string kNone;
  auto* r = o ? o->GetComponent<engine::MeshRenderer>() : nullptr;
  auto* m = r ? r->GetMaterial(index) : nullptr;
  return m ? m->name : kNone;
}
}  // namespace

// Colour names as the planner's small numbers, the same number for the same name
// for the bot's whole run.
PlanColor Bot::ColorNumber(const std::string& name) const {
  if (name.empty()) return 0;
  for (size_t i = 0; i < colors_.size(); ++i)
    if (colors_[i] == name) return static_cast<PlanColor>(i + 1);
  colors_.push_back(name);
  return static_cast<PlanColor>(colors_.size());
}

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
  if (auto* a = e.As<engine::AnalyticsEvent>()) {
    if (a->status == engine::ToString(engine::ProgressionStatus::Complete)) ++wins_;
    if (a->status == engine::ToString(engine::ProgressionStatus::Fail)) ++losses_;
  }
  if (e.Is<engine::SceneLoadEvent>()) {
    player_ = {};
    holdUntilZ_ = -1e9f;
    plannedCount_ = -1;
    PickAim();
  }
}

// What lies ahead, read from the scene.
PlanInput Bot::ReadTrack(const engine::Vec3& p, const game::Stack& stack,
                         const game::Finish* finish) const {
  engine::World& world = engine_.world();
  PlanInput in;
  in.x = p.x;
  in.z = p.z;
  for (engine::Transform* t : const_cast<game::Stack&>(stack).GetList())
    in.stack.push_back({SizeRank(t->gameObject()->Tag()), ColorNumber(MaterialName(t->gameObject(), 0))});
  if (finish) {
    int tryAt = finish->QuantityForTrying(), successAt = finish->QuantityForSuccess();
    if (levelAim_ == "success") in.lowest = successAt + 1;
    if (levelAim_ == "try") in.lowest = tryAt + 1, in.highest = successAt;
    if (levelAim_ == "fail") in.highest = tryAt, in.fewest = true;
  }
  int ownerless = world.LayerFromName("Luggage_Ownerless");
  auto childColor = [this](engine::GameObject* o, int child, int slot) {
    auto* c = o->transform()->GetChild(child);
    return ColorNumber(MaterialName(c ? c->gameObject() : nullptr, slot));
  };
  if (finish) in.finishZ = finish->transform()->Position().z;
  auto zone = [&](PlanZone::Kind kind, engine::GameObject* o) {
    auto* box = o->GetComponent<engine::BoxCollider>();
    if (!box) return;
    engine::Bounds b = box->WorldBounds();
    if (b.Max().z > p.z) in.zones.push_back({kind, b.Min().x, b.Max().x, b.Min().z, b.Max().z});
  };
  for (engine::GameObject* o : world.Objects()) {
    if (o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
    engine::Vec3 q = o->transform()->Position();
    if (o->GetComponent<game::Dog>()) {
      // A dog still running after the traveller (not sitting, not attacking).
      auto* animator = o->GetComponent<engine::Animator>();
      if (animator && animator->State() == "Pace") in.dogs.push_back({p.z, p.z - q.z});
      continue;
    }
    if (o->GetComponent<game::DogStopper>()) {
      zone(PlanZone::Stopper, o);
      continue;
    }
    if (o->GetComponent<game::MovablePlatform_Accelerate>()) {
      zone(PlanZone::Walkway, o);
      continue;
    }
    if (q.z < p.z + 0.2f) continue;
    if (o->GetComponent<game::AirportFrameForDog>()) {
      // The dog comes out as the traveller's front meets the frame's volume.
      in.dogs.push_back({q.z - kDogFrameReach, kDogLeadAtStart});
      continue;
    }
    if (o->Layer() == ownerless && o->GetComponent<game::Luggage>()) {
      in.pieces.push_back({q.x, q.z, SizeRank(o->Tag()), ColorNumber(MaterialName(o, 0))});
    } else if (o->GetComponent<game::FramePass>()) {
      in.events.push_back({PlanEvent::Gate, q.z, childColor(o, 2, 1)});
    } else if (o->GetComponent<game::AirportFrames_V3>()) {
      auto* a = o->transform()->GetChild(0);
      auto* b = o->transform()->GetChild(1);
      if (!a || !b) continue;
      in.events.push_back({PlanEvent::FrameSet, q.z, ColorNumber(MaterialName(a->gameObject(), 1)),
                           a->Position().x, ColorNumber(MaterialName(b->gameObject(), 1)),
                           b->Position().x});
    } else if (o->GetComponent<game::AirportFrame>() || o->GetComponent<game::FrameRemover>()) {
      in.events.push_back({PlanEvent::TakesColor, q.z, childColor(o, 0, 1)});
    } else if (o->GetComponent<game::AirportFrames>()) {
      in.events.push_back({PlanEvent::TakesOne, q.z});
    }
  }
  return in;
}

// Which x to aim at: the next waypoint of the route, planned again whenever the
// stack changes (a pick-up, a frame, the dog) and now and then.
float Bot::PlanX(const engine::Vec3& p) {
  engine::World& world = engine_.world();
  auto* stackObj = world.FindByName("Stack");
  auto* stack = stackObj ? stackObj->GetComponent<game::Stack>() : nullptr;
  if (!stack) return p.x;
  auto* finishObj = world.FindWithTag("Finish");
  auto* finish = finishObj ? finishObj->GetComponent<game::Finish>() : nullptr;
  if (stack->Count() > plannedCount_ && plannedCount_ >= 0) {
    // A piece was just taken, a little before the traveller reaches its z: keep its
    // lane until past it, as the planner reckons, so that a piece lying beside it is
    // not swept up on the way to the next lane.
    holdX_ = NextX(p);
    holdUntilZ_ = p.z + kHoldAfterPickUp;
  }
  if (stack->Count() != plannedCount_ || frame_ >= replanFrame_) {
    // The clock only measures (the benchmark compares it with the frames' cost).
    auto t0 = std::chrono::steady_clock::now();
    plan_ = planner_.PlanRoute(ReadTrack(p, *stack, finish));
    planSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++plans_;
    plannedCount_ = stack->Count();
    replanFrame_ = frame_ + 30;
  }
  return p.z < holdUntilZ_ ? holdX_ : NextX(p);
}

// The x of the plan's next waypoint.
float Bot::NextX(const engine::Vec3& p) const {
  for (const Waypoint& w : plan_.route)
    if (w.z > p.z - 0.2f) return w.x;
  return plan_.route.empty() ? p.x : plan_.route.back().x;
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
  // A human line: stderr, so that "--trace -" owns the standard output.
  std::fprintf(stderr, "bot: %d levels, %d won, %d lost\n", FinishedLevels(), wins_, losses_);
}

}  // namespace app
