// The game's classes: registration with the scene loader.
#pragma once

namespace game {

// Registers every game class with the component registry (idempotent).
void RegisterGameComponents();

// One registration function per subsystem, each in its folder's register.cpp.
void RegisterLevelComponents();
void RegisterPlayerComponents();
void RegisterLuggageComponents();
void RegisterHazardComponents();
void RegisterFinishComponents();
void RegisterCameraComponents();
void RegisterAmbienceComponents();

}  // namespace game
