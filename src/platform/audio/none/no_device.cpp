// A build without a sound library: no back end, so the game is silent (and says so
// once).
#include "platform/audio/audio.h"

#include "platform/services/services.h"

namespace engine {

std::unique_ptr<AudioDevice> OpenAudioDevice() {
  Log("audio", "this build has no sound; the game plays on silently");
  return nullptr;
}

}  // namespace engine
