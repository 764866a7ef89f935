// Pointer sampling and input scripts.
#include "platform/input/input.h"

#include <gtest/gtest.h>

using namespace engine;

// One drag played frame by frame: press, an idle frame, a move, then the release. Sample is called
// with rising frame numbers, and the pointer state is read after each call.
TEST(Input, ScriptDrivesDownHeldAndPosition) {
  auto script = ScriptedInput::Parse("# a drag\nat 1 down 100 200\nat 3 move 150 200\nat 4 up\n", "s");
  Input in;
  in.SetSource(script);
  struct Expect { bool down, held; float x; };
  // Down shows only on the frame of the press, held from the press until the release: frame 1
  // gives both, frames 2 and 3 only held. The release names no position, so frame 4 keeps x at 150
  // from the move.
  const Expect frames[] = {{false, false, 0}, {true, true, 100}, {false, true, 100},
                           {false, true, 150}, {false, false, 150}};
  for (uint64_t f = 0; f < 5; ++f) {
    in.Sample(f);
    EXPECT_EQ(in.PrimaryDown(), frames[f].down) << f;
    EXPECT_EQ(in.PrimaryHeld(), frames[f].held) << f;
    EXPECT_FLOAT_EQ(in.PointerPosition().x, frames[f].x) << f;
  }
}

TEST(Input, BadScriptLinesAreNamed) {
  const char* bad[] = {"at x down 1 2", "at 1 jump", "at 1 down 5", "at 1 up now", "at -1 up"};
  for (const char* line : bad) {
    try {
      ScriptedInput::Parse(std::string("\n") + line, "script.txt");
      ADD_FAILURE() << line;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("script.txt:2:", 0), 0u) << e.what();
    }
  }
}

TEST(Input, JsonScriptsPlaceTimesOnFrames) {
  // At 1/60 s a frame, t = 0.05 is reached by frame 2 (its end is at 3/60).
  auto script = ScriptedInput::Parse(
      R"([{"t": 0.05, "x": 10, "y": 20, "down": true}, {"t": 0.1, "x": 30, "y": 20, "down": false}])",
      "s.json");
  Input in;
  in.SetSource(script);
  std::vector<bool> held;
  for (uint64_t f = 0; f < 7; ++f) {
    in.Sample(f);
    held.push_back(in.PrimaryHeld());
  }
  // The release at t = 0.1 is 6/60, the end of frame 5, so frames 2 to 4 are held.
  EXPECT_EQ(held, (std::vector<bool>{false, false, true, true, true, false, false}));
  EXPECT_FLOAT_EQ(in.PointerPosition().x, 30);
  for (const char* bad : {"[1]", "[{\"t\": 1, \"x\": 1, \"y\": 1}]", "[{\"t\": -1, \"x\": 1, \"y\": 1, \"down\": true}]", "[{"}) {
    EXPECT_THROW(ScriptedInput::Parse(bad, "bad.json"), std::runtime_error) << bad;
  }
}
