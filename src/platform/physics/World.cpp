// The Bullet world of a scene: registration of colliders, bodies and joints, lazy (re)building,
// the sync of transforms moved by code, the step and the write-back of dynamic poses.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Time.h"
#include "platform/physics/PhysicsInternal.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace gh::phys {
namespace {

// A bijective 64-bit mixer with the constants of SplitMix64. ChainOf adds up mixed terms, so
// neighbouring addresses and versions that differ by one have to be spread over all bits first;
// raw sums would often come out equal for different chains.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Signatures of an object's parent chain (up to, not including, stop): `sig` changes whenever a
// local transform on the chain changes or the chain itself does; `topo` only with the chain.
// Whole chains are compared by the transform's world version instead (PoseSig): the chain walk is
// for chain changes and for the part of a chain below a body.
struct Chain {
  uint64_t sig = 0;
  uint64_t topo = 0;
  int depth = 0;
};
// Starts at `o` itself and walks up until `stop` or the root, so a null `o` gives zeros. For a
// collider two levels below its body, with the body's object as `stop`, depth is 2 and the body's
// own transform has no part in `sig`: moving the body leaves it as it was.
Chain ChainOf(const SceneObject* o, const SceneObject* stop) {
  Chain c;
  for (; o && o != stop; o = o->parent()) {
    const uint64_t p = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(o));
    c.topo += Mix(p);
    c.sig += Mix(p * 0x100000001B3ull + o->transform().version());
    ++c.depth;
  }
  return c;
}

// Changes whenever the object's world pose may have: what ChainOf(o, nullptr).sig says, cached.
uint64_t PoseSig(const SceneObject* o) { return o->transform().worldVersion(); }

// One shape shared by all bodies without colliders. No body owns it, so it must never be resized
// or given a user pointer; ColliderOf relies on finding null there.
btEmptyShape& EmptyShape() {
  static btEmptyShape s;
  return s;
}

float MaxAbs(Vec3 v) { return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z))); }

// Per kind of object the kinds it may pair with (see Group). They say what PairAllowed says about
// motion and triggers (no pair of two static objects, and a solid pair needs a dynamic body), so
// that most rejected pairs (the animated bones of a zombie against each other and against the
// ground) are turned down on the proxies alone.
struct Groups {
  int group, mask;
};
// The filter wants a match in both directions, so the masks have to stay symmetric: if kind A
// lists kind B, B must list A. Adding a kind on one side only turns the pair off altogether.
Groups GroupsOf(const ObjectInfo& i) {
  constexpr int all = kDynamicSolid | kKinematicSolid | kKinematicTrigger | kStaticSolid | kStaticTrigger;
  // A mask of 0 fails the test from either side, so an object whose body has detection off meets
  // nothing, triggers included.
  if (!i.collides) return {kStaticSolid, 0};
  switch (i.motion) {
    case Motion::Dynamic: return {kDynamicSolid, all};
    case Motion::Kinematic:
      return i.trigger ? Groups{kKinematicTrigger, all}
                       : Groups{kKinematicSolid, kDynamicSolid | kKinematicTrigger | kStaticTrigger};
    case Motion::Static:
      return i.trigger ? Groups{kStaticTrigger, kDynamicSolid | kKinematicSolid | kKinematicTrigger}
                       : Groups{kStaticSolid, kDynamicSolid | kKinematicTrigger};
  }
  return {kStaticSolid, 0};
}

class PairFilter : public btOverlapFilterCallback {
 public:
  explicit PairFilter(World& w) : w_(w) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    // The cheap bit test goes first. Only pairs that survive it pay for following the proxies to
    // their ObjectInfo and for the layer and ignore lookups. An object without an ObjectInfo is
    // paired with nothing.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    auto* i0 = static_cast<const ObjectInfo*>(o0->getUserPointer());
    auto* i1 = static_cast<const ObjectInfo*>(o1->getUserPointer());
    return i0 && i1 && w_.PairAllowed(*i0, *i1);
  }

 private:
  World& w_;
};

// Child shapes of compound bodies carry their collider; pairs of them are filtered here.
bool ChildShapesCollide(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* a = static_cast<const ColliderState*>(s0->getUserPointer());
  auto* b = static_cast<const ColliderState*>(s1->getUserPointer());
  // Bullet's child callbacks are global and know no world, so the world is reached through the
  // collider. A shape that carries no collider, or one that has left its world, is not filtered
  // here.
  if (!a || !b || !a->world) return true;
  return a->world->ChildPairAllowed(*a, *b);
}

// Used to share a body's mass among its colliders. `half` and `cylinder` are half lengths, hence
// the 8 and the 2; 4.18879 is 4/3 pi. A capsule of radius 0.5 and `cylinder` 0.5 gives 0.785 +
// 0.524 = 1.309.
float Volume(const ColliderState& c) {
  switch (c.owner->geometry().shape) {
    case Collider::Shape::Box: return 8.0f * c.dims.half.x * c.dims.half.y * c.dims.half.z;
    case Collider::Shape::Sphere: return 4.18879f * c.dims.radius * c.dims.radius * c.dims.radius;
    default:
      return kPi * c.dims.radius * c.dims.radius * 2.0f * c.dims.cylinder +
             4.18879f * c.dims.radius * c.dims.radius * c.dims.radius;
  }
}

// Per-step damping factor as the usual engines apply it: v *= 1 - drag * dt.
float Damping(float drag) {
  // Bullet scales velocity by (1 - damping)^dt each step, so the wanted factor f is turned into 1
  // - f^(1/dt). With a step of 0.02 and a drag of 1, f is 0.98 and the result is 1 - 0.98^50,
  // about 0.636. A drag of 1/dt or more gives 1, which stops the body within one step.
  const float dt = Time::kFixedStep;
  const float f = Mathf::Clamp(1.0f - drag * dt, 0.0f, 1.0f);
  return Mathf::Clamp(1.0f - std::pow(f, 1.0f / dt), 0.0f, 1.0f);
}

constexpr float kTeleportDistance = 1.0f;  // a kinematic jump longer than this carries no velocity
constexpr float kSleepLinear = 0.15f;
constexpr float kSleepAngular = 0.2f;
constexpr float kSleepAngularMax = 2.0f;
constexpr float kSleepEnergy = 0.005f;  // joules per kilogram

}  // namespace

// One set of settings for all worlds. Each World keeps its own copy of the gravity and the matrix
// version and compares them in Sync, so a change made here takes effect at the next step.
Settings& GlobalSettings() {
  static Settings s;
  return s;
}

// ------------------------------------------------------------------ states

namespace {
// The first collider gets 1. The ids put the children of a compound in order and make up the keys
// of the ignore list, so two live colliders must not share one.
uint32_t g_nextColliderId = 0;
}

ColliderState::ColliderState(Collider* c) : owner(c), id(++g_nextColliderId) {}
// The world has to let go first: Forget takes the collision object out of Bullet while its shape
// still exists. Destroying the shape before that would leave Bullet with a dangling pointer.
ColliderState::~ColliderState() {
  if (world) world->Forget(*this);
  DestroyShape();
}
// Box, sphere and capsule live inside `slot`, so only their destructor is run and nothing is
// freed. A mesh shape belongs to `meshShape` and goes before `meshArrays`, because it reads its
// triangles through them.
void ColliderState::DestroyShape() {
  if (shape && shape != meshShape.get()) shape->~btCollisionShape();
  shape = nullptr;
  meshShape.reset();
  meshArrays.reset();
}

BodyState::BodyState(Rigidbody* r) : owner(r) {
  // Mass, inertia and shape are placeholders until Build(BodyState) sets the real ones. There is
  // no motion state: poses are read from and written to the body directly by Sync, WriteBack and
  // Interpolate.
  btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, &EmptyShape(), btVector3(1, 1, 1));
  ci.m_friction = 0.6f;
  ci.m_restitution = 0.0f;
  // The memory comes from the slab, not the heap, which is why `rb` needs the deleter below: it
  // runs the destructor by hand and gives the slot back. A plain delete would hand slab memory to
  // the heap.
  rb.reset(new (RigidBodySlab::Take()) btRigidBody(ci));
  rb->setSleepingThresholds(kSleepLinear, kSleepAngular);
  rb->setDamping(Damping(drag), Damping(angularDrag));
  // A ragdoll bone has a collider or two and up to four joints: sized now, not at the first
  // activation in the middle of a wave.
  colliders.reserve(2);
  joints.reserve(4);
}
void RigidBodyDelete::operator()(btRigidBody* rb) const {
  rb->~btRigidBody();
  RigidBodySlab::Give(rb);
}

// Runs before the members are destroyed, so the world can still take `rb` out of Bullet and drop
// its raw pointers to this state.
BodyState::~BodyState() {
  if (world) world->Forget(*this);
}

JointState::~JointState() {
  if (world) world->Forget(*this);
}

// ------------------------------------------------------------------ world

namespace {
// The dispatcher with its list of contact manifolds reachable for reserving.
class Dispatcher : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  void Reserve(int manifolds) { m_manifoldsPtr.reserve(manifolds); }
};

// The solver with its per-step pools reachable for reserving: they grow to the most contacts a
// step has seen, so a crowd's new high would otherwise allocate mid-play.
class Solver : public btSequentialImpulseConstraintSolver {
 public:
  void Reserve(int bodies, int manifolds, int jointRows) {
    // The extra entry is for the fixed body that Bullet's solver adds to stand for everything
    // immovable.
    m_tmpSolverBodyPool.reserve(bodies + 1);
    // Two contact points a manifold on average (a box resting flat holds four, a capsule one).
    m_tmpSolverContactConstraintPool.reserve(2 * manifolds);
    m_tmpSolverContactFrictionConstraintPool.reserve(2 * manifolds);
    m_tmpSolverContactRollingFrictionConstraintPool.reserve(64);
    m_orderTmpConstraintPool.reserve(2 * manifolds);
    m_orderFrictionConstraintPool.reserve(2 * manifolds);
    m_tmpSolverNonContactConstraintPool.reserve(jointRows);
    m_orderNonContactConstraintPool.reserve(jointRows);
    m_tmpConstraintSizesPool.reserve(jointRows);
  }
};

