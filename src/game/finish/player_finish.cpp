#include "game/finish/player_finish.h"

namespace game {

void Player_Finish::MoveUp() {}
void Player_Finish::RunUp() {}
void Player_Finish::SucceedJump() {}
void Player_Finish::FailedJump() {}
void Player_Finish::Stay() {}
void Player_Finish::Awake() {}
engine::Routine Player_Finish::MoveUpRoutine() { co_return; }
engine::Routine Player_Finish::ClimbStep(engine::Transform*) { co_return; }
engine::Routine Player_Finish::RunUpRoutine() { co_return; }
engine::Routine Player_Finish::SucceedJumpRoutine() { co_return; }
engine::Routine Player_Finish::FailedJumpRoutine() { co_return; }
void Player_Finish::SendAircraft() {}
float Player_Finish::PosX() const { return 0; }
void Player_Finish::PosX(float) {}
float Player_Finish::PosY() const { return 0; }
void Player_Finish::PosY(float) {}
float Player_Finish::PosZ() const { return 0; }
void Player_Finish::PosZ(float) {}

void JumpingPlatform::Awake() {}
void JumpingPlatform::Start() {}
void JumpingPlatform::FixedUpdate() {}
float JumpingPlatform::Height() const { return 0; }
void JumpingPlatform::Height(float) {}
float JumpingPlatform::PosZ() const { return 0; }
void JumpingPlatform::PosZ(float) {}

}  // namespace game
