#pragma once
// The bullet spawn offsets: the inventory (player) hands each weapon's two offsets over at every
// change, so it sits below both the player and the weapons.
#include "platform/core/Object.h"

namespace gh {

// Where bullets leave from: the character's bullet spawn point, at the hip or aimed.
class BulletOffsets : public Component {
 public:
  Vec3 weaponBulletOffsetStanding{0};
  Vec3 weaponBulletOffsetAiming{0};
  Transform* bullPosObject = nullptr;
  bool IHaveAimOffset = false;

  // Toggles the spawn point between the hip and the aiming offset.
  void SetOffset();
  // Puts the spawn point at the hip offset.
  void SetOnly();
  // At every weapon change: the new weapon's two offsets, then SetOnly.
  void GetOffsetsFromInventory(float standX, float standY, float standZ, float aimX, float aimY, float aimZ);
};

}  // namespace gh
