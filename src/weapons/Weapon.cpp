/*
 * Drives one gun from trigger to reload. Fire takes a round off ammunitionCurrent, then for each
 * pellet activates a pooled shell or passes a direction to Projectile::Launch. Reload starts the
 * animation and sound, and FillAmmunition later adds the rounds. The fitted parts come from the
 * attachment manager through TakeAttachments, run by OnStart or by a shot that arrives sooner. The
 * bazooka's cooldown is a stored ready time compared with the clock.
 */
#include "weapons/Weapon.h"

#include <algorithm>

#include "enemies/MyPooler.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "player/ActionSounds.h"
#include "player/Character.h"
#include "weapons/Attachments.h"
#include "weapons/Explosives.h"
#include "weapons/Projectile.h"
#include "weapons/WeaponDamage.h"

namespace gh {
namespace {
constexpr int kBaseLayer = 0;
// These hashes use the same spelling as the parameters in MakeWeaponController; a renamed
// parameter has to change in both places.
const int kSlideBack = AnimatorNameHash("Slide Back");
const int kReloading = AnimatorNameHash("Reloading");

CustomPooler* PoolOf(PoolKind kind) { return MyPooler::Instance ? MyPooler::Instance->Pool(kind) : nullptr; }
}  // namespace

std::shared_ptr<AnimatorController> Weapon::MakeWeaponController() {
  auto c = std::make_shared<AnimatorController>("Weapon");
  c->AddParameter("Slide Back", AnimatorControllerParameterType::Bool);
  c->AddParameter("Reloading", AnimatorControllerParameterType::Bool);
  auto& base = c->AddLayer("Base Layer");
  base.AddState("Idle");
  // Exit time 1 returns a state to Idle once it has played through. Fire and Reload pass these
  // names to Play, so the strings must agree.
  for (const char* s : {"Fire", "Reload", "Reload Empty", "Reload Open"}) base.AddState(s).AddTransition("Idle").ExitTime(1);
  return c;
}

void Weapon::OnCreate() {
  // Lookups run only for pointers that are still null, so one wired beforehand is kept.
  if (!animator) animator = GetComponent<Animator>();
  if (!attachmentManager) attachmentManager = GetComponent<WeaponAttachmentManager>();
  if (!WDC) WDC = GetComponent<WeaponDamageController>();
  if (!playerCamera)
    if (Character* c = scene().FindFirst<Character>()) playerCamera = c->spawnBulletPosition;
}

void Weapon::OnEnable() {
  RefreshCooldown();
  if (slideBack_ && animator) animator->SetBool(kSlideBack, true);
}

void Weapon::OnStart() {
  // A shot that came before this has already taken the parts; setting the ammunition again would
  // give its round back.
  if (started_) return;
  TakeAttachments();
  ammunitionCurrent = GetAmmunitionTotal();
}

void Weapon::TakeAttachments() {
  started_ = true;
  if (!attachmentManager) return;
  scopeBehaviour = attachmentManager->GetEquippedScope();
  magazineBehaviour = attachmentManager->GetEquippedMagazineBehaviour();
  muzzleBehaviour = attachmentManager->GetEquippedMuzzle();
  laserBehaviour = attachmentManager->GetEquippedLaser();
  gripBehaviour = attachmentManager->GetEquippedGrip();
}

void Weapon::OnUpdate() { RefreshCooldown(); }

void Weapon::RefreshCooldown() {
  // readyAt_ is -1 while no cooldown runs. After a bazooka shot at 12 s it holds 42, and the first
  // check at or past 42 s sets canShoot again.
  if (!canShoot && readyAt_ >= 0 && Time::timeAsDouble() >= readyAt_) {
    canShoot = true;
    readyAt_ = -1;
  }
}

void Weapon::BazookaTimer(float time) {
  canShoot = false;
  readyAt_ = Time::timeAsDouble() + static_cast<double>(time);
}

int Weapon::GetAmmunitionTotal() const {
  // Until TakeAttachments has cached the magazine the manager is asked directly; with neither, the
  // total is 0.
  const MagazineBehaviour* m = magazineBehaviour ? magazineBehaviour
                               : attachmentManager ? attachmentManager->GetEquippedMagazineBehaviour()
                                                   : nullptr;
  return m ? m->GetAmmunitionTotal() : 0;
}

WeaponAttachmentManagerBehaviour* Weapon::GetAttachmentManager() const { return attachmentManager; }

float Weapon::GetFieldOfViewMultiplierAim() const {
  if (!scopeBehaviour) {
    Log::Info("Weapon has no scope equipped!");
    return 1;
  }
  return scopeBehaviour->GetFieldOfViewMultiplierAim();
}

float Weapon::GetFieldOfViewMultiplierAimWeapon() const {
  if (!scopeBehaviour) {
    Log::Info("Weapon has no scope equipped!");
    return 1;
  }
  return scopeBehaviour->GetFieldOfViewMultiplierAimWeapon();
}

const AudioClip* Weapon::GetAudioClipFire() const {
  return muzzleBehaviour ? muzzleBehaviour->GetAudioClipFire() : nullptr;
}

bool Weapon::HitsAtLaunch() const {
  const std::string& tag = object()->tag;
  // The tag test and the pool choice mirror those in Fire; change them together, or the answer no
  // longer fits the shot.
  const bool rocket = tag == "RocketLauncher";
  if (!rocket && tag != "GrenadeLauncher") return true;
  // A launcher with no idle shell fires an ordinary bullet (Fire), which settles at launch.
  const CustomPooler* pool = PoolOf(rocket ? PoolKind::Rocket : PoolKind::Grenade);
  return !pool || !pool->HasIdle();
}

void Weapon::Fire(float spreadMultiplier) {
  if (!started_) TakeAttachments();
  if (isBazooka) {
    // Clears a cooldown that has run out since the last OnUpdate, so the shot is not refused for a
    // frame.
    RefreshCooldown();
    if (!canShoot) return;
    BazookaTimer(kBazookaCooldown);
  }
  if (!muzzleBehaviour || !playerCamera) return;
  if (RocketObject) RocketObject->SetActive(false);
  if (animator) animator->Play("Fire", kBaseLayer, 0);
  // With 30 rounds this leaves 29, and at 0 it stays 0. The inner max keeps the upper bound from
  // falling below the lower one, which std::clamp does not allow.
  ammunitionCurrent = std::clamp(ammunitionCurrent - 1, 0, std::max(GetAmmunitionTotal(), 0));
  if (ammunitionCurrent == 0) SetSlideBack(1);
  muzzleBehaviour->Effect();

  const std::string& tag = object()->tag;
  const bool rocket = tag == "RocketLauncher", grenade = tag == "GrenadeLauncher";
  const Vec3 from = playerCamera->position();
  const Vec3 euler = playerCamera->eulerAngles();
  for (int i = 0; i < shotCount; ++i) {
    const Vec3 s = Random::insideUnitSphere();
    // Drawn anew for each pellet. The sphere's components stay within 1, so spread 0.25 and
    // multiplier 2 give at most 0.5 degrees on either axis before the camera's rotation turns the
    // deviation.
    const Vec3 deviation(s.x * spread * spreadMultiplier, s.y * spread * spreadMultiplier, 0);
    const Quat rotation = Q::Euler(euler + playerCamera->TransformDirection(deviation));
    SceneObject* shell = nullptr;
    if (rocket || grenade)
      if (CustomPooler* pool = PoolOf(rocket ? PoolKind::Rocket : PoolKind::Grenade)) shell = pool->Get();
    if (shell) {
      // A launcher's shell flies as a physical body that pushes itself off once activated;
      // what it does on impact is its own.
      shell->transform().SetPositionAndRotation(from, rotation);
      if (Rigidbody* rb = shell->GetComponent<Rigidbody>()) {
        // A pooled shell can still carry the motion of its last flight, so the body's pose and
        // both velocities are reset before activation.
        rb->SetPosition(from);
        rb->SetRotation(rotation);
        rb->SetVelocity(Vec3(0));
        rb->SetAngularVelocity(Vec3(0));
      }
      // Set before SetActive, so code that runs on activation already sees which kind of shell it
      // is.
      if (auto* p = shell->GetComponent<ProjectileScript>()) p->RocketOrGrenade = rocket;
      shell->SetActive(true);
      continue;
    }
    // An empty launcher pool falls back to an ordinary bullet.
    Projectile::Launch(WDC, projectileImpulse, playerCamera, rotation * kForward);
  }
}

void Weapon::Reload() {
  // Stays true until FillAmmunition clears it. The round count is untouched here, so HasAmmunition
  // below still tells a partial reload from an empty one.
  if (animator) animator->SetBool(kReloading, true);
  if (audioService) {
    AudioSettings settings;
    settings.automaticCleanup = false;
    settings.volume = kPitchFromSpatialBlendVolume;
    settings.spatialBlend = AnimationSpeedValue;
    audioService->PlayOneShot(HasAmmunition() ? audioClipReload : audioClipReloadEmpty, settings);
  }
  if (animator)
    animator->Play(cycledReload ? "Reload Open" : HasAmmunition() ? "Reload" : "Reload Empty", kBaseLayer, 0);
}

void Weapon::FillAmmunition(int amount) {
  const int total = std::max(GetAmmunitionTotal(), 0);
  // An amount of 0 means a full magazine, not nothing. Otherwise rounds are added up to the total:
  // 28 plus 5 with a total of 30 gives 30. The slide flag is left to SetSlideBack.
  ammunitionCurrent = amount == 0 ? total : std::clamp(ammunitionCurrent + amount, 0, total);
  if (animator) animator->SetBool(kReloading, false);
}

void Weapon::SetSlideBack(int back) {
  slideBack_ = back != 0;
  if (animator) animator->SetBool(kSlideBack, slideBack_);
}

void Weapon::EjectCasing() {
  if (!casingTemplate || !socketEjection) return;
  CustomPooler* pool = PoolOf(PoolKind::CasingBullet);
  SceneObject* casing = pool ? pool->Get() : nullptr;
  if (!casing) return;
  // The pose must be set before activation: Casing::OnEnable turns its ejection velocity by the
  // rotation it finds then.
  casing->transform().SetPositionAndRotation(socketEjection->position(), socketEjection->rotation());
  casing->SetActive(true);
}

}  // namespace gh
