// The names under which the game keeps the player's progress and settings in the
// preferences. They are what a player's saved file holds, so a name changed here
// loses that part of everyone's progress: the tests write them out in full to notice.
#pragma once

namespace game::prefs {

// 1 once the store has been started by this game; missing or 0, the manager clears
// whatever else is stored before it begins.
inline constexpr const char* kCheck = "check";
// The number on the level badge: won levels counted from kFirstLevel without end.
inline constexpr const char* kLevel = "level";
inline constexpr int kFirstLevel = 1;
// The build index of the scene to play next (missing: the first level, 1).
inline constexpr const char* kSceneIndex = "sceneIndex";

// Settings, 1 on and 0 off. Missing, sound, vibration and emblems are on, larger
// text off.
inline constexpr const char* kSound = "sound";
inline constexpr const char* kVibration = "vibration";
inline constexpr const char* kEmblems = "emblems";
inline constexpr const char* kLargeText = "largeText";

}  // namespace game::prefs
