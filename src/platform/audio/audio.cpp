// The audio service: trace, mute, the music wanted, and the hand-over to the back end.
#include "platform/audio/audio.h"

#include "platform/services/services.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
// Volumes and pitches are traced to 4 significant digits, so that a run's trace
// compares across platforms whose float arithmetic differs in the last bits.
double Figure(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return std::atof(text);
}
}  // namespace

Audio::~Audio() = default;

void Audio::SetBank(SoundBank bank) {
  bank_ = std::move(bank);
  cueIndex_.clear();
  trackIndex_.clear();
  int i = 0;
  for (const auto& cue : bank_.cues) cueIndex_[cue.first] = i++;
  for (const auto& track : bank_.music) trackIndex_[track.first] = i++;
  if (device_) device_->Prepare(bank_);
}

void Audio::SetDevice(std::unique_ptr<AudioDevice> device) {
  device_ = std::move(device);
  if (!device_) return;
  device_->Prepare(bank_);
  device_->SetMasterVolume(bank_.masterVolume);
  SendMusic();
}

int Audio::SoundIndex(const std::string& name, bool music) const {
  const auto& index = music ? trackIndex_ : cueIndex_;
  auto it = index.find(name);
  return it == index.end() ? -1 : it->second;
}

void Audio::Play(const std::string& cue, float volume, float pitch, float pan) {
  if (muted_) return;
  // The same cue twice in one frame (every gate of a level opening together) is one
  // sound: twice as many would only clip.
  uint64_t& last = lastFrame_[cue];
  if (last == trace_->frame + 1) return;
  last = trace_->frame + 1;
  trace_->Record("", SoundEvent{cue, Figure(volume), Figure(pitch)});
  if (!device_) return;
  int sound = SoundIndex(cue, false);
  if (sound >= 0) device_->Play(sound, volume, pitch, pan);
}

void Audio::PlayMusic(const std::string& track) {
  if (music_ == track && !ducked_) return;
  music_ = track;
  ducked_ = false;
  if (muted_) return;
  trace_->Record("", MusicEvent{"play", track});
  SendMusic();
}

void Audio::DuckMusic() {
  if (music_.empty() || ducked_) return;
  ducked_ = true;
  if (muted_) return;
  trace_->Record("", MusicEvent{"duck", music_});
  SendMusic();
}

void Audio::StopMusic() {
  if (music_.empty()) return;
  std::string track = std::move(music_);
  music_.clear();
  ducked_ = false;
  if (muted_) return;
  trace_->Record("", MusicEvent{"stop", track});
  SendMusic();
}

void Audio::SendMusic() {
  if (!device_) return;
  int sound = muted_ || music_.empty() ? -1 : SoundIndex(music_, true);
  float volume = ducked_ ? kDuckVolume : 1.0f;
  device_->Music(sound, volume);
}

void Audio::SetMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  // The music wanted while muted starts on unmuting, and says so in the trace.
  if (!muted_ && !music_.empty())
    trace_->Record("", MusicEvent{ducked_ ? "duck" : "play", music_});
  SendMusic();
}

void Audio::SetMasterVolume(float volume) {
  bank_.masterVolume = volume < 0 ? 0 : volume > 1 ? 1 : volume;
  if (device_) device_->SetMasterVolume(bank_.masterVolume);
}

void Audio::Pause() {
  if (device_) device_->SetPaused(true);
}

void Audio::Resume() {
  if (device_) device_->SetPaused(false);
}

void Audio::Poll() {
  if (device_) device_->Poll();
}

}  // namespace engine
