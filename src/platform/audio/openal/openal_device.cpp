// The native back end: OpenAL (OpenAL Soft mixes on its own thread).
//
// Opening a device can take a while (a sound server that does not answer), so a
// worker thread opens it, renders and uploads every sound, and hands it over; the
// frame loop never waits for it. Without a device the worker tries again every few
// seconds, and a device that is lost mid-game is closed and looked for the same way.
// One log line says that the game plays on silently; the player hears the sound as
// soon as a device comes.
//
// Ownership of the OpenAL state passes between the threads through `ready_`: the
// worker alone touches it while false, the frame loop alone while true.
#include "platform/audio/audio.h"

#include "platform/services/services.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace engine {

namespace {

constexpr int kVoices = 16;  // cues that can sound at once
constexpr auto kRetry = std::chrono::seconds(3);
constexpr int kConnectionCheckFrames = 30;

#ifndef ALC_CONNECTED
#define ALC_CONNECTED 0x313
#endif

void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// OpenAL Soft reports its own failures on stderr, and ALSA, which it loads, more
// lines still: our one line says it all, so both are quietened (a user who sets
// ALSOFT_LOGLEVEL keeps theirs).
void QuietenLibraries() {
  static bool done = false;  // the worker's alone
  if (done) return;
  done = true;
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL)) {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
      set(SilentAlsaError);
  }
}

class OpenAlDevice : public AudioDevice {
 public:
  OpenAlDevice() { worker_ = std::thread([this] { Work(); }); }

