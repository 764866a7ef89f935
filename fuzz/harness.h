// What the fuzz targets share: an engine built as the game builds one (the game's
// classes registered, the layers of an assets folder read), a short play of a scene
// with a press and a drag, and the rule that bad data may only end in SceneError.
#pragma once

#include "platform/loop/loop.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace fuzz {

// The repository's assets folder (layers, materials, prefabs, animation graphs).
std::filesystem::path Assets();

// A fresh engine on `assets` with in-memory preferences.
std::unique_ptr<engine::Engine> MakeEngine(const std::filesystem::path& assets);

// Runs `load` (which builds objects and runs their set-up) and then a few frames with
// a press and a drag. A SceneError anywhere is the expected answer to bad data; any
// other exception is a fault, and aborts so that the fuzzer keeps the input.
void Play(engine::Engine& e, const std::function<void()>& load);

// Opens the launch scene as the game does, with stored progress that names no level,
// and runs its first frame: the manager and the curtain are then in place, kept
// alive, for the level that the caller builds next.
void OpenLaunchScene(engine::Engine& e);

// How many inputs so far got through set-up and played at least one frame (printed
// at exit as the target's reach).
long Reached();

// A structure-aware mutation of JSON input (tools/soak/level_edits.h), falling back
// on `bytes` (libFuzzer's own mutation) for input that is not JSON, now and then.
size_t MutateJson(uint8_t* data, size_t size, size_t maxSize, unsigned seed,
                  size_t (*bytes)(uint8_t*, size_t, size_t));

// The input as text.
inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
