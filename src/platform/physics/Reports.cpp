// Trigger and contact reports: touching collider pairs are read from Bullet's contact manifolds
// after each step, compared with the pairs of the step before, and the differences are sent to
// the components of both colliders' objects and of their rigid bodies' objects.
#include <algorithm>

#include "platform/physics/PhysicsInternal.h"

namespace gh::phys {
namespace {

// A trigger pair starts when the shapes overlap; a contact pair may start a little before the
// surfaces meet (contacts are kept a few millimetres ahead). Both end when Bullet drops the pair.
constexpr float kTriggerEnterDepth = 0.0f;
constexpr float kTriggerStayDepth = 0.001f;
constexpr float kContactEnterDepth = 0.005f;

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

uint64_t PairKey(uint32_t lo, uint32_t hi, bool trigger) {
  return (static_cast<uint64_t>(lo) << 32) | (static_cast<uint64_t>(hi) << 1) | (trigger ? 1u : 0u);
}

// The components that hear about collider c: its object's, and its rigid body's object's.
template <class F>
void ForEachReceiver(Collider* c, Rigidbody* body, F&& f) {
  auto send = [&](SceneObject* o) {
    if (!o || !o->activeInHierarchy()) return;
    const auto& comps = o->components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
      Component* comp = comps[i].get();
      if (!comp->isActiveAndEnabled()) continue;
      RunningComponentScope running(comp);
      f(comp);
    }
  };
  SceneObject* own = c->object();
  send(own);
  if (body && body->object() != own) send(body->object());
}

}  // namespace

// Bullet keeps contact points of a pair until the pair ends, even stale ones deep inside a
// trigger; triggers are therefore tested afresh every step instead (see ObserveTriggers), and the
// step's own narrow phase leaves them out.
void SkipTriggersNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                              const btDispatcherInfo& info) {
  // Every object is added with its group (World::AddStandalone, World::Build).
  constexpr int triggers = kKinematicTrigger | kStaticTrigger;
  if ((pair.m_pProxy0->m_collisionFilterGroup | pair.m_pProxy1->m_collisionFilterGroup) & triggers) return;
  // A pair that sleeps on both sides has nothing to do (Bullet would find so one call later).
  if (!static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject)->isActive() &&
      !static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject)->isActive())
    return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

void World::ObserveTriggers() {
  if (triggersInWorld_ == 0) return;
  btBroadphasePairArray& pairs = world_->getPairCache()->getOverlappingPairArray();
  for (int p = 0; p < pairs.size(); ++p) {
    const auto* o0 = static_cast<const btCollisionObject*>(pairs[p].m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pairs[p].m_pProxy1->m_clientObject);
    auto* i0 = static_cast<const ObjectInfo*>(o0->getUserPointer());
    auto* i1 = static_cast<const ObjectInfo*>(o1->getUserPointer());
    if (!i0 || !i1 || !(i0->trigger || i1->trigger)) continue;
    ForEachCollider(o0, [&](ColliderState& c0, const btTransform& f0) {
      ForEachCollider(o1, [&](ColliderState& c1, const btTransform& f1) {
        if (!c0.registered || !c1.registered || &c0 == &c1 || !ChildPairAllowed(c0, c1)) return;
        btVector3 mn0, mx0, mn1, mx1;
        c0.shape->getAabb(f0, mn0, mx0);
        c1.shape->getAabb(f1, mn1, mx1);
        if (!TestAabbAgainstAabb2(mn0, mx0, mn1, mx1)) return;
        QueryContact qc;
        if (!Closest(c0.shape, o0, f0, c1.shape, o1, f1, qc) || qc.depth > kTriggerStayDepth) return;
        const bool swap = c1.id < c0.id;
        Observation ob;
        ob.a = swap ? &c1 : &c0;
        ob.b = swap ? &c0 : &c1;
        ob.trigger = true;
        ob.depth = qc.depth;
        ob.point = qc.point;
        ob.normalTowardA = swap ? -qc.normal : qc.normal;
        ob.key = PairKey(ob.a->id, ob.b->id, true);
        ob.order = static_cast<uint32_t>(observations_.size());
        observations_.push_back(ob);
      });
    });
  }
}