// Static and kinematic bodies carry a negative island tag, as does the fixed body of a joint to
// the world, so the tag of the other side decides. If both are negative the result is negative too
// and no island claims the joint.
int ConstraintIsland(const btTypedConstraint* c) {
  const btCollisionObject& a = c->getRigidBodyA();
  const btCollisionObject& b = c->getRigidBodyB();
  return a.getIslandTag() >= 0 ? a.getIslandTag() : b.getIslandTag();
}

// Bullet's island callback (islands batched up to the solver's minimum batch size), with its
// lists owned here so they can be sized at scene start. Same order, same groups.
struct IslandBatcher : btSimulationIslandManager::IslandCallback {
  btContactSolverInfo* info = nullptr;
  btConstraintSolver* solver = nullptr;
  btTypedConstraint** sorted = nullptr;
  int numConstraints = 0;
  btIDebugDraw* debugDrawer = nullptr;
  btDispatcher* dispatcher = nullptr;
  btAlignedObjectArray<btCollisionObject*> bodies;
  btAlignedObjectArray<btPersistentManifold*> manifolds;
  btAlignedObjectArray<btTypedConstraint*> constraints;

  void processIsland(btCollisionObject** islandBodies, int numBodies, btPersistentManifold** islandManifolds,
                     int numManifolds, int islandId) override {
    // Bullet passes a negative id when it does not split the step into islands; then everything is
    // solved in one call with the whole joint list.
    if (islandId < 0) {
      solver->solveGroup(islandBodies, numBodies, islandManifolds, numManifolds, sorted, numConstraints, *info,
                         debugDrawer, dispatcher);
      return;
    }
    // The joints are sorted by island, so those of one island lie side by side. With tags 0, 0, 2,
    // 2, 2 and island 2, `start` is the third entry and `count` is 3. An island without joints
    // ends with a null `start` and a count of 0.
    btTypedConstraint** start = nullptr;
    int count = 0, i = 0;
    for (; i < numConstraints; ++i)
      if (ConstraintIsland(sorted[i]) == islandId) {
        start = &sorted[i];
        break;
      }
    for (; i < numConstraints; ++i)
      if (ConstraintIsland(sorted[i]) == islandId) ++count;
    if (info->m_minimumSolverBatchSize <= 1) {
      solver->solveGroup(islandBodies, numBodies, islandManifolds, numManifolds, start, count, *info, debugDrawer,
                         dispatcher);
      return;
    }
    // Copied rather than pointed to, since the island manager fills the same lists again for the
    // next island.
    for (i = 0; i < numBodies; ++i) bodies.push_back(islandBodies[i]);
    for (i = 0; i < numManifolds; ++i) manifolds.push_back(islandManifolds[i]);
    for (i = 0; i < count; ++i) constraints.push_back(start[i]);
    // Only joints and manifolds count towards the batch. With a minimum of 128, islands adding up
    // to 120 wait, and one bringing 10 more makes 130 and is solved together with them. What is
    // left at the end is flushed by solveConstraints.
    if (constraints.size() + manifolds.size() > info->m_minimumSolverBatchSize) Flush();
  }
  // Empty lists go in as null because element 0 of an empty array may not be touched. resize(0)
  // keeps the capacity, so later batches reuse the memory.
  void Flush() {
    solver->solveGroup(bodies.size() ? &bodies[0] : nullptr, bodies.size(),
                       manifolds.size() ? &manifolds[0] : nullptr, manifolds.size(),
                       constraints.size() ? &constraints[0] : nullptr, constraints.size(), *info, debugDrawer,
                       dispatcher);
    bodies.resize(0);
    manifolds.resize(0);
    constraints.resize(0);
  }
};

// Bullet's world with its object lists reachable for reserving, solving its islands through a
// callback whose lists are reserved with the rest.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* config)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
    islands_.solver = solver;
    islands_.dispatcher = dispatcher;
  }
  // Contacts predicted for fast bodies are let go at the start of the next step; Bullet's world
  // keeps the last step's when it goes, and one taken past the manifold pool would leak.
  void ReleasePredictive() { releasePredictiveContacts(); }
  // `n` counts objects still to come, on top of those already in the world.
  void Reserve(std::size_t n) {
    m_collisionObjects.reserve(m_collisionObjects.size() + static_cast<int>(n));
    m_nonStaticRigidBodies.reserve(m_nonStaticRigidBodies.size() + static_cast<int>(n));
  }
  // The step's lists for `objects` bodies and colliders, `manifolds` contact manifolds and
  // `joints` joints.
  void ReserveStep(int objects, int manifolds, int joints) {
    m_sortedConstraints.reserve(joints);
    islands_.bodies.reserve(objects);
    islands_.manifolds.reserve(manifolds);
    islands_.constraints.reserve(joints);
  }

 protected:
  // Takes the place of Bullet's own version, so it must keep that one's order: prepare the solver,
  // process the islands, finish the last batch, then allSolved.
  void solveConstraints(btContactSolverInfo& solverInfo) override {
    m_sortedConstraints.resize(m_constraints.size());
    for (int i = 0; i < m_constraints.size(); ++i) m_sortedConstraints[i] = m_constraints[i];
    // processIsland looks for one unbroken run of joints per island, which holds only after this
    // sort. The pointers handed to `islands_` refer to this array and are good for this step
    // alone.
    m_sortedConstraints.quickSort(
        [](const btTypedConstraint* l, const btTypedConstraint* r) { return ConstraintIsland(l) < ConstraintIsland(r); });
    islands_.info = &solverInfo;
    islands_.sorted = m_sortedConstraints.size() ? &m_sortedConstraints[0] : nullptr;
    islands_.numConstraints = m_sortedConstraints.size();
    islands_.debugDrawer = getDebugDrawer();
    islands_.bodies.resize(0);
    islands_.manifolds.resize(0);
    islands_.constraints.resize(0);
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), m_dispatcher1->getNumManifolds());
    m_islandManager->buildAndProcessIslands(m_dispatcher1, this, &islands_);
    // Islands below the minimum batch size are still waiting here; without this call they would go
    // unsolved in this step.
    islands_.Flush();
    m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
  }

 private:
  IslandBatcher islands_;
};
}  // namespace

// Call it with the number of objects about to join, before they do. It sizes Bullet's lists, the
// world's own and the solver's pools. The casts hold because the constructor creates exactly these
// classes.
void World::ReserveObjects(std::size_t n) {
  auto& world = static_cast<DynamicsWorld&>(*world_);
  world.Reserve(n);
  // Our own lists of what joins, so its first activation mid-play grows none of them.
  colliders_.reserve(colliders_.size() + n);
  bodies_.reserve(bodies_.size() + n);
  joints_.reserve(joints_.size() + n);
  dirtyColliders_.reserve(dirtyColliders_.size() + n);
  dirtyBodies_.reserve(dirtyBodies_.size() + n);
  dirtyJoints_.reserve(dirtyJoints_.size() + n);
  // Standalones() and Register count on these two being at least as large as `colliders_`, so they
  // follow its capacity, not its size.
  layerIndex_.reserve(colliders_.capacity());
  standalones_.reserve(colliders_.capacity());
  // Bullet's per-step lists grow to the most pairs and contacts a step has had: sized for a pair
  // per object and a touching pair per two (`objects` counts a body and its colliders apart, so
  // this is more per body), far above what a crowd standing together makes (its bones never
  // pair with each other), and two solver rows per joint.
  const int objects = world_->getCollisionObjectArray().capacity();
  // Example: with room for 1000 objects and 300 joints this reserves 1000 pairs, 500 manifolds,
  // 1000 contact rows and 600 joint rows.
  const int joints = static_cast<int>(joints_.capacity());
  broadphase_->ReservePairs(objects);
  static_cast<Dispatcher&>(*dispatcher_).Reserve(objects / 2);
  static_cast<Solver&>(*solver_).Reserve(objects, objects / 2, 2 * joints);
  world.ReserveStep(objects, objects / 2, joints);
  ReserveIslands(objects, objects / 2);
}

