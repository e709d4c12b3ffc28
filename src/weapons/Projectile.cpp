/*
 * Carries a pooled bullet through one shot, from launch to its return to the pool. Launch prepares
 * the object and enables the component, which runs DelayStart: it starts the life timer, sets the
 * body moving and casts the ray. A ray that strikes something starts HitAfter, which waits out the
 * travel time and passes the saved hit to AfterCollision. That branches on the struck object's
 * tag, with HitZombie handling the zombie bones. Effects come from the shared pooler and are
 * skipped when it is absent.
 */
#include "weapons/Projectile.h"

#include <cmath>

#include "enemies/Enemy.h"
#include "enemies/MyPooler.h"
#include "game/Damageable.h"
#include "game/GameEvents.h"
#include "game/GameLayers.h"
#include "platform/core/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/TrailRenderer.h"
#include "weapons/ImpactEffects.h"
#include "weapons/WeaponDamage.h"

namespace gh {
namespace {

CustomPooler* PoolOf(PoolKind kind) { return MyPooler::Instance ? MyPooler::Instance->Pool(kind) : nullptr; }

// Puts a pooled effect at the hit, looking along the normal, and shows it afresh (a ring object
// still showing elsewhere moves here and plays again).
void PlaceAt(SceneObject* o, Vec3 point, Vec3 normal, SceneObject* parent = nullptr) {
  if (!o) return;
  // Switching off first makes the later SetActive(true) a real activation even for an object still
  // showing, so its OnEnable runs again.
  o->SetActive(false);
  // With no parent given, this also detaches a reused object from whatever it was attached to
  // before.
  if (o->parent() != parent) o->SetParent(parent, true);
  o->transform().SetPositionAndRotation(point, Q::LookRotation(normal, kUp));
  // Activated last because ImpactEffect::OnEnable uses the position and direction just set.
  o->SetActive(true);
}

void ShowHitCross(Scene& s) { GameEvents::Of(s).hitConfirmed.Raise(); }

}  // namespace

Projectile* Projectile::Launch(WeaponDamageController* wdc, float speed, Transform* from, Vec3 direction) {
  CustomPooler* pool = PoolOf(PoolKind::Bullet);
  SceneObject* o = pool ? pool->Get() : nullptr;
  Projectile* p = o ? o->GetComponent<Projectile>() : nullptr;
  if (!p) return nullptr;
  if (from) o->transform().SetPosition(from->position());
  o->transform().SetRotation(Q::LookRotation(direction, kUp));
  // Cleared only after the move, so the trail does not stretch from the bullet's previous place to
  // the muzzle.
  p->SetPositionOfBullet();
  o->SetActive(true);
  // The object is active by now but this component is still disabled. Speed and release point must
  // be set before SetEnabled, since OnEnable reads them at once.
  p->WDC = wdc;
  p->impulse = speed;
  p->releasePosition = from;
  p->SetEnabled(true);
  return p;
}

void Projectile::OnCreate() {
  myTrail = GetComponent<TrailRenderer>();
  rb = GetComponent<Rigidbody>();
  // The body never collides (its detection is off in flight), so the player's capsule is safe.
  if (!inverted_) {
    // The default Bit(3) becomes every layer except 3; the flag keeps a second call from flipping
    // it back.
    layerMask = ~layerMask;
    inverted_ = true;
  }
}

void Projectile::SetPositionOfBullet() {
  if (!myTrail) return;
  myTrail->Clear();
  myTrail->emitting = true;
}

void Projectile::OnEnable() { DelayStart(); }

void Projectile::DelayStart() {
  Transform* from = releasePosition ? releasePosition : &transform();
  const Vec3 origin = from->position();
  transform().SetPosition(origin);
  // Started before the ray cast, so a bullet that hits nothing still returns to the pool.
  StartSequence(LifeTime(destroyAfter));
  hitPending_ = false;
  const Vec3 forward = transform().forward();
  if (rb) {
    rb->SetDetectCollisions(false);
    rb->SetPosition(origin);
    rb->SetVelocity(forward * impulse);
  }
  RaycastHit hit;
  if (!scene().physics().Raycast(origin, forward, hit, kRange, layerMask) || !hit.collider) return;
  const Vec3 bodyAt = origin;  // the body was just put at the release point
  const Vec3 dir = hit.point - bodyAt;
  // A hit 50 units away at speed 100 lands after 0.5 s. At 300 units it would need 3 s, but the
  // default life time of 2 s runs out first. Zero speed gives no delay instead of a division by
  // zero.
  const float t = impulse > 0 ? glm::length(dir) / impulse : 0.0f;
  hitPending_ = true;
  pendingHit_ = hit;
  // The hit is fixed at launch: a target that moves during the wait is still struck, at the
  // recorded point. The sequence takes copies because these locals are gone when it resumes.
  StartSequence(HitAfter(t, hit, dir));
}

Sequence Projectile::LifeTime(float seconds) {
  co_await Wait(seconds);
  OnDisableObject();
}

Sequence Projectile::HitAfter(float seconds, RaycastHit hit, Vec3 dir) {
  co_await Wait(seconds);
  AfterCollision(hit, dir);
}

void Projectile::OnDisableObject() {
  hitPending_ = false;
  if (myTrail) {
    myTrail->Clear();
    myTrail->emitting = false;
  }
  if (rb) rb->SetVelocity(Vec3(0));
  if (CustomPooler* pool = PoolOf(PoolKind::Bullet)) {
    pool->Release(object());
  } else {
    object()->SetActive(false);
  }
  if (releasePosition) transform().SetPosition(releasePosition->position());
  // Needed for reuse: Launch's next SetEnabled(true) starts a flight only if the component was
  // disabled.
  SetEnabled(false);
}

void Projectile::AfterCollision(const RaycastHit& hit, Vec3 dir) {
  Transform* struck = hit.transform ? hit.transform : (hit.collider ? &hit.collider->transform() : nullptr);
  // Striking another bullet has no effect, and this one flies on until its life timer ends.
  if (!struck || struck->object()->GetComponent<Projectile>()) return;
  Scene& s = scene();
  OnDisableObject();
  const std::string_view weapon = WDC ? std::string_view(WDC->weaponName) : std::string_view();
  // Comes on top of the tag's own effect, and also for tags that the branches below do not handle.
  if (WDC && WDC->isExplosionProjectile)
    if (CustomPooler* pool = PoolOf(PoolKind::SmallExplosion))
      if (SceneObject* boom = pool->Get()) PlaceAt(boom, hit.point, hit.normal);

  const std::string& tag = struck->object()->tag;
  int damage = 0;
  bool head = false;
  auto damageTarget = [&](float value) {
    // The fraction is dropped: 37.9 deals 37.
    damage = static_cast<int>(value);
    Damageable* d = struck->object()->GetComponentInParent<Damageable>();
    if (d) {
      d->DoHit(nullptr, dir, damage, HitSource{"shot", weapon});  // raises damageDealt itself
    } else {
      // With no Damageable among the parents the event is raised here, so listeners still learn of
      // the damage.
      GameEvents::Of(s).damageDealt.Raise(damage);
    }
    ShowHitCross(s);
  };
  if (tag == Tags::Crystal) {
    damageTarget(WDC ? WDC->GetDamage() : 0.0f);
    if (CustomPooler* pool = PoolOf(PoolKind::MetalHit)) PlaceAt(pool->GetLooped(), hit.point, hit.normal);
  } else if (tag == Tags::Mutant) {
    damageTarget(WDC ? WDC->GetDamage() : 0.0f);
  } else if (tag == Tags::Blood) {
    HitZombie(hit, dir);
    // HitZombie leaves its result in the field; it is read back for the trace, and is 0 when no
    // Enemy was found.
    damage = damageFromWeapon;
    head = hit.collider && hit.collider->object()->name == "head";
  } else if (tag == Tags::Metal) {
    if (CustomPooler* pool = PoolOf(PoolKind::MetalHit)) PlaceAt(pool->GetLooped(), hit.point, hit.normal);
  } else if (tag == Tags::Concrete || tag == Tags::Untagged || tag == Tags::Ground) {
    if (CustomPooler* pool = PoolOf(PoolKind::ConcreteHit))
      if (SceneObject* burst = pool->Get()) PlaceAt(burst, hit.point, hit.normal);
    // Lifted 0.02 off the surface; ImpactEffect::OnEnable takes the same distance off again when
    // it places the mark.
    if (CustomPooler* pool = PoolOf(PoolKind::BulletHole))
      PlaceAt(pool->GetLooped(), hit.point + hit.normal / 50.0f, hit.normal);
  } else if (tag == Tags::Target) {
    // Only sets the flag; PracticeTarget::OnUpdate plays the fall and the reset.
    if (auto* target = struck->object()->GetComponentInParent<PracticeTarget>()) target->isHit = true;
    ShowHitCross(s);
  } else if (tag == Tags::ExplosiveBarrel) {
    if (auto* barrel = struck->object()->GetComponentInParent<ExplosiveBarrel>()) barrel->explode = true;
    ShowHitCross(s);
  } else {
    // Other tags end here, before the trace, so they record no hit and show no hit cross.
    OnDisableObject();
    return;
  }
  Trace::Emit(TraceEvents::Hit, {{"tag", std::string_view(tag)}, {"damage", damage}, {"head", head}, {"weapon", weapon}});
  OnDisableObject();
}

// Needs a hit with a collider, which DelayStart ensures by dropping rays without one. Marks and
// blood appear even if no Enemy is found; damage, slowing and the hit cross need one.
void Projectile::HitZombie(const RaycastHit& hit, Vec3 dir) {
  Collider* col = hit.collider;
  SceneObject* bone = col->object();
  // Attached to the struck object, so the mark moves with the bone.
  if (CustomPooler* pool = PoolOf(PoolKind::BloodDecal))
    PlaceAt(pool->GetLooped(), hit.point, hit.normal, hit.transform ? hit.transform->object() : bone);
  if (CustomPooler* pool = PoolOf(PoolKind::BloodExplosion))
    if (SceneObject* burst = pool->Get()) PlaceAt(burst, hit.point, hit.normal);
  Rigidbody* body = hit.rigidbody;
  if (body) {
    const float len = glm::length(dir);
    dir = len > 1e-5f ? dir / len : Vec3(0);
    // Flattened after normalising, so steep shots push less: (0.6, -0.8, 0) gives an impulse of 30
    // along x. DoHit below gets this flattened direction too; without a rigid body it gets the
    // full ray vector.
    dir.y = 0;
    body->AddForce(Vec3(dir.x * 50.0f, 0, dir.z * 50.0f), ForceMode::Impulse);
  }
  // Climbs to the topmost object and looks for Enemy only there, so a zombie placed under another
  // parent would not be found.
  SceneObject* root = bone;
  while (root->parent()) root = root->parent();
  hitedEnemy = root->GetComponent<Enemy>();
  // Reset before the early return, or the trace would report the previous zombie's damage.
  damageFromWeapon = 0;
  if (!hitedEnemy) return;
  if (bone->name == "head") {
    damageFromWeapon = WDC ? static_cast<int>(WDC->GetHeadshotDamage()) : 0;
    hitedEnemy->SlowMe(50);
    hitedEnemy->isHeadHit = true;
    hitedEnemy->RewriteTargetYPos();
  } else {
    damageFromWeapon = WDC ? static_cast<int>(WDC->GetDamage()) : 0;
    hitedEnemy->SlowMe(75);
  }
  // Called after the slowing and the head flag, so both are already in place when the damage is
  // dealt.
  hitedEnemy->DoHit(body, dir, damageFromWeapon,
                    HitSource{"shot", WDC ? std::string_view(WDC->weaponName) : std::string_view()});
  ShowHitCross(scene());
}

}  // namespace gh
