#pragma once
// Shakes a camera with smooth noise: sideways and up along its own axes, and its field of view,
// with a strength that follows a curve over the shake. The gate opening shakes the player's view.
// The offsets are put back when a shake ends or restarts, to the exact position and field of
// view the camera had, unless something else moved it meanwhile (then the last offset is taken
// off what it holds).
#include <optional>

#include "platform/core/Curve.h"
#include "platform/core/Object.h"

namespace gh {

class Camera;

class CameraEffects : public Component {
 public:
  static inline CameraEffects* Instance = nullptr;

  // The component ShakeOnce configures: this one, taken on creation.
  CameraEffects* CEF = nullptr;
  Vec3 Amount{1, 1, 0};  // x sideways (m), y up (m), z field of view (degrees)
  float Duration = 1;    // seconds [Limit: > 0]
  float Speed = 10;      // noise speed
  // Strength over the shake's progress (0 at start, 1 at end).
  AnimationCurve Curve = AnimationCurve::EaseInOut(0, 1, 1, 0);
  // Apply each frame's change of offset (true) or the whole offset again (false).
  bool DeltaMovement = true;
  // Its field of view is shaken; the camera of this object when not wired. The object moved is
  // always this component's own, so a rig can shake a parent of the camera.
  Camera* camera = nullptr;
  float time = 0;  // seconds of shake left
  Vec3 lastPos{0}, nextPos{0};  // offsets along this object's right and up axes
  float lastFoV = 0, nextFoV = 0;

  // Configures CEF and starts a shake. The camera argument is ignored; the curve is copied.
  void ShakeOnce(float duration, float speed, std::optional<Vec3> amount = std::nullopt, Camera* ignored = nullptr,
                 bool deltaMovement = true, const AnimationCurve* curve = nullptr);
  // Restarts a shake with the current settings.
  void Shake();
  // Takes the offsets off and zeroes them.
  void Reset();

  void OnCreate() override;
  void OnLateUpdate() override;

 private:
  Vec3 WrittenPosition() const;
  Vec3 rest_{0};
  float restFov_ = 0;
  Vec3 written_{0};
  float writtenFov_ = 0;
  bool shaking_ = false;
};

}  // namespace gh
