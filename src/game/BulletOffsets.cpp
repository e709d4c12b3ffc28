/*
 * Moves the bullet spawn point between two stored local offsets; a weapon change replaces both and
 * ends on the standing one.
 */
#include "game/BulletOffsets.h"

namespace gh {

void BulletOffsets::SetOffset() {
  // The flag is read before it flips: false places the aiming offset, true the standing one.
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

}  // namespace gh
