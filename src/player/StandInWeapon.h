#pragma once
// A plain weapon for the player until the weapons module brings the real ones: a magazine, a
// rate of fire, bolt or pump cycles, shell-by-shell loading, and the clip times of its actions. It fires
// no bullets; a shot only spends a round. Its arms controller is the first-person rig's, made from
// the test rifle's record at this weapon's clip times.
#include <memory>
#include <string>

#include "game/WeaponBehaviour.h"
#include "player/WeaponAnimationData.h"

namespace gh {

class AnimatorController;

// Seconds of each arms clip. [Limit: > 0]
struct WeaponClipTimes {
  float fire = 0.1f;
  float fireEmpty = 0.2f;
  float reload = 2.0f;
  float reloadEmpty = 2.4f;
  float reloadOpen = 0.4f;    // shell-by-shell: opening
  float reloadInsert = 0.5f;  // one shell
  float reloadClose = 0.4f;
  float inspect = 3.0f;
  float holster = 0.3f;
  float unholster = 0.4f;
  float grenadeThrow = 1.1f;
  float bolt = 0.8f;          // bolt or pump cycle after a shot
};

// The rifle's arms record with each clip stretched to these lengths (its events and sound
// delays move with it), so every weapon plays the same actions at its own pace.
WeaponAnimationData AnimationWithClipTimes(const WeaponAnimationData& base, const WeaponClipTimes& t);

class StandInWeapon : public WeaponBehaviour {
 public:
  std::string weaponName = "rifle";
  int ammunitionTotal = 30;
  int ammunitionCurrent = 30;
  float rateOfFire = 600;  // rounds per minute
  bool boltAction = false;
  bool cycledReload = false;
  bool reloadWhenFull = false;
  bool reloadAimed = true;
  bool automaticReloadOnEmpty = false;
  float automaticReloadOnEmptyDelay = 0.25f;
  float movementSpeedMultiplier = 1;
  WeaponClipTimes clips;
  WeaponAttachmentManagerBehaviour* attachments = nullptr;
  int shotsSpent = 0;  // every Fire, for tests and the bench

  std::string_view GetWeaponName() const override { return weaponName; }
  bool HasAmmunition() const override { return ammunitionCurrent > 0; }
  bool IsFull() const override { return ammunitionCurrent >= ammunitionTotal; }
  bool CanReloadWhenFull() const override { return reloadWhenFull; }
  bool CanReloadAimed() const override { return reloadAimed; }
  bool IsBoltAction() const override { return boltAction; }
  bool HasCycledReload() const override { return cycledReload; }
  float GetRateOfFire() const override { return rateOfFire; }
  bool GetAutomaticallyReloadOnEmpty() const override { return automaticReloadOnEmpty; }
  float GetAutomaticallyReloadOnEmptyDelay() const override { return automaticReloadOnEmptyDelay; }
  int GetAmmunitionTotal() const override { return ammunitionTotal; }
  int GetAmmunitionCurrent() const override { return ammunitionCurrent; }
  float GetMultiplierMovementSpeed() const override { return movementSpeedMultiplier; }
  WeaponAttachmentManagerBehaviour* GetAttachmentManager() const override { return attachments; }
  std::shared_ptr<AnimatorController> GetAnimatorController() const override;

  void Fire(float spreadMultiplier) override;
  void Reload() override {}
  void FillAmmunition(int amount) override;
  void SetSlideBack(int) override {}
  void EjectCasing() override {}

 private:
  mutable std::shared_ptr<AnimatorController> controller_;
};

}  // namespace gh
