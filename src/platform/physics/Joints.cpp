/*
 * Passes edits of joint components on to the constraints of the physics world. Each setter stores
 * its value and marks the joint's state dirty if it has a world. Those that alter the connected
 * body, the anchor or an axis go through Changed(), which also drops the captured rest pose;
 * limits and the collision flag leave it alone.
 */
#include "platform/physics/Joints.h"

#include "platform/physics/PhysicsInternal.h"

namespace gh {

Joint::Joint() : state_(std::make_unique<phys::JointState>(this)) {}
Joint::~Joint() = default;

void Joint::OnEnable() { scene().physics().world().Register(*state_); }
void Joint::OnDisable() {
  if (state_->world) state_->world->Unregister(*state_);
}

void Joint::Changed() {
  state_->framesCaptured = false;  // the current pose becomes the rest pose
  if (state_->world) state_->world->MarkDirty(*state_);
}

void Joint::SetConnectedBody(Rigidbody* body) {
  connected_ = body;
  Changed();
}
void Joint::SetAnchor(Vec3 a) {
  anchor_ = a;
  Changed();
}
void Joint::SetAxis(Vec3 a) {
  axis_ = a;
  Changed();
}
void Joint::SetEnableCollision(bool on) {
  enableCollision_ = on;
  if (state_->world) state_->world->MarkDirty(*state_);
}

void HingeJoint::SetUseLimits(bool on) {
  // The rest pose is kept, so limits switched on in mid-swing still count from the same zero.
  useLimits_ = on;
  if (state()->world) state()->world->MarkDirty(*state());
}
void HingeJoint::SetLimits(JointLimits l) {
  limits_ = l;
  if (state()->world) state()->world->MarkDirty(*state());
}
float HingeJoint::angle() const {
  // Null when no hinge has been built yet; that case and a hinge outside the world both report 0.
  auto* h = dynamic_cast<btHingeConstraint*>(state()->constraint.get());
  return h && state()->inWorld ? h->getHingeAngle() * kRad2Deg : 0.0f;
}

void CharacterJoint::SetSwingAxis(Vec3 a) {
  swingAxis_ = a;
  Changed();
}
void CharacterJoint::SetLowTwistLimit(SoftJointLimit l) {
  lowTwist_ = l;
  if (state()->world) state()->world->MarkDirty(*state());
}
void CharacterJoint::SetHighTwistLimit(SoftJointLimit l) {
  highTwist_ = l;
  if (state()->world) state()->world->MarkDirty(*state());
}
void CharacterJoint::SetSwing1Limit(SoftJointLimit l) {
  swing1_ = l;
  if (state()->world) state()->world->MarkDirty(*state());
}
void CharacterJoint::SetSwing2Limit(SoftJointLimit l) {
  swing2_ = l;
  if (state()->world) state()->world->MarkDirty(*state());
}

}  // namespace gh
