#pragma once
// Bullet's two-tree broadphase with a third tree for proxies that never pair with each other:
// kinematic solids (the animated bones of living zombies, the controller's capsule). They meet
// dynamic bodies and triggers only, so the step collides their tree against the other two and
// never against itself: a crowd of zombies costs what it overlaps, not what its bones overlap.
#include <btBulletCollisionCommon.h>

namespace gh::phys {

class SplitBroadphase : public btDbvtBroadphase {
 public:
  // Proxies whose group is exactly `passiveGroup` go to the third tree.
  explicit SplitBroadphase(int passiveGroup);

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int group, int mask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
               const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
  void resetPool(btDispatcher* dispatcher) override;

  // Grows the pair cache's tables to hold `pairs` pairs, leaving its pairs and their order as they are.
  void ReservePairs(int pairs);

  btDbvt& passive() { return passive_; }
  // Off: ray tests leave the third tree out (the caller knows nothing there can pass its filter).
  bool rayTestsPassive = true;
  static bool IsPassive(const btBroadphaseProxy* p) { return static_cast<const btDbvtProxy*>(p)->stage == kPassiveStage; }

 private:
  static constexpr int kPassiveStage = STAGECOUNT + 1;  // outside Bullet's stage lists
  int passiveGroup_;
  btDbvt passive_;
  btAlignedObjectArray<const btDbvtNode*> stack_;
};

}  // namespace gh::phys
