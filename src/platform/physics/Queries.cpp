// Ray casts, shape overlaps and sweeps. The broad phase finds the candidate objects; each
// collider on them is then tested on its own: rays exactly against boxes, spheres and capsules
// and with Bullet's triangle ray test against meshes, shapes with Bullet's narrow phase.
#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsInternal.h"

namespace gh::phys {
namespace {

// Ray lengths are cut to this, so an infinite maxDist still gives a finite end point: infinity
// times a zero direction component would be NaN. It is also small enough for RayCapsule's maxT + 1
// to differ from maxT in a float.
constexpr float kMaxRay = 1e6f;

// Rays in the collider's frame; t in [0, maxT]. A ray that starts inside does not hit.
bool RaySphere(Vec3 o, Vec3 d, float r, float maxT, float& t, Vec3& n) {
  // d must have unit length: the quadratic's leading coefficient is then 1 and is left out. With o
  // = (0,0,-5), d = (0,0,1) and r = 1, b = -5, c = 24 and h = 1, so t = 5 - 1 = 4 and n =
  // (0,0,-1).
  const float b = glm::dot(o, d);
  const float c = glm::dot(o, o) - r * r;
  // c is zero or less when the origin is on or in the sphere.
  if (c <= 0) return false;
  const float h = b * b - c;
  // A negative h means the line misses. A positive b means the ray, already outside, is heading
  // away from the centre.
  if (h < 0 || b > 0) return false;
  t = -b - std::sqrt(h);
  if (t < 0 || t > maxT) return false;
  n = (o + d * t) / r;
  return true;
}

// Clips the ray against the three pairs of faces in turn; [t0, t1] is the stretch inside those
// seen so far. From (-5,0,0) along +X against half size 1, X gives [4, 6], Y and Z are parallel
// and contain the origin, so t = 4 and n = (-1,0,0).
bool RayBox(Vec3 o, Vec3 d, Vec3 h, float maxT, float& t, Vec3& n) {
  if (std::fabs(o.x) <= h.x && std::fabs(o.y) <= h.y && std::fabs(o.z) <= h.z) return false;
  float t0 = 0, t1 = maxT;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    // Parallel to this pair of faces: dividing would blow up, and the ray is either between them
    // for its whole length or never.
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    float a = (-h[i] - o[i]) / d[i], b = (h[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    // The last pair of faces to be entered is where the ray meets the box, so its axis gives the
    // normal. On a tie, as at an exact edge, the earlier axis stays.
    if (a > t0) {
      t0 = a;
      axis = i;
    }
    t1 = std::min(t1, b);
    // t1 began at maxT, so this also refuses a box that lies beyond the ray's end.
    if (t0 > t1) return false;
  }
  if (axis < 0) return false;
  t = t0;
  n = Vec3(0);
  // The face that was entered looks back against the ray.
  n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
  return true;
}

// Capsule along Y from -cyl to +cyl.
bool RayCapsule(Vec3 o, Vec3 d, float r, float cyl, float maxT, float& t, Vec3& n) {
  // Nearest point of the capsule's core segment. A point is inside the capsule when it is within r
  // of it, and the surface normal points away from it.
  auto closestOnAxis = [&](Vec3 p) { return Vec3(0, Mathf::Clamp(p.y, -cyl, cyl), 0); };
  {
    const Vec3 q = closestOnAxis(o);
    if (glm::dot(o - q, o - q) <= r * r) return false;
  }
  // Stands for no hit: being above maxT, it fails the test after both parts have been tried.
  float best = maxT + 1;
  // The straight part.
  const float a = d.x * d.x + d.z * d.z;
  // a is the squared length of the direction across the axis. Near zero the ray runs along Y and
  // can meet nothing but the caps.
  if (a > 1e-12f) {
    const float b = o.x * d.x + o.z * d.z;
    const float c = o.x * o.x + o.z * o.z - r * r;
    const float h = b * b - a * c;
    if (h >= 0) {
      const float tc = (-b - std::sqrt(h)) / a;
      const float y = o.y + d.y * tc;
      // The infinite cylinder counts just between the caps' centres. maxT is not checked here,
      // since the final test on best covers it.
      if (tc >= 0 && y >= -cyl && y <= cyl) best = tc;
    }
  }
  // The two caps.
  for (float cy : {-cyl, cyl}) {
    // Each cap sphere counts on its outer half, as the inner half is buried in the straight part.
    // With r = cyl = 0.5 and a ray down from (0,5,0), the lower sphere gives t = 5 at y = 0, which
    // is refused, and the upper gives t = 4 at y = 1, which is kept. With cyl = 0 neither sign
    // test can hold, so the whole sphere is accepted.
    float tc;
    Vec3 nn;
    if (RaySphere(o - Vec3(0, cy, 0), d, r, maxT, tc, nn) && tc < best) {
      const float y = o.y + d.y * tc;
      if ((cy < 0 && y <= -cyl + 1e-6f) || (cy > 0 && y >= cyl - 1e-6f) || cyl == 0) best = tc;
    }
  }
  if (best > maxT) return false;
  t = best;
  const Vec3 p = o + d * t;
  n = glm::normalize(p - closestOnAxis(p));
  return true;
}

// Keeps the nearest triangle hit. Triangles seen from behind are filtered out, so a ray passes
// through a mesh's back faces.
struct MeshRay : btTriangleRaycastCallback {
  MeshRay(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to, kF_FilterBackfaces) {}
  btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override {
    if (fraction < best) {
      best = fraction;
      n = normal;
    }
    // Bullet takes the returned value as the new limit, so triangles farther away are dropped
    // early.
    return fraction;
  }
  // Hit fractions run from 0 to 1, so a value above 1 means that nothing was hit.
  float best = 2;
  btVector3 n{0, 1, 0};
};

// The nearest point of a collider hit by a ray, in world space.
bool RayCollider(const ColliderState& c, const btTransform& frame, Vec3 origin, Vec3 dir, float maxT, float& t,
                 Vec3& normal) {
  // The frame is a rotation and a translation, with scale already in dims, so distances are the
  // same in both spaces and t needs no conversion. The direction takes the rotation alone.
  const btTransform inv = frame.inverse();
  const Vec3 o = G(inv(Bt(origin)));
  const Vec3 d = G(inv.getBasis() * Bt(dir));
  Vec3 n;
  bool hit = false;
  switch (c.owner->geometry().shape) {
    case Collider::Shape::Box: hit = RayBox(o, d, c.dims.half, maxT, t, n); break;
    case Collider::Shape::Sphere: hit = RaySphere(o, d, c.dims.radius, maxT, t, n); break;
    case Collider::Shape::Capsule: hit = RayCapsule(o, d, c.dims.radius, c.dims.cylinder, maxT, t, n); break;
    case Collider::Shape::Mesh: {
      if (!c.meshShape) return false;
      MeshRay cb(Bt(o), Bt(o + d * maxT));
      c.meshShape->performRaycast(&cb, Bt(o), Bt(o + d * maxT));
      if (cb.best > 1) return false;
      // The fraction is of the segment of length maxT; multiplied back it is a distance, like the
      // t of the primitives.
      t = cb.best * maxT;
      n = glm::normalize(G(cb.n));
      hit = true;
      break;
    }
  }
  if (!hit) return false;
  normal = glm::normalize(G(frame.getBasis() * Bt(n)));
  return true;
}

// A reference to a local lambda, so that broad-phase callbacks need no storage.
struct ObjectVisitor {
  // Points at the caller's lambda without owning it, so the lambda must outlive the broad-phase
  // walk.
  void* ctx = nullptr;
  void (*fn)(void*, const btCollisionObject*) = nullptr;
  template <class F>
  static ObjectVisitor Of(F& f) {
    // A lambda without captures converts to a plain function pointer; it restores the type F that
    // ctx has lost.
    return {&f, [](void* p, const btCollisionObject* o) { (*static_cast<F*>(p))(o); }};
  }
  void operator()(const btCollisionObject* o) const { fn(ctx, o); }
};

// Fills in what Bullet's tree walk reads for its ray-against-bounds test: inverse direction, signs
// and length. For the direction (0,0,-1) the inverse is (large, large, -1) and the signs are 0, 0,
// 1.
struct RayCandidates : btBroadphaseRayCallback {
  RayCandidates(Vec3 from, Vec3 dir, float length) {
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
    }
    // Holds as a distance because callers pass a unit direction. It is not shortened as hits are
    // found, so candidates behind the nearest hit are visited too.
    m_lambda_max = length;
    (void)from;
  }
  bool process(const btBroadphaseProxy* proxy) override {
    visit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  ObjectVisitor visit;
};

// Takes the contact points an algorithm reports and keeps the deepest one instead of storing them
// in a manifold.
class ClosestResult : public btManifoldResult {
 public:
  ClosestResult(const btCollisionObjectWrapper* q, const btCollisionObjectWrapper* c, const btCollisionObject* query)
      : btManifoldResult(q, c), query_(query) {}
  void addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) override {
    // Depth is negative while penetrating, so smaller is deeper: -0.2 replaces -0.1. On equal
    // depths the first point stays.
    if (depth >= best) return;
    best = depth;
    // Bullet's normal points from its second body toward its first. When the manifold has the
    // query object second, the sign is turned so that the result still points toward the query.
    const bool swapped = m_manifoldPtr && m_manifoldPtr->getBody0() != query_;
    normal = swapped ? -G(normalOnB) : G(normalOnB);
    point = G(pointOnB);
    hit = true;
  }
  bool hit = false;
  float best = 1e30f;
  Vec3 normal{0};
  Vec3 point{0};

 private:
  const btCollisionObject* query_;
};

}  // namespace

namespace {
// The exact test for one collider, with layer and trigger flag read from the component as they are
// now. ObjectMayPass uses the copies made at placement and may let through an object with a single
// matching collider, so callers need both.
bool Passes(const ColliderState& c, LayerMask mask, bool triggers) {
  return c.registered && c.shape && ((mask >> c.owner->object()->layer) & 1u) && (triggers || !c.owner->isTrigger());
}
// An object none of whose colliders can pass is skipped without touching them: the layers it
// carries are stored on it (as of its placement, which each step's sync keeps current).
bool ObjectMayPass(const btCollisionObject* o, LayerMask mask, bool triggers) {
  auto* info = static_cast<const ObjectInfo*>(o->getUserPointer());
  return info && (info->layerBits & mask) && (triggers || !info->trigger);
}
}  // namespace

// Recomputed only after placements change. The stored epoch starts at a value placementEpoch_ does
// not begin with, so the first call computes the mask.
LayerMask World::PassiveLayers() {
  if (passiveLayersEpoch_ == placementEpoch_) return passiveLayers_;
  passiveLayersEpoch_ = placementEpoch_;
  // Layer bits are set when an object is placed, and placing it moves the epoch.
  LayerMask bits = 0;
  // An object outside the broadphase has no proxy to ask about.
  auto passive = [](const btCollisionObject* o) {
    const btBroadphaseProxy* p = o->getBroadphaseHandle();
    return p && SplitBroadphase::IsPassive(p);
  };
  // Colliders with an object of their own are looked at here; those carried by a body count
  // through the body's combined layer bits below.
  for (const ColliderState* c : colliders_)
    if (c->inWorld && c->object && passive(c->object.get())) bits |= c->info.layerBits;
  for (const BodyState* b : bodies_)
    if (b->inWorld && passive(b->rb.get())) bits |= b->info.layerBits;
  passiveLayers_ = bits;
  return bits;
}

// Nearest hit along the ray. hit is written only when the result is true.
bool World::Raycast(Vec3 origin, Vec3 dir, float maxDist, LayerMask mask, bool triggers, RaycastHit& hit) {
  const float len = glm::length(dir);
  // Written as negated comparisons so that NaN is refused too.
  if (!(len > 1e-12f) || !(maxDist > 0)) return false;
  const Vec3 d = dir / len;
  const float L = std::min(maxDist, kMaxRay);
  ColliderState* best = nullptr;
  float bestT = L;
  Vec3 bestN{0};
  auto visit = [&](const btCollisionObject* o) {
    if (!ObjectMayPass(o, mask, triggers)) return;
    ForEachCollider(o, [&](ColliderState& c, const btTransform& frame) {
      if (!Passes(c, mask, triggers)) return;
      float t;
      Vec3 n;
      if (!RayCollider(c, frame, origin, d, L, t, n)) return;
      // Equal distances go to the lower id, so the result does not depend on the order in which
      // the trees are walked.
      if (!best || t < bestT || (t == bestT && c.id < best->id)) {
        best = &c;
        bestT = t;
        bestN = n;
      }
    });
  };
  RayCandidates cb(origin, d, L);
  cb.visit = ObjectVisitor::Of(visit);
  // Objects there that carry none of the mask's layers would all be refused one by one.
  broadphase_->rayTestsPassive = (PassiveLayers() & mask) != 0;
  broadphase_->rayTest(Bt(origin), Bt(origin + d * L), cb);
  // The flag is shared by later ray tests on this broadphase, so it must not stay off after this
  // one.
  broadphase_->rayTestsPassive = true;
  if (!best) return false;
  hit.point = origin + d * bestT;
  hit.normal = bestN;
  hit.distance = bestT;
  hit.collider = best->owner;
  hit.rigidbody = best->attached;
  // A collider attached to a body reports the body's transform, not its own.
  hit.transform = best->attached ? &best->attached->transform() : &best->owner->transform();
  return true;
}

// Like Raycast, but keeps the nearest point of each collider that is hit instead of a single best.
// The list is emptied first, so a refused ray leaves no old hits behind.
int World::RaycastAll(Vec3 origin, Vec3 dir, float maxDist, LayerMask mask, bool triggers,
                      std::vector<RaycastHit>& hits) {
  hits.clear();
  const float len = glm::length(dir);
  if (!(len > 1e-12f) || !(maxDist > 0)) return 0;
  const Vec3 d = dir / len;
  const float L = std::min(maxDist, kMaxRay);
  auto visit = [&](const btCollisionObject* o) {
    if (!ObjectMayPass(o, mask, triggers)) return;
    ForEachCollider(o, [&](ColliderState& c, const btTransform& frame) {
      if (!Passes(c, mask, triggers)) return;
      float t;
      Vec3 n;
      if (!RayCollider(c, frame, origin, d, L, t, n)) return;
      RaycastHit h;
      h.point = origin + d * t;
      h.normal = n;
      h.distance = t;
      h.collider = c.owner;
      h.rigidbody = c.attached;
      h.transform = c.attached ? &c.attached->transform() : &c.owner->transform();
      hits.push_back(h);
    });
  };
  RayCandidates cb(origin, d, L);
  cb.visit = ObjectVisitor::Of(visit);
  // Objects there that carry none of the mask's layers would all be refused one by one.
  broadphase_->rayTestsPassive = (PassiveLayers() & mask) != 0;
  broadphase_->rayTest(Bt(origin), Bt(origin + d * L), cb);
  broadphase_->rayTestsPassive = true;
  // The broad phase visits in tree order, so the hits are sorted by distance, then by id to make
  // ties repeatable.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->state()->id < b.collider->state()->id;
  });
  return static_cast<int>(hits.size());
}

