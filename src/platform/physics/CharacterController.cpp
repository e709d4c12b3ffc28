// The capsule controller: collide-and-slide with Bullet convex sweeps. A move is done in three
// passes, as kinematic controllers usually do it: up by the step offset (and any upward part of
// the move), across with up to four slides along what it hits, then down by what was climbed
// plus any downward part. The swept capsule is inflated by skinWidth so that the controller
// keeps that much air around itself.
#include "platform/physics/CharacterController.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/physics/PhysicsInternal.h"

namespace gh {

using phys::Bt;
using phys::G;
using phys::World;

namespace {

constexpr float kBackOff = 0.001f;     // stop this short of a surface along the move
constexpr float kGroundProbe = 0.005f;  // a still controller this close above ground is grounded
constexpr int kSlides = 4;
constexpr int kMaxHits = 16;

struct MoveContext {
  World& world;
  const phys::ColliderState& self;
  const btConvexShape& shape;
  float cosSlope;
  uint8_t flags = CollisionNone;
  ControllerColliderHit hits[kMaxHits];
  int hitCount = 0;
  bool landed = false;

  void Record(const World::SweepHit& h, Vec3 dir, float moved) {
    if (hitCount >= kMaxHits) return;
    ControllerColliderHit& r = hits[hitCount++];
    r.collider = h.collider->owner;
    r.rigidbody = h.collider->attached;
    r.gameObject = h.collider->owner->object();
    r.transform = &h.collider->owner->transform();
    r.point = h.point;
    r.normal = h.normal;
    r.moveDirection = dir;
    r.moveLength = moved;
  }

  // One sweep along motion; moves pos up to the hit. Returns true on a hit.
  bool SweepOnce(Vec3& pos, Vec3 motion, World::SweepHit& h) {
    const float len = glm::length(motion);
    if (len < 1e-6f) return false;
    if (!world.Sweep(shape, pos, pos + motion, self, h)) {
      pos += motion;
      return false;
    }
    const Vec3 dir = motion / len;
    const float moved = std::max(0.0f, h.fraction * len - kBackOff);
    pos += dir * moved;
    Record(h, dir, moved);
    return true;
  }

  // Across: walls stop the move and it slides along them; walkable slopes may be climbed.
  void Side(Vec3& pos, Vec3 motion) {
    const Vec3 wanted = motion;
    Vec3 planes[kSlides];
    int planeCount = 0;
    for (int i = 0; i < kSlides; ++i) {
      const float len = glm::length(motion);
      if (len < 1e-6f) return;
      World::SweepHit h;
      const Vec3 before = pos;
      if (!SweepOnce(pos, motion, h)) return;
      Vec3 n = h.normal;
      const bool walkable = n.y >= cosSlope;
      if (!walkable) flags |= n.y < -0.1f ? CollisionAbove : CollisionSides;
      if (!walkable) {
        n.y = 0;  // a wall: no climbing it
        if (glm::length(n) < 1e-4f) return;
        n = glm::normalize(n);
      }
      const Vec3 rest = motion - (pos - before);
      Vec3 next = rest - n * glm::dot(rest, n);
      // In a corner, follow the crease of the two planes.
      for (int p = 0; p < planeCount; ++p) {
        if (glm::dot(next, planes[p]) >= 0) continue;
        const Vec3 crease = glm::cross(planes[p], n);
        const float cl = glm::dot(crease, crease);
        next = cl > 1e-8f ? crease * (glm::dot(rest, crease) / cl) : Vec3(0);
      }
      planes[planeCount++] = n;
      if (glm::dot(next, wanted) <= 0) return;
      motion = next;
    }
  }

  // Down: lands on what is below; slides down what is too steep to stand on.
  void Down(Vec3& pos, float distance) {
    const float probe = std::max(distance, kGroundProbe);
    World::SweepHit h;
    if (!world.Sweep(shape, pos, pos - Vec3(0, probe, 0), self, h)) {
      pos.y -= distance;
      return;
    }
    const float hitDist = h.fraction * probe;
    const float moved = Mathf::Clamp(hitDist - kBackOff, 0.0f, distance);
    pos.y -= moved;
    Record(h, Vec3(0, -1, 0), moved);
    if (h.normal.y > 0.01f) flags |= CollisionBelow;
    if (hitDist >= distance) return;
    if (h.normal.y >= cosSlope) {
      landed = true;
      return;
    }
    Vec3 rest(0, -(distance - moved), 0);
    for (int i = 0; i < 2; ++i) {
      const Vec3 next = rest - h.normal * glm::dot(rest, h.normal);
      if (glm::length(next) < 1e-6f) return;
      const Vec3 before = pos;
      if (!SweepOnce(pos, next, h)) return;
      if (h.normal.y > 0.01f) flags |= CollisionBelow;
      if (h.normal.y >= cosSlope) {
        landed = true;
        return;
      }
      rest = next - (pos - before);
    }
  }

