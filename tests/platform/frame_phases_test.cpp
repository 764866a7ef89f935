// Each wait resumes in its own stage of the frame; routines started later write last;
// scene loads take effect at the next frame and keep the objects marked to survive.
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace engine;
using testsupport::GameFixture;

namespace {
std::vector<std::string>* gLog = nullptr;

class Writer : public Behaviour {
  ENGINE_COMPONENT(Writer)
  float value = 0;
  std::string stage;
  void Update() override { stage = "update"; }
  Routine Write(float v) {
    for (;;) {
      value = v;
      co_await NextFrame{};
    }
  }
  Routine Waits() {
    co_await NextPhysicsStep{};
    gLog->push_back("physics:" + stage);
    co_await NextFrame{};
    gLog->push_back("frame:" + stage);
    co_await EndOfFrame{};
    gLog->push_back("end:" + stage);
    co_await Seconds{0.1f};
    gLog->push_back("seconds");
  }
};

struct FramePhases : ::testing::Test {
  void SetUp() override {
    gLog = &log;
    ComponentRegistry::Get().Register<Writer>();
  }
  std::vector<std::string> log;
  GameFixture f;
};
}  // namespace

TEST_F(FramePhases, TheRoutineStartedLaterWritesLast) {
  auto* w = f.world().CreateObject("W")->AddComponent<Writer>();
  w->StartRoutine(w->Write(1));
  w->StartRoutine(w->Write(2));
  f.Step(3);
  EXPECT_EQ(w->value, 2);
  auto* v = f.world().CreateObject("V")->AddComponent<Writer>();
  v->StartRoutine(v->Write(2));
  v->StartRoutine(v->Write(1));
  f.Step(3);
  EXPECT_EQ(v->value, 1);
}

TEST_F(FramePhases, EachWaitResumesInItsStage) {
  auto* w = f.world().CreateObject("W")->AddComponent<Writer>();
  f.engine().onStage = [&](const char* s) {
    w->stage = s;  // the stage that just ended
  };
  w->StartRoutine(w->Waits());
  f.Step(12);
  // After the physics step the stage is still the previous frame's last one;
  // one-frame waits resume after the updates; end-of-frame waits after routines.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "physics:end");
  EXPECT_EQ(log[1], "frame:update");
  EXPECT_EQ(log[2], "end:routines");
  EXPECT_EQ(log[3], "seconds");
}

TEST_F(FramePhases, ALoadTakesEffectNextFrameAndKeepsSurvivors) {
  auto dir = std::filesystem::temp_directory_path() / ("ar-load-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "scenes");
  for (const char* file : {"layers.json", "materials.json"})
    std::filesystem::copy_file(std::filesystem::path(AR_ASSETS_DIR) / file, dir / file,
                               std::filesystem::copy_options::overwrite_existing);
  std::ofstream(dir / "build.json") << R"({"scenes": ["scenes/a.json", "scenes/b.json"]})";
  std::ofstream(dir / "scenes/a.json")
      << R"({"objects": [{"name": "Keeper", "keepAlive": true}, {"name": "OnlyA"}]})";
  std::ofstream(dir / "scenes/b.json") << R"({"objects": [{"name": "OnlyB"}]})";
  GameFixture g(dir);
  g.LoadBuild(0);
  g.Step();
  ASSERT_NE(g.Find("OnlyA"), nullptr);
  g.engine().scenes().LoadScene(1);
  EXPECT_NE(g.Find("OnlyA"), nullptr);  // not before the next frame
  g.Step();
  EXPECT_EQ(g.Find("OnlyA"), nullptr);
  EXPECT_NE(g.Find("OnlyB"), nullptr);
  EXPECT_NE(g.Find("Keeper"), nullptr);
  EXPECT_EQ(g.engine().scenes().ActiveSceneIndex(), 1);
  g.engine().scenes().LoadScene(7);
  EXPECT_THROW(g.Step(), SceneError);  // an index beyond the build names itself
  std::filesystem::remove_all(dir);
}
