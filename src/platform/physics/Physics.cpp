/*
 * Answers a scene's physics queries and steps its World, and routes Bullet's heap requests through
 * a small recycling pool. Each query goes through QueryWorld(), which applies pending changes
 * first, and then passes its shape and filter to the world. Settings sit in one process-wide
 * object, while ignored pairs are kept per world. The pool is process-wide too: ReserveBodies()
 * fills it with slabs, CountingAlloc() takes blocks out and CountingFree() puts them back.
 */
#include "platform/physics/Physics.h"

#include <array>
#include <cstdlib>
#include <mutex>

#include "platform/core/SceneInternal.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsInternal.h"

namespace gh {

using phys::GlobalSettings;
using phys::World;

namespace {
// Counts trips to malloc: a block taken from the pool adds nothing, and a whole slab adds one.
uint64_t g_bulletAllocations = 0;

// Blocks handed out again after Bullet frees them, by size class: what a body joining the world
// takes (its broadphase proxy, its tree nodes) comes from here once the scene has reserved it.
// Only blocks of the reserved slabs are recycled; everything else is plain malloc/free, so memory
// Bullet took before the allocator was installed still frees correctly.
constexpr std::size_t kClasses = 8;  // 16 .. 2048 bytes
constexpr std::size_t ClassSize(std::size_t k) { return std::size_t{16} << k; }
// 100 bytes land in class 3, whose blocks hold 128; anything over 2048 gets -1 and bypasses the
// pool.
int ClassOf(std::size_t n) {
  for (std::size_t k = 0; k < kClasses; ++k)
    if (n <= ClassSize(k)) return static_cast<int>(k);
  return -1;
}
// The link is stored in the idle block itself, so a free list takes no memory of its own; even the
// 16-byte class has room for it.
struct FreeBlock {
  FreeBlock* next;
};
struct Slab {
  char* begin;
  char* end;
};
// The lock guards the lists and the slab table together. Slabs are added but not given back, so an
// address range once listed stays valid.
struct Pool {
  std::mutex lock;
  std::array<FreeBlock*, kClasses> free{};
  std::array<Slab, 64> slabs{};
  std::size_t slabCount = 0;
};
Pool& ThePool() {
  static Pool* pool = new Pool;  // outlives every world, also those destroyed at exit
  return *pool;
}
// Entry i is the size class of pool slab i; it is filled under the pool's lock before slabCount
// takes that slab in.
std::array<int, 64> g_slabClass{};

void* CountingAlloc(size_t n) {
  if (const int k = ClassOf(n); k >= 0) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    if (FreeBlock* b = pool.free[static_cast<std::size_t>(k)]) {
      pool.free[static_cast<std::size_t>(k)] = b->next;
      return b;
    }
  }
  // Oversized requests and empty free lists both end here, and such a block later goes back
  // through std::free.
  ++g_bulletAllocations;
  return std::malloc(n);
}
void CountingFree(void* p) {
  if (!p) return;
  Pool& pool = ThePool();
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    const char* c = static_cast<const char*>(p);
    // Bullet passes only the address, so the slab ranges tell whether the block is pooled and of
    // which class. A slab block handed to std::free would corrupt the heap.
    for (std::size_t i = 0; i < pool.slabCount; ++i)
      if (c >= pool.slabs[i].begin && c < pool.slabs[i].end) {
        auto* b = static_cast<FreeBlock*>(p);
        const auto k = static_cast<std::size_t>(g_slabClass[i]);
        b->next = pool.free[k];
        pool.free[k] = b;
        return;
      }
  }
  std::free(p);
}
// Adds `count` free blocks that hold `bytes` (as Bullet asks for them, with its alignment slack).
void ReserveBlocks(std::size_t bytes, std::size_t count) {
  const int k = ClassOf(bytes);
  if (k < 0 || count == 0) return;
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  std::size_t have = 0;
  // Idle blocks count toward the request: asked for 100 with 30 free, it adds a slab of 70.
  for (FreeBlock* b = pool.free[static_cast<std::size_t>(k)]; b; b = b->next) ++have;
  if (have >= count || pool.slabCount == pool.slabs.size()) return;
  const std::size_t size = ClassSize(static_cast<std::size_t>(k)), add = count - have;
  char* slab = static_cast<char*>(std::malloc(size * add));
  if (!slab) return;
  ++g_bulletAllocations;
  g_slabClass[pool.slabCount] = k;
  pool.slabs[pool.slabCount++] = Slab{slab, slab + size * add};
  for (std::size_t i = 0; i < add; ++i) {
    auto* b = reinterpret_cast<FreeBlock*>(slab + i * size);
    b->next = pool.free[static_cast<std::size_t>(k)];
    pool.free[static_cast<std::size_t>(k)] = b;
  }
}
// What Bullet's aligned allocator asks for an object of `n` bytes.
constexpr std::size_t BulletRequest(std::size_t n) { return n + sizeof(void*) + 15; }

