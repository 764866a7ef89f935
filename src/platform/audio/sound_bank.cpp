// audio.json: every field checked against its range, unknown fields refused (a typo
// would otherwise silently give the default), each error naming the cue and field.
#include "platform/audio/audio.h"

#include "platform/scene/scene.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <set>
#include <sstream>

namespace engine {

namespace {

using nlohmann::json;

// Turns a parsed audio.json into a SoundBank, or throws a SceneError at the first problem, so a
// caller gets a complete bank or none. SoundBank::Parse reads the top level, sends each cue
// through ParseSynth and each track through ParseTrack, which uses ParseSynth again for the
// instrument of each voice. A Where value goes down with the JSON and grows more exact on the way,
// so that an error deep in a voice can still say where it is. An optional field that is absent
// keeps the default already in the struct being filled.
struct Where {
  std::string file, what;  // what: `cue "pickup"`, `music "theme": voice 2`
  [[noreturn]] void Fail(const std::string& field, const std::string& why) const {
    // For the cue "pickup" and the field "wave" this gives: file, cue "pickup": field "wave":
    // reason. At the top level, what is empty, and with no field either only the file and the
    // reason remain.
    std::string at = what;
    if (!field.empty()) at += (at.empty() ? "" : ": ") + std::string("field \"") + field + "\"";
    throw SceneError(file + ": " + at + (at.empty() ? "" : ": ") + why);
  }
};

std::string Range(float lo, float hi) {
  std::ostringstream s;
  s << "expected a number from " << lo << " to " << hi;
  return s.str();
}

// An absent field leaves *out as it was, so the value it holds on entry is the default. The range
// test is a negated "inside", which makes a NaN fail too.
void Number(const json& j, const Where& w, const char* field, float lo, float hi, float* out) {
  if (!j.contains(field)) return;
  const json& v = j[field];
  if (!v.is_number() || !(v.get<double>() >= lo && v.get<double>() <= hi))
    w.Fail(field, Range(lo, hi));
  *out = v.get<float>();
}

// The caller must have checked that j is an object, as it.key() throws for the elements of a list.
// The lists of fields passed in all hold "comment", which is accepted and then ignored.
void Known(const json& j, const Where& w, const std::set<std::string>& fields) {
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!fields.count(it.key())) w.Fail(it.key(), "unknown field");
}

SynthParams ParseSynth(const json& j, const Where& w, bool needFrequency) {
  static const std::set<std::string> kFields = {
      "wave", "duty", "frequency", "sweep", "attack", "decay", "sustain", "hold", "release",
      "noise", "filter", "arpeggio", "arpeggioRate", "vibrato", "vibratoRate", "volume",
      "comment"};
  if (!j.is_object()) w.Fail("", "expected an object of synthesiser fields");
  Known(j, w, kFields);
  SynthParams p;
  if (j.contains("wave")) {
    static const std::map<std::string, Wave> kWaves = {
        {"sine", Wave::Sine}, {"square", Wave::Square}, {"triangle", Wave::Triangle},
        {"saw", Wave::Saw}, {"noise", Wave::Noise}};
    const json& v = j["wave"];
    // A value that is not text goes to end() as an unknown name does, so both give the error below
    // instead of the JSON library's own exception.
    auto it = v.is_string() ? kWaves.find(v.get<std::string>()) : kWaves.end();
    if (it == kWaves.end()) w.Fail("wave", "expected sine, square, triangle, saw or noise");
    p.wave = it->second;
  }
  // A cue sounds at its own frequency, so it must give one. A voice need not: MidiToFactor divides
  // by the instrument's frequency and Render multiplies by it, so it cancels out and the note
  // alone sets the pitch.
  if (needFrequency && !j.contains("frequency")) w.Fail("frequency", "missing");
  Number(j, w, "frequency", 20, 12000, &p.frequency);
  Number(j, w, "duty", 0.05f, 0.95f, &p.duty);
  // The factor the frequency has changed by at the end of the sound: 2 ends an octave up, 0.5 an
  // octave down. It must stay above 0, as Render raises it to a fractional power.
  Number(j, w, "sweep", 0.01f, 100, &p.sweep);
  // The times are in seconds. Zero skips a stage, since Envelope tests t against its length before
  // dividing by it.
  Number(j, w, "attack", 0, 2, &p.attack);
  Number(j, w, "decay", 0, 2, &p.decay);
  Number(j, w, "sustain", 0, 1, &p.sustain);
  Number(j, w, "hold", 0, 4, &p.hold);
  Number(j, w, "release", 0, 4, &p.release);
  Number(j, w, "noise", 0, 1, &p.noise);
  // 0 switches the low-pass off; Render then passes the samples through unchanged.
  Number(j, w, "filter", 0, 20000, &p.filter);
  Number(j, w, "arpeggioRate", 0, 200, &p.arpeggioRate);
  Number(j, w, "vibrato", 0, 12, &p.vibrato);
  Number(j, w, "vibratoRate", 0, 50, &p.vibratoRate);
  Number(j, w, "volume", 0, 1, &p.volume);
  if (j.contains("arpeggio")) {
    const json& a = j["arpeggio"];
    if (!a.is_array() || a.size() > SoundBank::kMaxArpeggio)
      w.Fail("arpeggio", "expected a list of at most " + std::to_string(SoundBank::kMaxArpeggio) +
                             " semitone offsets");
    for (const json& s : a) {
      // 48 semitones are four octaves, a frequency factor of 16 up or down.
      if (!s.is_number() || !(std::fabs(s.get<double>()) <= 48))
        w.Fail("arpeggio", "offsets are semitones from -48 to 48");
      p.arpeggio.push_back(s.get<float>());
    }
  }
  return p;
}

// "C4" is MIDI 60, "A4" 69; sharps "#", flats "b".
bool ParseNote(const std::string& s, int* midi) {
  // Semitones above C, because an octave is counted from C: A and B stand at its end, at 9 and 11.
  static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (s.size() < 2 || s.size() > 3) return false;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (letter < 'A' || letter > 'G') return false;
  int note = kSemitone[letter - 'A'];
  size_t i = 1;
  // Only a small b in second place is a flat, while the letter itself may be of either case.
  if (s[i] == '#') ++note, ++i;
  else if (s[i] == 'b') --note, ++i;
  // Exactly one octave digit must remain. "C#" stops at the first test, before s[i] would be read
  // past its end. "Bb2" gives 12 * 3 + 10 = 46; the lowest note, "Cb0", gives 11, so no note is
  // negative, which SynthesizeMusic relies on when it skips negative steps.
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '8') return false;
  *midi = 12 * (s[i] - '0' + 1) + note;
  return true;
}

