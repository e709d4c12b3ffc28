#pragma once
// One gun held by the player. It keeps the magazine count, turns the character's fire request into
// pellets, bullets, rockets or launcher grenades from the scene's pools, plays its own fire and
// reload states and the reload sound, ejects casings, and answers the character's questions about
// rate of fire, reload style and zoom. Its attachment manager and damage controller sit on the
// same object; only the equipped weapon is active.
#include <memory>
#include <string>

#include "game/WeaponBehaviour.h"
#include "platform/core/Object.h"

namespace gh {

class Animator;
class AnimatorController;
class AudioClip;
class AudioManagerService;
class MagazineBehaviour;
class MuzzleBehaviour;
class LaserBehaviour;
class GripBehaviour;
class ScopeAttachment;
class WeaponAttachmentManager;
class WeaponDamageController;

class Weapon : public WeaponBehaviour {
 public:
  // Cooldown of a bazooka between two shots, seconds.
  static constexpr float kBazookaCooldown = 30.0f;

  std::string weaponName;
  float multiplierMovementSpeed = 1;
  bool automatic = false;
  bool boltAction = false;
  bool isSniper = false;
  int shotCount = 1;               // pellets of one round [Limit: >= 1]
  float spread = 0.25f;            // degrees of random deviation [Limit: >= 0]
  float projectileImpulse = 400;   // m/s [Limit: > 0]
  int roundsPerMinutes = 200;      // the fit replaces it with the record's attack speed [Limit: > 0]
  bool cycledReload = false;
  bool canReloadWhenFull = true;
  bool automaticReloadOnEmpty = false;
  float automaticReloadOnEmptyDelay = 0.25f;
  bool canReloadAimed = true;
  // Reload speed factor, also the reload sound's pitch.
  float AnimationSpeedValue = 1;
  Transform* socketEjection = nullptr;
  // Casings are ejected only when set (the casing itself comes from the casing pool).
  bool casingTemplate = false;
  SceneObject* RocketObject = nullptr;  // the launcher's visible rocket, hidden on every shot
  std::shared_ptr<AnimatorController> controller;  // the arms' controller while this is held
  const AudioClip* audioClipHolster = nullptr;
  const AudioClip* audioClipUnholster = nullptr;
  const AudioClip* audioClipReload = nullptr;
  const AudioClip* audioClipReloadEmpty = nullptr;
  const AudioClip* audioClipReloadOpen = nullptr;
  const AudioClip* audioClipReloadInsert = nullptr;
  const AudioClip* audioClipReloadClose = nullptr;
  const AudioClip* audioClipFireEmpty = nullptr;
  const AudioClip* audioClipBoltAction = nullptr;
  // Where the reload sound plays; optional.
  AudioManagerService* audioService = nullptr;

  // Taken on creation from this object and the scene; the bullet spawn point may be wired by
  // the builder instead.
  Animator* animator = nullptr;
  WeaponAttachmentManager* attachmentManager = nullptr;
  WeaponDamageController* WDC = nullptr;
  Transform* playerCamera = nullptr;
  ScopeAttachment* scopeBehaviour = nullptr;
  MagazineBehaviour* magazineBehaviour = nullptr;
  MuzzleBehaviour* muzzleBehaviour = nullptr;
  LaserBehaviour* laserBehaviour = nullptr;
  GripBehaviour* gripBehaviour = nullptr;
  int ammunitionCurrent = 0;

  // The weapon's own animator controller: "Slide Back" and "Reloading", the fire and reload states.
  static std::shared_ptr<AnimatorController> MakeWeaponController();

  std::string_view GetWeaponName() const override { return weaponName; }
  bool HasAmmunition() const override { return ammunitionCurrent > 0; }
  bool IsFull() const override { return ammunitionCurrent == GetAmmunitionTotal(); }
  bool CanReloadWhenFull() const override { return canReloadWhenFull; }
  bool CanReloadAimed() const override { return canReloadAimed; }
  bool IsBoltAction() const override { return boltAction; }
  bool IsAutomatic() const { return automatic; }
  bool HasCycledReload() const override { return cycledReload; }
  float GetRateOfFire() const override { return static_cast<float>(roundsPerMinutes); }
  float GetProjectileSpeed() const override { return projectileImpulse; }
  // Launcher shells fly as bodies; everything else is a bullet whose ray decides at launch.
  bool HitsAtLaunch() const override;
  bool GetAutomaticallyReloadOnEmpty() const override { return automaticReloadOnEmpty; }
  float GetAutomaticallyReloadOnEmptyDelay() const override { return automaticReloadOnEmptyDelay; }
  int GetAmmunitionTotal() const override;
  int GetAmmunitionCurrent() const override { return ammunitionCurrent; }
  float GetMultiplierMovementSpeed() const override { return multiplierMovementSpeed; }
  float GetFieldOfViewMultiplierAim() const override;
  float GetFieldOfViewMultiplierAimWeapon() const override;
  WeaponAttachmentManagerBehaviour* GetAttachmentManager() const override;
  std::shared_ptr<AnimatorController> GetAnimatorController() const override { return controller; }
  Animator* GetAnimator() const { return animator; }
  MagazineBehaviour* GetMagazine() const { return magazineBehaviour; }

  void Fire(float spreadMultiplier) override;
  void Reload() override;
  void FillAmmunition(int amount) override;
  void SetSlideBack(int back) override;
  void EjectCasing() override;
  // canShoot false now and true again `time` seconds later, also when the weapon is put away
  // meanwhile (the ready time is kept, not a sequence a deactivation would end).
  void BazookaTimer(float time);
  bool slideBack() const { return slideBack_; }

  const AudioClip* GetAudioClipHolster() const override { return audioClipHolster; }
  const AudioClip* GetAudioClipUnholster() const override { return audioClipUnholster; }
  const AudioClip* GetAudioClipReload() const override { return audioClipReload; }
  const AudioClip* GetAudioClipReloadEmpty() const override { return audioClipReloadEmpty; }
  const AudioClip* GetAudioClipReloadOpen() const override { return audioClipReloadOpen; }
  const AudioClip* GetAudioClipReloadInsert() const override { return audioClipReloadInsert; }
  const AudioClip* GetAudioClipReloadClose() const override { return audioClipReloadClose; }
  const AudioClip* GetAudioClipFire() const override;
  const AudioClip* GetAudioClipFireEmpty() const override { return audioClipFireEmpty; }
  const AudioClip* GetAudioClipBoltAction() const override { return audioClipBoltAction; }

  void OnCreate() override;
  void OnEnable() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  void TakeAttachments();
  void RefreshCooldown();
  bool started_ = false;
  bool slideBack_ = false;
  double readyAt_ = -1;
};

}  // namespace gh
