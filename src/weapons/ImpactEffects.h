#pragma once
// What a bullet leaves where it strikes, all borrowed from the scene's pools: blood decals on
// bones, blood bursts, concrete bursts with a bullet hole, metal sparks, and the small explosion
// of explosive bullets (an effect only: a sound and a flash, no damage). Also the two props a
// shot only flags: practice targets (isHit) and explosive barrels (explode).
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace gh {

class AudioClip;
class CustomPooler;
class MyPooler;

// On every pooled effect's object. Each activation shows it again; with a life time it returns
// itself to its pool when that has passed (the effects taken with Get would otherwise stay taken).
class ImpactEffect : public Component {
 public:
  enum class Kind { Burst, BulletHole, BloodDecal };
  Kind kind = Kind::Burst;
  float lifeTime = 1.0f;  // seconds; 0: stays until the ring reuses it [Limit: >= 0]
  CustomPooler* pool = nullptr;
  // One is played at random on each activation, through the scene's audio ring.
  std::vector<const AudioClip*> sounds;
  float volume = 1;

  float age() const { return age_; }
  void OnEnable() override;
  void OnUpdate() override;

 private:
  float age_ = 0;
};

// A practice target: a shot marks it hit; it tips back and stands up again after resetAfter.
class PracticeTarget : public Component {
 public:
  bool isHit = false;
  float resetAfter = 3.0f;  // [Limit: > 0]
  Transform* board = nullptr;  // tips about its base

  void OnUpdate() override;

 private:
  float down_ = 0;
};

// An explosive barrel: a shot sets explode, which the explosives act on.
class ExplosiveBarrel : public Component {
 public:
  bool explode = false;
};

// The scene's templates for the impact pools (bullets, small explosions, blood decals, bullet
// holes, blood bursts, concrete and metal hits). bulletLayer is the layer the bullets sit on;
// their rays skip rayIgnore.
void SetImpactTemplates(MyPooler& pooler, int bulletLayer, uint32_t rayIgnore);

// A practice target or an explosive barrel standing at `at` (its foot), turned by yaw degrees.
SceneObject* BuildPracticeTarget(Scene& s, const std::string& name, SceneObject* parent, Vec3 at, float yaw);
SceneObject* BuildExplosiveBarrel(Scene& s, const std::string& name, SceneObject* parent, Vec3 at);

}  // namespace gh
