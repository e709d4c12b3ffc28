#pragma once
// The game scene's object pools: bullets, launcher shells, grenades, explosions, impact effects,
// decals and casings are made once on the first frame and borrowed by the weapons, so nothing of
// these kinds is created or destroyed during play. A pool hands out the first idle object (Get:
// bullets must not be cut short) or the next one of its ring (GetLooped: the oldest decal moves).
#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace gh {

class AudioClip;
class AudioManagerService;
class AudioSource;
class Camera;

// Makes one fresh copy of a pool's object (the scene's template for that pool); the pool stores
// the copy inactive so that it counts as idle. index is the copy's place in the pool.
using PoolTemplate = std::function<SceneObject*(Scene& scene, int index)>;

class CustomPooler : public Component {
 public:
  // In creation order.
  std::vector<SceneObject*> PooledObjects;
  int loopId = -1;
  // The pool's name in the trace ("_BulletPool").
  std::string_view poolName = "pool";

  // Appends Capacity copies made by obj, inactive. [Limit: Capacity >= 0]
  void Spawn(const PoolTemplate& obj, int Capacity);
  // The first copy, in list order, not active in the scene; nullptr when all are in use (the
  // caller skips its effect; traced as effect_skipped).
  SceneObject* Get();
  // The next copy of the ring, wrapping (the first call gives index 0), in use or not; nullptr
  // only for an empty pool.
  SceneObject* GetLooped();
  // Deactivates obj: it is idle again.
  void Release(SceneObject* obj);
  int ActiveCount() const;
  // Get would answer a copy (asks without taking, so nothing is traced).
  bool HasIdle() const;
};

// Which pool, in the order the pools are filled.
enum class PoolKind : int {
  Bullet,
  Rocket,
  Grenade,
  HandGrenade,
  BigExplosion,
  SmallExplosion,
  BloodDecal,
  BulletHole,
  BloodExplosion,
  ConcreteHit,
  MetalHit,
  CasingBullet,
  Count
};
inline constexpr int kPoolKinds = static_cast<int>(PoolKind::Count);

class MyPooler : public Component {
 public:
  static inline MyPooler* Instance = nullptr;
  // Copies of each pool, by PoolKind.
  static constexpr std::array<int, kPoolKinds> kCopies{45, 3, 3, 3, 3, 20, 30, 30, 20, 20, 20, 30};
  // Pool names, by PoolKind.
  static std::string_view PoolName(PoolKind kind);

  Camera* camMain = nullptr;
  CustomPooler* _BulletPool = nullptr;
  CustomPooler* _RocketPool = nullptr;
  CustomPooler* _GrenadePool = nullptr;
  CustomPooler* _HandGrenadePool = nullptr;
  CustomPooler* _BloodDecalPool = nullptr;
  CustomPooler* _BigExplosionPool = nullptr;
  CustomPooler* _SmallExplosionPool = nullptr;
  CustomPooler* _BloodExplosionPool = nullptr;
  CustomPooler* _CasingBulletPool = nullptr;
  CustomPooler* _BulletHolePool = nullptr;
  CustomPooler* _ConcreteHitPool = nullptr;
  CustomPooler* _MetalHitPool = nullptr;
  // Set by the scene, by PoolKind; a pool without a template stays empty (its Get answers none).
  std::array<PoolTemplate, kPoolKinds> templates;
  // The ring of one-shot audio sources is the player rig's audio service's (one ring for the
  // scene): the pooler fills it after the pools and hands its sources out.
  AudioManagerService* audioService = nullptr;

  CustomPooler* Pool(PoolKind kind) const;
  // The next audio source of the ring (wrapping, in use or not); nullptr without the service.
  AudioSource* GetAudio();
  // Stops the source and deactivates its object.
  void ReleaseAudioSource(AudioSource* AS);
  // A one-shot sound at a point in the world through the ring (it returns once finished).
  void PlayAt(const AudioClip* clip, Vec3 where, float volume = 1);
  bool filled() const { return filled_; }

  void OnCreate() override;
  void OnStart() override;

 private:
  void Fill();
  bool filled_ = false;
};

}  // namespace gh
