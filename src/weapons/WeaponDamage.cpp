#include "weapons/WeaponDamage.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Random.h"

namespace gh {

void WeaponDamageController::SetDamageValues() {
  // Single precision, in this order, so the values match the shop's figures exactly.
  const float d = static_cast<float>(MyDamage);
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
  return std::trunc(Random::Range(minDamage * k, maxDamageToBody * k));
}

float WeaponDamageController::GetHeadshotDamage() const {
  const float head = std::trunc(maxDamage);
  return isExplosionProjectile ? head * 2.0f : head;
}

void BulletOffsets::SetOffset() {
  if (bullPosObject) bullPosObject->SetLocalPosition(IHaveAimOffset ? weaponBulletOffsetStanding : weaponBulletOffsetAiming);
  IHaveAimOffset = !IHaveAimOffset;
}

void BulletOffsets::SetOnly() {
  if (!bullPosObject) return;
  bullPosObject->SetLocalPosition(weaponBulletOffsetAiming);
  bullPosObject->SetLocalPosition(weaponBulletOffsetStanding);
}

void BulletOffsets::GetOffsetsFromInventory(float sx, float sy, float sz, float ax, float ay, float az) {
  weaponBulletOffsetStanding = Vec3(sx, sy, sz);
  weaponBulletOffsetAiming = Vec3(ax, ay, az);
  SetOnly();
}

bool WeaponMaterialIDSpecifics::Ignores(int slot) const {
  return std::find(idsToIgnore.begin(), idsToIgnore.end(), slot) != idsToIgnore.end();
}

}  // namespace gh
