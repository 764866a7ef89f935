// Sound: short cues and looped music, all made by a small synthesiser from the
// parameters in assets/audio.json, played through one back end (OpenAL natively,
// WebAudio in the browser) that mixes on its own thread, so no call here waits for
// the sound card.
//
// The Audio service is what the game calls. It traces every cue and music change
// (kinds "sound" and "music") whether or not a device is attached, so a headless run,
// which opens no device, traces exactly what a window would. While muted it neither
// plays nor traces anything.
//
// audio.json:
//   {"sampleRate": 22050, "masterVolume": 0.8,
//    "cues":  {"pickup": {"wave": "square", "frequency": 660, "attack": 0.005, ...}},
//    "music": {"theme":  {"tempo": 112, "stepsPerBeat": 2, "volume": 0.3,
//                         "voices": [{"instrument": {<cue fields>}, "notes": "C4 - E4 ."}]}}}
// Cue fields (all optional but "frequency"): wave (sine, square, triangle, saw,
// noise), duty, frequency (Hz), sweep (end/start frequency ratio over the sound),
// attack, decay, sustain (level), hold, release (seconds), noise (mix 0..1),
// filter (low-pass cutoff in Hz, 0 none), arpeggio (semitone offsets), arpeggioRate
// (steps per second), vibrato, vibratoRate, volume. A voice's notes are one step
// each: a note name ("C4", "F#3"), "-" (the previous note goes on) or "." (rest).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Trace;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct SynthParams {
  Wave wave = Wave::Square;
  float duty = 0.5f;
  float frequency = 440;
  float sweep = 1;
  float attack = 0.005f, decay = 0.05f, sustain = 0.5f, hold = 0.05f, release = 0.1f;
  float noise = 0;
  float filter = 0;
  std::vector<float> arpeggio;
  float arpeggioRate = 0;
  float vibrato = 0, vibratoRate = 0;  // semitones, per second
  float volume = 0.7f;

  float Length() const { return attack + decay + hold + release; }
  // The envelope's gain at `t` seconds from the start: a linear rise to 1 over the
  // attack, a fall to the sustain level over the decay, the hold, a linear release.
  float Envelope(float t) const;
};

struct MusicVoice {
  SynthParams instrument;
  std::vector<int> notes;  // per step: a MIDI note, kHeld (the note goes on) or kRest
  static constexpr int kHeld = -1, kRest = -2;
};

struct MusicTrack {
  float tempo = 120;  // beats per minute
  int stepsPerBeat = 2;
  float volume = 0.3f;
  std::vector<MusicVoice> voices;
  int Steps() const;
  float Length() const;  // seconds of one loop
};

// The parsed audio.json. Bounds keep a typo from asking for minutes of sound.
struct SoundBank {
  static constexpr int kMaxCues = 64, kMaxTracks = 8, kMaxVoices = 8, kMaxSteps = 512;
  static constexpr int kMaxArpeggio = 16;
  static constexpr float kMaxCueSeconds = 4, kMaxTrackSeconds = 60;

  int sampleRate = 22050;
  float masterVolume = 0.8f;
  std::map<std::string, SynthParams> cues;
  std::map<std::string, MusicTrack> music;

  // Throws SceneError naming the file, the cue or track and the field.
  static SoundBank Parse(const nlohmann::json& j, const std::string& fileName);
};

// Synthesis: mono float samples in [-1, 1].
std::vector<float> Synthesize(const SynthParams& p, int sampleRate);
std::vector<float> SynthesizeMusic(const MusicTrack& track, int sampleRate);

// Every sound of a bank, by the index the back ends use: cues in name order, then
// the tracks in name order.
struct SoundSet {
  int sampleRate = 22050;
  std::vector<std::vector<float>> sounds;
  static SoundSet Render(const SoundBank& bank);
};

// A back end. It may open its device late (on a worker, or after the browser allows
// sound), lose it and open it again: calls made while it cannot play are dropped,
// except the music, which it starts as soon as it can.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Before any other call, and again when the bank changes: every sound, by index.
  virtual void Prepare(const SoundBank& bank) = 0;
  virtual void Play(int sound, float volume, float pitch, float pan) = 0;
  // The looped music: `sound` < 0 stops it; the same sound again only changes volume.
  virtual void Music(int sound, float volume) = 0;
  virtual void SetMasterVolume(float volume) = 0;
  // Page hidden, app in the background: everything holds still.
  virtual void SetPaused(bool paused) = 0;
  // Once a frame: notices a lost or a newly opened device.
  virtual void Poll() {}
  // True while sound actually reaches the speakers.
  virtual bool Playing() const = 0;
};

// The platform's back end: OpenAL natively, WebAudio in the browser; a build with
// neither has none (nullptr).
std::unique_ptr<AudioDevice> OpenAudioDevice();

class Audio {
 public:
  explicit Audio(Trace* trace) : trace_(trace) {}
  ~Audio();

  // Reads the sound definitions (throws SceneError on bad data). Without a bank the
  // service traces calls of any cue name; with one, an unknown name is a fault of
  // the game and throws.
  void SetBank(SoundBank bank);
  const SoundBank& Bank() const { return bank_; }
  bool HasCue(const std::string& name) const { return cueIndex_.count(name) > 0; }
  // Attaches a back end (none: silent). It is handed the bank at once.
  void SetDevice(std::unique_ptr<AudioDevice> device);
  AudioDevice* Device() const { return device_.get(); }

  // A cue: volume 0..1, pitch as a playback-rate factor, pan -1 (left) .. 1 (right).
  void Play(const std::string& cue, float volume = 1, float pitch = 1, float pan = 0);
  // Music: plays `track` looped (again from the start if it was stopped), ducks it
  // under a banner, stops it.
  void PlayMusic(const std::string& track);
  void DuckMusic();
  void StopMusic();
  const std::string& MusicTrack() const { return music_; }

  // Muted, nothing plays and nothing is traced; the music wanted meanwhile starts
  // on unmuting.
  void SetMuted(bool muted);
  bool Muted() const { return muted_; }
  void SetMasterVolume(float volume);
  // For the host: the page is hidden or the app in the background.
  void Pause();
  void Resume();
  // Once a frame (the frame loop calls it).
  void Poll();

  static constexpr float kDuckVolume = 0.35f;

 private:
  int SoundIndex(const std::string& name, bool music) const;
  void SendMusic();

  Trace* trace_;
  SoundBank bank_;
  std::map<std::string, int> cueIndex_, trackIndex_;
  std::unique_ptr<AudioDevice> device_;
  bool muted_ = false;
  std::string music_;  // the track wanted, "" none
  bool ducked_ = false;
  std::map<std::string, uint64_t> lastFrame_;  // per cue: the frame it last played, + 1
};

}  // namespace engine
