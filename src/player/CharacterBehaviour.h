#pragma once
// The player character as the weapon, the movement, the procedural motions and the action sounds
// read it. Character implements it.
#include <vector>

#include "platform/core/Object.h"

namespace gh {

class AudioClip;
class Camera;
class Inventory;

class CharacterBehaviour : public Component {
 public:
  Transform* spawnBulletPosition = nullptr;  // where every shot leaves, and its direction
  Transform* headT = nullptr;                // zombies look here
  Transform* headTOffsetObject = nullptr;    // the zombies' second look target (head-hit jerk)

  virtual int GetShotsFired() const = 0;
  virtual bool IsLowered() const = 0;
  virtual Camera* GetCameraWorld() const = 0;
  virtual Camera* GetCameraDepth() const = 0;
  virtual Inventory* GetInventory() const = 0;
  virtual int GetGrenadesCurrent() const = 0;
  virtual int GetGrenadesTotal() const = 0;
  virtual bool IsRunning() const = 0;
  virtual bool IsHolstered() const = 0;
  virtual bool IsCrouching() const = 0;
  virtual bool IsReloading() const = 0;
  virtual bool IsThrowingGrenade() const = 0;
  virtual bool IsAiming() const = 0;
  virtual bool IsCursorLocked() const = 0;
  virtual bool IsTutorialTextVisible() const = 0;
  virtual Vec2 GetInputMovement() const = 0;
  virtual Vec2 GetInputLook() const = 0;
  virtual const std::vector<const AudioClip*>& GetAudioClipsGrenadeThrow() const = 0;
  virtual const std::vector<const AudioClip*>& GetAudioClipsMelee() const = 0;
  virtual bool IsInspecting() const = 0;
  virtual bool IsHoldingButtonFire() const = 0;
};

}  // namespace gh