void World::ReserveIslands(int bodies, int manifolds) {
  // The sizes only ever grow, and a request already covered costs nothing. The throwaway solve
  // below is far too expensive to repeat.
  if (bodies <= islandBodies_ && manifolds <= islandManifolds_) return;
  // At least two bodies, because every manifold below is made between objects 0 and 1.
  bodies = std::max({bodies, islandBodies_, 2});
  manifolds = std::max(manifolds, islandManifolds_);
  // The island manager's lists of an island's bodies and of the step's manifolds are Bullet's
  // own: grown once by solving a throwaway world of that many bodies joined in one island, with
  // that many manifolds. Every step rebuilds the manager's islands from scratch, so nothing of
  // this one stays.
  btDefaultCollisionConstructionInfo info;
  // The throwaway's own pools are kept minimal, as it lives only for this call; manifolds beyond
  // the pool come from the heap.
  info.m_defaultMaxPersistentManifoldPoolSize = 1;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 1;
  // The islands need the world's object list only: the bodies are put in it without broadphase
  // proxies (the world's destructor skips those), and joined by hand below.
  struct Throwaway : btCollisionWorld {
    using btCollisionWorld::btCollisionWorld;
    void Put(btCollisionObject* o) { m_collisionObjects.push_back(o); }
  };
  btSphereShape shape(0.5f);
  std::vector<btCollisionObject> objects(static_cast<std::size_t>(bodies));
  btDefaultCollisionConfiguration config(info);
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  Throwaway world(&dispatcher, &broadphase, &config);
  world.getDispatchInfo().m_deterministicOverlappingPairs = false;
  world.getCollisionObjectArray().reserve(bodies);
  for (btCollisionObject& o : objects) {
    o.setCollisionShape(&shape);
    // A new btCollisionObject is flagged static, and static objects are left out of islands.
    // Clearing the flags lets all of them be joined into one.
    o.setCollisionFlags(0);
    world.Put(&o);
  }
  for (int i = 0; i < manifolds; ++i) dispatcher.getNewManifold(&objects[0], &objects[1]);
  struct Nothing : btSimulationIslandManager::IslandCallback {
    void processIsland(btCollisionObject**, int, btPersistentManifold**, int, int) override {}
  } nothing;
  // This is the real world's manager, whose lists are meant to grow; only the objects and the
  // dispatcher passed to it are temporary.
  btSimulationIslandManager& islands = *world_->getSimulationIslandManager();
  // The order matters: this call resets the union-find and numbers the bodies, the loop then links
  // each one to body 0, the next call writes the resulting island tags, and the last collects
  // bodies and manifolds by those tags.
  islands.updateActivationState(&world, &dispatcher);
  for (int i = 1; i < bodies; ++i) islands.getUnionFind().unite(0, i);
  islands.storeIslandActivationState(&world);
  islands.buildAndProcessIslands(&dispatcher, &world, &nothing);
  // Each manifold goes back while the dispatcher that made it still exists. Taking the last one
  // first avoids moving the rest of the list.
  while (dispatcher.getNumManifolds() > 0)
    dispatcher.releaseManifold(dispatcher.getManifoldByIndexInternal(dispatcher.getNumManifolds() - 1));
  islandBodies_ = bodies;
  islandManifolds_ = manifolds;
}

// Builds Bullet's parts in the order they depend on each other, then hooks in the filters before
// any object can be added.
World::World(Physics& owner, Scene& scene) : owner_(owner), scene_(scene) {
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<Dispatcher>(config_.get());
  broadphase_ = std::make_unique<SplitBroadphase>(kKinematicSolid);
  // Pairs are found once per step for everything that moved, not once per moved object.
  broadphase_->m_deferedcollide = true;
  solver_ = std::make_unique<Solver>();
  world_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  filter_ = std::make_unique<PairFilter>(*this);
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  dispatcher_->setNearCallback(SkipTriggersNearCallback);
  // Bullet then bounds only active objects in a step. Whoever moves a sleeping or static object
  // has to refresh its box, which is what MovedAabb and the updateSingleAabb calls are for.
  world_->setForceUpdateAllAabbs(false);
  gravity_ = GlobalSettings().gravity;
  world_->setGravity(Bt(gravity_));
  matrixVersion_ = GlobalSettings().matrixVersion;
  // These two hooks are global to Bullet. Each world installs the same function, which finds its
  // world through the collider, so several worlds can exist at once.
  gCompoundChildShapePairCallback = ChildShapesCollide;
  gCompoundCompoundChildShapePairCallback = ChildShapesCollide;

  // Buffers for the steady state, sized once.
  colliders_.reserve(1024);
  bodies_.reserve(512);
  joints_.reserve(512);
  dirtyColliders_.reserve(512);
  dirtyBodies_.reserve(512);
  dirtyJoints_.reserve(512);
  ignored_.reserve(64);
  pairs_.reserve(1024);
  nextPairs_.reserve(1024);
  observations_.reserve(4096);
  contacts_.reserve(4096);
  events_.reserve(1024);
  pending_.reserve(1024);
  contactScratch_.reserve(64);
  colliderScratch_.reserve(256);
  massScratch_.reserve(64);
  nodeStack_.reserve(256);
  layerIndex_.reserve(colliders_.capacity());
  standalones_.reserve(colliders_.capacity());
}

// The states belong to their components and may outlive the world. Joints leave first because
// their constraints refer to the bodies. Clearing `world` keeps the states' own destructors from
// calling Forget on a world that is gone.
World::~World() {
  static_cast<DynamicsWorld&>(*world_).ReleasePredictive();
  for (JointState* j : joints_) {
    RemoveFromWorld(*j);
    j->world = nullptr;
    j->registered = false;
  }
  for (BodyState* b : bodies_) {
    if (b->inWorld) world_->removeRigidBody(b->rb.get());
    b->inWorld = false;
    b->world = nullptr;
    b->registered = false;
  }
  for (ColliderState* c : colliders_) {
    if (c->inWorld) world_->removeCollisionObject(c->object.get());
    c->inWorld = false;
    c->body = nullptr;
    c->world = nullptr;
    c->registered = false;
  }
}

// ------------------------------------------------------------------ registration

void World::Register(ColliderState& c) {
  // World and host are refreshed even for a collider already registered. Registering only queues
  // it; it enters Bullet at the next Flush.
  c.world = this;
  c.host = c.owner->object();
  if (c.registered) return;
  c.registered = true;
  colliders_.push_back(&c);
  if (layerIndex_.capacity() < colliders_.capacity()) layerIndex_.reserve(colliders_.capacity());
  if (standalones_.capacity() < colliders_.capacity()) standalones_.reserve(colliders_.capacity());
  MarkDirty(c, true);
}

// A collider still queued stays in `dirtyColliders_`; Place then sees that it is not registered
// and only detaches it.
void World::Unregister(ColliderState& c) {
  if (!c.registered) return;
  c.registered = false;
  colliders_.erase(std::find(colliders_.begin(), colliders_.end(), &c));
  Detach(c);
  UnregisterPairs(c);
}

// For a collider that is going away for good. Its queue entry is set to null, not erased, because
// Flush walks that list by index and skips nulls. Ignore pairs are dropped when either half of the
// key is this id, which leaves the list sorted.
void World::Forget(ColliderState& c) {
  Unregister(c);
  for (auto& d : dirtyColliders_)
    if (d == &c) d = nullptr;
  c.queued = false;
  ignored_.erase(std::remove_if(ignored_.begin(), ignored_.end(),
                                [&](uint64_t k) { return (k >> 32) == c.id || (k & 0xFFFFFFFFu) == c.id; }),
                 ignored_.end());
  c.world = nullptr;
}

// `placement` means the collider may belong elsewhere and is taken out and put back; otherwise
// only its shape is rebuilt. The flag is kept even while the collider is unregistered, and
// `queued` keeps it from entering the list twice.
void World::MarkDirty(ColliderState& c, bool placement) {
  if (placement) {
    c.placementDirty = true;
  } else {
    c.shapeDirty = true;
  }
  if (!c.registered || c.queued) return;
  c.queued = true;
  dirtyColliders_.push_back(&c);
}

void World::Register(BodyState& b) {
  b.world = this;
  b.host = b.owner->object();
  if (b.registered) return;
  b.registered = true;
  // The serial breaks ties between bodies of equal depth, so their processing order follows
  // registration and not memory addresses.
  b.serial = ++nextBodySerial_;
  bodies_.push_back(&b);
  CountDynamic(b);
  bodiesUnsorted_ = true;
  linksDirty_ = true;
  MarkDirty(b);
  // Colliders below may belong to this body now.
  colliderScratch_.clear();
  b.owner->object()->GetComponentsInChildren<Collider>(colliderScratch_);
  for (Collider* c : colliderScratch_)
    if (c->state()->registered) MarkDirty(*c->state(), true);
}

void World::Unregister(BodyState& b) {
  if (!b.registered) return;
  // Cleared before the colliders are queued: FindBody skips unregistered bodies, so at the next
  // Flush they settle on a body further up or stand alone.
  b.registered = false;
  bodies_.erase(std::find(bodies_.begin(), bodies_.end(), &b));
  CountDynamic(b);
  linksDirty_ = true;
  RemoveFromWorld(b);
  for (ColliderState* c : b.colliders) {
    c->body = nullptr;
    MarkDirty(*c, true);
  }
  b.colliders.clear();
  // Triggers and meshes carried by the body are not in `b.colliders`; they are known only by
  // `attached`. MarkDirty ignores the ones queued already.
  for (ColliderState* c : colliders_)
    if (c->attached == b.owner) MarkDirty(*c, true);
  for (JointState* j : b.joints) MarkDirty(*j);
}

void World::Forget(BodyState& b) {
  Unregister(b);
  for (auto& d : dirtyBodies_)
    if (d == &b) d = nullptr;
  b.queued = false;
  // Joints that name this body as their connected one lose it (it is being destroyed).
  for (JointState* j : joints_)
    if (j->owner->connectedBody() == b.owner) j->owner->SetConnectedBody(nullptr);
  // `b.joints` can also hold joints that are no longer registered, since Unregister(JointState)
  // leaves the links in place. Both ends must be cleared here, or such a joint would keep a
  // pointer to a dead body.
  for (JointState* j : b.joints) {
    RemoveFromWorld(*j);
    if (j->a == &b) j->a = nullptr;
    if (j->b == &b) j->b = nullptr;
    if (j->owner->connectedBody() == b.owner) j->owner->SetConnectedBody(nullptr);
  }
  b.joints.clear();
  b.world = nullptr;
}

// Has to be called after each change of `registered` or `kinematic`. Comparing with what was
// counted last makes repeated calls harmless. Interpolate returns at once when the total is 0.
void World::CountDynamic(BodyState& b) {
  const bool on = b.registered && !b.kinematic;
  if (on == b.countedDynamic) return;
  b.countedDynamic = on;
  dynamicBodies_ += on ? 1 : -1;
}

