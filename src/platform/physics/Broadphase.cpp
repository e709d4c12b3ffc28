#include "platform/physics/Broadphase.h"

#include <new>

namespace gh::phys {
namespace {

// A leaf pair of two trees into the pair cache, as Bullet's own tree collider adds it.
struct PairAdder : btDbvt::ICollide {
  explicit PairAdder(btDbvtBroadphase& b) : bp(b) {}
  void Process(const btDbvtNode* na, const btDbvtNode* nb) override {
    auto* pa = static_cast<btDbvtProxy*>(na->data);
    auto* pb = static_cast<btDbvtProxy*>(nb->data);
    // Most leaf pairs (a bone against the floor) fail on the groups alone.
    if (!(pa->m_collisionFilterGroup & pb->m_collisionFilterMask) ||
        !(pb->m_collisionFilterGroup & pa->m_collisionFilterMask))
      return;
    if (pa->m_uniqueId > pb->m_uniqueId) btSwap(pa, pb);
    bp.m_paircache->addOverlappingPair(pa, pb);
    ++bp.m_newpairs;
  }
  btDbvtBroadphase& bp;
};

// Animated bones move a little every step: leaves this much larger than the bones are moved in the
// tree every few steps instead of every step. Their few pairs (with bodies and triggers) go to the
// narrow phase, which decides contact as before.
constexpr btScalar kPassiveMargin = 0.15f;

struct RayLeaves : btDbvt::ICollide {
  explicit RayLeaves(btBroadphaseRayCallback& c) : cb(c) {}
  void Process(const btDbvtNode* leaf) override { cb.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
  btBroadphaseRayCallback& cb;
};

struct AabbLeaves : btDbvt::ICollide {
  explicit AabbLeaves(btBroadphaseAabbCallback& c) : cb(c) {}
  void Process(const btDbvtNode* leaf) override { cb.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
  btBroadphaseAabbCallback& cb;
};

}  // namespace

SplitBroadphase::SplitBroadphase(int passiveGroup) : passiveGroup_(passiveGroup) {
  stack_.reserve(256);
  // The trees' pair-finding stacks grow with the overlap of a crowd: sized now, not in the
  // step that first meets one.
  for (btDbvt* tree : {&m_sets[0], &m_sets[1], &passive_}) tree->m_stkStack.reserve(4096);
}

void SplitBroadphase::ReservePairs(int pairs) {
  btOverlappingPairCache& cache = *m_paircache;
  const int have = cache.getOverlappingPairArray().capacity();
  if (pairs <= have) return;
  // Bullet's cache grows its hash tables only as pairs are added: add pairs of stand-in proxies
  // (ids far above any real one, the filter off) until the array holds enough, then remove them
  // newest first so the real pairs keep their places.
  int target = have;
  while (target < pairs) target *= 2;
  const int need = target - cache.getOverlappingPairArray().size();
  int k = 2;
  while (k * (k - 1) / 2 < need) ++k;
  btAlignedObjectArray<btBroadphaseProxy> stand;
  stand.resize(k);
  for (int i = 0; i < k; ++i) {
    stand[i].m_uniqueId = (1 << 30) + i;
    stand[i].m_collisionFilterGroup = -1;
    stand[i].m_collisionFilterMask = -1;
  }
  btOverlapFilterCallback* filter = cache.getOverlapFilterCallback();
  cache.setOverlapFilterCallback(nullptr);
  btAlignedObjectArray<int> added;
  added.reserve(need);
  for (int i = 0; i < k && added.size() < need; ++i)
    for (int j = i + 1; j < k && added.size() < need; ++j) {
      cache.addOverlappingPair(&stand[i], &stand[j]);
      added.push_back(i * k + j);
    }
  for (int n = added.size() - 1; n >= 0; --n)
    cache.removeOverlappingPair(&stand[added[n] / k], &stand[added[n] % k], nullptr);
  cache.setOverlapFilterCallback(filter);
}

btBroadphaseProxy* SplitBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int group, int mask, btDispatcher* dispatcher) {
  if (group != passiveGroup_)
    return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher);
  auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16)) btDbvtProxy(aabbMin, aabbMax, userPtr, group, mask);
  proxy->stage = kPassiveStage;
  proxy->m_uniqueId = ++m_gid;
  proxy->leaf = passive_.insert(btDbvtVolume::FromMM(aabbMin, aabbMax), proxy);
  m_needcleanup = true;
  return proxy;
}

void SplitBroadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
  if (!IsPassive(absproxy)) {
    btDbvtBroadphase::destroyProxy(absproxy, dispatcher);
    return;
  }
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  passive_.remove(proxy->leaf);
  m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
  btAlignedFree(proxy);
  m_needcleanup = true;
}

void SplitBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* dispatcher) {
  if (!IsPassive(absproxy)) {
    btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
    return;
  }
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  btDbvtVolume aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
  bool moved = true;
  if (Intersect(proxy->leaf->volume, aabb)) {
    // Moving: the leaf grows ahead of the motion, as in the dynamic tree, and is left alone while
    // the bounds stay inside it.
    const btVector3 delta = aabbMin - proxy->m_aabbMin;
    btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
    for (int i = 0; i < 3; ++i)
      if (delta[i] < 0) velocity[i] = -velocity[i];
    moved = passive_.update(proxy->leaf, aabb, velocity, kPassiveMargin);
  } else {
    passive_.update(proxy->leaf, aabb);
  }
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  if (moved) m_needcleanup = true;
}

void SplitBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                              const btVector3& aabbMin, const btVector3& aabbMax) {
  btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
  if (!rayTestsPassive) return;
  RayLeaves leaves(rayCallback);
  passive_.rayTestInternal(passive_.m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse, rayCallback.m_signs,
                           rayCallback.m_lambda_max, aabbMin, aabbMax, stack_, leaves);
}

void SplitBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
  btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
  AabbLeaves leaves(callback);
  passive_.collideTVNoStackAlloc(passive_.m_root, btDbvtVolume::FromMM(aabbMin, aabbMax), stack_, leaves);
}

void SplitBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  collide(dispatcher);
  if (passive_.m_root) {
    passive_.optimizeIncremental(1 + (passive_.m_leaves * m_dupdates) / 100);
    PairAdder add(*this);
    for (btDbvt& set : m_sets) passive_.collideTTpersistentStack(passive_.m_root, set.m_root, add);
    // Pairs that stop overlapping are dropped by the next step's clean-up.
    m_needcleanup = true;
  }
  performDeferredRemoval(dispatcher);
}

void SplitBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  btDbvtBroadphase::getBroadphaseAabb(aabbMin, aabbMax);
  if (!passive_.m_root) return;
  const btDbvtVolume& v = passive_.m_root->volume;
  if (m_sets[0].empty() && m_sets[1].empty()) {
    aabbMin = v.Mins();
    aabbMax = v.Maxs();
    return;
  }
  aabbMin.setMin(v.Mins());
  aabbMax.setMax(v.Maxs());
}

void SplitBroadphase::resetPool(btDispatcher* dispatcher) {
  if (passive_.m_leaves == 0) btDbvtBroadphase::resetPool(dispatcher);
}

}  // namespace gh::phys