  // Up, across and down. With a step, returns false unless it ends standing on walkable ground.
  bool Pass(Vec3& pos, Vec3 delta, float step) {
    float climbed = 0;
    const float rise = std::max(delta.y, 0.0f);
    if (rise + step > 0) {
      const float y0 = pos.y;
      World::SweepHit h;
      const int before = hitCount;
      if (SweepOnce(pos, Vec3(0, rise + step, 0), h)) {
        if (rise > 0) {
          flags |= CollisionAbove;
        } else {
          hitCount = before;  // probing for head room is not a hit
        }
      }
      climbed = Mathf::Clamp(pos.y - y0 - rise, 0.0f, step);
    }
    const Vec3 side(delta.x, 0, delta.z);
    if (glm::length(side) > 1e-6f) Side(pos, side);
    landed = false;
    Down(pos, climbed + std::max(-delta.y, 0.0f));
    return step <= 0 || climbed <= 0 || landed;
  }

  // Out of anything static or kinematic the inflated capsule overlaps (after a resize, or when
  // something moved into it).
  void Recover(Vec3& pos) {
    World::OverlapFilter f;
    f.triggers = false;
    f.exclude = &self;
    f.controllerRules = true;
    f.maxDepth = -1e-4f;
    for (int iter = 0; iter < 4; ++iter) {
      phys::QueryContact contacts[16];
      const int n = world.Overlap(shape, Bt(pos, kIdentity), f, contacts, 16, nullptr);
      if (n == 0) return;
      Vec3 push(0);
      for (int i = 0; i < n; ++i) {
        const Vec3 nn = contacts[i].normal;
        const float need = -contacts[i].depth - glm::dot(push, nn);
        if (need > 0) push += nn * need;
      }
      if (glm::length(push) < 1e-6f) return;
      pos += push;
    }
  }
};

}  // namespace

CharacterController::CharacterController() : Collider(Shape::Capsule, true) {
  geo_.radius = 0.5f;
  geo_.height = 2.0f;
}

void CharacterController::SetCenter(Vec3 c) {
  geo_.center = c;
  GeometryChanged();
}
void CharacterController::SetRadius(float r) {
  geo_.radius = r;
  GeometryChanged();
}
void CharacterController::SetHeight(float h) {
  geo_.height = h;
  GeometryChanged();
}

uint8_t CharacterController::Move(Vec3 delta) {
  phys::ColliderState& s = *state();
  const bool wasGrounded = isGrounded();
  flags_ = CollisionNone;
  velocity_ = Vec3(0);
  if (!isActiveAndEnabled() || !s.registered || !s.world) return flags_;
  World& w = *s.world;
  w.Flush();
  if (!s.inWorld) return flags_;

  Transform& t = transform();
  const phys::Dims d = World::DimsOf(*this, t.lossyScale());
  const float skin = std::max(skinWidth, 0.001f);
  btCapsuleShape shape(d.radius + skin, 2.0f * d.cylinder);
  MoveContext m{w, s, shape, std::cos(Mathf::Clamp(slopeLimit, 0.0f, 90.0f) * kDeg2Rad), CollisionNone, {}, 0, false};

  if (glm::length(delta) < minMoveDistance) delta = Vec3(0);
  const Vec3 start = World::ColliderFrame(*this, nullptr).p;
  Vec3 pos = start;
  m.Recover(pos);

  const Vec3 side(delta.x, 0, delta.z);
  const bool across = glm::length(side) > 1e-6f;
  const float step = across && wasGrounded && delta.y <= 0 ? std::max(stepOffset, 0.0f) : 0.0f;
  const Vec3 recovered = pos;
  if (!m.Pass(pos, delta, step)) {
    // The step led nowhere it can stand (too high, or onto a slope too steep): walk without it.
    pos = recovered;
    m.flags = CollisionNone;
    m.hitCount = 0;
    m.Pass(pos, delta, 0);
  }

  const Vec3 moved = pos - start;
  t.SetPosition(t.position() + moved);
  w.ControllerMoved(s, World::ColliderFrame(*this, nullptr).p);
  flags_ = m.flags;
  const float dt = Time::deltaTime();
  velocity_ = dt > 0 ? moved / dt : Vec3(0);

  for (int i = 0; i < m.hitCount; ++i) {
    ControllerColliderHit& hit = m.hits[i];
    hit.controller = this;
    if (!object()->activeInHierarchy()) break;
    const auto& comps = object()->components();
    for (std::size_t k = 0; k < comps.size(); ++k) {
      if (!comps[k]->isActiveAndEnabled()) continue;
      RunningComponentScope running(comps[k].get());
      comps[k]->OnControllerColliderHit(hit);
    }
  }
  return flags_;
}

}  // namespace gh
