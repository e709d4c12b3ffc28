/*
 * Reads and changes one rigid body through its `BodyState`, which holds the settings, the Bullet
 * body and the link to the world. Plain settings are stored there and the body is marked dirty, so
 * several changes can share one rebuild. Velocity and force calls ignore kinematic bodies, go
 * through `Ready` to carry out a queued rebuild first, then write to Bullet and wake the body.
 * `world` may be null and `inWorld` is a separate condition, so methods test whichever one they
 * depend on.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/Time.h"
#include "platform/physics/PhysicsInternal.h"

namespace gh {

using phys::Bt;
using phys::G;

namespace {
// Settings that need the body rebuilt (and, for the filters, its triggers placed again).
void Rebuild(phys::BodyState& s) {
  // Without a world the new value just stays in the state.
  if (s.world) s.world->MarkDirty(s);
}
// Forces need the body as the world will simulate it (mass, shape).
btRigidBody* Ready(phys::BodyState& s) {
  // Flushing comes before the pointer is read, so callers work on the body as it stands after the
  // queued changes. A caller must not keep a pointer fetched earlier.
  if (s.world && s.queued) s.world->Flush();
  return s.rb.get();
}
}  // namespace

Rigidbody::Rigidbody() : state_(std::make_unique<phys::BodyState>(this)) {}
// Defined here because the header only forward-declares `BodyState`, and `unique_ptr` needs the
// complete type to delete it.
Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() { scene().physics().world().Register(*state_); }
void Rigidbody::OnDisable() {
  if (state_->world) state_->world->Unregister(*state_);
}

float Rigidbody::mass() const { return state_->mass; }
void Rigidbody::SetMass(float kg) {
  // Bullet treats zero mass as a static body, so zero and negative values are raised to a tiny
  // positive mass.
  state_->mass = std::max(kg, 1e-7f);
  Rebuild(*state_);
}
float Rigidbody::drag() const { return state_->drag; }
void Rigidbody::SetDrag(float d) {
  state_->drag = std::max(d, 0.0f);
  Rebuild(*state_);
}
float Rigidbody::angularDrag() const { return state_->angularDrag; }
void Rigidbody::SetAngularDrag(float d) {
  state_->angularDrag = std::max(d, 0.0f);
  Rebuild(*state_);
}
bool Rigidbody::useGravity() const { return state_->useGravity; }
void Rigidbody::SetUseGravity(bool on) {
  state_->useGravity = on;
  if (state_->world) state_->world->ApplyGravity(*state_);
  // A sleeping body would otherwise hang where it is until something else woke it.
  state_->rb->activate(true);
}
bool Rigidbody::isKinematic() const { return state_->kinematic; }
void Rigidbody::SetKinematic(bool on) {
  if (state_->kinematic == on) return;
  state_->kinematic = on;
  if (state_->world) state_->world->KinematicChanged(*state_);
  Rebuild(*state_);
}
bool Rigidbody::detectCollisions() const { return state_->detect; }
void Rigidbody::SetDetectCollisions(bool on) {
  if (state_->detect == on) return;
  state_->detect = on;
  Rebuild(*state_);
  // Its own triggers carry the flag too.
  if (state_->world) state_->world->MarkAttachedDirty(*state_);
}
bool Rigidbody::freezeRotation() const { return state_->freezeRotation; }
void Rigidbody::SetFreezeRotation(bool on) {
  state_->freezeRotation = on;
  // A zero factor stops later torques and impulses from turning the body, but leaves existing spin
  // alone, hence the explicit reset below.
  state_->rb->setAngularFactor(on ? 0.0f : 1.0f);
  if (on) state_->rb->setAngularVelocity(btVector3(0, 0, 0));
}
RigidbodyInterpolation Rigidbody::interpolation() const { return state_->interpolation; }
void Rigidbody::SetInterpolation(RigidbodyInterpolation i) { state_->interpolation = i; }
CollisionDetectionMode Rigidbody::collisionDetectionMode() const { return state_->ccd; }
void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode m) {
  state_->ccd = m;
  if (state_->world && state_->inWorld) state_->world->ApplyCcd(*state_);
}
float Rigidbody::maxAngularVelocity() const { return state_->maxAngularVelocity; }
void Rigidbody::SetMaxAngularVelocity(float w) { state_->maxAngularVelocity = std::max(w, 0.0f); }

Vec3 Rigidbody::velocity() const { return G(state_->rb->getLinearVelocity()); }
void Rigidbody::SetVelocity(Vec3 v) {
  if (state_->kinematic) return;
  btRigidBody* rb = Ready(*state_);
  rb->setLinearVelocity(Bt(v));
  rb->activate(true);
}
Vec3 Rigidbody::angularVelocity() const { return G(state_->rb->getAngularVelocity()); }
void Rigidbody::SetAngularVelocity(Vec3 w) {
  if (state_->kinematic) return;
  btRigidBody* rb = Ready(*state_);
  // The factor is zero while rotation is frozen, so the spin written is zero too.
  rb->setAngularVelocity(Bt(w) * rb->getAngularFactor());
  rb->activate(true);
}
Vec3 Rigidbody::GetPointVelocity(Vec3 p) const {
  const btRigidBody* rb = state_->rb.get();
  // Bullet wants an offset from the centre of mass in world axes and returns linear velocity plus
  // spin cross offset. A spin of (0, 0, 2) at offset (1, 0, 0) adds (0, 2, 0).
  return G(rb->getVelocityInLocalPoint(Bt(p) - rb->getCenterOfMassPosition()));
}

Vec3 Rigidbody::position() const {
  if (!state_->inWorld) return transform().position();
  // Bullet's transform sits at the centre of mass, so `principal` is undone to get the object's
  // pose. With an unrotated `principal` at (0, 1, 0), a body at (0, 5, 0) gives (0, 4, 0).
  return G((state_->rb->getWorldTransform() * state_->principal.inverse()).getOrigin());
}
Quat Rigidbody::rotation() const {
  if (!state_->inWorld) return transform().rotation();
  return G((state_->rb->getWorldTransform() * state_->principal.inverse()).getRotation());
}
void Rigidbody::SetPosition(Vec3 p) {
  transform().SetPosition(p);
  // `Teleport` is given no pose, so the transform has to be written first.
  if (state_->world) state_->world->Teleport(*state_);
}
void Rigidbody::SetRotation(Quat q) {
  transform().SetRotation(q);
  if (state_->world) state_->world->Teleport(*state_);
}
void Rigidbody::MovePosition(Vec3 p) {
  // Only a request is recorded; a later call replaces it. Position and rotation have separate
  // flags, so either can be requested alone.
  state_->hasMovePos = true;
  state_->movePos = p;
}
void Rigidbody::MoveRotation(Quat q) {
  state_->hasMoveRot = true;
  state_->moveRot = glm::normalize(q);
}
Vec3 Rigidbody::worldCenterOfMass() const {
  Ready(*state_);
  if (!state_->inWorld) return transform().position();
  return G(state_->rb->getCenterOfMassPosition());
}

void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
  if (state_->kinematic) return;
  btRigidBody* rb = Ready(*state_);
  if (!state_->inWorld) return;
  switch (mode) {
    case ForceMode::Force: rb->applyCentralForce(Bt(f)); break;
    // Multiplying by mass cancels Bullet's division: 3 on a 2 kg body becomes 6 N, again an
    // acceleration of 3.
    case ForceMode::Acceleration: rb->applyCentralForce(Bt(f * state_->mass)); break;
    case ForceMode::Impulse: rb->applyCentralImpulse(Bt(f)); break;
    case ForceMode::VelocityChange: rb->setLinearVelocity(rb->getLinearVelocity() + Bt(f) * rb->getLinearFactor()); break;
  }
  rb->activate(true);
}

void Rigidbody::AddRelativeForce(Vec3 f, ForceMode mode) { AddForce(rotation() * f, mode); }

void Rigidbody::AddTorque(Vec3 t, ForceMode mode) {
  if (state_->kinematic) return;
  btRigidBody* rb = Ready(*state_);
  if (!state_->inWorld) return;
  switch (mode) {
    case ForceMode::Force: rb->applyTorque(Bt(t)); break;
    case ForceMode::Impulse: rb->applyTorqueImpulse(Bt(t)); break;
    // Mass-free modes change the spin directly; acceleration over one step.
    case ForceMode::Acceleration:
      rb->setAngularVelocity(rb->getAngularVelocity() + Bt(t) * Time::kFixedStep * rb->getAngularFactor());
      break;
    case ForceMode::VelocityChange:
      rb->setAngularVelocity(rb->getAngularVelocity() + Bt(t) * rb->getAngularFactor());
      break;
  }
  rb->activate(true);
}

void Rigidbody::AddRelativeTorque(Vec3 t, ForceMode mode) { AddTorque(rotation() * t, mode); }

void Rigidbody::AddForceAtPosition(Vec3 f, Vec3 p, ForceMode mode) {
  if (state_->kinematic) return;
  btRigidBody* rb = Ready(*state_);
  if (!state_->inWorld) return;
  const btVector3 rel = Bt(p) - rb->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: rb->applyForce(Bt(f), rel); break;
    case ForceMode::Acceleration: rb->applyForce(Bt(f * state_->mass), rel); break;
    case ForceMode::Impulse: rb->applyImpulse(Bt(f), rel); break;
    // Mass cancels for the linear part only; the spin gained still depends on the body's inertia.
    case ForceMode::VelocityChange: rb->applyImpulse(Bt(f * state_->mass), rel); break;
  }
  rb->activate(true);
}

void Rigidbody::AddExplosionForce(float strength, Vec3 centre, float radius, float upwardsModifier, ForceMode mode) {
  if (state_->kinematic) return;
  Ready(*state_);
  if (!state_->inWorld) return;
  const Vec3 com = worldCenterOfMass();
  const float dist = glm::length(com - centre);
  if (radius > 0 && dist > radius) return;
  // Linear falloff: strength 100, radius 10 and distance 4 give a factor of 0.6, a push of 60.
  // Distance is measured from the real centre, so `upwardsModifier` changes direction but not
  // strength.
  const float falloff = radius > 0 ? 1.0f - dist / radius : 1.0f;
  // Lowering the apparent centre tilts the push upward.
  Vec3 dir = com - (centre - Vec3(0, upwardsModifier, 0));
  const float len = glm::length(dir);
  // A body right at the apparent centre has no direction to normalise, so it is pushed straight
  // up.
  dir = len > 1e-6f ? dir / len : kUp;
  AddForce(dir * (strength * falloff), mode);
}

bool Rigidbody::IsSleeping() const {
  return state_->inWorld && !state_->kinematic && state_->rb->getActivationState() == ISLAND_SLEEPING;
}
void Rigidbody::Sleep() {
  if (!state_->inWorld || state_->kinematic) return;
  btRigidBody* rb = state_->rb.get();
  // Velocities are cleared so that the body doesn't resume its old motion on waking.
  rb->setLinearVelocity(btVector3(0, 0, 0));
  rb->setAngularVelocity(btVector3(0, 0, 0));
  rb->setActivationState(ISLAND_SLEEPING);
}
void Rigidbody::WakeUp() { state_->rb->activate(true); }

}  // namespace gh
