/*
 * Adds a fading, noise-driven offset to this object's local position and to a camera's field of
 * view. A start call sets `time`, and OnLateUpdate counts it down, swapping the previous frame's
 * offset for a new one. What was last written is remembered beside the rest values, so the next
 * frame or Reset can tell whether something else has moved the camera since.
 */
#include "flow/CameraEffects.h"

#include "platform/core/Random.h"
#include "platform/core/Singleton.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"

namespace gh {

void CameraEffects::OnCreate() {
  if (!RegisterSingleton(Instance, this, SingletonPolicy::KeepFirstDestroyOther)) return;
  if (!camera) camera = GetComponent<Camera>();
  CEF = this;
}

void CameraEffects::ShakeOnce(float duration, float speed, std::optional<Vec3> amount, Camera* /*ignored*/,
                              bool deltaMovement, const AnimationCurve* curve) {
  CameraEffects* c = CEF ? CEF : this;
  c->Duration = duration;
  c->Speed = speed;
  if (amount) c->Amount = *amount;
  if (curve) c->Curve = *curve;
  c->DeltaMovement = deltaMovement;
  // Reset comes before the new `time`: a shake still running must give back its offset, or the
  // next one would take a displaced position as its rest.
  c->Reset();
  c->time = c->Duration;
}

void CameraEffects::Shake() {
  Reset();
  time = Duration;
}

void CameraEffects::Reset() {
  Transform& t = transform();
  if (shaking_) {
    // Untouched since the last frame of the shake: back to the very values it started from.
    if (t.localPosition() == written_) t.SetLocalPosition(rest_);
    else if (DeltaMovement) t.Translate(-lastPos);
    // Exact comparison works because writtenFov_ is a copy of the stored value. If other code has
    // since set 70 and the last offset was 2, this leaves 68.
    if (camera) camera->fieldOfView = camera->fieldOfView == writtenFov_ ? restFov_ : camera->fieldOfView - lastFoV;
  }
  lastPos = nextPos = Vec3(0);
  lastFoV = nextFoV = 0;
  shaking_ = false;
}

void CameraEffects::OnLateUpdate() {
  if (time <= 0) return;
  time -= Time::deltaTime();
  if (time <= 0) {
    Reset();
    return;
  }
  Transform& t = transform();
  if (!shaking_) {
    shaking_ = true;
    rest_ = written_ = t.localPosition();
    restFov_ = writtenFov_ = camera ? camera->fieldOfView : 0.0f;
  }
  const float s = time * Speed;
  // Progress runs from 0 to 1: with Duration 2 and 0.5 s left the curve is read at 0.75.
  const float c = Curve.Evaluate(1 - time / Duration);
  const float x = (Random::PerlinNoise(s, 2 * s) - 0.5f) * Amount.x;
  const float y = (Random::PerlinNoise(2 * s, s) - 0.5f) * Amount.y;
  nextPos = Vec3(x * c, y * c, 0);
  nextFoV = (Random::PerlinNoise(2 * s, 2 * s) - 0.5f) * Amount.z * c;

  if (camera) {
    camera->fieldOfView =
        camera->fieldOfView == writtenFov_ ? restFov_ + nextFoV : camera->fieldOfView + (nextFoV - lastFoV);
    restFov_ = camera->fieldOfView - nextFoV;  // stays the start value while nothing else writes it
    writtenFov_ = camera->fieldOfView;
  }
  if (!DeltaMovement) {
    t.Translate(nextPos);
  } else if (t.localPosition() == written_) {
    t.SetLocalPosition(rest_ + t.localRotation() * nextPos);
  } else {
    t.Translate(nextPos - lastPos);  // something else moved it: shake on from there
    // Works the rest position back out of the moved one, so the next undisturbed frame can use the
    // exact branch above again.
    rest_ = t.localPosition() - t.localRotation() * nextPos;
  }
  written_ = t.localPosition();
  lastPos = nextPos;
  lastFoV = nextFoV;
}

}  // namespace gh
