/*
 * Keeps two target rotations, body yaw and camera pitch, which OnStart seeds from the transforms
 * and OnLateUpdate turns by the look input. Input adds up in the targets, not in the transforms,
 * so smoothing lags behind without losing any of it. Without a character nothing turns.
 */
#include "player/CameraLook.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "player/CharacterBehaviour.h"

namespace gh {

void CameraLook::OnStart() {
  if (!playerCharacter) playerCharacter = scene().FindFirst<CharacterBehaviour>(true);
  if (!playerCharacter) return;
  playerCharacterRigidbody = playerCharacter->GetComponent<Rigidbody>();
  rotationCharacter = playerCharacter->transform().localRotation();
  rotationCamera = transform().localRotation();
}

Quat CameraLook::ClampRotation(Quat q) const {
  if (std::fabs(q.w) < 1e-6f) return glm::normalize(q);  // turned half round: no pitch to read
  q.x /= q.w;
  q.y /= q.w;
  q.z /= q.w;
  q.w = 1;
  // For a pure pitch, x is now the tangent of half the angle: 0.577 reads back as 60 degrees. The
  // next line converts the limited angle the same way.
  const float pitch = std::clamp(2.0f * std::atan(q.x) * kRad2Deg, yClamp.x, yClamp.y);
  q.x = std::tan(pitch * kPi / 360.0f);
  return glm::normalize(q);
}

float CameraLook::Pitch() const {
  Quat q = transform().localRotation();
  if (std::fabs(q.w) < 1e-6f) return 0;
  // A rotation about +x tips the view down; report up as positive.
  return -2.0f * std::atan(q.x / q.w) * kRad2Deg;
}

void CameraLook::OnLateUpdate() {
  if (!playerCharacter) return;
  const Vec2 look = playerCharacter->GetInputLook();
  const Vec2 l(look.x * sensitivity.x, look.y * sensitivity.y);
  rotationCamera = ClampRotation(rotationCamera * Q::AngleAxis(-l.y, Vec3(1, 0, 0)));
  rotationCharacter = glm::normalize(rotationCharacter * Q::AngleAxis(l.x, kUp));
  if (fixniRotaciu) {
    rotationCamera = kIdentity;
    rotationCharacter = Q::AngleAxis(180, kUp);
  }
  Transform& body = playerCharacter->transform();
  if (smooth) {
    // At speed 25 a 0.02 s frame covers half of the remaining turn; from 0.04 s on, the clamp
    // prevents overshoot.
    const float t = std::clamp(Time::deltaTime() * interpolationSpeed, 0.0f, 1.0f);
    transform().SetLocalRotation(ClampRotation(Q::Slerp(transform().localRotation(), rotationCamera, t)));
    body.SetRotation(Q::Slerp(body.rotation(), rotationCharacter, t));
  } else {
    transform().SetLocalRotation(ClampRotation(rotationCamera));
    body.SetRotation(rotationCharacter);
  }
}

}  // namespace gh
