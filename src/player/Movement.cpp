/*
 * Turns movement input into motion of the capsule controller, frame by frame. OnUpdate compares
 * ground contact with the previous frame to detect landing and take-off, then Move blends the
 * stored velocity towards the requested one and hands the controller a displacement. Jump writes
 * that stored velocity and the jumping flag for the next Move, and a landing clears the flag.
 * Crouching resizes the capsule, and the head follower eases the head to the new top in late
 * update.
 */
#include "player/Movement.h"

#include <algorithm>
#include <cmath>

#include "game/WeaponBehaviour.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "player/CharacterBehaviour.h"
#include "player/Inventory.h"

namespace gh {
namespace {
float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
}  // namespace

void Movement::OnCreate() { playerCharacter = GetComponent<CharacterBehaviour>(); }

void Movement::OnStart() {
  controller = GetComponent<CharacterController>();
  // Read once at start, before anything crouches, because Crouch(false) and the head-room test
  // both rely on it.
  if (controller) standingHeight = controller->height();
}

Vec3 Movement::GetVelocity() const { return controller ? controller->velocity() : Vec3(0); }
bool Movement::IsGrounded() const { return controller && controller->isGrounded(); }

void Movement::OnUpdate() {
  Inventory* inv = playerCharacter ? playerCharacter->GetInventory() : nullptr;
  equippedWeapon = inv ? inv->GetEquipped() : nullptr;
  isGrounded = IsGrounded();
  if (isGrounded && !wasGrounded) {
    // Landing is handled before Move, while velocity.y still holds the last fall speed. The first
    // ground contact emits no event.
    if (everGrounded_) Trace::Emit(TraceEvents::Land, {{"fall_speed", std::max(0.0f, -velocity.y)}});
    jumping = false;
    lastJumpTime = 0;
  } else if (!isGrounded && wasGrounded) {
    lastJumpTime = Time::time();
  }
  if (isGrounded) everGrounded_ = true;
  Move(Time::deltaTime());
  // Updated after Move, which compares it with isGrounded to spot the first airborne frame.
  wasGrounded = isGrounded;
}

void Movement::Move(float dt) {
  if (!controller || dt <= 0) return;
  Vec2 in = playerCharacter ? playerCharacter->GetInputMovement() : Vec2(0);
  // Diagonal keys (1, 1) shrink to about (0.71, 0.71) so they are no faster; a half-tilted stick
  // keeps its shorter length.
  if (in.x * in.x + in.y * in.y > 1) in = glm::normalize(in);
  controller->stepOffset = 0.01f;

  Vec2 speed;
  const bool running = playerCharacter && playerCharacter->IsRunning();
  const bool aiming = playerCharacter && playerCharacter->IsAiming();
  if (running) {
    speed = in * speedRunning;
  } else if (crouching) {
    speed = in * speedCrouching;
  } else if (aiming) {
    speed = in * speedAiming;
  } else {
    speed = Vec2(in.x * speedWalking * walkingMultiplierSideways,
                 in.y * speedWalking * (in.y > 0 ? walkingMultiplierForward : walkingMultiplierBackwards));
  }
  Vec3 desired = transform().TransformDirection(Vec3(speed.x, 0, speed.y));
  if (equippedWeapon) desired *= equippedWeapon->GetMultiplierMovementSpeed();

  if (isGrounded) {
    // Between the jump and leaving the ground, blending would pull the launch speed back down.
    if (!jumping) {
      const float k = desired != Vec3(0) ? acceleration : deceleration;
      // The fraction is capped at 1 so a long frame reaches the target without overshooting. At
      // 1/60 s and acceleration 9 it is 0.15, so a walk of 4 m/s from rest gains 0.6 m/s in the
      // first frame.
      velocity += (desired - velocity) * Clamp01(dt * k);
    }
  } else {
    // Walking off an edge starts the fall from rest, not from the stick-to-ground nudge.
    if (wasGrounded && !jumping) velocity.y = 0;
    // Air control steers but never speeds the body past the faster of its own speed and the
    // speed asked for: added up unchecked, a running jump would carry on at three times the run.
    const Vec2 before(velocity.x, velocity.z);
    velocity += desired * accelerationInAir * airControl * dt;
    Vec2 flat(velocity.x, velocity.z);
    const float cap = std::max(glm::length(before), glm::length(Vec2(desired.x, desired.z)));
    if (glm::length(flat) > cap && glm::length(flat) > 0) {
      flat *= cap / glm::length(flat);
      velocity.x = flat.x;
      velocity.z = flat.y;
    }
    velocity.y -= (velocity.y >= 0 ? jumpGravity : gravity) * dt;
  }

  Vec3 delta = velocity * dt;
  if (controller->isGrounded() && !jumping) delta.y = -stickToGroundForce;
  controller->Move(delta);
}

void Movement::Jump() {
  if ((crouching && !canJumpWhileCrouching) || !IsGrounded()) return;
  jumping = true;
  velocity.y = std::sqrt(2 * jumpForce * jumpGravity);
  lastJumpTime = Time::time();
  Trace::Emit(TraceEvents::Jump);
}

bool Movement::CanCrouch(bool newCrouching) const {
  if (!canCrouch) return false;
  // This covers standing up as well: with canCrouchWhileFalling off, a crouched body in the air
  // has to land first.
  if (!IsGrounded() && !canCrouchWhileFalling) return false;
  if (newCrouching) return true;
  // Head room: nothing of the blocking layers where the standing head would be.
  const Vec3 centre = transform().position() + Vec3(0, standingHeight, 0);
  return !scene().physics().CheckBox(centre, Vec3(0.5f, 0.75f, 0.5f), kIdentity, crouchOverlapsMask,
                            QueryTriggerInteraction::Ignore);
}

void Movement::Crouch(bool newCrouching) {
  const bool changed = crouching != newCrouching;
  crouching = newCrouching;
  if (controller) {
    const float h = crouching ? crouchHeight : standingHeight;
    controller->SetHeight(h);
    // Half the height keeps the capsule's base at the object's origin: the centre is 0.5 for a
    // crouch height of 1.
    controller->SetCenter(Vec3(0, h / 2, 0));
  }
  if (changed) Trace::Emit(TraceEvents::Crouch, {{"on", crouching}});
}

void Movement::TryCrouch(bool value) {
  if (value) {
    if (CanCrouch(true)) Crouch(true);
    return;
  }
  if (!crouching || IsSequenceRunning(uncrouching_)) return;  // already up, or already waiting
  uncrouching_ = StartSequence(TryUncrouch());
}

// Suspended until CanCrouch(false) holds, so the body rises by itself once the head room is clear.
Sequence Movement::TryUncrouch() {
  co_await Until([this] { return CanCrouch(false); });
  Crouch(false);
}

void Movement::DoTerminatorBonuses(bool isOn) {
  // The factor applies to the present speeds, so on and off calls must alternate; on twice gives
  // four times the speed. Doubling and halving are exact in binary floating point, so no rounding
  // drift builds up.
  const float f = isOn ? 2.0f : 0.5f;
  speedWalking *= f;
  speedAiming *= f;
  speedCrouching *= f;
  speedRunning *= f;
}

void Movement::OnControllerColliderHit(const ControllerColliderHit& hit) {
  if (hit.moveDirection.y > 0 && velocity.y > 0) velocity.y = 0;  // head bump
  Rigidbody* body = hit.rigidbody;
  if (!body || body->isKinematic()) return;
  body->AddForceAtPosition((hit.moveDirection + Vec3(0, 0.35f, 0)) * glm::length(velocity) * rigidbodyPushForce,
                           hit.point);
}

void CrouchingInput::CrouchBtn() {
  if (movementBehaviour) movementBehaviour->TryToggleCrouch();
  if (crouchImage) crouchImage->SetLocalRotation(isCrouchPressed ? Q::AngleAxis(180, Vec3(0, 0, 1)) : kIdentity);
}

void CrouchingInput::OnUpdate() { isCrouchPressed = movementBehaviour && movementBehaviour->IsCrouching(); }

}  // namespace gh

namespace gh {

void HeadHeightFollow::OnLateUpdate() {
  if (!controller_) controller_ = GetComponent<CharacterController>();
  if (!controller_ || !head) return;
  Vec3 p = head->localPosition();
  // With belowTop 0.2 the head aims for 1.6 on a 1.8 m capsule centred at 0.9, and for 0.8 on a
  // crouched one of 1 m.
  const float target = controller_->center().y + controller_->height() / 2 - belowTop;
  p.y += (target - p.y) * Clamp01(Time::deltaTime() * speed);
  head->SetLocalPosition(p);
}

}  // namespace gh
