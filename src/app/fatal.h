// The one fatal-error reporter of the entry points (runner, desktop, web): an
// exception that escapes the game becomes one line a user can act on.
#pragma once

#include <exception>
#include <string>

namespace app {

// The line for an escaped exception: bad scene data says so ("scene data: ...").
std::string FatalLine(const std::exception& error);

// Writes "airport-runner: <FatalLine>" to stderr; returns the exit code, 1.
int ReportFatal(const std::exception& error);

}  // namespace app
