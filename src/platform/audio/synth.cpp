// The synthesiser: one oscillator with an envelope, an exponential pitch sweep, an
// arpeggio, vibrato, a noise mix and a one-pole low-pass, rendered once at start-up.
// The music is the same instrument played per step of a pattern into one loop.
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {
constexpr double kTwoPi = 6.283185307179586;

// A fixed noise sequence, so every run and platform renders the same samples.
struct Noise {
  uint32_t state = 0x12345678u;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
};

float Oscillator(Wave wave, double phase, float duty, Noise& noise) {
  switch (wave) {
    case Wave::Sine: return static_cast<float>(std::sin(kTwoPi * phase));
    case Wave::Square: return phase < duty ? 1.0f : -1.0f;
    case Wave::Triangle: return static_cast<float>(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
    case Wave::Saw: return static_cast<float>(2 * phase - 1);
    case Wave::Noise: return noise.Next();
  }
  return 0;
}

// Adds the sound `p` at frequency factor `pitch` into `out` from sample `start`,
// wrapping past the end when `wrap` (a music loop's last notes ring into its start).
void Render(const SynthParams& p, float pitch, int sampleRate, std::vector<float>* out,
            size_t start, bool wrap) {
  const size_t n = static_cast<size_t>(std::lround(p.Length() * sampleRate));
  const double dt = 1.0 / sampleRate;
  const float len = std::max(p.Length(), 1e-6f);
  // One-pole low-pass: y += a * (x - y), a from the cutoff.
  const float a = p.filter > 0 ? static_cast<float>(1 - std::exp(-kTwoPi * p.filter * dt)) : 1.0f;
  Noise noise;
  double phase = 0;
  float y = 0;
  // The sweep and the arpeggio change the frequency by factors: the sweep's is
  // multiplied in per sample, the arpeggio's recomputed only when its step changes.
  const double sweepPerSample = std::pow(static_cast<double>(p.sweep), dt / len);
  double swept = p.frequency * pitch;
  size_t arpStep = SIZE_MAX;
  double arpFactor = 1;
  for (size_t i = 0; i < n; ++i, swept *= sweepPerSample) {
    const float t = static_cast<float>(i * dt);
    if (!p.arpeggio.empty() && p.arpeggioRate > 0) {
      size_t step = static_cast<size_t>(t * p.arpeggioRate) % p.arpeggio.size();
      if (step != arpStep) arpFactor = std::exp2(p.arpeggio[arpStep = step] / 12.0);
    }
    double f = swept * arpFactor;
    if (p.vibrato > 0)
      f *= std::exp2(p.vibrato * std::sin(kTwoPi * p.vibratoRate * t) / 12.0);
    phase += f * dt;
    phase -= std::floor(phase);
    float x = Oscillator(p.wave, phase, p.duty, noise);
    if (p.noise > 0) x = x * (1 - p.noise) + noise.Next() * p.noise;
    y += a * (x - y);
    size_t at = start + i;
    if (at >= out->size()) {
      if (!wrap) break;
      at %= out->size();
    }
    (*out)[at] += y * p.Envelope(t) * p.volume;
  }
}

float MidiToFactor(int note, float frequency) {
  return static_cast<float>(440.0 * std::exp2((note - 69) / 12.0) / frequency);
}
}  // namespace

float SynthParams::Envelope(float t) const {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  t -= attack;
  if (t < decay) return 1 + (sustain - 1) * (t / decay);
  t -= decay;
  if (t < hold) return sustain;
  t -= hold;
  if (t < release) return sustain * (1 - t / release);
  return 0;
}

int MusicTrack::Steps() const {
  int steps = 0;
  for (const auto& v : voices) steps = std::max(steps, static_cast<int>(v.notes.size()));
  return steps;
}

float MusicTrack::Length() const { return Steps() * 60.0f / (tempo * stepsPerBeat); }

std::vector<float> Synthesize(const SynthParams& p, int sampleRate) {
  std::vector<float> out(static_cast<size_t>(std::lround(p.Length() * sampleRate)), 0.0f);
  Render(p, 1, sampleRate, &out, 0, false);
  return out;
}

// A held note ("-") lengthens the note before it by whole steps: its hold grows.
std::vector<float> SynthesizeMusic(const MusicTrack& track, int sampleRate) {
  const double step = 60.0 / (track.tempo * track.stepsPerBeat);
  std::vector<float> out(static_cast<size_t>(std::lround(track.Length() * sampleRate)), 0.0f);
  if (out.empty()) return out;
  for (const auto& voice : track.voices) {
    for (size_t i = 0; i < voice.notes.size(); ++i) {
      if (voice.notes[i] < 0) continue;
      size_t held = 0;
      while (i + held + 1 < voice.notes.size() && voice.notes[i + held + 1] == MusicVoice::kHeld)
        ++held;
      SynthParams p = voice.instrument;
      p.hold += static_cast<float>(held * step);
      p.volume *= track.volume;
      Render(p, MidiToFactor(voice.notes[i], p.frequency), sampleRate, &out,
             static_cast<size_t>(std::lround(i * step * sampleRate)), true);
    }
  }
  for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
  return out;
}

SoundSet SoundSet::Render(const SoundBank& bank) {
  SoundSet set;
  set.sampleRate = bank.sampleRate;
  for (const auto& [name, cue] : bank.cues) set.sounds.push_back(Synthesize(cue, bank.sampleRate));
  for (const auto& [name, track] : bank.music)
    set.sounds.push_back(SynthesizeMusic(track, bank.sampleRate));
  return set;
}

}  // namespace engine
