/*
 * Runs rockets, launcher shells and hand grenades from activation to their return to a pool, along
 * with the blasts they cause. Enabling one starts a short sequence that pushes it along its
 * forward direction and then starts a timer. A projectile's first valid contact, or a grenade's
 * fuse, shows the big explosion and calls Blast, which pushes bodies and kills zombies in reach;
 * the object is released after a short wait. Blasts share two static buffers, so one has to finish
 * before the next begins. SetExplosiveTemplates prepares the collision layers and stores the
 * builder functions for these objects.
 */
#include "weapons/Explosives.h"

#include <algorithm>
#include <cmath>

#include "enemies/Enemy.h"
#include "enemies/EnemyRagdollController.h"
#include "enemies/MyPooler.h"
#include "game/GameLayers.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "weapons/ImpactEffects.h"

namespace gh {
namespace {

// Null when no pooler exists. ShowBigExplosion then shows nothing, and projectiles and grenades
// switch themselves off instead of being released.
CustomPooler* PoolOf(PoolKind kind) { return MyPooler::Instance ? MyPooler::Instance->Pool(kind) : nullptr; }

// One buffer for every blast: blasts never nest (nothing a blast calls sets off another).
std::vector<Collider*>& BlastBuffer() {
  static std::vector<Collider*> buffer;
  return buffer;
}
// The zombies a blast has already treated (so several bones of one count once).
std::vector<const Enemy*>& TreatedBuffer() {
  static std::vector<const Enemy*> buffer;
  return buffer;
}

}  // namespace

// A cleared vector keeps its capacity, so later blasts need no new memory while they stay within
// this count. One number serves both buffers, because a collider adds at most one zombie.
void ReserveBlastBuffer(std::size_t colliders) {
  BlastBuffer().reserve(colliders);
  TreatedBuffer().reserve(colliders);
}

// Works through the colliders within r of c. p is passed on to AddExplosionForce, marksTargets
// decides whether practice targets become hit, and kind only labels the trace. The result counts
// zombies, not colliders.
BlastResult Blast(Scene& s, Vec3 c, float r, float p, bool marksTargets, std::string_view kind) {
  BlastResult result;
  std::vector<Collider*>& hits = BlastBuffer();
  std::vector<const Enemy*>& treated = TreatedBuffer();
  treated.clear();
  // Trigger colliders and all layers are included; the tags checked below do the filtering.
  s.physics().OverlapSphere(c, r, hits, kAllLayers, QueryTriggerInteraction::Collide);
  for (Collider* col : hits) {
    SceneObject* o = col->object();
    if (o->tag == Tags::Player) continue;
    // Comes before the zombie checks, so loose bodies and zombies already dead are pushed as well.
    if (Rigidbody* body = col->attachedRigidbody()) body->AddExplosionForce(p, c, r, 3.0f);
    if (marksTargets && o->tag == Tags::Target)
      if (auto* target = o->GetComponentInParent<PracticeTarget>(); target && !target->isHit) target->isHit = true;
    // Whichever bone was struck, the tag and the Enemy component are looked up on the root of its
    // hierarchy.
    SceneObject* root = o->transform().root()->object();
    if (root->tag != Tags::Blood) continue;
    Enemy* zombie = root->GetComponent<Enemy>();
    // A zombie already dead is sinking toward its count; one reached by several bones is
    // treated once, so its reset runs once.
    if (!zombie || zombie->dead || std::find(treated.begin(), treated.end(), zombie) != treated.end()) continue;
    treated.push_back(zombie);
    if (auto* erc = root->GetComponent<EnemyRagdollController>()) erc->ActivateRagdollOnMove();
    // Keeps later blasts from counting this zombie again; the treated list covers only the current
    // one.
    zombie->dead = true;
    ++result.kills;
    Trace::Emit(TraceEvents::ZombieKilled,
                {{"zombie", root->name}, {"damage", 0}, {"cause", "explosion"}, {"weapon", ""}});
  }
  hits.clear();
  Trace::Emit(TraceEvents::Explosion, {{"kind", kind}, {"kills", result.kills}});
  return result;
}

// Answers the effect taken from the pool, or null when there is none to show. It does no damage;
// that is left to Blast.
SceneObject* ShowBigExplosion(Vec3 at, Vec3 forward) {
  CustomPooler* pool = PoolOf(PoolKind::BigExplosion);
  SceneObject* fx = pool ? pool->Get() : nullptr;
  if (!fx) return nullptr;
  // Switched off while it is moved, so that enabling it again happens at the new place even if the
  // pool handed it out active.
  fx->SetActive(false);
  const bool turned = glm::dot(forward, forward) > 1e-8f;
  // A zero forward, as the grenade passes, has no direction to look along, so the effect stays
  // unrotated. A nearly vertical one takes kForward as its up vector, because kUp would be almost
  // parallel to it. The 0.99 test presumes a forward of unit length.
  fx->transform().SetPositionAndRotation(at, turned ? Q::LookRotation(forward, std::abs(forward.y) > 0.99f ? kForward : kUp)
                                                    : kIdentity);
  fx->SetActive(true);
  return fx;
}

// ---------------------------------------------------------------- ProjectileScript

void ProjectileScript::OnCreate() {
  rb = GetComponent<Rigidbody>();
  mesh = GetComponentInChildren<MeshRenderer>(true);
  boxCol = GetComponent<BoxCollider>();
  // Every projectile of a pool may fly at once: their timers take no heap in play.
  Sequence::Reserve(2, [this] { return LaunchSoon(); });
  Sequence::Reserve(2, [this] { return LifeTimer(); });
  Sequence::Reserve(2, [this] { return SelfDetonation(); });
  Sequence::Reserve(2, [this] { return ReturnAfter(0); });
}

// Undoes what Hide and the last flight left behind: mesh off, body kinematic, collider a trigger,
// flags set. The push itself waits for LaunchSoon.
void ProjectileScript::OnEnable() {
  if (mesh) mesh->SetEnabled(true);
  if (rb) {
    rb->SetKinematic(false);
    rb->SetVelocity(Vec3(0));  // a despawned flight left its speed on the body
  }
  if (boxCol) boxCol->SetTrigger(false);
  hasStartedExplode = false;
  hasCollided = false;
  if (usesParticles) {
    if (smokeParticles) smokeParticles->Play();
    if (flameParticles) flameParticles->Play();
  }
  StartSequence(LaunchSoon());
}

// Forward is read after the wait, so a pose given right after activation still sets the direction
// of flight. The life timer starts only then: a despawnTime of 5 runs out about 5.01 seconds after
// enabling.
Sequence ProjectileScript::LaunchSoon() {
  co_await Wait(0.01f);
  if (!useConstantForce && rb) rb->AddForce(transform().forward() * force);
  StartSequence(LifeTimer());
}

// Ends a flight that met nothing; a collision cancels it through StopAllSequences.
Sequence ProjectileScript::LifeTimer() {
  co_await Wait(despawnTime);
  ReturnToPool();
}

void ProjectileScript::OnFixedUpdate() {
  if (!rb || rb->isKinematic()) return;
  const Vec3 v = rb->velocity();
  // Turns the nose along the flight path. Below a speed of 0.00001 there is no usable direction
  // and the rotation stays. A path steeper than about 87 degrees takes kForward as up, and the
  // limit is scaled by the speed because v is not normalised.
  if (glm::dot(v, v) >= 1e-10f) rb->SetRotation(Q::LookRotation(v, std::abs(v.y) > 0.999f * glm::length(v) ? kForward : kUp));
  // The flag lets this branch run once per flight, so one SelfDetonation timer is started;
  // OnEnable clears it for the next use.
  if (useConstantForce && !hasStartedExplode) {
    rb->AddForce(transform().forward() * constantForceSpeed);
    StartSequence(SelfDetonation());
    hasStartedExplode = true;
  }
}

// Goes off without calling Blast, so it pushes and kills nothing, which is why its trace reports
// zero kills.
Sequence ProjectileScript::SelfDetonation() {
  co_await Wait(explodeAfter);
  if (hasCollided) co_return;
  ShowBigExplosion(transform().position(), transform().forward());
  Hide();
  Trace::Emit(TraceEvents::Explosion, {{"kind", "self"}, {"kills", 0}});
  co_await Wait(destroyDelay);
  ReturnToPool();
}

// Leaves the object itself active, because the delayed return still has to run on it. The velocity
// is cleared while the body is still dynamic, and only then is it made kinematic.
void ProjectileScript::Hide() {
  if (mesh) mesh->SetEnabled(false);
  if (rb) {
    rb->SetVelocity(Vec3(0));
    rb->SetKinematic(true);
  }
  if (boxCol) boxCol->SetTrigger(true);
  if (usesParticles) {
    if (smokeParticles) smokeParticles->Stop();
    if (flameParticles) flameParticles->Stop();
  }
}

void ProjectileScript::OnCollisionEnter(const Collision& collision) {
  // Several contacts of one step all report: the first one blows it up.
  if (hasCollided || !collision.gameObject || collision.gameObject->tag == Tags::Player) return;
  hasCollided = true;
  Hide();
  // The order matters: this drops the life and self-detonation timers, and the return started next
  // would be dropped too if it came first.
  StopAllSequences();
  StartSequence(ReturnAfter(destroyDelay));
  // A collision without contact points falls back to the object's own position and its reversed
  // forward.
  const Vec3 point = collision.contactCount() > 0 ? collision.GetContact(0).point : transform().position();
  const Vec3 normal = collision.contactCount() > 0 ? collision.GetContact(0).normal : -transform().forward();
  ShowBigExplosion(point, normal);
  SceneObject* struck = collision.gameObject;
  if (struck->tag == Tags::Target)
    if (auto* target = struck->GetComponentInParent<PracticeTarget>(); target && !target->isHit) {
      // A practice target gets a second effect on its first hit. Its isHit is set before Blast
      // runs, so the blast passes over it.
      ShowBigExplosion(point, normal);
      target->isHit = true;
    }
  // The blast is centred on the projectile, not on the contact point. A power of 10 becomes a
  // force of 500.
  Blast(scene(), transform().position(), radius, power * 50.0f, true, RocketOrGrenade ? "rocket" : "shell");
}

Sequence ProjectileScript::ReturnAfter(float seconds) {
  co_await Wait(seconds);
  ReturnToPool();
}

// True for RocketOrGrenade means the rocket pool, false the launcher shells' pool; hand grenades
// have a pool of their own.
void ProjectileScript::ReturnToPool() {
  if (CustomPooler* pool = PoolOf(RocketOrGrenade ? PoolKind::Rocket : PoolKind::Grenade)) {
    pool->Release(object());
  } else {
    object()->SetActive(false);
  }
}

// ---------------------------------------------------------------- GrenadeScript

void GrenadeScript::OnCreate() {
  rb = GetComponent<Rigidbody>();
  collider = GetComponent<BoxCollider>();
  Sequence::Reserve(2, [this] { return ThrowSoon(); });
  Sequence::Reserve(2, [this] { return Fuse(); });
}

void GrenadeScript::OnEnable() { StartSequence(ThrowSoon()); }

// Old speed and spin are cleared before the push, because force and torque add to whatever motion
// the body still has.
Sequence GrenadeScript::ThrowSoon() {
  co_await Wait(0.01f);
  if (rb) {
    rb->SetVelocity(Vec3(0));
    rb->SetAngularVelocity(Vec3(0));  // the last throw's spin stays on a pooled body
  }
  if (collider) {
    collider->SetEnabled(true);
    collider->SetTrigger(false);
  }
  throwForce = Random::Range(minimumForce, maximumForce);
  if (rb) {
    // Moves the body to where the transform is now, so the throw does not start from an older
    // physics position.
    rb->SetPosition(transform().position());
    rb->AddRelativeTorque(Vec3(static_cast<float>(Random::Range(500, 1500)), 0, 0));
    rb->AddForce(transform().forward() * throwForce);
  }
  StartSequence(Fuse());
}

// Only the timer sets a grenade off; a bounce just plays a sound. The position is read once so
// that effect and blast share a centre. Practice targets are not marked, and a power of 100
// becomes a force of 500.
Sequence GrenadeScript::Fuse() {
  co_await Wait(grenadeTimer);
  const Vec3 at = transform().position();
  ShowBigExplosion(at, Vec3(0));
  Blast(scene(), at, radius, power * 5.0f, false, "grenade");
  co_await Wait(0.1f);
  if (rb) rb->SetVelocity(Vec3(0));
  if (collider) {
    collider->SetEnabled(true);
    collider->SetTrigger(false);
  }
  if (CustomPooler* pool = PoolOf(PoolKind::HandGrenade)) {
    pool->Release(object());
  } else {
    object()->SetActive(false);
  }
}

void GrenadeScript::OnCollisionEnter(const Collision&) {
  if (impactSound) impactSound->Play();
}

// ---------------------------------------------------------------- pool templates

namespace {

// Shared base of rocket, launcher shell and hand grenade. Body and box collider sit on the object
// itself, where the scripts fetch them with GetComponent, while the visible mesh is a child.
SceneObject* Shell(Scene& s, const char* name, int layer, float mass, Vec3 size, Color color) {
  SceneObject* o = s.CreateObject(name);
  o->layer = layer;
  auto* rb = o->AddComponent<Rigidbody>();
  rb->SetMass(mass);
  // Continuous detection keeps a fast, small body from passing through a thin collider between two
  // physics steps.
  rb->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
  o->AddComponent<BoxCollider>()->SetSize(size);
  SceneObject* body = s.CreateObject("Mesh", o);
  body->transform().SetLocalScale(size);
  body->transform().SetLocalRotation(Q::Euler(90, 0, 0));
  body->AddComponent<MeshRenderer>(PrimitiveType::Capsule, color)->castShadows = false;
  return o;
}

}  // namespace

// Stores functions that build the objects; nothing is created until one is called. The builders
// hold their own copy of the tuning, so a later change to t does not reach them.
void SetExplosiveTemplates(MyPooler& pooler, const ExplosivesTuning& t, int layer, int passLayer) {
  // Explosives pass through passLayer and through one another, so two in flight do not set each
  // other off.
  Physics::IgnoreLayerCollision(layer, passLayer);
  Physics::IgnoreLayerCollision(layer, layer);
  ReserveBlastBuffer(512);
  auto at = [&pooler](PoolKind k) -> PoolTemplate& { return pooler.templates[static_cast<std::size_t>(k)]; };
  MyPooler* owner = &pooler;

  auto projectile = [t, layer](Scene& s, bool rocket) {
    SceneObject* o = rocket ? Shell(s, "Rocket", layer, t.rocketMass, Vec3(0.14f, 0.14f, 0.6f), Color(0.35f, 0.4f, 0.3f, 1))
                            : Shell(s, "LauncherShell", layer, t.shellMass, Vec3(0.1f, 0.1f, 0.22f),
                                    Color(0.55f, 0.5f, 0.25f, 1));
    auto* p = o->AddComponent<ProjectileScript>();
    // Has to match the pool this builder is stored under, since ReturnToPool chooses the pool by
    // it.
    p->RocketOrGrenade = rocket;
    p->force = rocket ? t.rocketForce : t.shellForce;
    p->radius = rocket ? t.rocketRadius : t.shellRadius;
    p->power = rocket ? t.rocketPower : t.shellPower;
    p->despawnTime = rocket ? t.rocketDespawn : t.shellDespawn;
    p->destroyDelay = rocket ? t.rocketDestroyDelay : t.shellDestroyDelay;
    if (rocket) {
      // A flame at the tail and a smoke trail.
      SceneObject* tail = s.CreateObject("Trail", o);
      tail->transform().SetLocalPosition(Vec3(0, 0, -0.35f));
      auto* smoke = tail->AddComponent<ParticleSystem>();
      ParticleSettings st = PresetSettings(ParticlePreset::Smoke);
      st.loop = true;
      st.playOnEnable = true;
      smoke->Apply(st);
      // With this set, OnEnable plays the trail and Hide stops it; launcher shells have none.
      p->usesParticles = true;
      p->smokeParticles = smoke;
    }
    return o;
  };
  at(PoolKind::Rocket) = [projectile](Scene& s, int) { return projectile(s, true); };
  at(PoolKind::Grenade) = [projectile](Scene& s, int) { return projectile(s, false); };
  at(PoolKind::HandGrenade) = [t, layer](Scene& s, int) {
    SceneObject* o = Shell(s, "HandGrenade", layer, t.grenadeMass, Vec3(0.12f, 0.12f, 0.16f), Color(0.25f, 0.32f, 0.18f, 1));
    auto* rb = o->GetComponent<Rigidbody>();
    rb->SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
    rb->SetAngularDrag(0.5f);
    auto* g = o->AddComponent<GrenadeScript>();
    g->grenadeTimer = t.grenadeTimer;
    g->radius = t.grenadeRadius;
    g->power = t.grenadePower;
    g->minimumForce = t.grenadeMinForce;
    g->maximumForce = t.grenadeMaxForce;
    auto* bounce = o->AddComponent<AudioSource>();
    bounce->SetClip(AudioClips::Get("impact_metal"));
    bounce->SetVolume(0.5f);
    bounce->SetSpatialBlend(1);
    g->impactSound = bounce;
    return o;
  };
  at(PoolKind::BigExplosion) = [t, owner](Scene& s, int) {
    SceneObject* o = s.CreateObject("BigExplosion");
    auto* fx = o->AddComponent<ImpactEffect>();
    fx->kind = ImpactEffect::Kind::Burst;
    fx->lifeTime = t.bigExplosionSeconds;
    // Read through owner when the builder runs, not when it is stored, so the pool may be created
    // after this function returns.
    fx->pool = owner->_BigExplosionPool;
    // A clip that is not found is left out, so the sounds list holds no null entry.
    for (const char* clip : {"explosion_big"})
      if (const AudioClip* c = AudioClips::Get(clip)) fx->sounds.push_back(c);
    SceneObject* burst = s.CreateObject("Particles", o);
    auto* ps = burst->AddComponent<ParticleSystem>();
    ParticleSettings st = PresetSettings(ParticlePreset::Explosion);
    st.loop = false;
    st.playOnEnable = true;
    ps->Apply(st);
    // A short orange flash around the blast.
    auto* flash = o->AddComponent<PointLight>();
    flash->color = Color(1.0f, 0.6f, 0.25f, 1);
    flash->intensity = 4;
    flash->range = 14;
    return o;
  };
}

}  // namespace gh
