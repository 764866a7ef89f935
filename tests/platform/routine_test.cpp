// Frame order, routines, delayed calls and destruction, read through a log.
#include "support/fixture.h"

#include <gtest/gtest.h>

using namespace engine;
using testsupport::GameFixture;
using testsupport::kFrame;

namespace {
std::vector<std::string>* gLog = nullptr;
void Note(const std::string& s) { gLog->push_back(s); }

class Probe : public Behaviour {
  ENGINE_COMPONENT(Probe)
  std::string tag = "p";
  void Awake() override { Note(tag + ".Awake"); }
  void Start() override { Note(tag + ".Start"); }
  void Update() override { Note(tag + ".Update"); }
  void FixedUpdate() override { Note(tag + ".Fixed"); }

  Routine Counter(int n) {
    for (int i = 0; i < n; ++i) {
      Note(tag + ".step" + std::to_string(i));
      co_await NextFrame{};
    }
    Note(tag + ".done");
  }
  Routine Waiter(float s) {
    Note(tag + ".wait");
    co_await Seconds{s};
    Note(tag + ".waited@" + std::to_string(engine().FrameCount()));
  }
  Routine StopsItself() {
    Note(tag + ".before");
    StopAllRoutines();
    co_await NextFrame{};
    Note(tag + ".never");
  }
  RoutineHandle handle;
};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog = &log;
    ComponentRegistry::Get().Register<Probe>().Field("tag", &Probe::tag);
  }
  void TearDown() override { gLog = nullptr; }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
  GameFixture f;
};
}  // namespace

TEST_F(RoutineTest, SetUpOfAllComesBeforeAnyFirstFrameCall) {
  f.Load(R"({"objects": [
    {"name": "A", "components": [{"type": "Probe", "tag": "a"}]},
    {"name": "B", "components": [{"type": "Probe", "tag": "b"}]}]})");
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.Awake", "b.Awake"}));
  f.Step();  // 1/60 s: no whole physics step yet
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update"}));
  f.Step();  // the accumulator passes 0.02 s: the physics step comes before the updates
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.Fixed", "b.Fixed", "a.Update", "b.Update"}));
}

TEST_F(RoutineTest, StartingRunsTheFirstStepAtOnceAndStoppingEndsIt) {
  auto* p = f.world().CreateObject("P")->AddComponent<Probe>();
  Take();
  p->Restart(p->handle, p->Counter(5));
  EXPECT_EQ(Take(), (std::vector<std::string>{"p.step0"}));
  f.Step();
  f.Step();
  p->Restart(p->handle, p->Counter(2));  // the held routine stops, the new one starts
  f.Step(4);
  auto l = Take();
  auto steps = std::count_if(l.begin(), l.end(), [](auto& s) { return s.find(".step") != std::string::npos; });
  EXPECT_EQ(steps, 2 + 2);  // step1, step2 of the first, then step0, step1 of the second
  EXPECT_EQ(std::count(l.begin(), l.end(), "p.done"), 1);
  p->StartRoutine(p->StopsItself());
  f.Step(2);
  l = Take();
  EXPECT_EQ(std::count(l.begin(), l.end(), "p.never"), 0);
}

TEST_F(RoutineTest, SecondsEndOnTheFrameThatReachesThem) {
  // Started in frame 1; a frame time that adds up in floats still ends on the frame
  // whose time reaches the wait, neither one early nor one late.
  struct Case {
    float dt, seconds;
    const char* waited;
  };
  for (Case c : {Case{1.0f / 60, 0.3f, "p.waited@19"}, Case{0.02f, 0.3f, "p.waited@16"},
                 Case{0.02f, 1.0f, "p.waited@51"}, Case{0.02f, 2.0f, "p.waited@101"}}) {
    SCOPED_TRACE(c.waited);
    testsupport::GameFixture g;
    auto* p = g.world().CreateObject("P")->AddComponent<Probe>();
    g.Step(1, c.dt);
    Take();
    p->StartRoutine(p->Waiter(c.seconds));
    g.Step(static_cast<int>(c.seconds / c.dt) + 5, c.dt);
    auto l = Take();
    EXPECT_NE(std::find(l.begin(), l.end(), c.waited), l.end()) << ::testing::PrintToString(l);
  }
}

