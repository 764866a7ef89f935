// The dog chase.
#include "game/hazards/dog_chase.h"

namespace game {

void AirportFrameForDog::Awake() {}
void AirportFrameForDog::OnTriggerEnter(engine::Collider&) {}
void AirportFrameForDog::Alert() {}
engine::Routine AirportFrameForDog::AlertRoutine() { co_return; }

void Player_Enemies::Awake() {}
void Player_Enemies::InstantiateDog() {}

void Dog::Awake() {}
void Dog::Start() {}
void Dog::RegularFollow() {}
void Dog::StopRegularFollow() {}
void Dog::HardFollow() {}
void Dog::StopHardFollow() {}
void Dog::Attack() {}
void Dog::Attacked() {}
void Dog::PaceState() {}
void Dog::StayState() {}
void Dog::AttackState() {}
void Dog::Stop() {}
engine::Routine Dog::RegularFollowRoutine() { co_return; }
engine::Routine Dog::HardFollowRoutine() { co_return; }
float Dog::PosX() const { return 0; }
float Dog::PosZ() const { return 0; }
void Dog::PosX(float) {}
void Dog::PosZ(float) {}

void DogStopper::OnTriggerEnter(engine::Collider&) {}

}  // namespace game