// The colliders with a collision object of their own, in registration order. The list is refilled
// only when `placementEpoch_` has moved since the last call. Callers may mark colliders dirty
// while walking it, as that places nothing until Flush.
const std::vector<ColliderState*>& World::Standalones() {
  if (standalonesEpoch_ != placementEpoch_) {
    standalonesEpoch_ = placementEpoch_;
    standalones_.clear();  // capacity follows colliders_, reserved with it
    for (ColliderState* c : colliders_)
      if (c->inWorld) standalones_.push_back(c);
  }
  return standalones_;
}

void World::MarkDirty(BodyState& b) {
  if (!b.registered || b.queued) return;
  b.queued = true;
  dirtyBodies_.push_back(&b);
}

void World::Register(JointState& j) {
  j.world = this;
  if (j.registered) return;
  j.registered = true;
  joints_.push_back(&j);
  MarkDirty(j);
}

// Takes the constraint out but leaves the links to both bodies and the captured frames, so a joint
// registered again keeps its rest pose.
void World::Unregister(JointState& j) {
  if (!j.registered) return;
  j.registered = false;
  joints_.erase(std::find(joints_.begin(), joints_.end(), &j));
  RemoveFromWorld(j);
}

void World::Forget(JointState& j) {
  Unregister(j);
  for (auto& d : dirtyJoints_)
    if (d == &j) d = nullptr;
  j.queued = false;
  // Both bodies drop their pointer to the joint, or a later rebuild of either would mark a dead
  // joint dirty.
  for (BodyState* b : {j.a, j.b})
    if (b) b->joints.erase(std::remove(b->joints.begin(), b->joints.end(), &j), b->joints.end());
  j.a = j.b = nullptr;
  j.world = nullptr;
}

void World::MarkDirty(JointState& j) {
  if (!j.registered || j.queued) return;
  j.queued = true;
  dirtyJoints_.push_back(&j);
}

// ------------------------------------------------------------------ frames and shapes

Frame World::ColliderFrame(const Collider& c, Vec3* scaleOut) {
  // The collider's frame in world space as its transform says, which for a simulated body may
  // differ from where Bullet has it (see PhysicsFrame).
  const Transform& t = c.transform();
  const Collider::Geometry& g = c.geometry();
  const Vec3 s = t.lossyScale();
  if (scaleOut) *scaleOut = s;
  // A character controller stands upright however its object is turned; only its centre follows
  // the transform.
  if (c.isCharacterController()) return {t.TransformPoint(g.center), kIdentity};
  const Quat r = t.rotation();
  // The centre is scaled per axis and then rotated. At position (1, 0, 0), unrotated, with scale 2
  // and centre (0, 1, 0), the frame lies at (1, 2, 0).
  Frame f{t.position() + r * (g.center * s), r};
  if (g.shape == Collider::Shape::Capsule && g.direction != 1) {
    // Our capsules run along local Y; turn Y onto X or Z.
    f.q = r * (g.direction == 0 ? Q::AngleAxis(-90.0f, kForward) : Q::AngleAxis(90.0f, kRight));
  }
  // A mesh has no centre offset: its vertices are already relative to the object's origin.
  if (g.shape == Collider::Shape::Mesh) f.p = t.position();
  return f;
}

// Sizes in world units. Absolute values take care of mirrored scales, and the floor of 1e-4 keeps
// a zero size or scale from giving Bullet a degenerate shape.
Dims World::DimsOf(const Collider& c, Vec3 s) {
  const Collider::Geometry& g = c.geometry();
  Dims d;
  switch (g.shape) {
    case Collider::Shape::Box:
      d.half = glm::max(glm::abs(g.size * s) * 0.5f, Vec3(1e-4f));
      break;
    case Collider::Shape::Sphere:
      d.radius = std::max(std::fabs(g.radius) * MaxAbs(s), 1e-4f);
      break;
    case Collider::Shape::Capsule: {
      // Height follows the scale along the axis, radius the larger of the other two. Radius 0.5,
      // height 2, direction 1 and scale (1, 3, 2) give radius 1, half height 3 and `cylinder` 2.
      // When the height is less than the diameter, `cylinder` is 0 and the capsule is a sphere.
      const int axis = c.isCharacterController() ? 1 : Mathf::Clamp(g.direction, 0, 2);
      const float sa = std::fabs(s[axis]);
      const float sr = std::max(std::fabs(s[(axis + 1) % 3]), std::fabs(s[(axis + 2) % 3]));
      d.radius = std::max(std::fabs(g.radius) * sr, 1e-4f);
      d.cylinder = std::max(std::fabs(g.height) * sa * 0.5f, d.radius) - d.radius;
      break;
    }
    case Collider::Shape::Mesh: break;
  }
  return d;
}

// Where the collider is for physics: by its body when on one, by its own object when standing
// alone, and by the transform when it is in neither. `inBody` is needed because the body's frame
// sits at the centre of mass.
btTransform World::PhysicsFrame(const ColliderState& c) const {
  if (c.body && c.body->inWorld) return c.body->rb->getWorldTransform() * c.inBody;
  if (c.inWorld) return c.object->getWorldTransform();
  const Frame f = ColliderFrame(*c.owner, nullptr);
  return Bt(f.p, f.q);
}

ColliderState* World::ColliderOf(const btCollisionObject* o, int childIndex) {
  const btCollisionShape* s = o->getCollisionShape();
  // The child index counts only for compounds. A body with one collider uses that collider's shape
  // directly, so the shape itself leads to it; a body without colliders gives null.
  if (s->isCompound()) {
    auto* cs = static_cast<const btCompoundShape*>(s);
    if (childIndex < 0 || childIndex >= cs->getNumChildShapes()) return nullptr;
    return static_cast<ColliderState*>(cs->getChildShape(childIndex)->getUserPointer());
  }
  return static_cast<ColliderState*>(s->getUserPointer());
}

// Also records the scale used, which Sync compares with the transform's to notice that a shape is
// out of date. A mesh gets a new shape object, so its collider must be out of the world by now;
// Place sees to that.
void World::BuildShape(ColliderState& c) {
  Vec3 s;
  ColliderFrame(*c.owner, &s);
  c.scale = s;
  c.dims = DimsOf(*c.owner, s);
  const Collider::Geometry& g = c.owner->geometry();
  // Cleared before the early return for an empty mesh, so such a collider is not rebuilt over and
  // over.
  c.shapeDirty = false;
  if (g.shape == Collider::Shape::Mesh) {
    c.DestroyShape();
    const auto& mc = static_cast<const MeshCollider&>(*c.owner);
    const auto& v = mc.vertices();
    const auto& t = mc.triangles();
    const int nv = static_cast<int>(v.size());
    c.meshVerts.clear();
    c.meshIndices.clear();
    // The scale is baked into the vertices, so a scaled mesh needs a full rebuild.
    for (Vec3 p : v) {
      c.meshVerts.push_back(p.x * s.x);
      c.meshVerts.push_back(p.y * s.y);
      c.meshVerts.push_back(p.z * s.z);
    }
    // A leftover of one or two indices is ignored, and a triangle naming a vertex that does not
    // exist is dropped, so Bullet never reads past the vertex array. Seven valid indices give two
    // triangles.
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
      if (t[i] < 0 || t[i + 1] < 0 || t[i + 2] < 0 || t[i] >= nv || t[i + 1] >= nv || t[i + 2] >= nv) continue;
      c.meshIndices.insert(c.meshIndices.end(), {t[i], t[i + 1], t[i + 2]});
    }
    if (c.meshIndices.empty()) return;
    // Bullet keeps pointers into `meshVerts` and `meshIndices` and copies nothing, so neither may
    // change while the shape lives. That is why the old shape is destroyed before they are
    // refilled.
    c.meshArrays = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(c.meshIndices.size() / 3), c.meshIndices.data(), static_cast<int>(3 * sizeof(int)), nv,
        c.meshVerts.data(), static_cast<int>(3 * sizeof(btScalar)));
    c.meshShape = std::make_unique<btBvhTriangleMeshShape>(c.meshArrays.get(), true, true);
    c.shape = c.meshShape.get();
  } else {
    // Rebuilt in place: the world, and a compound, keep pointing at the same address.
    if (c.shape) c.shape->~btCollisionShape();
    c.shape = nullptr;
    switch (g.shape) {
      case Collider::Shape::Box: {
        auto* box = new (c.slot) btBoxShape(Bt(c.dims.half));
        const float minHalf = std::min(c.dims.half.x, std::min(c.dims.half.y, c.dims.half.z));
        // Bullet's usual margin of 0.04 would take up most of a thin box. With a smallest half
        // size of 0.05 the margin becomes 0.0125; from 0.16 upwards it is the full 0.04.
        box->setMargin(std::min(0.04f, 0.25f * minHalf));
        c.shape = box;
        break;
      }
      case Collider::Shape::Sphere: c.shape = new (c.slot) btSphereShape(c.dims.radius); break;
      default: c.shape = new (c.slot) btCapsuleShape(c.dims.radius, 2.0f * c.dims.cylinder); break;
    }
    static_assert(sizeof(btBoxShape) <= sizeof(ColliderState::slot) &&
                  sizeof(btSphereShape) <= sizeof(ColliderState::slot) &&
                  sizeof(btCapsuleShape) <= sizeof(ColliderState::slot));
  }
  // A freshly built shape has no user pointer, so this must follow each rebuild: ColliderOf and
  // the child filter find the collider through it.
  c.shape->setUserPointer(&c);
}

// ------------------------------------------------------------------ placement

