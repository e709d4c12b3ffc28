/*
 * Connects a scene object to the navigation service, which holds its movement state in a record
 * found by slot. Enabling registers the agent and stores the slot; disabling gives it back, and
 * without a slot the setters only store their values while path requests fail. Movement requests
 * go through the record to the service's planner, and queries read the crowd agent behind the
 * slot. SetPath and remainingDistance also use the service's shared scratch buffers, so they must
 * not run at the same time as other path work on the same service.
 */
#include "platform/nav/NavMeshAgent.h"

#include <DetourCommon.h>

#include "platform/core/Scene.h"
#include "platform/nav/NavInternal.h"

namespace gh {

void NavMeshAgent::OnEnable() {
  nav_ = &scene().navigation();
  slot_ = nav_->impl_->Register(this);
}

// Can run more than once, as OnDestroy calls it too, so Unregister may be given slot -1. nav_
// stays set afterwards; the slot tells whether the agent is registered.
void NavMeshAgent::OnDisable() {
  if (nav_) nav_->impl_->Unregister(this, slot_);
  slot_ = -1;
}

void NavMeshAgent::OnDestroy() { OnDisable(); }

// Sends all settings of the agent's record, not just the changed one. Values set without a slot
// stay in the fields.
void NavMeshAgent::Forward() {
  if (nav_ && slot_ >= 0) nav_->impl_->ApplySettings(nav_->impl_->records[static_cast<std::size_t>(slot_)]);
}

void NavMeshAgent::SetSpeed(float v) {
  speed_ = v;
  Forward();
}
void NavMeshAgent::SetAcceleration(float v) {
  acceleration_ = v;
  Forward();
}
void NavMeshAgent::SetAngularSpeed(float v) { angularSpeed_ = v; }  // read by the service as it turns
void NavMeshAgent::SetRadius(float v) {
  radius_ = v;
  Forward();
}
void NavMeshAgent::SetHeight(float v) {
  height_ = v;
  Forward();
}
void NavMeshAgent::SetStoppingDistance(float v) {
  stoppingDistance_ = v;
  Forward();
}
void NavMeshAgent::SetAutoBraking(bool on) {
  autoBraking_ = on;
  Forward();
}
void NavMeshAgent::SetAvoidancePriority(int p) { avoidancePriority_ = p; }
void NavMeshAgent::SetAreaMask(NavAreaMask mask) {
  areaMask_ = mask;
  Forward();
}
void NavMeshAgent::SetIsStopped(bool stopped) {
  isStopped_ = stopped;
  Forward();
}
void NavMeshAgent::SetUpdateRotation(bool on) { updateRotation_ = on; }

bool NavMeshAgent::SetDestination(Vec3 target) {
  if (!nav_ || slot_ < 0) return false;
  return nav_->impl_->PlanTo(nav_->impl_->records[static_cast<std::size_t>(slot_)], target);
}

// An agent without a target reports its own position, so the distance to its destination reads as
// zero.
Vec3 NavMeshAgent::destination() const {
  if (!nav_ || slot_ < 0) return transform().position();
  const nav::AgentRecord& r = nav_->impl_->records[static_cast<std::size_t>(slot_)];
  return r.hasTarget ? r.destination : transform().position();
}

bool NavMeshAgent::CalculatePath(Vec3 target, NavMeshPath& path) const {
  const dtCrowdAgent* ag = nav_ ? nav_->impl_->CrowdAgent(slot_) : nullptr;
  if (!ag) {
    path.ClearCorners();
    return false;
  }
  // Starts from the crowd's own position and polygon, not the transform. The agent's current
  // target is left alone.
  return nav_->impl_->FindPath(ag->corridor.getFirstPoly(), nav::V(ag->npos), target, areaMask_, path);
}

bool NavMeshAgent::SetPath(const NavMeshPath& path) {
  const dtCrowdAgent* ag = nav_ ? nav_->impl_->CrowdAgent(slot_) : nullptr;
  if (!ag || path.status == NavMeshPathStatus::PathInvalid || path.corners.empty()) return false;
  Navigation::Impl& im = *nav_->impl_;
  nav::AgentRecord& r = im.records[static_cast<std::size_t>(slot_)];
  Vec3 end = path.corners.back();
  // Polygon references hold only for the navmesh version they were computed on; after a change, or
  // without polygons, only the path's last corner is used, as a new destination.
  if (path.navMeshVersion_ != im.version || path.polys_.empty()) return im.PlanTo(r, end);
  // Follow the path from the polygon the agent stands on; a path from elsewhere is replanned.
  const dtPolyRef here = ag->corridor.getFirstPoly();
  // Drops the part already walked: with polygons A, B, C, D and the agent on C, the corridor
  // becomes C, D and its target polygon D.
  int from = -1;
  for (std::size_t i = 0; i < path.polys_.size(); ++i)
    if (static_cast<dtPolyRef>(path.polys_[i]) == here) {
      from = static_cast<int>(i);
      break;
    }
  if (from < 0) return im.PlanTo(r, end);
  int n = 0;
  for (std::size_t i = static_cast<std::size_t>(from); i < path.polys_.size() && n < NavMeshPath::kMaxPolys; ++i)
    im.pathBuf[n++] = static_cast<dtPolyRef>(path.polys_[i]);
  // n is at least 1 here, because the polygon at from is always copied, so n - 1 is a valid index.
  im.ApplyCorridor(r, im.pathBuf, n, end, im.pathBuf[n - 1], end);
  r.destination = end;
  return true;
}

void NavMeshAgent::ResetPath() {
  if (!nav_ || slot_ < 0) return;
  nav::AgentRecord& r = nav_->impl_->records[static_cast<std::size_t>(slot_)];
  // The record and the crowd each hold a target, so both are cleared; an agent off the navmesh has
  // only the record.
  r.hasTarget = false;
  r.distanceToEnd = nav::kInf;
  if (r.crowdIdx >= 0) nav_->impl_->crowd->resetMoveTarget(r.crowdIdx);
}

bool NavMeshAgent::Warp(Vec3 position) {
  if (!nav_ || slot_ < 0) return false;
  nav::AgentRecord& r = nav_->impl_->records[static_cast<std::size_t>(slot_)];
  // Cleared before placing, so the old path is gone even when Place fails.
  r.hasTarget = false;
  return nav_->impl_->Place(r, position);
}

Vec3 NavMeshAgent::velocity() const {
  const dtCrowdAgent* ag = nav_ ? nav_->impl_->CrowdAgent(slot_) : nullptr;
  return ag ? nav::V(ag->vel) : Vec3(0);
}

Vec3 NavMeshAgent::desiredVelocity() const {
  const dtCrowdAgent* ag = nav_ ? nav_->impl_->CrowdAgent(slot_) : nullptr;
  // nvel is the velocity after avoidance but before the acceleration limit; velocity() gives the
  // one after it.
  return ag ? nav::V(ag->nvel) : Vec3(0);
}

// Computes the corners anew on each call and adds up the legs between them: from (0,0,0) by
// (3,0,0) to (3,0,4) gives 3 + 4 = 7. A failed query gives 0, the same as having no path.
float NavMeshAgent::remainingDistance() const {
  const dtCrowdAgent* ag = nav_ ? nav_->impl_->CrowdAgent(slot_) : nullptr;
  if (!ag || !hasPath()) return 0;
  Navigation::Impl& im = *nav_->impl_;
  int nc = 0;
  if (dtStatusFailed(im.query->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                                                ag->corridor.getPathCount(), im.straightBuf, im.straightFlags,
                                                im.straightRefs, &nc, NavMeshPath::kMaxCorners)) ||
      nc == 0)
    return 0;
  float d = 0;
  // The first corner is normally the agent's own position, so the first leg adds about nothing.
  Vec3 prev = nav::V(ag->npos);
  for (int i = 0; i < nc; ++i) {
    Vec3 c = nav::V(im.straightBuf + 3 * i);
    d += glm::length(c - prev);
    prev = c;
  }
  // A corridor cut short by the crowd's limit continues to the destination.
  if (ag->corridor.getLastPoly() != ag->targetRef) d += glm::length(nav::V(ag->targetPos) - prev);
  return d;
}

// Needs both the record's target and a crowd state that follows one: a failed request or plain
// velocity steering does not count as a path.
bool NavMeshAgent::hasPath() const {
  const dtCrowdAgent* ag = nav_ ? nav_->impl_->CrowdAgent(slot_) : nullptr;
  if (!ag || !nav_->impl_->records[static_cast<std::size_t>(slot_)].hasTarget) return false;
  return ag->targetState != DT_CROWDAGENT_TARGET_NONE && ag->targetState != DT_CROWDAGENT_TARGET_FAILED &&
         ag->targetState != DT_CROWDAGENT_TARGET_VELOCITY;
}

bool NavMeshAgent::isOnNavMesh() const { return nav_ && nav_->impl_->CrowdAgent(slot_) != nullptr; }

}  // namespace gh