// Runs Bullet's narrow phase once for two shapes at given frames, without a stored pair. A false
// result leaves out untouched.
bool World::Closest(const btCollisionShape* sa, const btCollisionObject* oa, const btTransform& fa,
                    const btCollisionShape* sb, const btCollisionObject* ob, const btTransform& fb, QueryContact& out) {
  btCollisionObjectWrapper wa(nullptr, sa, oa, fa, -1, -1);
  btCollisionObjectWrapper wb(nullptr, sb, ob, fb, -1, -1);
  btCollisionAlgorithm* alg = dispatcher_->findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
  if (!alg) return false;
  ClosestResult res(&wa, &wb, oa);
  alg->processCollision(&wa, &wb, world_->getDispatchInfo(), &res);
  // The algorithm was built in the dispatcher's memory, so it is destroyed by hand first and its
  // block given back after.
  alg->~btCollisionAlgorithm();
  dispatcher_->freeCollisionAlgorithm(alg);
  if (!res.hit) return false;
  out.depth = res.best;
  out.normal = res.normal;
  out.point = res.point;
  return true;
}

int World::Overlap(const btConvexShape& shape, const btTransform& frame, const OverlapFilter& f, QueryContact* out,
                   int limit, std::vector<Collider*>* all) {
  btVector3 qmn, qmx;
  shape.getAabb(frame, qmn, qmx);
  // One member object stands in for the query shape in each call. The cast is there because
  // Bullet's setter takes a non-const pointer; the shape is only read.
  queryObject_.setCollisionShape(const_cast<btConvexShape*>(&shape));
  queryObject_.setWorldTransform(frame);
  // A collider that is counted gets this number, so meeting it again in the same query is noticed
  // without keeping a set.
  const uint32_t stamp = ++stamp_;
  int count = 0;
  const int selfLayer = f.exclude ? f.exclude->layer : 0;

  auto mayPass = [&](const btCollisionObject* o) {
    // The tree walk has no early exit, so once the limit is reached the remaining objects are
    // turned away here.
    if (count >= limit || o == &queryObject_ || !ObjectMayPass(o, f.mask, f.triggers)) return false;
    auto* info = static_cast<const ObjectInfo*>(o->getUserPointer());
    if (f.exclude && f.exclude->inWorld && o == f.exclude->object.get()) return false;
    // The controller rules leave dynamic bodies out, along with triggers and objects whose
    // collisions are off.
    if (f.controllerRules && (info->trigger || !info->collides || info->motion == Motion::Dynamic)) return false;
    return true;
  };
  auto testCollider = [&](ColliderState& c, const btCollisionObject* o, const btTransform& cframe) {
    if (count >= limit || c.stamp == stamp || &c == f.exclude) return;
    if (!Passes(c, f.mask, f.triggers)) return;
    if (f.controllerRules && f.exclude && (!LayersCollide(selfLayer, c.layer) || IsIgnored(*f.exclude, c))) return;
    // An object can carry many colliders inside one large bound, so each one's own box is checked
    // before the costly narrow phase.
    btVector3 mn, mx;
    c.shape->getAabb(cframe, mn, mx);
    if (!TestAabbAgainstAabb2(qmn, qmx, mn, mx)) return;
    QueryContact qc;
    // With maxDepth 0, depths of -0.02 and 0 are reported and 0.01 is not. A larger value also
    // lets in near misses that the narrow phase reports.
    if (!Closest(&shape, &queryObject_, frame, c.shape, o, cframe, qc) || qc.depth > f.maxDepth) return;
    c.stamp = stamp;
    qc.collider = &c;
    // out needs room for limit entries.
    if (out) out[count] = qc;
    if (all) all->push_back(c.owner);
    ++count;
  };

  // A yes-or-no question about a few colliders (a zombie asking whether the player is in reach)
  // looks at the colliders of the asked layers directly instead of walking the tree.
  if (limit == 1 && !out && LayerIndexCount(f.mask) <= kDirectScanColliders) {
    // m &= m - 1 clears the lowest set bit, so mask 0b10100 visits layer 2, then 4. The m test
    // also keeps zero away from __builtin_ctz, whose result is undefined for it.
    for (LayerMask m = f.mask; m && count < limit; m &= m - 1) {
      for (ColliderState* c : LayerColliders(__builtin_ctz(m))) {
        // A collider carried by a body has no object of its own: the body's object and the
        // collider's offset in it give the same frame as ForEachCollider.
        const btCollisionObject* o = c->body ? static_cast<const btCollisionObject*>(c->body->rb.get()) : c->object.get();
        if (!mayPass(o)) continue;
        testCollider(*c, o, c->body ? o->getWorldTransform() * c->inBody : o->getWorldTransform());
        if (count >= limit) break;
      }
    }
    return count;
  }

  auto test = [&](const btCollisionObject* o) {
    if (!mayPass(o)) return;
    ForEachCollider(o, [&](ColliderState& c, const btTransform& cframe) { testCollider(c, o, cframe); });
  };
  struct Leaves : btDbvt::ICollide {
    void Process(const btDbvtNode* leaf) override {
      visit(static_cast<const btCollisionObject*>(static_cast<btBroadphaseProxy*>(leaf->data)->m_clientObject));
    }
    ObjectVisitor visit;
  } leaves;
  leaves.visit = ObjectVisitor::Of(test);
  const btDbvtVolume vol = btDbvtVolume::FromMM(qmn, qmx);
  // The passive tree is not one of m_sets and needs its own walk. nodeStack_ is kept between
  // calls, so its storage is reused.
  for (btDbvt& set : broadphase_->m_sets) set.collideTVNoStackAlloc(set.m_root, vol, nodeStack_, leaves);
  broadphase_->passive().collideTVNoStackAlloc(broadphase_->passive().m_root, vol, nodeStack_, leaves);
  return count;
}

