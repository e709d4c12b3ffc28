#pragma once
// Joints between the Rigidbody on the joint's object and a connected body (or the world when
// none). Built in the pose the bodies have when the joint is first simulated: that pose is the
// rest pose the limits are measured from. Linked bodies do not collide unless enableCollision.
#include <memory>

#include "platform/core/Object.h"

namespace gh {

class Rigidbody;
namespace phys {
struct JointState;
class World;
}  // namespace phys

// Angles in degrees.
struct JointLimits {
  float min = 0;
  float max = 0;
};
struct SoftJointLimit {
  float limit = 0;
};

class Joint : public Component {
 public:
  ~Joint() override;

  Rigidbody* connectedBody() const { return connected_; }
  void SetConnectedBody(Rigidbody* body);
  // Pivot in this object's local space.
  Vec3 anchor() const { return anchor_; }
  void SetAnchor(Vec3 a);
  // Main axis in this object's local space (the hinge axis; the twist axis of a character joint).
  Vec3 axis() const { return axis_; }
  void SetAxis(Vec3 a);
  bool enableCollision() const { return enableCollision_; }
  void SetEnableCollision(bool on);

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // Engine side.
  friend class phys::World;
  phys::JointState* state() const { return state_.get(); }

  Joint();
  void Changed();

 private:
  Rigidbody* connected_ = nullptr;
  Vec3 anchor_{0};
  Vec3 axis_{1, 0, 0};
  bool enableCollision_ = false;
  std::unique_ptr<phys::JointState> state_;
};

// One rotational degree of freedom about axis(), optionally limited.
class HingeJoint : public Joint {
 public:
  bool useLimits() const { return useLimits_; }
  void SetUseLimits(bool on);
  JointLimits limits() const { return limits_; }
  void SetLimits(JointLimits l);
  // Current angle about the axis from the rest pose, degrees.
  float angle() const;

 private:
  bool useLimits_ = false;
  JointLimits limits_{};
};

// Ball joint with a twist about axis() and two swing limits (a cone-twist joint): swing1 about
// swingAxis(), swing2 about axis x swingAxis.
class CharacterJoint : public Joint {
 public:
  Vec3 swingAxis() const { return swingAxis_; }
  void SetSwingAxis(Vec3 a);
  SoftJointLimit lowTwistLimit() const { return lowTwist_; }
  SoftJointLimit highTwistLimit() const { return highTwist_; }
  SoftJointLimit swing1Limit() const { return swing1_; }
  SoftJointLimit swing2Limit() const { return swing2_; }
  void SetLowTwistLimit(SoftJointLimit l);
  void SetHighTwistLimit(SoftJointLimit l);
  void SetSwing1Limit(SoftJointLimit l);
  void SetSwing2Limit(SoftJointLimit l);

 private:
  Vec3 swingAxis_{0, 1, 0};
  SoftJointLimit lowTwist_{-20};
  SoftJointLimit highTwist_{70};
  SoftJointLimit swing1_{40};
  SoftJointLimit swing2_{40};
};

}  // namespace gh
