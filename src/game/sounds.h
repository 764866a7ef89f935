// The game's sounds: the cue and track names it plays (assets/audio.json defines
// each), and the rising pitch of a run of pick-ups or ladder steps.
#pragma once

#include <array>
#include <cmath>

namespace game::sounds {

inline constexpr const char* kPickUp = "pickup";
inline constexpr const char* kThrowOff = "throw_off";
inline constexpr const char* kConfetti = "confetti";
inline constexpr const char* kWalkwayOn = "walkway_on";
inline constexpr const char* kWalkwayOff = "walkway_off";
inline constexpr const char* kDogFrame = "dog_frame";
inline constexpr const char* kCheer = "cheer";
inline constexpr const char* kDissapoint = "dissapoint";
inline constexpr const char* kStop = "stop";
inline constexpr const char* kFall = "fall";
inline constexpr const char* kDead = "dead";
inline constexpr const char* kGateOpen = "gate_open";
inline constexpr const char* kFrameAlert = "frame_alert";
inline constexpr const char* kDogBite = "dog_bite";
inline constexpr const char* kLadderStep = "ladder_step";
inline constexpr const char* kJump = "jump";
inline constexpr const char* kAircraft = "aircraft";
inline constexpr const char* kWinBanner = "win_banner";
inline constexpr const char* kLoseBanner = "lose_banner";
inline constexpr const char* kToggle = "toggle";

inline constexpr std::array kCues = {
    kPickUp, kThrowOff, kConfetti, kWalkwayOn, kWalkwayOff, kDogFrame, kCheer,
    kDissapoint, kStop, kFall, kDead, kGateOpen, kFrameAlert, kDogBite,
    kLadderStep, kJump, kAircraft, kWinBanner, kLoseBanner, kToggle};

// Looped during play, ducked under the banners.
inline constexpr const char* kMusic = "theme";

// The n-th of a run (from 0) goes up a major scale, an octave and a fifth at most: a tall
// stack sounds higher with every piece, as far as the ear stays comfortable.
inline float RisingPitch(int n) {
  static constexpr int kScale[] = {0, 2, 4, 5, 7, 9, 11};
  const int degree = n < 0 ? 0 : n > 11 ? 11 : n;
  const int semitones = 12 * (degree / 7) + kScale[degree % 7];
  return static_cast<float>(std::exp2(semitones / 12.0));
}

}  // namespace game::sounds
