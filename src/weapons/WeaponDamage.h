#pragma once
// Small components beside each weapon or in the game scene: the weapon's damage controller (body
// and head damage from the weapon's damage value), the bullet spawn offsets, the holder of the
// scene's shared recoil record, and a weapon's material slots that skins leave alone.
#include <string>
#include <vector>

#include "game/BulletOffsets.h"
#include "game/RecoilData.h"
#include "platform/core/Object.h"

namespace gh {

class WeaponDamageController : public Component {
 public:
  // The weapon's damage value: from its save record and upgrades. [Limit: >= 0]
  int MyDamage = 0;
  float minDamage = 0;        // least body-hit damage
  float maxDamage = 0;        // head-hit damage
  float maxDamageToBody = 0;  // greatest body-hit damage
  // Explosive bullets (the power-up): damage doubles and bullets burst where they hit.
  bool isExplosionProjectile = false;
  // The weapon's name, for the trace of its hits and kills.
  std::string weaponName;

  // Derives the three damage values from MyDamage: 25 %, 100 % and 45 % of it. Runs on the first
  // frame and again after upgrades are applied.
  void SetDamageValues();
  // MyDamage += damageToAdd, then the values again (weapon level rewards).
  void UpdateDamageValue(int damageToAdd);
  // A body hit: a uniform draw from minDamage to maxDamageToBody (doubled with explosive
  // bullets), truncated toward zero.
  float GetDamage() const;
  // A head hit: maxDamage truncated, doubled with explosive bullets.
  float GetHeadshotDamage() const;

  void OnStart() override { SetDamageValues(); }
};

// The scene's recoil record, shared by all the player's weapons.
class RecoilHolder : public Component {
 public:
  RecoilData recoilData;
};

// Material slots of a weapon's body mesh that a skin does not recolour.
class WeaponMaterialIDSpecifics : public Component {
 public:
  std::vector<int> idsToIgnore;
  bool Ignores(int slot) const;
};

}  // namespace gh