BodyState* World::FindBody(const ColliderState& c) const {
  // A controller is never part of a body, even when its object hangs below one. For the rest, the
  // nearest registered body counts, beginning with the collider's own object.
  if (c.owner->isCharacterController()) return nullptr;
  for (const SceneObject* o = c.owner->object(); o; o = o->parent())
    for (const auto& comp : o->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && !rb->destroyed() && rb->state()->registered)
        return rb->state();
  return nullptr;
}

void World::Detach(ColliderState& c) {
  PlacementChanged();
  if (c.inWorld) {
    world_->removeCollisionObject(c.object.get());
    c.inWorld = false;
    // The counters go by the `info` that AddStandalone filled in, so `info` must not be refreshed
    // between adding and detaching, or they would drift.
    if (c.info.trigger) --triggersInWorld_;
    if (!c.info.trigger && c.info.motion != Motion::Static) --movingStandalones_;
  }
  if (c.body) {
    BodyState& b = *c.body;
    b.colliders.erase(std::remove(b.colliders.begin(), b.colliders.end(), &c), b.colliders.end());
    // The body's shape still refers to this collider, so the body leaves the world at once and is
    // rebuilt without it at the next Flush.
    RemoveFromWorld(b);
    MarkDirty(b);
    c.body = nullptr;
  }
  c.attached = nullptr;
}

void World::Place(ColliderState& c) {
  if (!c.registered) {
    Detach(c);
    return;
  }
  const bool mesh = c.owner->geometry().shape == Collider::Shape::Mesh;
  // Only boxes, spheres and capsules can be rebuilt under the world's feet; a mesh has to be taken
  // out first.
  if (mesh && c.shapeDirty) c.placementDirty = true;  // a new shape object
  if (c.placementDirty) {
    Detach(c);
    c.placementDirty = false;
    if (c.shapeDirty || !c.shape) BuildShape(c);
    c.layer = c.owner->object()->layer;
    if (!c.shape) return;  // an empty mesh: nothing to collide with
    BodyState* b = FindBody(c);
    c.attached = b ? b->owner : nullptr;
    // Only solid primitives become part of a body. Triggers and meshes below one stand alone and
    // are carried along: `attached` is set, `body` stays null.
    if (b && !c.owner->isTrigger() && !mesh) {
      c.body = b;
      b->colliders.push_back(&c);
      MarkDirty(*b);
    } else {
      AddStandalone(c);
    }
    return;
  }
  // Only the shape changed. Standing alone, it keeps its object but needs a new pose and box,
  // since the centre may have changed too. On a body, mass, inertia and child frames depend on it,
  // so the body is rebuilt.
  if (c.shapeDirty) {
    BuildShape(c);
    if (c.inWorld) {
      const Frame f = ColliderFrame(*c.owner, nullptr);
      c.object->setWorldTransform(Bt(f.p, f.q));
      world_->updateSingleAabb(c.object.get());
    } else if (c.body) {
      RemoveFromWorld(*c.body);
      MarkDirty(*c.body);
    }
  }
}

// A collider carried by a body counts as kinematic even when that body is dynamic, since code
// places it and not the solver. Setting `body` keeps it from pairing with the body that carries
// it. Being a controller overrides being a trigger.
void World::FillObjectInfo(ColliderState& c) {
  ObjectInfo& i = c.info;
  BodyState* b = c.attached ? c.attached->state() : nullptr;
  i.controller = c.owner->isCharacterController();
  i.trigger = c.owner->isTrigger() && !i.controller;
  i.motion = (b || i.controller) ? Motion::Kinematic : Motion::Static;
  i.collides = !b || b->detect;
  i.layerBits = Layers::Bit(c.layer);
  i.body = b;
  i.single = &c;
}

void World::AddStandalone(ColliderState& c) {
  if (!c.object) c.object = std::make_unique<btCollisionObject>();
  btCollisionObject* o = c.object.get();
  FillObjectInfo(c);
  o->setCollisionShape(c.shape);
  int flags = c.info.motion == Motion::Static ? btCollisionObject::CF_STATIC_OBJECT
                                              : btCollisionObject::CF_KINEMATIC_OBJECT;
  if (c.info.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o->setCollisionFlags(flags);
  o->setFriction(0.6f);
  o->setRestitution(0.0f);
  // Points into the ColliderState, which therefore has to stay at its address while the object is
  // in the world.
  o->setUserPointer(&c.info);
  const Frame f = ColliderFrame(*c.owner, nullptr);
  o->setWorldTransform(Bt(f.p, f.q));
  o->setInterpolationWorldTransform(o->getWorldTransform());
  // Static solids sleep so that resting bodies cost nothing; triggers and moving objects stay awake.
  o->forceActivationState(c.info.motion == Motion::Static && !c.info.trigger ? ISLAND_SLEEPING : ACTIVE_TAG);
  const Groups g = GroupsOf(c.info);
  world_->addCollisionObject(o, g.group, g.mask);
  c.inWorld = true;
  if (c.info.trigger) ++triggersInWorld_;
  if (!c.info.trigger && c.info.motion != Motion::Static) ++movingStandalones_;
  PlacementChanged();
  // Marks the pose as known; otherwise the next Sync would take the collider for moved.
  c.sig = PoseSig(c.owner->object());
  c.topo = ChainOf(c.owner->object(), nullptr).topo;
  if (c.info.body) {
    // Carried by a body: placed from the body's pose after each step (see WriteBack).
    c.childLocal = ObjectFrame(c.attached->transform()).inverse() * o->getWorldTransform();
    // Covers only the objects between the collider and its body. While it stays the same,
    // WriteBack can place the collider from the body's pose and `childLocal`.
    c.relSig = ChainOf(c.owner->object(), c.attached->object()).sig;
  }
}

// Moves the object at once instead of at the next Sync. The signatures are taken from the
// transform as it is now, so Sync does not place the controller a second time.
void World::ControllerMoved(ColliderState& c, Vec3 center) {
  if (!c.inWorld) return;
  c.object->setWorldTransform(Bt(center, kIdentity));
  world_->updateSingleAabb(c.object.get());
  c.sig = PoseSig(c.owner->object());
  c.topo = ChainOf(c.owner->object(), nullptr).topo;
}

// ------------------------------------------------------------------ bodies

void World::RemoveFromWorld(BodyState& b) {
  if (!b.inWorld) return;
  // Constraints refer to the body, so they go first. Marking them dirty brings them back once the
  // body has been rebuilt.
  for (JointState* j : b.joints) {
    RemoveFromWorld(*j);
    MarkDirty(*j);
  }
  world_->removeRigidBody(b.rb.get());
  b.inWorld = false;
  CountCcd(b, false);
  PlacementChanged();
}

void World::CountCcd(BodyState& b, bool on) {
  if (on == b.ccdCounted) return;
  b.ccdCounted = on;
  ccdBodies_ += on ? 1 : -1;
}

void World::ApplyCcd(BodyState& b) {
  btRigidBody* rb = b.rb.get();
  // A threshold of 0 turns continuous collision off in Bullet. A body without colliders has
  // nothing to sweep.
  if (b.ccd == CollisionDetectionMode::Discrete || b.kinematic || b.colliders.empty()) {
    rb->setCcdMotionThreshold(0);
    rb->setCcdSweptSphereRadius(0);
    CountCcd(b, false);
    return;
  }
  CountCcd(b, b.inWorld);
  btVector3 mn, mx;
  rb->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
  const btVector3 e = (mx - mn) * 0.5f;
  // The smallest half extent decides, because that is the direction in which a body passes through
  // things first. Half extents of 0.5, 0.2 and 0.3 give a threshold of 0.1 and a swept sphere of
  // 0.16.
  const float r = std::max(1e-3f, std::min(e.x(), std::min(e.y(), e.z())));
  rb->setCcdMotionThreshold(r * 0.5f);
  rb->setCcdSweptSphereRadius(r * 0.8f);
}

// The flag is needed besides the zero gravity: without it Bullet would put the world's gravity
// back when the body is added or the world's gravity changes.
void World::ApplyGravity(BodyState& b) {
  btRigidBody* rb = b.rb.get();
  if (b.useGravity) {
    rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb->setGravity(Bt(gravity_));
  } else {
    rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb->setGravity(btVector3(0, 0, 0));
  }
}

void World::Build(BodyState& b) {
  const bool wasBuilt = b.built;
  // Bullet's pose is that of the centre of mass, the object's pose times `principal`. This must be
  // read before `principal` is recomputed below.
  const btTransform oldObjectPose = b.rb->getWorldTransform() * b.principal.inverse();
  RemoveFromWorld(b);
  if (!b.registered) return;
  btRigidBody* rb = b.rb.get();
  SceneObject* obj = b.owner->object();

  // Colliders that moved away (reparented, became triggers...) are placed again.
  for (std::size_t i = 0; i < b.colliders.size();) {
    ColliderState* c = b.colliders[i];
    if (!c->registered || c->owner->isTrigger() || FindBody(*c) != &b) {
      c->body = nullptr;
      b.colliders.erase(b.colliders.begin() + static_cast<std::ptrdiff_t>(i));
      MarkDirty(*c, true);
      continue;
    }
    ++i;
  }
  // Sorted by id, so child order and rounding in the mass sums do not depend on the order in which
  // colliders were queued.
  std::sort(b.colliders.begin(), b.colliders.end(), [](auto* x, auto* y) { return x->id < y->id; });

  const Transform& t = b.owner->transform();
  const btTransform objFromTransform = ObjectFrame(t);
  const Chain ch = ChainOf(obj, nullptr);
  // A dynamic body keeps its simulated pose unless code moved its transform meanwhile.
  const bool keepPose = wasBuilt && !b.kinematic && PoseSig(obj) == b.sig;
  const btTransform objPose = keepPose ? oldObjectPose : objFromTransform;
  const btTransform inv = objFromTransform.inverse();
  b.scale = t.lossyScale();

  LayerMask bits = 0;
  // Stays true only if all colliders sit on the body's own object and share its layer. Sync can
  // then check a single layer instead of walking the colliders.
  b.collidersOnHost = !b.colliders.empty();
  b.placedLayer = obj->layer;
  for (ColliderState* c : b.colliders) {
    if (c->shapeDirty || !c->shape) BuildShape(*c);
    const Frame f = ColliderFrame(*c->owner, nullptr);
    // Measured against the transform's pose, not `objPose`: the collider frames come from
    // transforms as well, so both sides have to show the same moment.
    c->childLocal = inv * Bt(f.p, f.q);
    c->layer = c->owner->object()->layer;
    c->relSig = ChainOf(c->owner->object(), obj).sig;
    c->attached = b.owner;
    bits |= Layers::Bit(c->layer);
    if (c->host != obj || c->layer != b.placedLayer) b.collidersOnHost = false;
  }

  const std::size_t n = b.colliders.size();
  btVector3 inertia(0, 0, 0);
  btCollisionShape* shape = nullptr;
  if (n == 0) {
    shape = &EmptyShape();
    b.principal.setIdentity();
    // There is no shape to compute an inertia from, so a tenth of the mass on each axis keeps the
    // body able to turn.
    const float k = 0.1f * b.mass;
    inertia.setValue(k, k, k);
  } else if (n == 1) {
    ColliderState* c = b.colliders[0];
    shape = c->shape;
    // The body's frame becomes the collider's own, so the shape is used without a compound and its
    // inertia is already about its own axes.
    b.principal = c->childLocal;
    c->inBody.setIdentity();
    c->childIndex = -1;
    shape->calculateLocalInertia(b.mass, inertia);
  } else {
    if (!b.compound) b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(n));
    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    float total = 0;
    massScratch_.clear();
    for (ColliderState* c : b.colliders) {
      b.compound->addChildShape(c->childLocal, c->shape);
      massScratch_.push_back(Volume(*c));
      total += massScratch_.back();
    }
    // Equal density: volumes of 3 and 1 on a body of mass 8 give 6 and 2. If the volumes add up to
    // nearly nothing, the mass is split evenly instead.
    for (auto& m : massScratch_) m = total > 1e-9f ? m / total * b.mass : b.mass / static_cast<float>(n);
    btTransform principal;
    b.compound->calculatePrincipalAxisTransform(massScratch_.data(), principal, inertia);
    b.principal = principal;
    const btTransform pinv = principal.inverse();
    for (std::size_t i = 0; i < n; ++i) {
      ColliderState* c = b.colliders[i];
      // The children were added relative to the object to find the principal axes; now they move
      // into that frame, because Bullet expects the centre of mass at the body's origin. The
      // bounds are recomputed once after the loop.
      c->inBody = pinv * c->childLocal;
      c->childIndex = static_cast<int>(i);
      b.compound->updateChildTransform(static_cast<int>(i), c->inBody, false);
    }
    b.compound->recalculateLocalAabb();
    shape = b.compound.get();
  }
  if (b.compound) b.compound->setUserPointer(nullptr);

  rb->setCollisionShape(shape);
  int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb->setMassProps(0, btVector3(0, 0, 0));
  } else {
    rb->setMassProps(b.mass, inertia);
  }
  rb->setCollisionFlags(flags);
  rb->setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
  rb->setDamping(Damping(b.drag), Damping(b.angularDrag));
  // Sleep when the motion energy per kilogram is tiny, as engines usually judge it: thin limbs may
  // still spin a little about their long axis.
  const float minInertia = std::min(inertia.x(), std::min(inertia.y(), inertia.z())) / std::max(b.mass, 1e-6f);
  const float angular = minInertia > 1e-9f ? std::sqrt(2.0f * kSleepEnergy / minInertia) : kSleepAngular;
  rb->setSleepingThresholds(kSleepLinear, Mathf::Clamp(angular, kSleepAngular, kSleepAngularMax));
  // Bullet keeps the old pose as a kinematic body's last one (and derives a velocity from it):
  // a rebuild places the body without one.
  rb->setCenterOfMassTransform(objPose * b.principal);
  rb->setInterpolationWorldTransform(rb->getWorldTransform());
  rb->updateInertiaTensor();
  // Without this, Interpolate would blend from the pose before the rebuild.
  b.prevPose = rb->getWorldTransform();
  b.showsCurrent = true;

  // Filled before the body is added, because the pair filter reads it through the user pointer.
  ObjectInfo& i = b.info;
  i.motion = b.kinematic ? Motion::Kinematic : Motion::Dynamic;
  i.trigger = false;
  i.controller = false;
  i.collides = b.detect;
  i.layerBits = bits;
  i.body = &b;
  i.single = n == 1 ? b.colliders[0] : nullptr;
  rb->setUserPointer(&i);

  const Groups g = GroupsOf(i);
  world_->addRigidBody(rb, g.group, g.mask);
  b.inWorld = true;
  PlacementChanged();
  b.built = true;
  // These two come after the add: adding sets the world's gravity, and ApplyCcd counts only a body
  // that is in the world.
  ApplyGravity(b);
  ApplyCcd(b);
  rb->activate(true);
  if (b.kinematic) {
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
  }
  if (ch.depth != b.depth) bodiesUnsorted_ = true;
  b.sig = PoseSig(obj);
  b.topo = ch.topo;
  b.depth = ch.depth;
  // Constraint frames are relative to `principal`, which may just have changed.
  for (JointState* j : b.joints) MarkDirty(*j);
}

