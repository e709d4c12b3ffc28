#pragma once
// The physics service of a scene: one Bullet world, stepped at the fixed 0.02 s by the frame
// loop (OnFixedStep: pose sync, step, pose write-back, trigger and contact reports), plus the
// queries game code uses (scene().physics()). Queries see transforms as of the last step (or the
// last SyncTransforms) and every collider enabled since.
//
// Settings that a project sets once (gravity, the 32 x 32 layer collision matrix, whether
// queries hit triggers) are process-wide; ignored collider pairs belong to the colliders' scene.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/Layers.h"
#include "platform/core/Scene.h"

namespace gh {

class Collider;
class Rigidbody;
namespace phys {
class World;
}

enum class QueryTriggerInteraction : uint8_t { UseGlobal, Ignore, Collide };

// Every layer except "Ignore Raycast" (2).
inline constexpr LayerMask kDefaultRaycastLayers = ~Layers::Bit(2);
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's rigid body, if any
  Transform* transform = nullptr;  // that body's transform, else the collider's
};

class Physics : public SceneService {
 public:
  static constexpr bool kPlatformService = true;
  explicit Physics(Scene& scene);
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // ---- process-wide settings
  static Vec3 gravity();
  static void SetGravity(Vec3 g);
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool on);
  // On: every query syncs moved transforms first (slower).
  static bool autoSyncTransforms();
  static void SetAutoSyncTransforms(bool on);
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  // Gravity, matrix and flags back to their defaults (tests).
  static void ResetSettings();

  // ---- pairs of colliders that never touch (their scene's world)
  static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
  static bool GetIgnoreCollision(const Collider* a, const Collider* b);

  // ---- queries on this scene's world (scene().physics().Raycast(...)). A ray or shape that starts inside a collider does not
  // report it. Directions need not be normalised.
  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerMask layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                      LayerMask layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider along the ray (its nearest hit), nearest first. Returns the count.
  int RaycastAll(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& hits, float maxDistance = kInfinity,
                        LayerMask layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Colliders overlapping the sphere / box; results is cleared first. Returns the count.
  int OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& results, LayerMask layerMask = kAllLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  int OverlapBox(Vec3 center, Vec3 halfExtents, std::vector<Collider*>& results, Quat orientation = kIdentity,
                        LayerMask layerMask = kAllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool CheckSphere(Vec3 center, float radius, LayerMask layerMask = kDefaultRaycastLayers,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool CheckBox(Vec3 center, Vec3 halfExtents, Quat orientation = kIdentity,
                       LayerMask layerMask = kDefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Pushes transforms moved by code into this world now.
  void SyncTransforms();

  // Heap allocations Bullet has made so far in this process (steady-state checks).
  static uint64_t bulletAllocations();
  // Sets aside what `count` more bodies or colliders take from Bullet when they join this world
  // (called at scene start for the pooled ones that join mid-play).
  void ReserveBodies(int count);

  // One step of this world: what OnFixedStep does.
  void Simulate(float dt);
  void OnFixedStep(float dt) override { Simulate(dt); }
  // Interpolated bodies: poses between the last two steps.
  void OnPreUpdate(float dt) override;

  Scene& scene() const { return scene_; }

 private:
  // Engine side: the components register with the world.
  friend class Collider;
  friend class Rigidbody;
  friend class Joint;
  friend struct PhysicsBenchAccess;  // bench_physics builds its raw-Bullet baseline from the world
  phys::World& world() const { return *world_; }
  // The world queries run on, brought up to date.
  phys::World& QueryWorld();

  Scene& scene_;
  std::unique_ptr<phys::World> world_;
};

}  // namespace gh
