#pragma once
// Engine side of the physics module: the Bullet world and the per-component states behind the
// thin handles. Included only by this module's .cpp files; nothing outside sees Bullet.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Slab.h"
#include "platform/physics/Broadphase.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace gh::phys {

inline btVector3 Bt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 G(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion Bt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat G(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform Bt(Vec3 p, Quat q) { return btTransform(Bt(q), Bt(p)); }

// Process-wide settings (see Physics.h).
struct Settings {
  Vec3 gravity{0, -9.81f, 0};
  std::array<LayerMask, 32> collides{};  // collides[a] bit b: layers a and b touch
  uint32_t matrixVersion = 1;
  bool queriesHitTriggers = true;
  bool autoSyncTransforms = false;
  Settings() { collides.fill(kAllLayers); }
};
Settings& GlobalSettings();
inline bool LayersCollide(int a, int b) {
  return a >= 0 && a < 32 && b >= 0 && b < 32 && ((GlobalSettings().collides[a] >> b) & 1u);
}
inline bool LayerBitsCollide(LayerMask a, LayerMask b) {
  const auto& m = GlobalSettings().collides;
  for (int i = 0; i < 32 && a; ++i, a >>= 1)
    if ((a & 1u) && (m[i] & b)) return true;
  return false;
}

struct ColliderState;
struct BodyState;
struct JointState;

enum class Motion : uint8_t { Static, Kinematic, Dynamic };

// Broadphase groups: one bit per kind of object (the masks are in World.cpp).
enum Group : int {
  kDynamicSolid = 1,
  kKinematicSolid = 2,
  kKinematicTrigger = 4,
  kStaticSolid = 8,
  kStaticTrigger = 16,
};

// What a btCollisionObject stands for (its user pointer).
struct ObjectInfo {
  Motion motion = Motion::Static;
  bool trigger = false;
  bool controller = false;
  bool collides = true;          // detectCollisions
  LayerMask layerBits = 0;       // layers of the colliders it carries
  BodyState* body = nullptr;     // the rigid body it is or belongs to
  ColliderState* single = nullptr;  // set when it carries exactly one collider
};

struct Frame {
  Vec3 p{0};
  Quat q{1, 0, 0, 0};
};

// Scaled dimensions of a primitive, in its own frame (capsules along local Y).
struct Dims {
  Vec3 half{0.5f};      // box
  float radius = 0.5f;  // sphere, capsule
  float cylinder = 0;   // capsule: half the straight part
};

struct ColliderState {
  GH_SLAB_ALLOCATED(ColliderState)
  explicit ColliderState(Collider* c);
  ~ColliderState();

  Collider* owner;
  World* world = nullptr;
  uint32_t id;
  bool registered = false;
  bool queued = false;          // in World::dirtyColliders_
  bool placementDirty = true;   // attachment, trigger flag or layer changed
  bool shapeDirty = true;
  bool inWorld = false;         // as an object of its own

  // Sync (read for every collider every step: kept together at the front).
  const SceneObject* host = nullptr;  // owner->object(), set on registration
  int layer = 0;
  uint64_t sig = 0;     // pose signature of the object chain (standalone)
  uint64_t topo = 0;    // parent chain signature
  uint64_t relSig = 0;  // chain up to the body object (body children)
  uint32_t stamp = 0;   // de-duplication in queries
  BodyState* body = nullptr;

  // Shape, built in place so that size changes never reallocate.
  alignas(16) unsigned char slot[256];
  btCollisionShape* shape = nullptr;  // primitive in slot, or meshShape
  std::unique_ptr<btTriangleIndexVertexArray> meshArrays;
  std::unique_ptr<btBvhTriangleMeshShape> meshShape;
  std::vector<btScalar> meshVerts;
  std::vector<int> meshIndices;
  Dims dims;
  Vec3 scale{1};  // lossy scale the shape was built for

  // Placement: a child of a body's shape, or an object of its own.
  Rigidbody* attached = nullptr;
  btTransform childLocal = btTransform::getIdentity();  // collider frame in the body object's frame
  btTransform inBody = btTransform::getIdentity();      // collider frame in the body's frame
  int childIndex = -1;
  std::unique_ptr<btCollisionObject> object;
  ObjectInfo info;

  void DestroyShape();
};

// Bullet's bodies side by side in creation order, as the step walks them.
struct RigidBodyDelete {
  void operator()(btRigidBody* rb) const;
};
using RigidBodySlab = BlockSlab<sizeof(btRigidBody), alignof(btRigidBody)>;

struct BodyState {
  GH_SLAB_ALLOCATED(BodyState)
  explicit BodyState(Rigidbody* r);
  ~BodyState();

  Rigidbody* owner;
  World* world = nullptr;
  // Read for every body every step: kept together at the front.
  SceneObject* host = nullptr;  // owner->object(), set on registration
  std::unique_ptr<btRigidBody, RigidBodyDelete> rb;
  std::vector<ColliderState*> colliders;
  BodyState* parentBody = nullptr;
  uint64_t sig = 0, topo = 0;
  int depth = 0;
  bool registered = false;
  bool queued = false;
  bool inWorld = false;
  bool kinematic = false;
  bool built = false;
  bool wasActive = false;
  bool ccdCounted = false;  // in World::ccdBodies_
  bool hasMovePos = false, hasMoveRot = false;  // MovePosition / MoveRotation targets below
  bool written = false;
  bool showsCurrent = true;
  bool countedDynamic = false;  // in World::dynamicBodies_
  // Set by Build: every collider sits on the body's own object, all with layer placedLayer, so
  // the sync checks the object's layer alone instead of visiting each collider.
  bool collidersOnHost = false;
  int placedLayer = -1;

  // Settings.
  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  float maxAngularVelocity = 7;
  bool useGravity = true;
  bool detect = true;
  bool freezeRotation = false;
  RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
  CollisionDetectionMode ccd = CollisionDetectionMode::Discrete;

  std::unique_ptr<btCompoundShape> compound;
  ObjectInfo info;
  std::vector<JointState*> joints;
  btTransform principal = btTransform::getIdentity();  // body frame in the object frame
  Vec3 scale{1};

  // Kinematic targets of MovePosition / MoveRotation.
  Vec3 movePos{0};
  Quat moveRot{1, 0, 0, 0};

  // Sync and write-back.
  uint32_t serial = 0;
  btTransform prevPose = btTransform::getIdentity();
  Vec3 preVelocity{0};
};

struct JointState {
  explicit JointState(Joint* j) : owner(j) {}
  ~JointState();
  Joint* owner;
  World* world = nullptr;
  bool registered = false;
  bool queued = false;
  bool framesCaptured = false;
  btTransform frameInA = btTransform::getIdentity();  // in the own object's frame
  btTransform frameInB = btTransform::getIdentity();  // in the connected object's frame (or world)
  BodyState* a = nullptr;
  BodyState* b = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;
  bool inWorld = false;
};

// One collider hit by a query: what the narrow phase found.
struct QueryContact {
  ColliderState* collider = nullptr;
  float depth = 0;      // negative while penetrating
  Vec3 normal{0};       // toward the query shape
  Vec3 point{0};
};

void SkipTriggersNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

class World {
 public:
  World(Physics& owner, Scene& scene);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Physics& physics() { return owner_; }

  // Components.
  void Register(ColliderState& c);
  void Unregister(ColliderState& c);
  void Forget(ColliderState& c);
  void MarkDirty(ColliderState& c, bool placement);
  void Register(BodyState& b);
  void Unregister(BodyState& b);
  void Forget(BodyState& b);
  void MarkDirty(BodyState& b);
  void Register(JointState& j);
  void Unregister(JointState& j);
  void Forget(JointState& j);
  void MarkDirty(JointState& j);

  // The step and its parts.
  void Simulate(float dt);
  void Flush();
  void Sync();
  void Interpolate(float alpha);

  // Ignored pairs.
  void SetIgnored(ColliderState& a, ColliderState& b, bool ignore);
  bool IsIgnored(const ColliderState& a, const ColliderState& b) const;

  // Queries.
  bool Raycast(Vec3 origin, Vec3 dir, float maxDist, LayerMask mask, bool triggers, RaycastHit& hit);
  int RaycastAll(Vec3 origin, Vec3 dir, float maxDist, LayerMask mask, bool triggers, std::vector<RaycastHit>& hits);
  // Shape overlap against colliders; exclude may be null. Returns the count; stops after `limit`.
  struct OverlapFilter {
    LayerMask mask = kAllLayers;
    bool triggers = true;
    const ColliderState* exclude = nullptr;
    bool controllerRules = false;  // layer matrix and ignored pairs of `exclude`, solid colliders only
    float maxDepth = 0;            // report contacts with depth <= maxDepth
  };
  int Overlap(const btConvexShape& shape, const btTransform& frame, const OverlapFilter& f, QueryContact* out,
              int limit, std::vector<Collider*>* all);
  struct SweepHit {
    ColliderState* collider = nullptr;
    float fraction = 1;
    Vec3 normal{0};
    Vec3 point{0};
  };
  bool Sweep(const btConvexShape& shape, Vec3 from, Vec3 to, const ColliderState& self, SweepHit& hit);

  // Frames and sizes, fresh from the transforms.
  static btTransform ObjectFrame(const Transform& t);
  static Frame ColliderFrame(const Collider& c, Vec3* scale);
  static Dims DimsOf(const Collider& c, Vec3 scale);
  btTransform PhysicsFrame(const ColliderState& c) const;             // as the world has it
  static ColliderState* ColliderOf(const btCollisionObject* o, int childIndex);

  // The controller's capsule after Move put it at `center`.
  void ControllerMoved(ColliderState& c, Vec3 center);
  // SetPosition / SetRotation of a body: the body goes where its transform now is.
  void Teleport(BodyState& b);
  // The standalone colliders (triggers) that follow body b are placed again.
  void MarkAttachedDirty(BodyState& b);
  // SetKinematic changed the body's flag (it is rebuilt at the next flush).
  void KinematicChanged(BodyState& b) { CountDynamic(b); }
  // Rigidbody settings that apply without a rebuild.
  void ApplyCcd(BodyState& b);
  void ApplyGravity(BodyState& b);

  btDiscreteDynamicsWorld& bt() { return *world_; }
  // Room in the world's object lists for `n` more bodies, so that they join without growing them.
  void ReserveObjects(std::size_t n);
  void ReserveIslands(int bodies, int manifolds);
  Scene& scene() { return scene_; }
  bool PairAllowed(const ObjectInfo& a, const ObjectInfo& b) const;
  bool ChildPairAllowed(const ColliderState& a, const ColliderState& b) const;

 private:
  struct Pair {
    uint64_t key;
    ColliderState* a;
    ColliderState* b;
    bool trigger;
    bool entered;
    bool dead;
  };
  struct Observation {
    uint64_t key;
    uint32_t order;
    ColliderState* a;
    ColliderState* b;
    bool trigger;
    float depth;
    Vec3 point;
    Vec3 normalTowardA;
  };
  enum class EventType : uint8_t { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };
  struct Event {
    EventType type;
    uint64_t key;
    Collider* a;
    Collider* b;
    Rigidbody* ra;
    Rigidbody* rb;
    uint32_t first, count;  // observations (collision contacts)
    Vec3 velA, velB;
  };

  void Place(ColliderState& c);
  void Detach(ColliderState& c);
  void BuildShape(ColliderState& c);
  void AddStandalone(ColliderState& c);
  void Build(BodyState& b);
  void RemoveFromWorld(BodyState& b);
  void Build(JointState& j);
  void RemoveFromWorld(JointState& j);
  BodyState* FindBody(const ColliderState& c) const;
  void UpdateBodyLinks();
  void WriteBack();
  void Report();
  void Queue(const Event& e);
  void Drain();
  void Dispatch(const Event& e);
  void UnregisterPairs(ColliderState& c);
  void FillObjectInfo(ColliderState& c);
  // Every collider an object in the world carries, with its frame as the world has it.
  template <class F>
  static void ForEachCollider(const btCollisionObject* o, F&& f) {
    auto* info = static_cast<const ObjectInfo*>(o->getUserPointer());
    if (!info) return;
    if (info->body && o == info->body->rb.get()) {
      const btTransform& w = o->getWorldTransform();
      for (ColliderState* c : info->body->colliders) f(*c, w * c->inBody);
    } else if (info->single) {
      f(*info->single, o->getWorldTransform());
    }
  }
  // Narrow phase between two shapes: the deepest contact (depth < 0 overlaps), normal toward a.
  bool Closest(const btCollisionShape* sa, const btCollisionObject* oa, const btTransform& fa,
               const btCollisionShape* sb, const btCollisionObject* ob, const btTransform& fb, QueryContact& out);
  void ObserveTriggers();
  bool ObserveContacts();  // into contacts_; true when they are those of the step before
  static bool ByKey(const Observation& x, const Observation& y) {
    return x.key != y.key ? x.key < y.key : x.order < y.order;
  }
  // A moved object's broadphase bounds: now, or by the step that follows (stepAabbs_).
  void MovedAabb(btCollisionObject* o);
  bool stepAabbs_ = false;
  // Bodies in the world with continuous collision on.
  void CountCcd(BodyState& b, bool on);
  int ccdBodies_ = 0;
  uint64_t hierarchySeen_ = ~0ull;
  // Placed colliders by the layer they were placed with, rebuilt after placements change.
  static constexpr std::size_t kDirectScanColliders = 16;
  void RebuildLayerIndex();
  std::size_t LayerIndexCount(LayerMask mask);  // stops counting past kDirectScanColliders

  Physics& owner_;
  Scene& scene_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<SplitBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;
  btCollisionObject queryObject_;
  btAlignedObjectArray<const btDbvtNode*> nodeStack_;
  uint32_t stamp_ = 0;
  int islandBodies_ = 0, islandManifolds_ = 0;
  Vec3 gravity_{0};
  uint32_t matrixVersion_ = 0;

  std::vector<ColliderState*> colliders_;  // registered
  std::vector<BodyState*> bodies_;         // registered, parents first
  std::vector<JointState*> joints_;        // registered
  std::vector<ColliderState*> dirtyColliders_;
  std::vector<BodyState*> dirtyBodies_;
  std::vector<JointState*> dirtyJoints_;
  bool bodiesUnsorted_ = false;
  uint32_t nextBodySerial_ = 0;
  std::vector<uint64_t> ignored_;  // sorted pair keys of collider ids

  std::vector<Pair> pairs_, nextPairs_;  // sorted by key
  std::vector<Observation> observations_;
  std::vector<Event> events_;   // queue being dispatched
  std::vector<Event> pending_;  // enter/stay/collision events of a step, queued after its exits
  bool draining_ = false;
  bool linksDirty_ = false;
  std::vector<btScalar> massScratch_;
  std::vector<ContactPoint> contactScratch_;
  std::vector<Collider*> colliderScratch_;
  // Placed colliders grouped by layer (one array, so a rebuild never grows per-layer storage):
  // layer L's are layerIndex_[layerStart_[L] .. layerStart_[L + 1]).
  std::vector<ColliderState*> layerIndex_;
  std::array<uint32_t, 33> layerStart_{};
  std::span<ColliderState* const> LayerColliders(int layer) const {
    const auto l = static_cast<std::size_t>(layer);
    return {layerIndex_.data() + layerStart_[l], layerStart_[l + 1] - layerStart_[l]};
  }
  bool layerIndexDirty_ = true;
  // Objects were added to or removed from the Bullet world.
  void PlacementChanged() {
    layerIndexDirty_ = true;
    ++placementEpoch_;
  }
  uint64_t placementEpoch_ = 0;
  // The colliders in the world as objects of their own (triggers, static geometry, the
  // controller), in registration order: the per-step passes over standalone colliders walk these
  // instead of every registered collider (most are bones carried by their bodies).
  const std::vector<ColliderState*>& Standalones();
  std::vector<ColliderState*> standalones_;
  uint64_t standalonesEpoch_ = ~0ull;
  // Registered bodies that are not kinematic: with none, no pose is interpolated or written.
  void CountDynamic(BodyState& b);
  int dynamicBodies_ = 0;
  // Layers carried by the objects in the broadphase's kinematic-solid tree (the crowd's bones),
  // as of placementEpoch_ passiveLayersEpoch_: a ray for none of them skips that tree.
  LayerMask PassiveLayers();
  LayerMask passiveLayers_ = 0;
  uint64_t passiveLayersEpoch_ = ~0ull;
  int triggersInWorld_ = 0;
  // Contact observations of the last step, sorted. While every touching pair sleeps they do not
  // change (Bullet leaves sleeping pairs alone), and are used again as they are.
  std::vector<Observation> contacts_;
  const std::vector<Observation>* seen_ = &contacts_;  // what this step's events refer to
  bool contactsAsleep_ = false;
  uint64_t contactsEpoch_ = ~0ull;
  uint64_t contactsHash_ = 0;
  int contactsCount_ = -1;
  bool pairsHaveTriggers_ = false;
  int activeBodies_ = 0;        // awake after the last step
  int movingStandalones_ = 0;   // controllers and solids carried by bodies: always awake
  bool standaloneMoved_ = false;  // by the sync of this step
  bool contactsStill_ = false;
};

}  // namespace gh::phys