void InstallAllocator() {
  // The function-local static runs the lambda once per process, however many scenes are created.
  static const bool installed = [] {
    btAlignedAllocSetCustom(CountingAlloc, CountingFree);
    return true;
  }();
  (void)installed;
}
}  // namespace

void Physics::ReserveBodies(int count) {
  if (count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  // First the world's lists (their sizing borrows and returns blocks of the pool below).
  world_->ReserveObjects(n);
  // Each body or standalone collider joining the world: one broadphase proxy, a leaf and an
  // inner node of the tree, and a standalone collider's own collision object. Requests of one
  // size class share its free blocks, so the class gets their sum.
  const std::size_t requests[][2] = {{BulletRequest(sizeof(btDbvtProxy)), n},
                                     {BulletRequest(sizeof(btDbvtNode)), 2 * n},
                                     {BulletRequest(sizeof(btCollisionObject)), n}};
  std::array<std::size_t, kClasses> perClass{};
  std::array<std::size_t, kClasses> bytes{};
  for (const auto& r : requests)
    if (const int k = ClassOf(r[0]); k >= 0) {
      perClass[static_cast<std::size_t>(k)] += r[1];
      // Requests that share a class may overwrite each other here, because any of their sizes
      // leads ReserveBlocks to the same class.
      bytes[static_cast<std::size_t>(k)] = r[0];
    }
  for (std::size_t k = 0; k < kClasses; ++k) ReserveBlocks(bytes[k], perClass[k]);
}

uint64_t Physics::bulletAllocations() { return g_bulletAllocations; }

Physics::Physics(Scene& scene) : scene_(scene) {
  InstallAllocator();
  world_ = std::make_unique<World>(*this, scene);
}
Physics::~Physics() = default;

// ---------------------------------------------------------------- settings

Vec3 Physics::gravity() { return GlobalSettings().gravity; }
void Physics::SetGravity(Vec3 g) { GlobalSettings().gravity = g; }
bool Physics::queriesHitTriggers() { return GlobalSettings().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool on) { GlobalSettings().queriesHitTriggers = on; }
bool Physics::autoSyncTransforms() { return GlobalSettings().autoSyncTransforms; }
void Physics::SetAutoSyncTransforms(bool on) { GlobalSettings().autoSyncTransforms = on; }

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
  auto& m = GlobalSettings().collides;
  // Both rows change together, so comparing row a is enough to see a real change; the version
  // stays put when the pair already had the wanted state.
  const LayerMask before = m[a];
  if (ignore) {
    m[a] &= ~Layers::Bit(b);
    m[b] &= ~Layers::Bit(a);
  } else {
    m[a] |= Layers::Bit(b);
    m[b] |= Layers::Bit(a);
  }
  if (m[a] != before) ++GlobalSettings().matrixVersion;
}

bool Physics::GetIgnoreLayerCollision(int a, int b) { return !phys::LayersCollide(a, b); }

void Physics::ResetSettings() {
  // The version moves on instead of falling back to its default; otherwise it could match a number
  // seen earlier and the new matrix would look unchanged.
  const uint32_t version = GlobalSettings().matrixVersion;
  GlobalSettings() = phys::Settings{};
  GlobalSettings().matrixVersion = version + 1;
}

// ---------------------------------------------------------------- ignored pairs

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  if (!a || !b || a == b) return;
  // The pair is kept in the world of a's scene, and GetIgnoreCollision() looks there too, so both
  // colliders should belong to one scene.
  World& w = a->scene().physics().world();
  w.SetIgnored(*a->state(), *b->state(), ignore);
}

bool Physics::GetIgnoreCollision(const Collider* a, const Collider* b) {
  if (!a || !b) return false;
  // A scene with no physics service has no ignored pairs, so null answers false.
  Physics* p = detail::SceneAccess::Find<Physics>(a->scene());
  return p && p->world().IsIgnored(*a->state(), *b->state());
}

// ---------------------------------------------------------------- queries

