#include "game/luggage/stack.h"

namespace game {

void Stack::Awake() {}
int Stack::Count() const { return static_cast<int>(luggages.size()); }
std::vector<engine::Transform*>& Stack::GetList() { return luggages; }
float Stack::Height() const { return stackHeight; }
float Stack::HeightIfOnGround() const { return stackHeight - firstLuggagePosYinStack; }
float Stack::LedderLenght() const { return 0; }
void Stack::Add(engine::Transform*) {}
void Stack::Remove(engine::Transform*, bool) {}
void Stack::RemoveWithColor(const std::string&) {}
void Stack::Remove(int) {}
void Stack::RefreshHeight() {}
void Stack::Fall() {}

}  // namespace game
