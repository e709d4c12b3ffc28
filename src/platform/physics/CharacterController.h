#pragma once
// A kinematic capsule moved by code: Move(delta) sweeps it through the world, steps up small
// ledges, slides along walls and floors, and reports every collider it strikes to the components
// of its own object (OnControllerColliderHit). The capsule stays upright whatever the rotation.
// It keeps skinWidth of air between itself and what it touches. Dynamic bodies bump into it;
// triggers see it like any collider.
#include <cstdint>

#include "platform/physics/Collider.h"

namespace gh {

class CharacterController;

enum CollisionFlags : uint8_t {
  CollisionNone = 0,
  CollisionSides = 1,
  CollisionAbove = 2,
  CollisionBelow = 4,
};

struct ControllerColliderHit {
  CharacterController* controller = nullptr;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;     // the struck collider's rigid body, if any
  SceneObject* gameObject = nullptr;  // the struck collider's object
  Transform* transform = nullptr;
  Vec3 point{0};
  Vec3 normal{0};         // surface normal at the point, toward the controller
  Vec3 moveDirection{0};  // direction of the sweep that struck it
  float moveLength = 0;   // how far that sweep went before the hit
};

class CharacterController : public Collider {
 public:
  CharacterController();

  Vec3 center() const { return geo_.center; }
  void SetCenter(Vec3 c);
  float radius() const { return geo_.radius; }
  void SetRadius(float r);
  float height() const { return geo_.height; }
  void SetHeight(float h);
  float stepOffset = 0.3f;   // highest ledge climbed while walking
  float slopeLimit = 45.0f;  // steepest walkable slope, degrees
  float skinWidth = 0.08f;
  float minMoveDistance = 0.001f;  // shorter moves are skipped (the flags are still refreshed)

  // Moves by delta (world units); returns the collision flags of this move.
  uint8_t Move(Vec3 delta);

  bool isGrounded() const { return (flags_ & CollisionBelow) != 0; }
  uint8_t collisionFlags() const { return flags_; }
  // Displacement of the last Move divided by the frame time.
  Vec3 velocity() const { return velocity_; }

 private:
  uint8_t flags_ = CollisionNone;
  Vec3 velocity_{0};
};

}  // namespace gh
