#include "game/camera/main_camera.h"

namespace game {

void MainCamera::Awake() {}
void MainCamera::Start() {}
void MainCamera::RefreshPosition() {}
void MainCamera::FinishShift() {}
void MainCamera::Freeze() {}
void MainCamera::FieldOfViewChange() {}

}  // namespace game
