#pragma once
// Switches a zombie between its animated and its physical body, and runs the reset after a
// death: fall, sink through the floor, restore the pose, hide, and hand the kill to be counted.
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace gh {

class Animator;
class BoxCollider;
class CapsuleCollider;
class GameEvents;
class KillRewards;
class RestoreTransforms;
class Rigidbody;

class EnemyRagdollController : public Component {
 public:
  std::vector<CapsuleCollider*> capsuleCol;
  std::vector<BoxCollider*> boxCol;
  std::vector<Rigidbody*> rbs;
  Animator* Anim = nullptr;
  bool isRagdollAlreadyActivated = false;
  RestoreTransforms* RestoreT = nullptr;
  // The kill rewards, taken on the first frame (none in a scene without them).
  KillRewards* KE = nullptr;

  // The death blow of a shot or the car: kill overlay, rewards unless one is still being
  // settled, loose body, an impulse of dir x 70 on the struck bone, reset after 4 s.
  void ActivateRagdoll(Rigidbody* rb, Vec3 dir);
  // Explosions and laser mines: loose body and reset, no rewards and no guard.
  void ActivateRagdollOnMove();
  void RestoreBones();
  void ReserveSequences(int count);
  // Sizes the body lists (and the rest pose's) that OnCreate fills, without running any hook:
  // a pooled zombie's first activation then takes nothing from the heap.
  void ReserveStorage();

  void OnCreate() override;
  void OnStart() override;

 private:
  void Loosen();
  Sequence ResetSequence();

  GameEvents* events_ = nullptr;
};

// Remembers the rest pose of its hierarchy (itself first, depth first) and puts it back.
class RestoreTransforms : public Component {
 public:
  std::vector<Transform*> _transforms;
  std::vector<Vec3> _positions;
  std::vector<Quat> _rotations;

  void OnCreate() override;
  void RestoreBones();
  void ReserveStorage();

 private:
  void Collect(SceneObject* o);
};

}  // namespace gh