  ~OpenAlDevice() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    worker_.join();
    Close();
  }

  void Prepare(const SoundBank& bank) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bank_ = bank;
      prepared_ = true;
    }
    wake_.notify_all();
  }

  void Play(int sound, float volume, float pitch, float pan) override {
    if (!ready_ || paused_ || sound < 0 || sound >= static_cast<int>(buffers_.size())) return;
    ALuint source = FreeVoice();
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffers_[sound]));
    alSourcef(source, AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
    alSourcef(source, AL_PITCH, std::clamp(pitch, 0.25f, 4.0f));
    pan = std::clamp(pan, -1.0f, 1.0f);
    alSource3f(source, AL_POSITION, pan, 0, -std::sqrt(1 - pan * pan));
    alSourcePlay(source);
  }

  void Music(int sound, float volume) override {
    bool same = sound == musicSound_;
    musicSound_ = sound;
    musicVolume_ = volume;
    if (ready_) ApplyMusic(!same);
  }

  void SetMasterVolume(float volume) override {
    master_ = volume;
    if (ready_) alListenerf(AL_GAIN, master_);
  }

  void SetPaused(bool paused) override {
    if (paused == paused_) return;
    paused_ = paused;
    if (!ready_) return;
    if (paused_) {
      held_.clear();
      for (ALuint s : AllSources()) {
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
          alSourcePause(s);
          held_.push_back(s);
        }
      }
    } else {
      for (ALuint s : held_) alSourcePlay(s);
      held_.clear();
    }
  }

  void Poll() override {
    if (opened_.exchange(false)) {
      // Handed over by the worker: settings made meanwhile take effect now.
      alListenerf(AL_GAIN, master_);
      ApplyMusic(true);
      if (told_) Log("audio", "sound started");
      return;
    }
    if (!ready_ || ++sinceCheck_ < kConnectionCheckFrames) return;
    sinceCheck_ = 0;
    ALCint connected = 1;
    if (alcIsExtensionPresent(device_, "ALC_EXT_disconnect"))
      alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
    if (connected) return;
    Log("audio", "the audio device was lost; the game plays on silently");
    told_ = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_ = false;
    }
    wake_.notify_all();
  }

  bool Playing() const override { return ready_ && !paused_; }

 private:
  // The worker: opens a device whenever there is none, until told to quit.
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || (prepared_ && !ready_); });
      if (quit_) return;
      SoundBank bank = bank_;
      lock.unlock();
      Close();
      std::string why;
      bool ok = Open(bank, &why);
      lock.lock();
      if (ok) {
        ready_ = true;
        opened_ = true;
        continue;
      }
      if (!told_) {
        Log("audio", "no audio device (" + why + "); the game plays on silently");
        told_ = true;
      }
      wake_.wait_for(lock, kRetry, [this] { return quit_; });
    }
  }

  bool Open(const SoundBank& bank, std::string* why) {
    QuietenLibraries();
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
      *why = "none could be opened";
      return false;
    }
    context_ = alcCreateContext(device_, nullptr);
    if (!context_ || !alcMakeContextCurrent(context_)) {
      *why = "no context on " + std::string(alcGetString(device_, ALC_DEVICE_SPECIFIER));
      Close();
      return false;
    }
    SoundSet set = SoundSet::Render(bank);
    buffers_.assign(set.sounds.size(), 0);
    alGenBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
    std::vector<int16_t> pcm;
    for (size_t i = 0; i < set.sounds.size(); ++i) {
      pcm.resize(set.sounds[i].size());
      for (size_t k = 0; k < pcm.size(); ++k)
        pcm[k] = static_cast<int16_t>(std::lround(std::clamp(set.sounds[i][k], -1.0f, 1.0f) * 32767));
      alBufferData(buffers_[i], AL_FORMAT_MONO16, pcm.data(),
                   static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), set.sampleRate);
    }
    alGenSources(kVoices, voices_);
    alGenSources(1, &music_);
    for (ALuint s : AllSources()) alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(music_, AL_LOOPING, AL_TRUE);
    if (alGetError() != AL_NO_ERROR) {
      *why = "the device refused the sounds";
      Close();
      return false;
    }
    return true;
  }

  void Close() {
    if (context_) {
      alcMakeContextCurrent(context_);
      alDeleteSources(kVoices, voices_);
      alDeleteSources(1, &music_);
      if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
    buffers_.clear();
    held_.clear();
    playingMusic_ = -1;
  }

  std::vector<ALuint> AllSources() const {
    std::vector<ALuint> all(voices_, voices_ + kVoices);
    all.push_back(music_);
    return all;
  }

  // A voice that is not sounding, or else the one used longest ago.
  ALuint FreeVoice() {
    for (int i = 0; i < kVoices; ++i) {
      ALuint s = voices_[(next_ + i) % kVoices];
      ALint state = 0;
      alGetSourcei(s, AL_SOURCE_STATE, &state);
      if (state != AL_PLAYING) {
        next_ = (next_ + i + 1) % kVoices;
        return s;
      }
    }
    ALuint s = voices_[next_];
    next_ = (next_ + 1) % kVoices;
    return s;
  }

  void ApplyMusic(bool restart) {
    if (musicSound_ < 0 || musicSound_ >= static_cast<int>(buffers_.size())) {
      alSourceStop(music_);
      playingMusic_ = -1;
      return;
    }
    alSourcef(music_, AL_GAIN, musicVolume_);
    if (!restart && playingMusic_ == musicSound_) return;
    alSourceStop(music_);
    alSourcei(music_, AL_BUFFER, static_cast<ALint>(buffers_[musicSound_]));
    if (paused_) {
      held_.push_back(music_);
    } else {
      alSourcePlay(music_);
    }
    playingMusic_ = musicSound_;
  }

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false, prepared_ = false;
  std::atomic<bool> ready_{false}, opened_{false}, told_{false};
  SoundBank bank_;

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  std::vector<ALuint> buffers_;
  ALuint voices_[kVoices] = {};
  ALuint music_ = 0;
  int next_ = 0, sinceCheck_ = 0;
  std::vector<ALuint> held_;  // sources paused by SetPaused

  // The frame loop's wishes, applied whenever a device is there.
  int musicSound_ = -1, playingMusic_ = -1;
  float musicVolume_ = 1, master_ = 1;
  bool paused_ = false;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenAudioDevice() { return std::make_unique<OpenAlDevice>(); }

}  // namespace engine
