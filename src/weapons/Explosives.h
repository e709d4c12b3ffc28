#pragma once
// Rockets, launcher shells and hand grenades: physical bodies borrowed from the scene's pools that
// blow up with area effect. A blast pushes loose bodies outward and kills every zombie it reaches
// at once, whatever its health, without a reward; the player is never hurt. The explosion
// effects are pooled too and only show and sound (the blast is the projectile's own).
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace gh {

class AudioSource;
class BoxCollider;
class Collider;
class MeshRenderer;
class MyPooler;
class ParticleSystem;
class Rigidbody;

// What a blast did: zombies newly killed (a zombie already dead, or reached by several of its
// bones, counts once).
struct BlastResult {
  int kills = 0;
};

// The blast at centre c, radius r, push p: every collider within r except the player's gets
// pushed when it has a rigid body (lift 3); marksTargets flags practice targets hit; every zombie
// reached goes limp and is marked dead. kind names it in the trace ("rocket", "shell", "grenade").
BlastResult Blast(Scene& s, Vec3 c, float r, float p, bool marksTargets, std::string_view kind);
// Sizes the overlap buffer the blasts share, so that a blast in play takes nothing from the heap.
void ReserveBlastBuffer(std::size_t colliders);

// Puts an effect from the big explosion pool at `at` looking along `forward` (no turn when zero)
// and shows it. nullptr when the pool had nothing idle.
SceneObject* ShowBigExplosion(Vec3 at, Vec3 forward);

class ProjectileScript : public Component {
 public:
  bool useConstantForce = false;
  float constantForceSpeed = 60;  // [Limit: >= 0]
  float explodeAfter = 3;         // seconds [Limit: >= 0]
  float force = 5000;             // launch push [Limit: >= 0]
  float despawnTime = 30;         // seconds [Limit: > 0]
  float radius = 50;              // blast radius [Limit: >= 0]
  float power = 250;              // the push is power x 50 [Limit: >= 0]
  bool usesParticles = false;
  ParticleSystem* smokeParticles = nullptr;
  ParticleSystem* flameParticles = nullptr;
  float destroyDelay = 1;  // seconds between the blast and the return to the pool [Limit: >= 0]
  // true: a rocket (back to _RocketPool); false: a launcher shell (_GrenadePool). Set at launch.
  bool RocketOrGrenade = true;
  bool hasStartedExplode = false;
  bool hasCollided = false;
  Rigidbody* rb = nullptr;
  MeshRenderer* mesh = nullptr;
  BoxCollider* boxCol = nullptr;

  void OnCreate() override;
  void OnEnable() override;
  void OnFixedUpdate() override;
  void OnCollisionEnter(const Collision& collision) override;

 private:
  Sequence LaunchSoon();
  Sequence LifeTimer();
  Sequence SelfDetonation();
  Sequence ReturnAfter(float seconds);
  void Hide();
  void ReturnToPool();
};

class GrenadeScript : public Component {
 public:
  float grenadeTimer = 5;  // fuse, seconds [Limit: >= 0]
  float radius = 25;       // [Limit: >= 0]
  float power = 350;       // the push is power x 5 [Limit: >= 0]
  float minimumForce = 1500, maximumForce = 2500;  // range of the throw push [Limit: 0 <= min <= max]
  float throwForce = 0;
  AudioSource* impactSound = nullptr;  // on every bounce
  Rigidbody* rb = nullptr;
  BoxCollider* collider = nullptr;

  void OnCreate() override;
  void OnEnable() override;
  void OnCollisionEnter(const Collision& collision) override;

 private:
  Sequence ThrowSoon();
  Sequence Fuse();
};

// The tuning of the explosives and their effects, as the scene sets it.
struct ExplosivesTuning {
  // Rocket (the bazooka and the rocket launcher) and launcher shell.
  float rocketForce = 5000, rocketRadius = 50, rocketPower = 250, rocketDespawn = 30, rocketDestroyDelay = 1;
  float rocketMass = 1;
  float shellForce = 3000, shellRadius = 12, shellPower = 250, shellDespawn = 30, shellDestroyDelay = 1;
  float shellMass = 1;
  // Hand grenade.
  float grenadeTimer = 5, grenadeRadius = 25, grenadePower = 350, grenadeMinForce = 1500, grenadeMaxForce = 2500;
  float grenadeMass = 4;
  // How long the big explosion shows.
  float bigExplosionSeconds = 2.5f;
};

// The templates of the rocket, launcher shell, hand grenade and big explosion pools. The
// projectiles sit on `layer`, which is set to pass through `passLayer` (the player's).
void SetExplosiveTemplates(MyPooler& pooler, const ExplosivesTuning& tuning, int layer, int passLayer);

}  // namespace gh
