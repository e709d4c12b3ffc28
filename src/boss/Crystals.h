#pragma once
// The boss's crystals, its own health and the crystal debris. The crystals win the phase: each
// hit makes the boss recount them. The boss's health only stuns it.
#include <memory>

#include "game/Damageable.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace gh {

class AudioSource;
class BossAnimation;
class Collider;
class Image;
class Material;
class ParticleSystem;

// Debris thrown on every crystal hit and when it shatters.
class Shatter : public Component {
 public:
  ParticleSystem* p1 = nullptr;
  ParticleSystem* p2 = nullptr;
  static constexpr int kBurst = 5;
  static constexpr float kLinger = 5;  // seconds the shattered debris stays before it goes

  void EmitAll();
  // Leaves the crystal (stays where it stood), plays both and goes 5 s later.
  void PlayShutter();

 private:
  Sequence GoLater();
};

class CrystalController : public Component, public Damageable {
 public:
  static constexpr int kBaseHealth = 1550;
  Vec3 startPosition{0};
  Vec3 hidePosition{0};
  std::shared_ptr<Material> CurrentMaterial;
  Color CrystalDarkColor{0.05f, 0.15f, 0.25f, 1};
  Color CrystalShineColor{0.3f, 0.9f, 1.0f, 1};
  AudioSource* As = nullptr;
  int crystalHP = 0;
  Shatter* ShatterEffect = nullptr;     // the first child's
  SceneObject* explosionEffect = nullptr;  // the second child
  Collider* col = nullptr;
  bool alreadyDisabled = false;
  float riseSeconds = 4;
  float pulseSeconds = 1.5f;

  // A shot (or a blast, or the console) hit it.
  void AddDamage(int damage, HitSource from = {"shot"});
  // Put away without a hit at the end of the phase.
  void DisableOnNoTime();
  void DestroyCrystal();

  // Damageable: what the bullets and blasts find on the struck collider.
  void DoHit(Rigidbody* rb, Vec3 dir, int damage, HitSource from = {}) override;
  bool IsDead() const override { return alreadyDisabled || !object()->activeSelf(); }
  float RemainingHealth() const override { return static_cast<float>(crystalHP); }

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShatterNow(bool activateDebris, std::string_view cause);
  Sequence Pulse();
  void SetEmission(Color c);
};

class BossDamageController : public Component, public Damageable {
 public:
  int maxHealth = 12500;
  int currentHealth = 12500;
  Image* healthBarFill = nullptr;
  BossAnimation* BA = nullptr;
  Collider* col = nullptr;
  bool noHP = false;

  void AddDamage(int dmg);
  void ResetMe();
  void EnableCollider(bool on);

  void DoHit(Rigidbody* rb, Vec3 dir, int damage, HitSource from = {}) override;
  bool IsDead() const override { return noHP; }
  float RemainingHealth() const override { return static_cast<float>(currentHealth); }

  void OnCreate() override;
};

}  // namespace gh
