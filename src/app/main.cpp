// airport-runner: the desktop game, or with --headless the same game without a
// window (fixed frame time, optional bot), or --check-scenes to validate the data.
#include "app/runner.h"
#include "platform/services/services.h"

#include <cstdio>

int main(int argc, char** argv) {
  app::RunOptions options;
  std::string error;
  if (!app::ParseOptions(argc, argv, &options, &error)) {
    if (error == "help") {
      std::printf("%s", app::Usage(argv[0]).c_str());
      return 0;
    }
    std::fprintf(stderr, "airport-runner: %s\n%s", error.c_str(), app::Usage(argv[0]).c_str());
    return 2;
  }
  if (options.traceKinds) {
    std::printf("%s", engine::TraceKindsMarkdown().c_str());
    return 0;
  }
  options.assets = app::FindAssets(options.assets, argv[0]);
  if (options.checkScenes) return app::CheckScenes(options);
  if (options.headless) return app::RunHeadless(options);
  return app::RunDesktop(options);
}
