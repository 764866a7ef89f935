// The game's classes and clips: registration with the scene loader and the animation.
#pragma once

namespace game {

// Registers every game class with the component registry and the game's clips with
// the clip registry (idempotent).
void RegisterGameComponents();

// One registration function per subsystem, each in its folder's register.cpp.
void RegisterLevelComponents();
void RegisterPlayerComponents();
void RegisterLuggageComponents();
void RegisterHazardComponents();
void RegisterFinishComponents();
void RegisterCameraComponents();
void RegisterAmbienceComponents();
// The character's and the dog's bones and clips (animation/clips.cpp).
void RegisterClips();

}  // namespace game
