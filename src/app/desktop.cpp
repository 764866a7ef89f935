// The desktop window loop.
#include "app/runner.h"

#include <cstdio>

namespace app {

int RunDesktop(const RunOptions&) {
  std::fprintf(stderr, "airport-runner: the window is not ready yet; use --headless\n");
  return 2;
}

}  // namespace app
