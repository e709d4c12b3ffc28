#pragma once
// A weapon's interchangeable parts and the manager that fits them.
//
// The parts (scope, muzzle device, laser, grip, magazine) are components on child objects of the
// weapon; WeaponAttachmentManager holds one array per kind, of which at most one entry is shown.
// In the game scene (build index 2) it fits the weapon on creation from the weapon's save record:
// parts, damage, rate of fire, the upgrade tiers and the skin. In the menus the shop calls the
// pick operations, which toggle a part and store it in the shop entry's record.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/WeaponBehaviour.h"
#include "persistence/SaveRecords.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace gh {

class AudioClip;
class Image;
class LineRenderer;
class Material;
class MeshRenderer;
class ParticleSystem;
struct Sprite;

inline constexpr int kGameSceneIndex = 2;

// Kinds of the shop's attachment ring (EquippedUIManager).
enum class AttachmentType { muzzle = 0, scope = 1, grip = 2, laser = 3 };

class AttachmentBehaviour : public Component {
 public:
  const Sprite* sprite = nullptr;  // the HUD's and the shop's picture of the part
  const Sprite* GetSprite() const { return sprite; }
};

// The scope the character and the camera ask through ScopeBehaviour, with the table's values.
class ScopeAttachment : public ScopeBehaviour {
 public:
  const Sprite* sprite = nullptr;
  float fieldOfViewMultiplierAim = 1;        // [Limit: > 0]
  float fieldOfViewMultiplierAimWeapon = 1;  // [Limit: > 0]
  float multiplierSpread = 1;                // 0 shoots straight while aimed
  float multiplierMouseSensitivity = 1;
  float swayMultiplier = 1;
  Vec3 offsetAimingLocation{0};
  Vec3 offsetAimingRotation{0};
  // While aimed, slot materialIndex of `lens` shows materialHidden (the sight leaves the view).
  MeshRenderer* lens = nullptr;
  int materialIndex = -1;
  std::shared_ptr<Material> materialHidden;

  const Sprite* GetSprite() const { return sprite; }
  float GetFieldOfViewMultiplierAim() const override { return fieldOfViewMultiplierAim; }
  float GetFieldOfViewMultiplierAimWeapon() const override { return fieldOfViewMultiplierAimWeapon; }
  float GetMultiplierSpread() const override { return multiplierSpread; }
  float GetMultiplierMouseSensitivity() const override { return multiplierMouseSensitivity; }
  float GetSwayMultiplier() const override { return swayMultiplier; }
  Vec3 GetOffsetAimingLocation() const override { return offsetAimingLocation; }
  Vec3 GetOffsetAimingRotation() const override { return offsetAimingRotation; }
  void OnAim() override;
  void OnAimStop() override;

 private:
  std::shared_ptr<Material> materialDefault_;
};

class MuzzleBehaviour : public AttachmentBehaviour {
 public:
  const AudioClip* audioClipFire = nullptr;
  bool useMultipleAudio = false;
  std::vector<const AudioClip*> multipleAudioClips;  // filled at scene build
  ParticleSystem* flashParticles = nullptr;          // none: a silenced muzzle shows no flash
  int flashCount = 6;                                // particles per shot

  // Several fire sounds: one at random on every request, kept as the current one.
  const AudioClip* GetAudioClipFire();
  void Effect();
};

class LaserBehaviour : public AttachmentBehaviour {
 public:
  LineRenderer* beam = nullptr;
  float beamLength = 60;  // metres, shortened to what the beam meets [Limit: > 0]
  LayerMask mask = ~0u;

  void OnEnable() override;
  void OnLateUpdate() override;
  // Where the beam ends this frame.
  Vec3 beamEnd() const { return end_; }

 private:
  Vec3 end_{0};
};

class GripBehaviour : public AttachmentBehaviour {};

class MagazineBehaviour : public AttachmentBehaviour {
 public:
  int ammunitionTotal = 10;  // [Limit: >= 1]
  int GetAmmunitionTotal() const { return ammunitionTotal; }
};

// Both hide every entry; Active then shows entry id. Both answer entry id, or none when the
// array is empty or id lies outside it (so -99 hides all and answers none).
template <class T> T* SelectAndSetInactive(const std::vector<T*>& array, int id) {
  for (T* e : array)
    if (e) e->object()->SetActive(false);
  if (id < 0 || id >= static_cast<int>(array.size())) return nullptr;
  return array[static_cast<std::size_t>(id)];
}
template <class T> T* SelectAndSetActive(const std::vector<T*>& array, int id) {
  T* e = SelectAndSetInactive(array, id);
  if (e) e->object()->SetActive(true);
  return e;
}

// The sums the upgrade tiers of a record give.
struct UpgradeTiers {
  float reloadTime = 0;         // +0.2 per speed tier
  float attackSpeed = 0;        // rounds per minute, (1000 - attackSpeed) / 5 per speed tier
  float aimingRotation = 0;     // -0.2 per recoil tier, on the aiming recoil's rotationMultiplier
  int damage = 0;               // +20 per damage tier
};
// considerLevel false: every tier field; true: only the one of the record's level bracket
// (none below 10, level10 for 10..19, ... level50 from 50).
UpgradeTiers TiersOf(const WeaponData& wData, bool considerLevel);

class WeaponAttachmentManager : public WeaponAttachmentManagerBehaviour {
 public:
  ScopeAttachment* scopeDefaultBehaviour = nullptr;
  std::vector<ScopeAttachment*> scopeArray;
  std::vector<MuzzleBehaviour*> muzzleArray;    // entry 0 is also the hidden default muzzle
  std::vector<LaserBehaviour*> laserArray;
  std::vector<GripBehaviour*> gripArray;
  std::vector<MagazineBehaviour*> magazineArray;  // entry 0 is the magazine in use

