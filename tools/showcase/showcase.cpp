// Showcase: pictures of what a colour looks like in the game, one per luggage colour:
// its gate, its flasher frame and its glass frame side by side, with a small, a medium
// and a large piece in front. The objects are built from the real prefabs and drawn
// offscreen, but not set up, so no level is needed. scripts/colour-sheet.sh turns the
// pictures into the colour-vision contact sheet.
//
//   ar-showcase --out DIR [--assets DIR] [--size WxH] [--no-emblems]
#include "game/game.h"
#include "platform/data/data.h"
#include "platform/loop/loop.h"
#include "platform/render/render.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

const char* const kColours[] = {"red", "blue", "green", "yellow", "purple", "orange"};

std::string Prefab(const std::string& path, float x, float z) {
  return R"({"prefab": "prefabs/)" + path + R"(.json", "position": [)" + std::to_string(x) +
         ", 0, " + std::to_string(z) + "]}";
}

std::string Scene(const std::string& colour) {
  return R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6.5, -30], "rotation": [11, 0, 0],
     "components": [{"type": "Camera", "fieldOfView": 28, "background": [0.62, 0.78, 0.95, 1]}]},
    {"name": "Sun", "rotation": [40, -30, 0], "components": [{"type": "DirectionalLight"}]},
    {"name": "Ground", "components": [{"type": "MeshRenderer", "materials": ["Track"],
     "parts": [{"shape": "plane", "size": [60, 0, 60]}]}]},
    )" + Prefab("gates/gate_" + colour, -12.5f, 0) + ", " + Prefab("frames/flasher_" + colour, 0, 0) +
         ", " + Prefab("frames/glass_" + colour, 12.5f, 0) + ", " +
         Prefab("luggage/small_" + colour, -1.3f, -12) + ", " +
         Prefab("luggage/medium_" + colour, 0, -12) + ", " +
         Prefab("luggage/large_" + colour, 1.5f, -12) + "]}";
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "ar-showcase: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out, assets = "assets";
  int width = 960, height = 360;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--out" && more) out = argv[++i];
    else if (a == "--assets" && more) assets = argv[++i];
    else if (a == "--size" && more && std::sscanf(argv[++i], "%dx%d", &width, &height) == 2) {}
    else if (a == "--no-emblems") engine::CurrentViewSettings().emblems = false;
    else return Fail("usage: ar-showcase --out DIR [--assets DIR] [--size WxH] [--no-emblems]");
  }
  if (out.empty()) return Fail("--out DIR is needed");
  if (width < 16 || height < 16 || width > 4096 || height > 4096)
    return Fail("--size must lie between 16x16 and 4096x4096");
  std::filesystem::create_directories(out);
  game::RegisterGameComponents();
  for (const char* colour : kColours) {
    engine::EngineOptions o;
    o.assets = assets;
    engine::Engine e(o);
    try {
      e.scenes().Loader().LoadLayers(&e.physics());
      e.scenes().Loader().BuildScene(engine::Json::parse(Scene(colour)), colour);
    } catch (const std::exception& ex) {
      return Fail(ex.what());
    }
    std::string path = (out / (std::string(colour) + ".png")).string(), error;
    if (!engine::RenderScreenshot(e.world(), width, height, path, &error)) return Fail(error);
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
