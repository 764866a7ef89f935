// The headless runner: plays the game with a fixed frame time, no window.
#include "app/runner.h"

#include <cstdio>

int main(int argc, char** argv) {
  app::RunOptions options;
  std::string error;
  if (!app::ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "airport_headless: %s\n%s", error.c_str(), app::Usage(argv[0]).c_str());
    return 2;
  }
  options.assets = app::FindAssets(options.assets, argv[0]);
  return app::RunHeadless(options);
}
