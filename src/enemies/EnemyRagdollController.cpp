/*
 * Gathers a zombie's colliders and rigidbodies, keeps them kinematic while the animator poses the
 * bones, and lets them go on death. Both activation methods loosen the body and start
 * ResetSequence, which hides the zombie after 4 s, restores its bones through RestoreTransforms
 * and raises zombieReset. RestoreTransforms must have recorded the rest pose before the first
 * restore.
 */
#include "enemies/EnemyRagdollController.h"

#include "game/GameEvents.h"
#include "game/KillRewards.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/core/Trace.h"

namespace gh {

void EnemyRagdollController::OnCreate() {
  capsuleCol.clear();
  boxCol.clear();
  rbs.clear();
  object()->GetComponentsInChildren(capsuleCol, true);
  object()->GetComponentsInChildren(boxCol, true);
  object()->GetComponentsInChildren(rbs, true);
  if (!Anim) Anim = GetComponent<Animator>();
  if (!RestoreT) RestoreT = GetComponentInChildren<RestoreTransforms>(true);
  events_ = &GameEvents::Of(scene());
  for (Rigidbody* rb : rbs) {
    rb->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
    rb->SetKinematic(true);
    // Kinematic until Loosen: physics must not pull on bones the animator is posing.
    rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
  }
}

void EnemyRagdollController::OnStart() {
  if (!KE) KE = KillRewards::Current;
}

void EnemyRagdollController::ReserveStorage() {
  object()->GetComponentsInChildren(capsuleCol, true);
  object()->GetComponentsInChildren(boxCol, true);
  object()->GetComponentsInChildren(rbs, true);
  // clear() keeps the capacity, so OnCreate can later fill the same lists without allocating.
  capsuleCol.clear();
  boxCol.clear();
  rbs.clear();
  if (auto* restore = RestoreT ? RestoreT : GetComponentInChildren<RestoreTransforms>(true)) restore->ReserveStorage();
}

void EnemyRagdollController::Loosen() {
  for (Rigidbody* rb : rbs) rb->SetKinematic(false);
  // A running animator would write its pose over the simulated bones.
  if (Anim) Anim->SetEnabled(false);
}

void EnemyRagdollController::ActivateRagdoll(Rigidbody* rb, Vec3 dir) {
  if (isRagdollAlreadyActivated) return;
  isRagdollAlreadyActivated = true;
  if (KE) {
    KE->DoKillFade();
    // While the flag is set, another death still shows the kill overlay but starts no second
    // reward and leaves killPlace alone.
    if (!KE->IsCalledByZombie) {
      KE->IsCalledByZombie = true;
      KE->killPlace = transform().position();
      StartSequence(KE->GetXpOnKill(KE->CurrentWaveNumber() * KillRewards::kXpPerWave));
    }
  }
  Loosen();
  if (rb) rb->AddForce(dir * 70.0f, ForceMode::Impulse);
  StartSequence(ResetSequence());
}

void EnemyRagdollController::ActivateRagdollOnMove() {
  Loosen();
  // isRagdollAlreadyActivated stays untouched here, so overlapping resets are possible; the first
  // one to finish deactivates the object and so ends the others.
  StartSequence(ResetSequence());
}

void EnemyRagdollController::ReserveSequences(int count) {
  Sequence::Reserve(count, [this] { return ResetSequence(); });
}

Sequence EnemyRagdollController::ResetSequence() {
  co_await Wait(2.0f);
  for (Rigidbody* rb : rbs) rb->SetDetectCollisions(false);  // sinks through the floor
  co_await Wait(2.0f);
  for (Rigidbody* rb : rbs) {
    rb->SetDetectCollisions(true);
    rb->SetKinematic(true);
  }
  isRagdollAlreadyActivated = false;
  // Deactivating stops every other reset of this zombie: the kill is counted once.
  object()->SetActive(false);
  // Done while the object is hidden, so the jump back to the rest pose isn't seen.
  RestoreBones();
  if (Anim) Anim->SetEnabled(true);
  if (events_) events_->zombieReset.Raise();  // the wave director counts it
}

void EnemyRagdollController::RestoreBones() {
  if (RestoreT) RestoreT->RestoreBones();
}

void RestoreTransforms::OnCreate() {
  _transforms.clear();
  _positions.clear();
  _rotations.clear();
  Collect(object());
}

void RestoreTransforms::ReserveStorage() {
  Collect(object());
  _transforms.clear();
  _positions.clear();
  _rotations.clear();
}

void RestoreTransforms::Collect(SceneObject* o) {
  // The three lists run in parallel: entry i of each belongs to the same transform, and entry 0 is
  // this component's own.
  _transforms.push_back(&o->transform());
  _positions.push_back(o->transform().localPosition());
  _rotations.push_back(o->transform().localRotation());
  for (SceneObject* c : o->children()) Collect(c);
}

void RestoreTransforms::RestoreBones() {
  transform().SetLocalPosition(Vec3(0));
  for (std::size_t i = 0; i < _transforms.size(); ++i) {
    Transform* t = _transforms[i];
    if (auto* rb = t->object()->GetComponent<Rigidbody>()) {
      rb->SetKinematic(true);
      // Clears the speed left from the fall, so the next death starts from rest.
      rb->SetVelocity(Vec3(0));
      rb->SetAngularVelocity(Vec3(0));
    }
    t->SetLocalPosition(_positions[i]);
    t->SetLocalRotation(_rotations[i]);
  }
  // Entry 0 has just put back this object's recorded position; zero replaces it, while its
  // recorded rotation stays.
  transform().SetLocalPosition(Vec3(0));
}

}  // namespace gh
