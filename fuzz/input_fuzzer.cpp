// Fuzz target: the bytes are an input script. A script that parses is replayed frame
// by frame through the engine's input, which must stay consistent: a press shows as
// "went down" for exactly the frame it starts in, and positions stay finite.
#include "platform/input/input.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {
void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz: input script replay: %s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<engine::ScriptedInput> script;
  try {
    script = engine::ScriptedInput::Parse(std::string(reinterpret_cast<const char*>(data), size),
                                          "fuzz.txt");
  } catch (const std::runtime_error&) {
    return 0;
  }
  engine::Input input;
  input.SetSource(script);
  bool wasHeld = false;
  // Far enough for small frame numbers; later commands are simply never reached.
  for (uint64_t frame = 0; frame < 400; ++frame) {
    input.Sample(frame);
    Check(input.PrimaryDown() == (input.PrimaryHeld() && !wasHeld), "went-down flag");
    wasHeld = input.PrimaryHeld();
    engine::Vec3 p = input.PointerPosition();
    Check(std::isfinite(p.x) && std::isfinite(p.y), "pointer position is not finite");
  }
  return 0;
}
