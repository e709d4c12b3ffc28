#pragma once
// Moves the player's body every frame through the capsule controller on the same object:
// walking, running, aiming and crouching speeds, ground and air acceleration, the jump with its
// own rising gravity, falling, sticking to the ground, crouching with a head-room test before
// standing up, and pushing loose physics bodies.
//
// The jump: v0 = sqrt(2 * jumpForce * jumpGravity), so jumpForce is the apex height in metres.
// The defaults give a 1.2 m apex and 0.9 s in the air (0.46 s up at jumpGravity 11.3, 0.44 s down
// at gravity 12.43, the fall 1.1 times the rise as it always was).
#include "platform/core/Layers.h"
#include "platform/core/Sequence.h"
#include "player/MovementBehaviour.h"

namespace gh {

class CharacterBehaviour;
class CharacterController;
class WeaponBehaviour;

class Movement : public MovementBehaviour {
 public:
  float acceleration = 9;
  float accelerationInAir = 3;
  float deceleration = 11;
  float speedWalking = 4;
  float speedAiming = 3.2f;
  float speedCrouching = 3.5f;
  float speedRunning = 6.8f;
  float walkingMultiplierForward = 1;
  float walkingMultiplierSideways = 1;
  float walkingMultiplierBackwards = 1;
  float airControl = 0.8f;
  float gravity = 12.43f;      // m/s^2 while falling [Limit: >= 0]
  float jumpGravity = 11.3f;   // m/s^2 while rising [Limit: > 0]
  float jumpForce = 1.2f;      // apex height of a jump, metres [Limit: >= 0]
  float stickToGroundForce = 0.03f;  // downward move per frame while grounded (not scaled by time)
  bool canCrouch = true;
  bool canCrouchWhileFalling = false;
  bool canJumpWhileCrouching = true;
  float crouchHeight = 1;
  LayerMask crouchOverlapsMask = 0;
  float rigidbodyPushForce = 1;

  // State.
  CharacterController* controller = nullptr;
  CharacterBehaviour* playerCharacter = nullptr;
  WeaponBehaviour* equippedWeapon = nullptr;
  float standingHeight = 1.8f;
  Vec3 velocity{0};
  bool isGrounded = false, wasGrounded = false, jumping = false, crouching = false;
  float lastJumpTime = 0;

  // MovementBehaviour.
  float GetLastJumpTime() const override { return lastJumpTime; }
  float GetMultiplierForward() const override { return walkingMultiplierForward; }
  float GetMultiplierSideways() const override { return walkingMultiplierSideways; }
  float GetMultiplierBackwards() const override { return walkingMultiplierBackwards; }
  Vec3 GetVelocity() const override;
  bool IsGrounded() const override;
  bool WasGrounded() const override { return wasGrounded; }
  bool IsJumping() const override { return jumping; }
  bool CanCrouch(bool newCrouching) const override;
  bool IsCrouching() const override { return crouching; }
  void Jump() override;
  void Crouch(bool newCrouching) override;
  void TryCrouch(bool value) override;
  void TryToggleCrouch() override { TryCrouch(!crouching); }

  // The terminator power-up: the four speeds twice as high while on, back exactly when off.
  void DoTerminatorBonuses(bool isOn);

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnControllerColliderHit(const ControllerColliderHit& hit) override;

 private:
  void Move(float dt);
  Sequence TryUncrouch();
  SequenceHandle uncrouching_;
  bool everGrounded_ = false;
};

// The touch crouch button: toggles crouching and turns its icon upside down while crouched.
class CrouchingInput : public Component {
 public:
  MovementBehaviour* movementBehaviour = nullptr;
  Transform* crouchImage = nullptr;
  bool isCrouchPressed = false;

  void CrouchBtn();
  void OnUpdate() override;
};

}  // namespace gh

namespace gh {

// Keeps the head (the cameras' parent) just under the top of the capsule, so crouching lowers
// the view with the body; follows at `speed` per second.
class HeadHeightFollow : public Component {
 public:
  Transform* head = nullptr;
  float belowTop = 0.2f;
  float speed = 8;
  void OnLateUpdate() override;

 private:
  CharacterController* controller_ = nullptr;
};

}  // namespace gh
