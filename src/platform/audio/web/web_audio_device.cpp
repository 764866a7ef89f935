// The browser's back end: every sound is rendered once and handed to Web Audio
// (web_audio.js), which schedules cues and loops the music on the browser's audio
// thread. Waiting for the first touch and holding still while the page is hidden
// are the script's; here a paused game only tells it so.
#include "platform/audio/audio.h"

extern "C" {
int ar_audio_open();
void ar_audio_upload(int sound, const float* samples, int count, int sampleRate);
void ar_audio_play(int sound, float volume, float pitch, float pan);
void ar_audio_music(int sound, float volume);
void ar_audio_master(float volume);
void ar_audio_pause(int paused);
int ar_audio_running();
}

namespace engine {

namespace {

class WebAudioDevice : public AudioDevice {
 public:
  void Prepare(const SoundBank& bank) override {
    SoundSet set = SoundSet::Render(bank);
    for (size_t i = 0; i < set.sounds.size(); ++i)
      ar_audio_upload(static_cast<int>(i), set.sounds[i].data(),
                      static_cast<int>(set.sounds[i].size()), set.sampleRate);
  }
  void Play(int sound, float volume, float pitch, float pan) override {
    ar_audio_play(sound, volume, pitch, pan);
  }
  void Music(int sound, float volume) override { ar_audio_music(sound, volume); }
  void SetMasterVolume(float volume) override { ar_audio_master(volume); }
  void SetPaused(bool paused) override { ar_audio_pause(paused ? 1 : 0); }
  bool Playing() const override { return ar_audio_running() != 0; }
};

}  // namespace

// No context at all (no Web Audio, or refused): silent, and the script has said so.
std::unique_ptr<AudioDevice> OpenAudioDevice() {
  if (!ar_audio_open()) return nullptr;
  return std::make_unique<WebAudioDevice>();
}

}  // namespace engine
