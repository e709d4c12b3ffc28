#pragma once
// The player's movement as the character, the animator and the procedural motions read it.
// Movement implements it.
#include "platform/core/Object.h"

namespace gh {

class MovementBehaviour : public Component {
 public:
  virtual float GetLastJumpTime() const = 0;
  virtual float GetMultiplierForward() const = 0;
  virtual float GetMultiplierSideways() const = 0;
  virtual float GetMultiplierBackwards() const = 0;
  virtual Vec3 GetVelocity() const = 0;
  virtual bool IsGrounded() const = 0;
  virtual bool WasGrounded() const = 0;
  virtual bool IsJumping() const = 0;
  virtual bool CanCrouch(bool newCrouching) const = 0;
  virtual bool IsCrouching() const = 0;
  virtual void Jump() = 0;
  virtual void Crouch(bool newCrouching) = 0;
  virtual void TryCrouch(bool value) = 0;
  virtual void TryToggleCrouch() = 0;
};

}  // namespace gh
