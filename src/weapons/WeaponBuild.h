#pragma once
// Makes the player's weapons from the weapon table: one scene object per weapon with its Weapon,
// damage controller, attachment manager and parts; and the casing the casing pool hands out.
#include "platform/core/Object.h"

namespace gh {

class AudioManagerService;
class MyPooler;
class Weapon;
struct WeaponEntry;

// A weapon `id` of the table under `parent`, with the entry's first record as its numbers until
// the fit from the save record replaces them. bulletSpawn is the character's spawn point.
Weapon* BuildWeapon(Scene& s, SceneObject* parent, const WeaponEntry& e, int id, int layer, Transform* bulletSpawn,
                    AudioManagerService* audio);

// A spent casing: it leaves the ejection socket sideways, falls, and goes back to its pool.
class Casing : public Component {
 public:
  float lifeTime = 1.2f;        // seconds [Limit: > 0]
  Vec3 ejectVelocity{1.6f, 1.4f, 0};  // local to the socket, m/s
  float gravity = 9.81f;

  void OnEnable() override;
  void OnUpdate() override;

 private:
  Vec3 velocity_{0};
  float age_ = 0;
};

// The casing pool's template.
void SetCasingTemplate(MyPooler& pooler, int layer);

}  // namespace gh
