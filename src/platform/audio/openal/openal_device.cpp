// The native back end: OpenAL (OpenAL Soft mixes on its own thread).
//
// The frame loop never calls OpenAL: OpenAL Soft's calls take the lock its mixer
// holds while it mixes, so a cue played from the frame would wait for a mix to
// end. Instead the frame loop queues what it wants, and one worker thread owns
// everything OpenAL, taking the queue every few milliseconds: it opens the device
// (which can take a while: a sound server that does not answer), renders and
// uploads every sound, plays the queued cues, keeps the music and the volume as last
// asked, and checks every half second that the device is still there. Without a
// device it tries again every few seconds, and a device lost mid-game is closed and
// looked for the same way. One log line says that the game plays on silently; the
// player hears the sound once a device comes.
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

constexpr int kVoices = 16;           // cues that can sound at once
constexpr size_t kMaxQueued = 64;     // cues waiting for the worker; more are dropped
constexpr auto kRetry = std::chrono::seconds(3);
constexpr auto kConnectionCheck = std::chrono::milliseconds(500);
// How often the worker takes the queue. Waking it per cue instead costs the frame a
// system call, and often its core: the woken worker runs at once in its place.
constexpr auto kServePeriod = std::chrono::milliseconds(4);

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

struct Cue {
  int sound;
  float volume, pitch, pan;
};

// What the frame loop last asked for, besides the cues.
struct Wishes {
  int music = -1;
  float musicVolume = 1, master = 1;
  bool paused = false;
  bool operator==(const Wishes&) const = default;
};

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
  }

  void Prepare(const SoundBank& bank) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bank_ = bank;
      prepared_ = true;
    }
    wake_.notify_all();
  }

  // Dropped while there is no device or the game is paused, as a cue that comes
  // late is worse than none.
  void Play(int sound, float volume, float pitch, float pan) override {
    if (!ready_) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (wishes_.paused || cues_.size() >= kMaxQueued) return;
      cues_.push_back({sound, volume, pitch, pan});
    }
  }

  void Music(int sound, float volume) override {
    Wish([&](Wishes& w) { w.music = sound, w.musicVolume = volume; });
  }
  void SetMasterVolume(float volume) override { Wish([&](Wishes& w) { w.master = volume; }); }
  void SetPaused(bool paused) override { Wish([&](Wishes& w) { w.paused = paused; }); }

  bool Playing() const override { return ready_ && !paused_; }

 private:
  template <class F>
  void Wish(F&& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change(wishes_);
    paused_ = wishes_.paused;
  }

  // The worker: opens a device whenever there is none, then serves the frame loop's
  // wishes until told to quit.
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    bool told = false;
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || prepared_; });
      if (quit_) break;
      SoundBank bank = bank_;
      lock.unlock();
      std::string why;
      const bool opened = Open(bank, &why);
      lock.lock();
      if (!opened) {
        if (!told) Log("audio", "no audio device (" + why + "); the game plays on silently");
        told = true;
        wake_.wait_for(lock, kRetry, [this] { return quit_; });
        continue;
      }
      if (told) Log("audio", "sound started");
      ready_ = true;
      cues_.clear();
      applied_ = Wishes{};
      applied_.master = -1;  // everything is applied afresh on a new device
      const bool lost = Serve(lock);
      ready_ = false;
      lock.unlock();
      Close();
      lock.lock();
      if (!lost) break;
      Log("audio", "the audio device was lost; the game plays on silently");
      told = true;
    }
    lock.unlock();
    Close();
  }

  // Plays the queued cues and applies changed wishes until quit (false) or until the
  // device goes (true). Called and returns with the lock held.
  bool Serve(std::unique_lock<std::mutex>& lock) {
    auto nextCheck = std::chrono::steady_clock::now() + kConnectionCheck;
    std::vector<Cue> cues;
    for (;;) {
      wake_.wait_for(lock, kServePeriod, [this] { return quit_; });
      if (quit_) return false;
      cues.swap(cues_);
      const Wishes wishes = wishes_;
      lock.unlock();
      Apply(wishes);
      for (const Cue& c : cues) Start(c);
      cues.clear();
      bool connected = true;
      if (std::chrono::steady_clock::now() >= nextCheck) {
        nextCheck = std::chrono::steady_clock::now() + kConnectionCheck;
        connected = Connected();
      }
      lock.lock();
      if (!connected) return true;
    }
  }

  bool Connected() const {
    ALCint connected = 1;
    if (alcIsExtensionPresent(device_, "ALC_EXT_disconnect"))
      alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
    return connected != 0;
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

  void Start(const Cue& c) {
    if (c.sound < 0 || c.sound >= static_cast<int>(buffers_.size())) return;
    ALuint source = FreeVoice();
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffers_[c.sound]));
    alSourcef(source, AL_GAIN, std::clamp(c.volume, 0.0f, 1.0f));
    alSourcef(source, AL_PITCH, std::clamp(c.pitch, 0.25f, 4.0f));
    const float pan = std::clamp(c.pan, -1.0f, 1.0f);
    alSource3f(source, AL_POSITION, pan, 0, -std::sqrt(1 - pan * pan));
    alSourcePlay(source);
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

  void Apply(const Wishes& w) {
    if (w == applied_) return;
    if (w.master != applied_.master) alListenerf(AL_GAIN, w.master);
    if (w.paused && !applied_.paused) {
      held_.clear();
      for (ALuint s : AllSources()) {
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
          alSourcePause(s);
          held_.push_back(s);
        }
      }
    }
    const bool music = w.music >= 0 && w.music < static_cast<int>(buffers_.size());
    alSourcef(music_, AL_GAIN, w.musicVolume);
    if (!music) {
      alSourceStop(music_);
      playingMusic_ = -1;
    } else if (playingMusic_ != w.music) {
      alSourceStop(music_);
      alSourcei(music_, AL_BUFFER, static_cast<ALint>(buffers_[w.music]));
      if (w.paused)
        held_.push_back(music_);
      else
        alSourcePlay(music_);
      playingMusic_ = w.music;
    }
    if (!w.paused && applied_.paused) {
      for (ALuint s : held_) alSourcePlay(s);
      held_.clear();
    }
    applied_ = w;
  }

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // Under the mutex: the frame loop's side.
  bool quit_ = false, prepared_ = false;
  SoundBank bank_;
  std::vector<Cue> cues_;
  Wishes wishes_;
  std::atomic<bool> ready_{false}, paused_{false};

  // The worker's alone.
  Wishes applied_;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  std::vector<ALuint> buffers_;
  ALuint voices_[kVoices] = {};
  ALuint music_ = 0;
  int next_ = 0, playingMusic_ = -1;
  std::vector<ALuint> held_;  // sources paused with the game
};

}  // namespace

std::unique_ptr<AudioDevice> OpenAudioDevice() { return std::make_unique<OpenAlDevice>(); }

}  // namespace engine