// A counting sort by layer. Counts go one slot up, so their running sum gives each layer's start:
// colliders on layers 0, 2 and 2 give starts 0, 1, 1, 3, and layer 2 owns [1, 3).
void World::RebuildLayerIndex() {
  layerIndexDirty_ = false;
  auto indexed = [](const ColliderState* c) {
    const bool placed = c->inWorld || (c->body && c->body->inWorld);
    return placed && c->shape && c->layer >= 0 && c->layer < 32;
  };
  std::array<uint32_t, 33> counts{};
  for (const ColliderState* c : colliders_)
    if (indexed(c)) ++counts[static_cast<std::size_t>(c->layer) + 1];
  layerStart_[0] = 0;
  for (std::size_t l = 1; l < layerStart_.size(); ++l) layerStart_[l] = layerStart_[l - 1] + counts[l];
  // Capacity follows colliders_, reserved with it.
  layerIndex_.resize(layerStart_[32]);
  // Next free slot of each layer. The second pass must use the same indexed test as the first, or
  // it would write outside the ranges just counted.
  std::array<uint32_t, 32> at{};
  for (std::size_t l = 0; l < at.size(); ++l) at[l] = layerStart_[l];
  for (ColliderState* c : colliders_)
    if (indexed(c)) layerIndex_[at[static_cast<std::size_t>(c->layer)]++] = c;
}