bool World::ObserveContacts() {
  // Whether any contact can have changed in this step: a pair is only processed while one of its
  // objects is awake, and an object that sleeps both before and after a step cannot have woken
  // within it (waking restarts the sleep timer). Nothing awake at all (no body, no controller or
  // carried solid, which are always awake) and nothing placed or moved says so at once.
  const bool still = activeBodies_ == 0 && movingStandalones_ == 0 && !standaloneMoved_;
  if (still && contactsStill_ && contactsAsleep_ && placementEpoch_ == contactsEpoch_) return true;
  contactsStill_ = still;
  // Otherwise the manifolds that hold points tell.
  const int manifolds = dispatcher_->getNumManifolds();
  uint64_t hash = 0;
  int count = 0;
  bool asleep = true;
  for (int m = 0; m < manifolds; ++m) {
    const btPersistentManifold* man = dispatcher_->getManifoldByIndexInternal(m);
    if (man->getNumContacts() == 0) continue;
    ++count;
    hash += Mix(reinterpret_cast<uintptr_t>(man)) ^ Mix(reinterpret_cast<uintptr_t>(man->getBody0()) * 3 +
                                                         reinterpret_cast<uintptr_t>(man->getBody1()));
    if (man->getBody0()->isActive() || man->getBody1()->isActive()) asleep = false;
  }
  const bool same = asleep && contactsAsleep_ && count == contactsCount_ && hash == contactsHash_ &&
                    placementEpoch_ == contactsEpoch_;
  contactsAsleep_ = asleep;
  contactsCount_ = count;
  contactsHash_ = hash;
  contactsEpoch_ = placementEpoch_;
  if (same) return true;

  contacts_.clear();
  uint32_t order = 0;
  for (int m = 0; m < manifolds; ++m) {
    const btPersistentManifold* man = dispatcher_->getManifoldByIndexInternal(m);
    const int points = man->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* o0 = man->getBody0();
    const btCollisionObject* o1 = man->getBody1();
    auto* i0 = static_cast<const ObjectInfo*>(o0->getUserPointer());
    auto* i1 = static_cast<const ObjectInfo*>(o1->getUserPointer());
    if (!i0 || !i1) continue;
    if (i0->trigger || i1->trigger) continue;
    const bool trigger = false;
    // Contacts need a dynamic body; the controller reports its own hits.
    if (i0->controller || i1->controller) continue;
    if (i0->motion != Motion::Dynamic && i1->motion != Motion::Dynamic) continue;
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& pt = man->getContactPoint(k);
      ColliderState* c0 = ColliderOf(o0, pt.m_index0);
      ColliderState* c1 = ColliderOf(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1 || !c0->registered || !c1->registered) continue;
      const bool swap = c1->id < c0->id;
      Observation ob;
      ob.a = swap ? c1 : c0;
      ob.b = swap ? c0 : c1;
      ob.trigger = trigger;
      ob.depth = pt.getDistance();
      ob.point = (G(pt.getPositionWorldOnA()) + G(pt.getPositionWorldOnB())) * 0.5f;
      const Vec3 n = G(pt.m_normalWorldOnB);  // from body1 toward body0
      ob.normalTowardA = swap ? -n : n;
      ob.key = PairKey(ob.a->id, ob.b->id, trigger);
      ob.order = order++;
      contacts_.push_back(ob);
    }
  }
  std::sort(contacts_.begin(), contacts_.end(), ByKey);
  return false;
}

void World::Report() {
  observations_.clear();
  ObserveTriggers();
  // Nothing touched, nothing let go: the same contacts as the step before and no trigger about
  // leave the pairs as they are, and there is nothing to report.
  if (ObserveContacts() && observations_.empty() && !pairsHaveTriggers_ && events_.empty()) return;
  if (observations_.empty()) {
    seen_ = &contacts_;
  } else {
    // Trigger and contact keys differ in their lowest bit, so orders never tie across the two.
    observations_.insert(observations_.end(), contacts_.begin(), contacts_.end());
    std::sort(observations_.begin(), observations_.end(), ByKey);
    seen_ = &observations_;
  }
  const std::vector<Observation>& observations = *seen_;

  // Merge the pairs of the last step with what this step saw (both sorted by key).
  nextPairs_.clear();
  pending_.clear();
  auto velocity = [](const ColliderState* c) { return c->body ? c->body->preVelocity : Vec3(0); };
  auto begin = [&](std::size_t j, std::size_t end, float depth) {
    const Observation& o = observations[j];
    if (depth > (o.trigger ? kTriggerEnterDepth : kContactEnterDepth)) return;  // not touching yet
    nextPairs_.push_back(Pair{o.key, o.a, o.b, o.trigger, false, false});
    Event e{o.trigger ? EventType::TriggerEnter : EventType::CollisionEnter,
            o.key, o.a->owner, o.b->owner, o.a->attached, o.b->attached,
            static_cast<uint32_t>(j), static_cast<uint32_t>(end - j), velocity(o.a), velocity(o.b)};
    pending_.push_back(e);
  };
  std::size_t i = 0, j = 0;
  while (i < pairs_.size() || j < observations.size()) {
    std::size_t end = j;
    float depth = 1e30f;
    if (j < observations.size()) {
      while (end < observations.size() && observations[end].key == observations[j].key) {
        depth = std::min(depth, observations[end].depth);
        ++end;
      }
    }
    if (i < pairs_.size() && (j >= observations.size() || pairs_[i].key < observations[j].key)) {
      const Pair& p = pairs_[i++];  // no longer touching
      if (!p.dead && p.trigger && p.entered)
        Queue(Event{EventType::TriggerExit, p.key, p.a->owner, p.b->owner, p.a->attached, p.b->attached, 0, 0, {}, {}});
      continue;
    }
    if (i >= pairs_.size() || observations[j].key < pairs_[i].key) {
      begin(j, end, depth);
    } else {
      const Pair p = pairs_[i++];
      if (p.dead) {
        begin(j, end, depth);
      } else {
        nextPairs_.push_back(p);
        if (p.trigger && p.entered)
          pending_.push_back(Event{EventType::TriggerStay, p.key, p.a->owner, p.b->owner, p.a->attached,
                                   p.b->attached, 0, 0, {}, {}});
      }
    }
    j = end;
  }
  pairs_.swap(nextPairs_);
  pairsHaveTriggers_ = false;
  for (const Pair& p : pairs_) pairsHaveTriggers_ = pairsHaveTriggers_ || p.trigger;
  for (const Event& e : pending_) Queue(e);
  pending_.clear();
  Drain();
}