// ------------------------------------------------------------------ joints

namespace {
// Bullet takes the values row by row; written this way, x, y and z become the columns.
btMatrix3x3 Basis(Vec3 x, Vec3 y, Vec3 z) { return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z); }
Vec3 AnyPerpendicular(Vec3 v) {
  // Expects a unit vector. Close to vertical, the cross product with up would almost vanish, so
  // right is used instead.
  const Vec3 ref = std::fabs(v.y) < 0.9f ? kUp : kRight;
  return glm::normalize(glm::cross(ref, v));
}
}  // namespace

void World::RemoveFromWorld(JointState& j) {
  if (!j.inWorld) return;
  world_->removeConstraint(j.constraint.get());
  j.inWorld = false;
}

void World::Build(JointState& j) {
  RemoveFromWorld(j);
  j.constraint.reset();
  if (!j.registered) return;
  Joint& joint = *j.owner;
  Rigidbody* own = joint.GetComponent<Rigidbody>();
  BodyState* a = own && own->state()->registered ? own->state() : nullptr;
  Rigidbody* other = joint.connectedBody();
  BodyState* b = other && other->state()->registered ? other->state() : nullptr;
  // Keeps the `joints` lists of the bodies in step with `a` and `b`. It runs even when no
  // constraint can be made yet, so that a body entering the world later marks this joint dirty
  // again.
  auto relink = [&](BodyState*& slot, BodyState* now) {
    if (slot == now) return;
    if (slot) slot->joints.erase(std::remove(slot->joints.begin(), slot->joints.end(), &j), slot->joints.end());
    slot = now;
    if (now) now->joints.push_back(&j);
  };
  relink(j.a, a);
  relink(j.b, b);
  // No connected body means a joint to the world. One that is named but not in the world yet is
  // different: the joint waits for it.
  if (!a || !a->inWorld || (other && (!b || !b->inWorld)) || a == b) return;
  // Between bodies that animation drives the joint has nothing to do (an animated ragdoll).
  if (a->kinematic && (!b || b->kinematic)) return;

  auto* hinge = dynamic_cast<HingeJoint*>(&joint);
  auto* cone = dynamic_cast<CharacterJoint*>(&joint);
  // Captured once and kept over rebuilds. Capturing again in the middle of a simulation would make
  // the current bent pose the new zero of the limits.
  if (!j.framesCaptured) {
    // The joint frame in world space, in the pose the bodies have now (the rest pose).
    const Transform& t = joint.transform();
    const Quat r = t.rotation();
    const Vec3 pivot = t.TransformPoint(joint.anchor());
    Vec3 ax = r * joint.axis();
    ax = glm::length(ax) > 1e-6f ? glm::normalize(ax) : kRight;
    btMatrix3x3 basis;
    if (cone) {
      Vec3 sw = r * cone->swingAxis();
      // The part along the twist axis is removed so that the basis is orthogonal. Bullet's cone
      // twist turns about the frame's X axis, the hinge below about its Z axis.
      sw -= ax * glm::dot(sw, ax);
      const Vec3 z = glm::length(sw) > 1e-6f ? glm::normalize(sw) : AnyPerpendicular(ax);
      basis = Basis(ax, glm::cross(z, ax), z);
    } else {
      const Vec3 x = AnyPerpendicular(ax);
      basis = Basis(x, glm::cross(ax, x), ax);
    }
    const btTransform w(basis, Bt(pivot));
    j.frameInA = ObjectFrame(a->owner->transform()).inverse() * w;
    // Without a second body the frame stays in world space, since the fixed body sits at the
    // origin.
    j.frameInB = b ? ObjectFrame(b->owner->transform()).inverse() * w : w;
    j.framesCaptured = true;
  }
  // The captured frames are relative to the objects; Bullet wants them relative to the centres of
  // mass. Converting at each build keeps them right when `principal` changes.
  btTransform fa = a->principal.inverse() * j.frameInA;
  const btTransform fb = b ? b->principal.inverse() * j.frameInB : j.frameInB;
  btRigidBody& rbB = b ? *b->rb : btTypedConstraint::getFixedBody();
  if (hinge) {
    auto c = std::make_unique<btHingeConstraint>(*a->rb, rbB, fa, fb);
    if (hinge->useLimits()) {
      c->setLimit(hinge->limits().min * kDeg2Rad, hinge->limits().max * kDeg2Rad);
    } else {
      // Bullet treats a lower limit above the upper one as no limit.
      c->setLimit(1.0f, -1.0f);  // free
    }
    j.constraint = std::move(c);
  } else if (cone) {
    // Bullet's twist limit is symmetric: turn the frame to the middle of [low, high].
    const float low = cone->lowTwistLimit().limit, high = cone->highTwistLimit().limit;
    // Limits of -20 and 70 give a middle of 25 and a span of 45: frame A is turned by -25 degrees,
    // and 45 to either side then covers the range. Swapped limits give the same result.
    const float mid = 0.5f * (std::min(low, high) + std::max(low, high));
    const float span = 0.5f * std::fabs(high - low);
    fa = fa * btTransform(btQuaternion(btVector3(1, 0, 0), -mid * kDeg2Rad));
    auto c = std::make_unique<btConeTwistConstraint>(*a->rb, rbB, fa, fb);
    c->setLimit(std::fabs(cone->swing1Limit().limit) * kDeg2Rad, std::fabs(cone->swing2Limit().limit) * kDeg2Rad,
                span * kDeg2Rad);
    j.constraint = std::move(c);
  } else {
    return;
  }
  // Bullet's second argument turns collisions between the two linked bodies off, hence the
  // negation.
  world_->addConstraint(j.constraint.get(), !joint.enableCollision());
  j.inWorld = true;
}