MusicTrack ParseTrack(const json& j, const Where& w) {
  if (!j.is_object()) w.Fail("", "expected {\"tempo\", \"voices\": [...]}");
  Known(j, w, {"tempo", "stepsPerBeat", "volume", "voices", "comment"});
  MusicTrack track;
  Number(j, w, "tempo", 30, 300, &track.tempo);
  // Number writes floats, so the count is read as one and must prove whole before the cast, which
  // would otherwise cut 2.5 to 2.
  float steps = 2;
  Number(j, w, "stepsPerBeat", 1, 8, &steps);
  if (steps != std::floor(steps)) w.Fail("stepsPerBeat", "expected a whole number from 1 to 8");
  track.stepsPerBeat = static_cast<int>(steps);
  Number(j, w, "volume", 0, 1, &track.volume);
  // The test for presence comes first: operator[] on a const object must not be given a missing
  // key.
  if (!j.contains("voices") || !j["voices"].is_array() || j["voices"].empty() ||
      j["voices"].size() > SoundBank::kMaxVoices)
    w.Fail("voices", "expected a list of 1 to " + std::to_string(SoundBank::kMaxVoices) + " voices");
  int index = 0;
  for (const json& v : j["voices"]) {
    Where vw{w.file, w.what + ": voice " + std::to_string(++index)};
    if (!v.is_object()) vw.Fail("", "expected {\"instrument\": {...}, \"notes\": \"C4 - E4 .\"}");
    Known(v, vw, {"instrument", "notes", "comment"});
    if (!v.contains("instrument")) vw.Fail("instrument", "missing");
    MusicVoice voice;
    voice.instrument = ParseSynth(v["instrument"], {w.file, vw.what + ": instrument"}, false);
    if (!v.contains("notes") || !v["notes"].is_string()) vw.Fail("notes", "expected a text of steps");
    std::istringstream in(v["notes"].get<std::string>());
    for (std::string token; in >> token;) {
      int midi = 0;
      if (token == "-") voice.notes.push_back(MusicVoice::kHeld);
      else if (token == ".") voice.notes.push_back(MusicVoice::kRest);
      else if (ParseNote(token, &midi)) voice.notes.push_back(midi);
      else vw.Fail("notes", "step " + std::to_string(voice.notes.size() + 1) + " \"" + token +
                              "\" is not a note (C4, F#3, Bb2), \"-\" or \".\"");
      // Checked per step, so an overlong text is refused at the first step too many.
      if (voice.notes.size() > SoundBank::kMaxSteps)
        vw.Fail("notes", "more than " + std::to_string(SoundBank::kMaxSteps) + " steps");
    }
    track.voices.push_back(std::move(voice));
  }
  // Voices may differ in length, and even be empty, as the longest one sets the loop. At tempo 120
  // with 2 steps per beat, 64 steps last 64 * 60 / 240 = 16 s.
  if (track.Steps() == 0) w.Fail("voices", "no voice has any step");
  if (track.Length() > SoundBank::kMaxTrackSeconds)
    w.Fail("voices", "one loop lasts more than " +
                         std::to_string(static_cast<int>(SoundBank::kMaxTrackSeconds)) + " s");
  return track;
}