// Also brings the index up to date, so it has to run before LayerColliders is read. A result above
// kDirectScanColliders means just too many, not the exact number.
std::size_t World::LayerIndexCount(LayerMask mask) {
  if (layerIndexDirty_) RebuildLayerIndex();
  std::size_t n = 0;
  for (LayerMask m = mask; m; m &= m - 1) {
    n += LayerColliders(__builtin_ctz(m)).size();
    if (n > kDirectScanColliders) break;
  }
  return n;
}

// Moves the shape in a straight line without turning it and finds the first solid collider that
// blocks it. hit is written only when something is found; its fraction is the part of the way from
// from to to.
bool World::Sweep(const btConvexShape& shape, Vec3 from, Vec3 to, const ColliderState& self, SweepHit& hit) {
  struct Cb : btCollisionWorld::ConvexResultCallback {
    World* w;
    const ColliderState* self;
    btVector3 dir;
    SweepHit* out;
    bool found = false;
    // Refuses whole objects before the narrow phase. An ignored pair can be settled here just for
    // an object with a single collider; for the others addSingleResult checks the collider that
    // was hit.
    bool needsCollision(btBroadphaseProxy* p) const override {
      auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
      if (self->inWorld && o == self->object.get()) return false;
      auto* i = static_cast<const ObjectInfo*>(o->getUserPointer());
      if (!i || i->trigger || !i->collides) return false;
      if (!LayerBitsCollide(Layers::Bit(self->layer), i->layerBits)) return false;
      if (i->single && w->IsIgnored(*self, *i->single)) return false;
      return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
      const btCollisionObject* o = r.m_hitCollisionObject;
      ColliderState* c = World::ColliderOf(o, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
      // Returning the current closest fraction refuses this hit without shortening the sweep, so a
      // blocker farther on can still be found.
      if (!c || !LayersCollide(self->layer, c->layer) || w->IsIgnored(*self, *c)) return m_closestHitFraction;
      btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      // A normal of almost no length cannot be normalized.
      if (n.length2() < 1e-12f) return m_closestHitFraction;
      n.normalize();
      // Moving along (1,0,0), a floor with normal (0,1,0) gives 0 and is passed over, while a wall
      // with normal (-1,0,0) gives -1 and blocks. Otherwise a shape resting on the floor would be
      // stopped by it at once.
      if (n.dot(dir) > -1e-4f) return m_closestHitFraction;  // sliding along it or moving away
      if (r.m_hitFraction < m_closestHitFraction) {
        m_closestHitFraction = r.m_hitFraction;
        out->collider = c;
        out->fraction = r.m_hitFraction;
        out->normal = G(n);
        out->point = G(r.m_hitPointLocal);
        found = true;
      }
      return m_closestHitFraction;
    }
  } cb;
  cb.w = this;
  cb.self = &self;
  // from and to must differ, since a move of zero length has no direction to normalize.
  cb.dir = Bt(to - from).normalized();
  cb.out = &hit;
  const btTransform a(btQuaternion::getIdentity(), Bt(from));
  const btTransform b(btQuaternion::getIdentity(), Bt(to));
  world_->convexSweepTest(&shape, a, b, cb, 0);
  return cb.found;
}

}  // namespace gh::phys