void World::UnregisterPairs(ColliderState& c) {
  for (Pair& p : pairs_) {
    if (p.dead || (p.a != &c && p.b != &c)) continue;
    p.dead = true;
    if (p.trigger && p.entered)
      Queue(Event{EventType::TriggerExit, p.key, p.a->owner, p.b->owner, p.a->attached, p.b->attached, 0, 0, {}, {}});
  }
  Drain();
}

void World::Queue(const Event& e) { events_.push_back(e); }

void World::Drain() {
  if (draining_) return;  // the outer drain dispatches what handlers queue
  if (scene_.tearingDown()) {
    events_.clear();
    return;
  }
  draining_ = true;
  for (std::size_t i = 0; i < events_.size(); ++i) {
    const Event e = events_[i];  // handlers may queue more
    Dispatch(e);
  }
  events_.clear();
  draining_ = false;
}

void World::Dispatch(const Event& e) {
  auto find = [&]() -> Pair* {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), e.key, [](const Pair& p, uint64_t k) { return p.key < k; });
    return it != pairs_.end() && it->key == e.key && !it->dead ? &*it : nullptr;
  };
  switch (e.type) {
    case EventType::TriggerEnter: {
      Pair* p = find();
      if (!p) return;  // a handler switched one of them off first
      p->entered = true;
      ForEachReceiver(e.a, e.ra, [&](Component* c) { c->OnTriggerEnter(e.b); });
      ForEachReceiver(e.b, e.rb, [&](Component* c) { c->OnTriggerEnter(e.a); });
      return;
    }
    case EventType::TriggerStay:
      if (!find()) return;
      ForEachReceiver(e.a, e.ra, [&](Component* c) { c->OnTriggerStay(e.b); });
      ForEachReceiver(e.b, e.rb, [&](Component* c) { c->OnTriggerStay(e.a); });
      return;
    case EventType::TriggerExit:
      ForEachReceiver(e.a, e.ra, [&](Component* c) { c->OnTriggerExit(e.b); });
      ForEachReceiver(e.b, e.rb, [&](Component* c) { c->OnTriggerExit(e.a); });
      return;
    case EventType::CollisionEnter: {
      Pair* p = find();
      if (!p) return;
      p->entered = true;
      for (int side = 0; side < 2; ++side) {
        Collider* self = side == 0 ? e.a : e.b;
        Collider* other = side == 0 ? e.b : e.a;
        Rigidbody* selfBody = side == 0 ? e.ra : e.rb;
        Rigidbody* otherBody = side == 0 ? e.rb : e.ra;
        contactScratch_.clear();
        for (uint32_t k = 0; k < e.count; ++k) {
          const Observation& o = (*seen_)[e.first + k];
          contactScratch_.push_back(
              ContactPoint{o.point, side == 0 ? o.normalTowardA : -o.normalTowardA, o.depth, self, other});
        }
        Collision col;
        col.collider = other;
        col.rigidbody = otherBody;
        col.transform = otherBody ? &otherBody->transform() : &other->transform();
        col.gameObject = col.transform->object();
        col.relativeVelocity = side == 0 ? e.velB - e.velA : e.velA - e.velB;
        col.contacts = std::span<const ContactPoint>(contactScratch_.data(), contactScratch_.size());
        ForEachReceiver(self, selfBody, [&](Component* c) { c->OnCollisionEnter(col); });
      }
      return;
    }
  }
}

}  // namespace gh::phys