  ScopeAttachment* scopeBehaviour = nullptr;
  MuzzleBehaviour* muzzleBehaviour = nullptr;
  LaserBehaviour* laserBehaviour = nullptr;
  GripBehaviour* gripBehaviour = nullptr;
  MagazineBehaviour* magazineBehaviour = nullptr;

  int lastMuzzle = kNoneId, lastScope = kNoneId, lastLaser = kNoneId, lastGrip = kNoneId, lastMag = kNoneId;
  int sceneID = -1;
  bool isPrimary = true;
  // The weapon's table id; when set, a selection naming another weapon is not fitted to this one.
  int weaponID = kNoneId;
  WeaponDataPtr savedWeaponData;
  float reloadTimeUpgrades = 0;
  float attackSpeedUpgrades = 0;

  // What the fit reaches beyond this object, wired by the scene builder: the weapon's rate of
  // fire, its damage controller (MyDamage and the damage derivation), the aiming
  // rotationMultiplier of the scene's shared recoil record (shared on purpose: a recoil tier
  // steadies both carried weapons), the skin materials and the menus' attachment ring.
  struct Links {
    int* roundsPerMinutes = nullptr;
    int* MyDamage = nullptr;
    std::function<void()> deriveDamage;
    float* aimingRotationMultiplier = nullptr;
    std::function<std::shared_ptr<Material>(int)> materialOfSkin;  // GetMaterialBasedOnId
    MeshRenderer* body = nullptr;                                  // the weapon's body mesh
    const std::vector<int>* idsToIgnore = nullptr;                 // body slots a skin leaves alone
    std::function<void(AttachmentType, bool)> pickUiAttachmentCircle;
  } links;

  void OnCreate() override;

  ScopeAttachment* GetEquippedScope() const override { return scopeBehaviour; }
  ScopeAttachment* GetEquippedScopeDefault() const { return scopeDefaultBehaviour; }
  MuzzleBehaviour* GetEquippedMuzzle() const { return muzzleBehaviour; }
  LaserBehaviour* GetEquippedLaser() const { return laserBehaviour; }
  GripBehaviour* GetEquippedGrip() const { return gripBehaviour; }
  // The magazine's object, as the reload animations show and hide it.
  SceneObject* GetEquippedMagazine() const override { return magazineBehaviour ? magazineBehaviour->object() : nullptr; }
  MagazineBehaviour* GetEquippedMagazineBehaviour() const { return magazineBehaviour; }
  const WeaponDataPtr& GetSavedData() const { return savedWeaponData; }
  float GetEquippedUprades_ReloadTime() const { return reloadTimeUpgrades; }
  float GetEquippedUpgrades_Attackspeed() const { return attackSpeedUpgrades; }

  // The game scene's fit (creation runs it): parts, damage, tiers, rate of fire and skin from
  // the record of the saved selection for this slot; default scope and no muzzle without one.
  void FitFromSaveRecord();
  void PickUpgradesBasedOnSavedData(const WeaponData& wData, bool considerLevel);

  // Toggles: picking the fitted part again removes it. `entry` is the shop entry's record
  // (nullptr on the customisation screen: nothing tinted or stored); a change is saved with it.
  void PickMuzzle(int id, WeaponData* entry = nullptr, std::shared_ptr<Material> pickedMaterial = nullptr);
  void PickScope(int id, WeaponData* entry = nullptr, std::shared_ptr<Material> pickedMaterial = nullptr);
  void PickLaser(int id, WeaponData* entry = nullptr, std::shared_ptr<Material> pickedMaterial = nullptr);
  void PickGrip(int id, WeaponData* entry = nullptr);
  void PickMagazine(int id);
  // Fit a stored part as the shop shows a weapon: no toggle, nothing stored.
  void PickMuzzlePrivate(int id, const WeaponData* entry = nullptr, std::shared_ptr<Material> m = nullptr);
  void PickScopePrivate(int id, const WeaponData* entry = nullptr, std::shared_ptr<Material> m = nullptr);
  void PickLaserPrivate(int id, const WeaponData* entry = nullptr, std::shared_ptr<Material> m = nullptr);
  void PickGripPrivate(int id);
  void PickMaterialOnAllPickedAttachments(int scopeID, int laserID, int muzzleID, const std::shared_ptr<Material>& m);
  // Waits 0.1 s, then skins the body (slots not in idsToIgnore) and the fitted parts.
  Sequence PickMaterialOnWeapon(int matID);

 private:
  void Ring(AttachmentType t, bool pick) const;
};

// The HUD's picture of the equipped weapon and its fitted parts, drawn every frame.
class ImageWeapon : public Component {
 public:
  Color imageColor = Colors::White;
  Image* imageWeaponBody = nullptr;
  Image* imageWeaponGrip = nullptr;
  Image* imageWeaponLaser = nullptr;
  Image* imageWeaponMuzzle = nullptr;
  Image* imageWeaponMagazine = nullptr;
  Image* imageWeaponScope = nullptr;
  Image* imageWeaponScopeDefault = nullptr;

  void OnCreate() override;
  // The HUD calls it with the equipped weapon's picture and attachment manager.
  void Draw(const Sprite* spriteBody, const WeaponAttachmentManager* wam);

 private:
  std::vector<Image*> images_;  // every image on this object, gathered once
};

}  // namespace gh
