#pragma once
// The held weapon as the player's character, movement and presentation see it, and the two
// attachments they reach through it (the scope and the magazine). The weapons module implements
// these; until it does, the player module's stand-in weapon serves.
#include <memory>
#include <string_view>

#include "platform/core/Object.h"

namespace gh {

class AnimatorController;
class AudioClip;

// The fitted scope. Every multiplier is near 1; a weapon without a scope reads as all 1.
class ScopeBehaviour : public Component {
 public:
  virtual float GetMultiplierSpread() const { return 1; }
  virtual float GetMultiplierMouseSensitivity() const { return 1; }
  // World and weapon camera field of view factors when fully aimed.
  virtual float GetFieldOfViewMultiplierAim() const { return 1; }
  virtual float GetFieldOfViewMultiplierAimWeapon() const { return 1; }
  virtual float GetSwayMultiplier() const { return 1; }
  // Where the weapon sits while aimed through this scope, on top of the weapon's aiming offset.
  virtual Vec3 GetOffsetAimingLocation() const { return Vec3(0); }
  virtual Vec3 GetOffsetAimingRotation() const { return Vec3(0); }
  // Aiming started / stopped (the character calls these on the change only).
  virtual void OnAim() {}
  virtual void OnAimStop() {}
};

class WeaponAttachmentManagerBehaviour : public Component {
 public:
  virtual ScopeBehaviour* GetEquippedScope() const = 0;
  // The magazine's scene object (shown and hidden by reload animations); may be null.
  virtual SceneObject* GetEquippedMagazine() const = 0;
};

class WeaponBehaviour : public Component {
 public:
  // A launcher with a cooldown: while canShoot is false, fire shows a notice instead.
  bool isBazooka = false;
  bool canShoot = true;
  // Pumps after every shot, the last one too.
  bool isShotGun = false;
  // Set by the inventory: carried in the primary slot.
  bool isPrimary = false;
  // Local positions of the character's bullet spawn point for this weapon, from the hip and
  // aimed; the inventory hands them to the scene's BulletOffsets at every weapon change.
  Vec3 StandBulletOffset{0}, AimBulletOffset{0};

  // Short name for traces and the status line ("rifle").
  virtual std::string_view GetWeaponName() const { return name(); }

  virtual bool HasAmmunition() const = 0;
  virtual bool IsFull() const = 0;
  virtual bool CanReloadWhenFull() const = 0;
  virtual bool CanReloadAimed() const = 0;
  virtual bool IsBoltAction() const = 0;
  // Loads shell by shell (the reload loops until full).
  virtual bool HasCycledReload() const = 0;
  // Rounds per minute. [Limit: > 0]
  virtual float GetRateOfFire() const = 0;
  virtual bool GetAutomaticallyReloadOnEmpty() const = 0;
  virtual float GetAutomaticallyReloadOnEmptyDelay() const { return 0.25f; }
  virtual int GetAmmunitionTotal() const = 0;    // magazine size
  virtual int GetAmmunitionCurrent() const = 0;  // rounds in the magazine
  // Factor on every movement speed while held.
  virtual float GetMultiplierMovementSpeed() const { return 1; }
  // Speed a shot leaves at, m/s; 0: none known.
  virtual float GetProjectileSpeed() const { return 0; }
  // The shot's mark is settled along the sight line as it leaves (a ray), so a moving target is
  // hit where it stands then, not where the flight would meet it.
  virtual bool HitsAtLaunch() const { return true; }
  // The scope's factors (1 without a scope).
  virtual float GetFieldOfViewMultiplierAim() const;
  virtual float GetFieldOfViewMultiplierAimWeapon() const;
  virtual WeaponAttachmentManagerBehaviour* GetAttachmentManager() const { return nullptr; }
  // The arms animator's controller for this weapon (its states raise the animation events).
  virtual std::shared_ptr<AnimatorController> GetAnimatorController() const = 0;

  // Spends a round and sends a shot; spreadMultiplier scales the random spread.
  virtual void Fire(float spreadMultiplier) = 0;
  // The weapon's own part of a reload (its animator); rounds arrive through FillAmmunition.
  virtual void Reload() = 0;
  // amount 0 fills the magazine.
  virtual void FillAmmunition(int amount) = 0;
  virtual void SetSlideBack(int back) = 0;
  virtual void EjectCasing() = 0;

  // Action sounds, played by the arms animator's state hooks; null: no sound.
  virtual const AudioClip* GetAudioClipHolster() const { return nullptr; }
  virtual const AudioClip* GetAudioClipUnholster() const { return nullptr; }
  virtual const AudioClip* GetAudioClipReload() const { return nullptr; }
  virtual const AudioClip* GetAudioClipReloadEmpty() const { return nullptr; }
  virtual const AudioClip* GetAudioClipReloadOpen() const { return nullptr; }
  virtual const AudioClip* GetAudioClipReloadInsert() const { return nullptr; }
  virtual const AudioClip* GetAudioClipReloadClose() const { return nullptr; }
  virtual const AudioClip* GetAudioClipFire() const { return nullptr; }
  virtual const AudioClip* GetAudioClipFireEmpty() const { return nullptr; }
  virtual const AudioClip* GetAudioClipBoltAction() const { return nullptr; }
};

inline float WeaponBehaviour::GetFieldOfViewMultiplierAim() const {
  const WeaponAttachmentManagerBehaviour* m = GetAttachmentManager();
  const ScopeBehaviour* s = m ? m->GetEquippedScope() : nullptr;
  return s ? s->GetFieldOfViewMultiplierAim() : 1.0f;
}
inline float WeaponBehaviour::GetFieldOfViewMultiplierAimWeapon() const {
  const WeaponAttachmentManagerBehaviour* m = GetAttachmentManager();
  const ScopeBehaviour* s = m ? m->GetEquippedScope() : nullptr;
  return s ? s->GetFieldOfViewMultiplierAimWeapon() : 1.0f;
}

}  // namespace gh
