/*
 * Derives a weapon's hit damage from its one base value and answers which material slots a skin
 * skips.
 */
#include "weapons/WeaponDamage.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Random.h"

namespace gh {

void WeaponDamageController::SetDamageValues() {
  // Single precision, in this order, so the values match the shop's figures exactly.
  const float d = static_cast<float>(MyDamage);
  // A base of 40 gives 40 - 30 = 10 here, 40 for the head and 18 as the body maximum.
  minDamage = d + (d / 100.0f) * -75.0f;
  maxDamage = d;
  maxDamageToBody = d + (d / 100.0f) * -55.0f;
}

void WeaponDamageController::UpdateDamageValue(int damageToAdd) {
  MyDamage += damageToAdd;
  SetDamageValues();
}

float WeaponDamageController::GetDamage() const {
  const float k = isExplosionProjectile ? 2.0f : 1.0f;
  // Doubling comes before truncation, so explosive body hits can be odd numbers.
  return std::trunc(Random::Range(minDamage * k, maxDamageToBody * k));
}

float WeaponDamageController::GetHeadshotDamage() const {
  const float head = std::trunc(maxDamage);
  return isExplosionProjectile ? head * 2.0f : head;
}

bool WeaponMaterialIDSpecifics::Ignores(int slot) const {
  return std::find(idsToIgnore.begin(), idsToIgnore.end(), slot) != idsToIgnore.end();
}

}  // namespace gh
