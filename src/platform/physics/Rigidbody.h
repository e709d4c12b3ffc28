#pragma once
// A rigid body: a thin handle onto the scene's Physics world. Its shape is made of the colliders
// on its object and on the children that have no rigid body of their own. Dynamic bodies write
// their pose to the transform after every step; kinematic bodies follow their transform.
// Settings may be changed at any time; they take effect at the next step or query.
#include <memory>

#include "platform/core/Object.h"

namespace gh {

namespace phys {
struct BodyState;
class World;
}  // namespace phys

enum class ForceMode : uint8_t {
  Force,           // newtons, over the next step
  Acceleration,    // ignores mass, over the next step
  Impulse,         // newton-seconds, at once
  VelocityChange,  // ignores mass, at once
};

enum class RigidbodyInterpolation : uint8_t { None, Interpolate, Extrapolate };

enum class CollisionDetectionMode : uint8_t { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass() const;
  void SetMass(float kg);  // [Limit: > 0]
  float drag() const;
  void SetDrag(float d);
  float angularDrag() const;
  void SetAngularDrag(float d);
  bool useGravity() const;
  void SetUseGravity(bool on);
  bool isKinematic() const;
  void SetKinematic(bool on);
  // Off: the body touches nothing (it falls through the floor); queries still find it.
  bool detectCollisions() const;
  void SetDetectCollisions(bool on);
  bool freezeRotation() const;
  void SetFreezeRotation(bool on);
  RigidbodyInterpolation interpolation() const;
  void SetInterpolation(RigidbodyInterpolation i);
  CollisionDetectionMode collisionDetectionMode() const;
  void SetCollisionDetectionMode(CollisionDetectionMode m);
  float maxAngularVelocity() const;
  void SetMaxAngularVelocity(float radiansPerSecond);

  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // radians per second, world axes
  void SetAngularVelocity(Vec3 w);
  Vec3 GetPointVelocity(Vec3 worldPoint) const;

  // The body's pose (the object's pose as the physics sees it).
  Vec3 position() const;
  Quat rotation() const;
  // Teleport body and transform at once.
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  // Kinematic: move there during the next step (pushing what is in the way). Dynamic: teleport.
  void MovePosition(Vec3 p);
  void MoveRotation(Quat q);
  Vec3 worldCenterOfMass() const;

  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  // Push away from `centre`, falling off linearly to nothing at `radius` (radius 0: no falloff),
  // applied at the centre of mass. upwardsModifier lowers the apparent centre, which lifts bodies.
  void AddExplosionForce(float strength, Vec3 centre, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;

 private:
  // Engine side.
  friend class phys::World;
  friend class Physics;
  phys::BodyState* state() const { return state_.get(); }

  std::unique_ptr<phys::BodyState> state_;
};

}  // namespace gh