// ------------------------------------------------------------------ flush and sync

btTransform World::ObjectFrame(const Transform& t) { return Bt(t.position(), t.rotation()); }

// Colliders come first because they decide which bodies need a rebuild, and joints last because
// they need both bodies in the world. The loops go by index since the lists can grow while being
// walked, and `queued` is cleared first so that an entry can be queued again.
void World::Flush() {
  while (!dirtyColliders_.empty() || !dirtyBodies_.empty() || !dirtyJoints_.empty()) {
    for (std::size_t i = 0; i < dirtyColliders_.size(); ++i) {
      ColliderState* c = dirtyColliders_[i];
      if (!c) continue;
      c->queued = false;
      Place(*c);
    }
    dirtyColliders_.clear();
    for (std::size_t i = 0; i < dirtyBodies_.size(); ++i) {
      BodyState* b = dirtyBodies_[i];
      if (!b) continue;
      b->queued = false;
      Build(*b);
    }
    dirtyBodies_.clear();
    // Building a body can send colliders away to be placed again, which can dirty further bodies.
    // Joints wait until that has settled.
    if (!dirtyColliders_.empty()) continue;
    for (std::size_t i = 0; i < dirtyJoints_.size(); ++i) {
      JointState* j = dirtyJoints_[i];
      if (!j) continue;
      j->queued = false;
      Build(*j);
    }
    dirtyJoints_.clear();
  }
  if (linksDirty_) UpdateBodyLinks();
  // Parents before children: writing a parent's pose moves the children's transforms, so WriteBack
  // and Interpolate must write the children afterwards.
  if (bodiesUnsorted_) {
    std::sort(bodies_.begin(), bodies_.end(),
              [](auto* x, auto* y) { return x->depth != y->depth ? x->depth < y->depth : x->serial < y->serial; });
    bodiesUnsorted_ = false;
  }
}

// Finds for each body the nearest registered body above it, not counting itself. WriteBack and
// Interpolate read that parent's `written` flag.
void World::UpdateBodyLinks() {
  linksDirty_ = false;
  for (BodyState* b : bodies_) {
    b->parentBody = nullptr;
    for (const SceneObject* o = b->owner->object()->parent(); o && !b->parentBody; o = o->parent())
      for (const auto& comp : o->components())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && !rb->destroyed() && rb->state()->registered) {
          b->parentBody = rb->state();
          break;
        }
  }
}

// Brings Bullet up to date with what code changed since the last step. Small moves are applied
// directly; anything that alters shape, layer or membership is only marked dirty and left to the
// Flush that follows in Simulate.
void World::Sync() {
  const Settings& s = GlobalSettings();
  if (s.gravity != gravity_) {
    gravity_ = s.gravity;
    world_->setGravity(Bt(gravity_));
    for (BodyState* b : bodies_) ApplyGravity(*b);
  }
  if (s.matrixVersion != matrixVersion_) {
    // Existing pairs were filtered with the old matrix: add everything again.
    matrixVersion_ = s.matrixVersion;
    for (ColliderState* c : colliders_)
      if (c->inWorld) MarkDirty(*c, true);
    for (BodyState* b : bodies_) {
      RemoveFromWorld(*b);
      MarkDirty(*b);
    }
  }

  // Parent chains are walked only after some object somewhere got another parent.
  const bool chainsMoved = Transform::hierarchyVersion() != hierarchySeen_;
  hierarchySeen_ = Transform::hierarchyVersion();
  for (ColliderState* c : Standalones()) {
    if (!c->inWorld || c->queued) continue;
    const SceneObject* o = c->owner->object();
    if (o->layer != c->layer) {
      MarkDirty(*c, true);
      continue;
    }
    if (chainsMoved) {
      const uint64_t topo = ChainOf(o, nullptr).topo;
      if (topo != c->topo) {
        c->topo = topo;
        BodyState* nb = FindBody(*c);
        const bool joins = nb && !c->owner->isTrigger() && c->owner->geometry().shape != Collider::Shape::Mesh;
        // Placed again if the body it hangs from changed, or if it is a solid primitive that now
        // has a body to join. A trigger that got another parent below the same body just stays.
        if ((nb ? nb->owner : nullptr) != c->attached || joins) {
          MarkDirty(*c, true);
          continue;
        }
      }
    }
    const uint64_t sig = PoseSig(o);
    if (sig == c->sig) continue;
    c->sig = sig;
    Vec3 scale;
    const Frame f = ColliderFrame(*c->owner, &scale);
    // A new scale means new dimensions, so the shape is rebuilt and the pose is set along with it
    // in Place.
    if (scale != c->scale) {
      MarkDirty(*c, false);
      continue;
    }
    c->object->setWorldTransform(Bt(f.p, f.q));
    MovedAabb(c->object.get());
    standaloneMoved_ = true;
    if (c->info.body) {
      c->childLocal = ObjectFrame(c->attached->transform()).inverse() * c->object->getWorldTransform();
      c->relSig = ChainOf(o, c->attached->object()).sig;
    }
  }

  for (BodyState* b : bodies_) {
    if (!b->inWorld || b->queued) continue;
    SceneObject* obj = b->host;
    bool rebuild = false;
    // (A collider that becomes a trigger is placed again by SetTrigger, which takes it off the body.)
    if (b->collidersOnHost) {
      rebuild = obj->layer != b->placedLayer;
    } else {
      for (ColliderState* c : b->colliders)
        if (c->host->layer != c->layer || (c->host != obj && ChainOf(c->host, obj).sig != c->relSig)) {
          rebuild = true;
          break;
        }
    }
    Transform& t = obj->transform();
    btRigidBody* rb = b->rb.get();
    if (b->hasMovePos || b->hasMoveRot) {
      const btTransform cur = rb->getWorldTransform() * b->principal.inverse();
      // If only a position or only a rotation was asked for, the other half comes from the
      // simulated pose, not from the transform, which may be interpolated.
      const Vec3 p = b->hasMovePos ? b->movePos : G(cur.getOrigin());
      const Quat q = b->hasMoveRot ? b->moveRot : G(cur.getRotation());
      b->hasMovePos = b->hasMoveRot = false;
      t.SetPositionAndRotation(p, q);
      const btTransform target = Bt(p, q) * b->principal;
      if (b->kinematic) {
        // For a kinematic body this leaves the last pose in place, so Bullet derives a velocity
        // from the move and pushes what it touches. The dynamic branch moves both poses and so
        // creates no velocity.
        rb->setWorldTransform(target);
      } else {
        rb->setCenterOfMassTransform(target);
      }
      rb->activate(true);
      MovedAabb(rb);
      // Setting the transform above changed its version; without this the check further down would
      // see a second move.
      b->sig = PoseSig(obj);
      b->showsCurrent = true;
    }
    if (chainsMoved) {
      const Chain ch = ChainOf(obj, nullptr);
      if (ch.topo != b->topo || ch.depth != b->depth) {
        b->topo = ch.topo;
        if (ch.depth != b->depth) bodiesUnsorted_ = true;
        b->depth = ch.depth;
        linksDirty_ = true;
        rebuild = true;
      }
    }
    if (rebuild) {
      MarkDirty(*b);
      continue;
    }
    const uint64_t sig = PoseSig(obj);
    if (sig == b->sig) continue;
    b->sig = sig;
    if (t.lossyScale() != b->scale) {
      // The scale affects all shapes on the body, and Build remakes only those marked.
      for (ColliderState* c : b->colliders) c->shapeDirty = true;
      MarkDirty(*b);
      continue;
    }
    const btTransform target = ObjectFrame(t) * b->principal;
    if (b->kinematic) {
      // Moving the last pose along makes the derived velocity zero. A move of 0.3 in a step of
      // 0.02 gives 15 units per second, while a jump of 2 gives none and flings nothing away.
      if ((target.getOrigin() - rb->getWorldTransform().getOrigin()).length() > kTeleportDistance)
        rb->setInterpolationWorldTransform(target);
      rb->setWorldTransform(target);
    } else {
      rb->setCenterOfMassTransform(target);
    }
    rb->activate(true);
    MovedAabb(rb);
    b->showsCurrent = true;
  }
}

