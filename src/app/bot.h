// A bot that plays the game headless: it touches to start, then steers the
// character by dragging, aiming at an outcome ("success", "try", "fail", "random").
#pragma once

#include "app/bot_plan.h"
#include "platform/loop/loop.h"
#include "platform/scene/scene.h"
#include "platform/services/services.h"

#include <string>
#include <vector>

namespace game {
class Finish;
class Stack;
}  // namespace game

namespace app {

class Bot {
 public:
  Bot(engine::Engine& engine, std::string aim, uint64_t seed);
  // Decides the pointer for the coming frame.
  void BeforeFrame();
  int FinishedLevels() const { return wins_ + losses_; }
  int Wins() const { return wins_; }
  int Losses() const { return losses_; }
  const std::string& LevelAim() const { return levelAim_; }
  void PrintSummary() const;
  // What planning has cost so far: wall seconds spent reading the track and
  // planning, and how many plans were made.
  double PlanSeconds() const { return planSeconds_; }
  long long Plans() const { return plans_; }

 private:
  void OnEvent(const engine::TraceEvent& e);
  void PickAim();
  float PlanX(const engine::Vec3& playerPosition);
  float NextX(const engine::Vec3& playerPosition) const;
  PlanInput ReadTrack(const engine::Vec3& p, const game::Stack& stack,
                      const game::Finish* finish) const;
  PlanColor ColorNumber(const std::string& name) const;

  engine::Engine& engine_;
  std::string aim_;
  std::string levelAim_;  // this level's aim (drawn per level for "random")
  engine::Random random_;
  int wins_ = 0, losses_ = 0;
  uint64_t frame_ = 0, startFrame_ = 0;
  engine::WeakRef<engine::GameObject> player_;
  Planner planner_;
  Plan plan_;
  mutable std::vector<std::string> colors_;  // colour number - 1 -> name
  int plannedCount_ = -1;
  uint64_t replanFrame_ = 0;
  float holdX_ = 0, holdUntilZ_ = -1e9f;  // the lane kept just after a pick-up
  double planSeconds_ = 0;
  long long plans_ = 0;
  bool held_ = false;
  float fingerX_ = 540;
};

}  // namespace app