TEST_F(RoutineTest, DelayedCallsRunEarliestFirstAndDieWithTheirObject) {
  auto* a = f.world().CreateObject("A")->AddComponent<Probe>();
  auto* b = f.world().CreateObject("B")->AddComponent<Probe>();
  Take();
  a->Invoke([] { Note("late"); }, 0.3f);
  a->Invoke([] { Note("early"); }, 0.15f);
  a->Invoke([] { Note("tie"); }, 0.3f);
  b->Invoke([] { Note("gone"); }, 0.1f);
  a->StopAllRoutines();  // does not cancel delayed calls
  f.world().Destroy(b->gameObject());
  f.Step(30);
  std::vector<std::string> calls;
  for (auto& s : Take())
    if (s.find('.') == std::string::npos) calls.push_back(s);
  EXPECT_EQ(calls, (std::vector<std::string>{"early", "late", "tie"}));
}

TEST_F(RoutineTest, DestroyedObjectsLeaveLookupsAtOnceAndMemoryAtTheFrameEnd) {
  auto* o = f.world().CreateObject("Gone");
  f.world().CreateObject("Child", o->transform());
  auto* p = o->AddComponent<Probe>();
  WeakRef<GameObject> weak(o);
  f.Step();
  p->StartRoutine(p->Counter(100));
  f.world().Destroy(o);
  EXPECT_EQ(f.Find("Gone"), nullptr);
  EXPECT_EQ(f.Find("Child"), nullptr);
  EXPECT_FALSE(weak);
  EXPECT_EQ(o->Name(), "Gone");  // still readable until the frame ends
  Take();
  f.Step(3);
  EXPECT_TRUE(Take().empty());
}

TEST_F(RoutineTest, HiddenObjectsGetNoCallsAndLoseTheirRoutines) {
  auto* o = f.world().CreateObject("H");
  auto* p = o->AddComponent<Probe>();
  f.Step();
  p->StartRoutine(p->Counter(100));
  o->SetActive(false);
  EXPECT_EQ(f.Find("H"), nullptr);
  Take();
  f.Step(3);
  EXPECT_TRUE(Take().empty());
  o->SetActive(true);
  f.Step();
  auto l = Take();
  EXPECT_EQ(l.back(), "p.Update");  // the routine stayed stopped
  EXPECT_EQ(std::count(l.begin(), l.end(), "p.step1"), 0);
}

TEST_F(RoutineTest, ObjectsCreatedHiddenAreSetUpWhenFirstShown) {
  auto* o = f.world().CreateObject("Later");
  o->SetActive(false);
  o->AddComponent<Probe>()->tag = "later";
  f.Step();
  EXPECT_TRUE(Take().empty());
  o->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"later.Awake"}));
}

// A delayed call that falls due while its object is hidden does not reach it, not
// even once the object is shown again; its neighbour on a shown object runs.
TEST_F(RoutineTest, DelayedCallsDoNotReachHiddenObjects) {
  auto* hidden = f.world().CreateObject("Hidden")->AddComponent<Probe>();
  auto* shown = f.world().CreateObject("Shown")->AddComponent<Probe>();
  int hiddenCalls = 0, shownCalls = 0;
  hidden->Invoke([&] { ++hiddenCalls; }, 0.1f);
  shown->Invoke([&] { ++shownCalls; }, 0.1f);
  hidden->gameObject()->SetActive(false);
  f.StepSeconds(0.2);
  hidden->gameObject()->SetActive(true);
  f.StepSeconds(0.2);
  EXPECT_EQ(hiddenCalls, 0);
  EXPECT_EQ(shownCalls, 1);
}