// Applies the transform at once and without velocity, whatever the distance. A body waiting for a
// rebuild is left alone, as Build places it from its transform.
void World::Teleport(BodyState& b) {
  if (!b.inWorld || b.queued) return;
  btRigidBody* rb = b.rb.get();
  const btTransform target = ObjectFrame(b.owner->transform()) * b.principal;
  rb->setCenterOfMassTransform(target);
  rb->setInterpolationWorldTransform(target);
  if (b.kinematic) {
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
  }
  rb->activate(true);
  world_->updateSingleAabb(rb);
  b.sig = PoseSig(b.owner->object());
  b.showsCurrent = true;
}

void World::MarkAttachedDirty(BodyState& b) {
  for (ColliderState* c : colliders_)
    if (c->attached == b.owner) MarkDirty(*c, true);
}

// ------------------------------------------------------------------ the step

void World::MovedAabb(btCollisionObject* o) {
  // The box may be skipped only if the coming step will compute it anyway, which it does for
  // active objects. Sleeping and static ones are bounded here.
  if (!(stepAabbs_ && o->isActive())) world_->updateSingleAabb(o);
}

void World::Simulate(float dt) {
  // Written this way round so that NaN is turned away too.
  if (!(dt > 0)) return;
  Flush();
  // The step bounds every active object once before it looks for pairs; the sync need not bound
  // them as well. Continuous collision sweeps the broadphase before that, so it keeps them fresh.
  stepAabbs_ = ccdBodies_ == 0;
  standaloneMoved_ = false;
  Sync();
  stepAabbs_ = false;
  // Flushed a second time for what Sync marked dirty; the first call made sure that Sync saw all
  // new objects in place.
  Flush();
  for (BodyState* b : bodies_) {
    if (!b->inWorld) continue;
    btRigidBody* rb = b->rb.get();
    // State from before the step: `prevPose` is where interpolation starts, and `wasActive` lets
    // WriteBack see a body that fell asleep during the step.
    b->prevPose = rb->getWorldTransform();
    b->preVelocity = G(rb->getLinearVelocity());
    b->wasActive = rb->isActive();
    if (!b->kinematic && b->wasActive) {
      const btVector3 w = rb->getAngularVelocity();
      const float m = w.length();
      // Scales the whole vector, so the axis of the spin is kept and only its speed is limited.
      if (m > b->maxAngularVelocity && m > 0) rb->setAngularVelocity(w * (b->maxAngularVelocity / m));
    }
  }
  // With 0 substeps Bullet makes exactly one step of length dt and does no splitting or
  // interpolation of its own.
  world_->stepSimulation(dt, 0, dt);
  WriteBack();
  Report();
}

void World::WriteBack() {
  activeBodies_ = 0;
  for (BodyState* b : bodies_) {
    const bool parentWritten = b->parentBody && b->parentBody->written;
    b->written = false;
    if (!b->inWorld) continue;
    if (b->rb->isActive()) ++activeBodies_;
    if (b->kinematic) {
      // A kinematic body is not written, but it moves with its parent, so it passes the flag on to
      // the bodies below it.
      b->written = parentWritten;
      continue;
    }
    // A sleeping body is skipped unless it fell asleep in this very step and its final pose is
    // still due, or its parent was written and dragged its transform along.
    if (!b->wasActive && !b->rb->isActive() && !parentWritten) continue;
    const btTransform obj = b->rb->getWorldTransform() * b->principal.inverse();
    b->owner->transform().SetPositionAndRotation(G(obj.getOrigin()), G(obj.getRotation()));
    b->written = true;
    b->showsCurrent = true;
  }
  // A separate pass, because writing one body also changes the world version of those below it.
  // Taken earlier, the signatures would be stale and Sync would see moves that nobody made.
  for (BodyState* b : bodies_)
    if (b->written && !b->kinematic) b->sig = PoseSig(b->owner->object());
  // Triggers and meshes that a moving body carries go with it now, not a step later.
  for (ColliderState* c : Standalones()) {
    if (!c->inWorld || !c->info.body || !c->info.body->written || c->owner->isCharacterController()) continue;
    const BodyState& b = *c->info.body;
    if (ChainOf(c->owner->object(), b.owner->object()).sig != c->relSig) continue;  // Sync places it
    c->object->setWorldTransform(b.rb->getWorldTransform() * b.principal.inverse() * c->childLocal);
    world_->updateSingleAabb(c->object.get());
    c->sig = PoseSig(c->owner->object());
  }
}

// Writes poses for display only; Bullet's bodies are not touched. `alpha` is the position between
// the last step and the next. It relies on the parent-first order of `bodies_`, like WriteBack.
void World::Interpolate(float alpha) {
  // Only a body that is not kinematic has a pose to write (kinematic ones pass on their parent's
  // `written`), and each pass sets every flag before it reads it: with none, nothing to do.
  if (dynamicBodies_ == 0) return;
  alpha = Mathf::Clamp01(alpha);
  bool any = false;
  for (BodyState* b : bodies_) {
    const bool parentWritten = b->parentBody && b->parentBody->written;
    b->written = false;
    if (!b->inWorld) continue;
    if (b->kinematic) {
      b->written = parentWritten;
      continue;
    }
    btRigidBody* rb = b->rb.get();
    const bool interp = b->interpolation != RigidbodyInterpolation::None;
    btTransform pose = rb->getWorldTransform();
    if (interp && rb->isActive()) {
      if (b->interpolation == RigidbodyInterpolation::Interpolate) {
        // With alpha 0.25, a body that went from x = 1 to x = 2 in the last step is shown at 1.25.
        const btVector3 p = b->prevPose.getOrigin().lerp(pose.getOrigin(), alpha);
        const btQuaternion q = b->prevPose.getRotation().slerp(pose.getRotation(), alpha);
        pose = btTransform(q, p);
      } else {
        // Looks ahead from the current pose, in position only. At velocity 4, alpha 0.5 and a step
        // of 0.02 the body is shown 0.04 further on.
        pose.setOrigin(pose.getOrigin() + rb->getLinearVelocity() * (alpha * Time::kFixedStep));
      }
      b->showsCurrent = false;
    } else if (interp && !b->showsCurrent) {
      // The body has come to rest while its transform still shows a blended pose. The final pose
      // is written once, and after that the body is skipped.
      b->showsCurrent = true;
    } else if (!parentWritten) {
      continue;
    }
    const btTransform obj = pose * b->principal.inverse();
    b->owner->transform().SetPositionAndRotation(G(obj.getOrigin()), G(obj.getRotation()));
    b->written = true;
    any = true;
  }
  if (!any) return;
  // Records the shown poses as known, so Sync does not take them for moves made by code and push
  // them back into the simulation.
  for (BodyState* b : bodies_)
    if (b->written && !b->kinematic) b->sig = PoseSig(b->owner->object());
}

// ------------------------------------------------------------------ filtering

namespace {
// The smaller id goes into the upper half, so (7, 3) and (3, 7) give the same key. Forget relies
// on this layout to find the pairs of a collider.
uint64_t IgnoreKey(uint32_t a, uint32_t b) {
  return a < b ? (static_cast<uint64_t>(a) << 32) | b : (static_cast<uint64_t>(b) << 32) | a;
}
}  // namespace

void World::SetIgnored(ColliderState& a, ColliderState& b, bool ignore) {
  const uint64_t k = IgnoreKey(a.id, b.id);
  // The list is kept sorted, which IsIgnored needs for its binary search. Setting a pair to the
  // state it already has returns early and disturbs nothing in the world.
  auto it = std::lower_bound(ignored_.begin(), ignored_.end(), k);
  const bool has = it != ignored_.end() && *it == k;
  if (has == ignore) return;
  if (ignore) {
    ignored_.insert(it, k);
  } else {
    ignored_.erase(it);
  }
  // Pairs already found were filtered without this: place both again.
  for (ColliderState* c : {&a, &b}) {
    if (c->body) {
      RemoveFromWorld(*c->body);
      MarkDirty(*c->body);
    } else if (c->registered) {
      MarkDirty(*c, true);
    }
  }
}

bool World::IsIgnored(const ColliderState& a, const ColliderState& b) const {
  if (ignored_.empty()) return false;
  return std::binary_search(ignored_.begin(), ignored_.end(), IgnoreKey(a.id, b.id));
}

bool World::PairAllowed(const ObjectInfo& a, const ObjectInfo& b) const {
  if (a.motion == Motion::Static && b.motion == Motion::Static) return false;
  if (!a.collides || !b.collides) return false;
  // Triggers and meshes carried by a body would otherwise touch its own colliders all the time.
  if (a.body && a.body == b.body) return false;
  const bool trigger = a.trigger || b.trigger;
  if (!trigger && a.motion != Motion::Dynamic && b.motion != Motion::Dynamic) return false;
  // A body's bits combine the layers of all its colliders, so this passes if any of them could
  // collide. The exact choice for a compound is made per child in ChildPairAllowed.
  if (!LayerBitsCollide(a.layerBits, b.layerBits)) return false;
  // `single` is null for a body with several colliders: ignoring one of them must not turn off the
  // others, so those pairs are left to the child filter.
  if (a.single && b.single && IsIgnored(*a.single, *b.single)) return false;
  return true;
}

// Motion, trigger and same-body rules were already settled for the whole objects by PairAllowed;
// only what differs from one collider to the next is checked here.
bool World::ChildPairAllowed(const ColliderState& a, const ColliderState& b) const {
  return LayersCollide(a.layer, b.layer) && !IsIgnored(a, b);
}

}  // namespace gh::phys
