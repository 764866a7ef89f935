// One-component properties of transforms (PosX, RotY, LocalScaleZ, ...): each reads
// one component and writes it back keeping the other two. World position, local Euler
// angles and local scale, as the game's classes use them.
#pragma once

#include "platform/scene/scene.h"

namespace game::props {

inline float PosX(const engine::Transform* t) { return t->Position().x; }
inline float PosY(const engine::Transform* t) { return t->Position().y; }
inline float PosZ(const engine::Transform* t) { return t->Position().z; }
inline void SetPosX(engine::Transform* t, float v) { auto p = t->Position(); p.x = v; t->SetPosition(p); }
inline void SetPosY(engine::Transform* t, float v) { auto p = t->Position(); p.y = v; t->SetPosition(p); }
inline void SetPosZ(engine::Transform* t, float v) { auto p = t->Position(); p.z = v; t->SetPosition(p); }

// Local Euler angles, read back in [0, 360).
inline float RotX(const engine::Transform* t) { return t->LocalEulerAngles().x; }
inline float RotY(const engine::Transform* t) { return t->LocalEulerAngles().y; }
inline float RotZ(const engine::Transform* t) { return t->LocalEulerAngles().z; }
inline void SetRotX(engine::Transform* t, float v) { auto e = t->LocalEulerAngles(); e.x = v; t->SetLocalEulerAngles(e); }
inline void SetRotY(engine::Transform* t, float v) { auto e = t->LocalEulerAngles(); e.y = v; t->SetLocalEulerAngles(e); }
inline void SetRotZ(engine::Transform* t, float v) { auto e = t->LocalEulerAngles(); e.z = v; t->SetLocalEulerAngles(e); }

inline float LocalScaleX(const engine::Transform* t) { return t->LocalScale().x; }
inline float LocalScaleY(const engine::Transform* t) { return t->LocalScale().y; }
inline float LocalScaleZ(const engine::Transform* t) { return t->LocalScale().z; }
inline void SetLocalScaleX(engine::Transform* t, float v) { auto s = t->LocalScale(); s.x = v; t->SetLocalScale(s); }
inline void SetLocalScaleY(engine::Transform* t, float v) { auto s = t->LocalScale(); s.y = v; t->SetLocalScale(s); }
inline void SetLocalScaleZ(engine::Transform* t, float v) { auto s = t->LocalScale(); s.z = v; t->SetLocalScale(s); }

}  // namespace game::props
