#pragma once
// An ordinary bullet, borrowed from the bullet pool. It finds its target by one ray cast at
// launch, not by contact: after the ray's length divided by its speed it applies the hit by the
// struck collider's tag (zombie bones, the boss, crystals, metal, concrete and ground, practice
// targets, explosive barrels). Meanwhile it flies visibly with its collisions off. After the
// hit, or after its life time, it goes back to the pool.
#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"
#include "platform/physics/Physics.h"

namespace gh {

class Collider;
class Enemy;
class Rigidbody;
class TrailRenderer;
class WeaponDamageController;

class Projectile : public Component {
 public:
  // Life time of a bullet that hit nothing in time. [Limit: > 0]
  float destroyAfter = 2.0f;
  // Layers the ray ignores (inverted once on creation, so the ray tests every other layer).
  LayerMask layerMask = Layers::Bit(3);
  // How far the ray reaches.
  static constexpr float kRange = 500.0f;
  TrailRenderer* myTrail = nullptr;
  Rigidbody* rb = nullptr;
  // Set by the weapon at each shot: speed (units per second), the firing weapon's damage
  // controller, the point the bullet leaves from.
  float impulse = 0;
  WeaponDamageController* WDC = nullptr;
  Transform* releasePosition = nullptr;
  // The last zombie hit and its damage.
  int damageFromWeapon = 0;
  Enemy* hitedEnemy = nullptr;

  // What a weapon does at each shot: takes an idle bullet from the pool and sends it from
  // `from` along `direction` at `speed`. nullptr when every bullet is in flight (the shot then
  // shows no bullet; traced as effect_skipped).
  static Projectile* Launch(WeaponDamageController* wdc, float speed, Transform* from, Vec3 direction);

  // Clears the trail and shows it.
  void SetPositionOfBullet();
  // Back to the pool: trail off, body still, deactivated, at its release point, disabled.
  void OnDisableObject();
  // Where the ray struck and when the hit lands (valid while a hit is pending).
  bool hitPending() const { return hitPending_; }
  const RaycastHit& pendingHit() const { return pendingHit_; }

  void OnCreate() override;
  void OnEnable() override;

 private:
  void DelayStart();
  Sequence LifeTime(float seconds);
  Sequence HitAfter(float seconds, RaycastHit hit, Vec3 dir);
  void AfterCollision(const RaycastHit& hit, Vec3 dir);
  void HitZombie(const RaycastHit& hit, Vec3 dir);
  bool inverted_ = false;
  bool hitPending_ = false;
  RaycastHit pendingHit_;
};

}  // namespace gh
