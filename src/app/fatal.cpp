// The one fatal-error reporter (see fatal.h).
#include "app/fatal.h"

#include "platform/data/data.h"

#include <cstdio>

namespace app {

// Words an exception as one stderr line, with a prefix for scene-data errors, which are told apart
// by their runtime type.
std::string FatalLine(const std::exception& error) {
  if (dynamic_cast<const engine::SceneError*>(&error))
    return std::string("scene data: ") + error.what();
  return error.what();
}

// Returns 1 so that a catch block can hand it straight on as its failure status.
int ReportFatal(const std::exception& error) {
  std::fprintf(stderr, "airport-runner: %s\n", FatalLine(error).c_str());
  return 1;
}

}  // namespace app