Physics& Scene::physics() { return MakeService<Physics>(); }

World& Physics::QueryWorld() {
  World& w = *world_;
  // Pending changes are flushed for every query; transforms moved by code are pulled in just when
  // autoSyncTransforms is on, with a second Flush after Sync as in SyncTransforms().
  w.Flush();
  if (GlobalSettings().autoSyncTransforms) {
    w.Sync();
    w.Flush();
  }
  return w;
}

namespace {
bool HitTriggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::UseGlobal ? GlobalSettings().queriesHitTriggers
                                                 : q == QueryTriggerInteraction::Collide;
}
}  // namespace

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
  return QueryWorld().Raycast(origin, direction, maxDistance, mask, HitTriggers(triggers), hit);
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, mask, triggers);
}

int Physics::RaycastAll(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& hits, float maxDistance,
                        LayerMask mask, QueryTriggerInteraction triggers) {
  hits.clear();
  return QueryWorld().RaycastAll(origin, direction, maxDistance, mask, HitTriggers(triggers), hits);
}

int Physics::OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& results, LayerMask mask,
                           QueryTriggerInteraction triggers) {
  results.clear();
  World* w = &QueryWorld();
  // Written as a negation so that NaN is turned away along with zero and negative radii. The world
  // has been brought up to date by then.
  if (!(radius > 0)) return 0;
  btSphereShape shape(radius);
  World::OverlapFilter f;
  f.mask = mask;
  f.triggers = HitTriggers(triggers);
  return w->Overlap(shape, btTransform(btQuaternion::getIdentity(), phys::Bt(center)), f, nullptr, 1 << 30, &results);
}

namespace {
// Boxes for queries carry almost no rounding.
struct QueryBox {
  // Negative extents are taken as positive, and flat ones get a half extent of 1e-5.
  explicit QueryBox(Vec3 half) : shape(phys::Bt(glm::max(glm::abs(half), Vec3(1e-5f)))) {
    // A quarter of the thinnest half extent, at most 0.001: a half extent of 0.002 gives 0.0005,
    // and a flat box ends at the 1e-6 floor.
    const float m = std::min(0.001f, 0.25f * std::min(std::fabs(half.x), std::min(std::fabs(half.y), std::fabs(half.z))));
    shape.setMargin(std::max(m, 1e-6f));
  }
  btBoxShape shape;
};
}  // namespace

int Physics::OverlapBox(Vec3 center, Vec3 halfExtents, std::vector<Collider*>& results, Quat orientation,
                        LayerMask mask, QueryTriggerInteraction triggers) {
  results.clear();
  World* w = &QueryWorld();
  QueryBox box(halfExtents);
  World::OverlapFilter f;
  f.mask = mask;
  f.triggers = HitTriggers(triggers);
  return w->Overlap(box.shape, phys::Bt(center, orientation), f, nullptr, 1 << 30, &results);
}

bool Physics::CheckSphere(Vec3 center, float radius, LayerMask mask, QueryTriggerInteraction triggers) {
  World* w = &QueryWorld();
  if (!(radius > 0)) return false;
  btSphereShape shape(radius);
  World::OverlapFilter f;
  f.mask = mask;
  f.triggers = HitTriggers(triggers);
  // One overlap settles the answer, so the limit is 1 and no list is passed.
  return w->Overlap(shape, btTransform(btQuaternion::getIdentity(), phys::Bt(center)), f, nullptr, 1, nullptr) > 0;
}

bool Physics::CheckBox(Vec3 center, Vec3 halfExtents, Quat orientation, LayerMask mask,
                       QueryTriggerInteraction triggers) {
  World* w = &QueryWorld();
  QueryBox box(halfExtents);
  World::OverlapFilter f;
  f.mask = mask;
  f.triggers = HitTriggers(triggers);
  return w->Overlap(box.shape, phys::Bt(center, orientation), f, nullptr, 1, nullptr) > 0;
}

void Physics::SyncTransforms() {
  world_->Flush();
  world_->Sync();
  world_->Flush();
}

// ---------------------------------------------------------------- stepping

void Physics::Simulate(float dt) { world_->Simulate(dt); }

void Physics::OnPreUpdate(float /*dt*/) {
  // The leftover time as a fraction of a step: with 0.005 s in the accumulator and a 0.02 s step,
  // the world interpolates at 0.25.
  world_->Interpolate(Time::Driver::fixedAccumulator() / Time::kFixedStep);
}

}  // namespace gh
