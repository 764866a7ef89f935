// The desktop game: a portrait window, 60 frames per second.
#include "app/runner.h"

#include <cstdio>

// Turns the command line into run options and resolves the assets path; options that fail to parse
// print the error with the usage and exit with 2.
int main(int argc, char** argv) {
  app::RunOptions options;
  std::string error;
  if (!app::ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "airport_runner: %s\n%s", error.c_str(), app::Usage(argv[0]).c_str());
    return 2;
  }
  options.assets = app::FindAssets(options.assets, argv[0]);
  std::fprintf(stderr, "airport_runner: the desktop window is not built yet\n");
  return 1;
}