void CheckName(const std::string& name, const Where& w, const char* what) {
  bool ok = !name.empty() && name.size() <= 40;
  // The cast matters: isalnum is undefined for a negative char, which a byte of a non-ASCII letter
  // can be.
  for (char c : name) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  if (!ok) w.Fail(what, "\"" + name + "\" is not a name of letters, digits and _ (at most 40)");
}

}  // namespace

SoundBank SoundBank::Parse(const json& j, const std::string& file) {
  Where top{file, ""};
  if (!j.is_object()) top.Fail("", "expected {\"sampleRate\", \"cues\": {...}, \"music\": {...}}");
  Known(j, top, {"sampleRate", "masterVolume", "cues", "music", "comment"});
  SoundBank bank;
  // Starts from the bank's default, so an absent sampleRate passes through the check and the cast
  // unchanged.
  float rate = static_cast<float>(bank.sampleRate);
  Number(j, top, "sampleRate", 8000, 48000, &rate);
  if (rate != std::floor(rate)) top.Fail("sampleRate", "expected a whole number of samples");
  bank.sampleRate = static_cast<int>(rate);
  Number(j, top, "masterVolume", 0, 1, &bank.masterVolume);
  if (!j.contains("cues") || !j["cues"].is_object() || j["cues"].size() > kMaxCues)
    top.Fail("cues", "expected an object of at most " + std::to_string(kMaxCues) + " cues");
  for (auto it = j["cues"].begin(); it != j["cues"].end(); ++it) {
    Where w{file, "cue \"" + it.key() + "\""};
    CheckName(it.key(), top, "cues");
    SynthParams p = ParseSynth(it.value(), w, true);
    // The single ranges alone would let a cue last 2 + 2 + 4 + 4 = 12 s. Instruments of the music
    // are not held to this limit.
    if (!(p.Length() > 0.001f) || p.Length() > kMaxCueSeconds)
      w.Fail("release", "attack + decay + hold + release must last from 0.001 to " +
                            std::to_string(static_cast<int>(kMaxCueSeconds)) + " s");
    bank.cues[it.key()] = std::move(p);
  }
  if (j.contains("music")) {
    if (!j["music"].is_object() || j["music"].size() > kMaxTracks)
      top.Fail("music", "expected an object of at most " + std::to_string(kMaxTracks) + " tracks");
    for (auto it = j["music"].begin(); it != j["music"].end(); ++it) {
      CheckName(it.key(), top, "music");
      bank.music[it.key()] = ParseTrack(it.value(), {file, "music \"" + it.key() + "\""});
    }
  }
  return bank;
}

}  // namespace engine
