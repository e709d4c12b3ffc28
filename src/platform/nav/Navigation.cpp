#include "platform/nav/Navigation.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <RecastAlloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/core/Log.h"
#include "platform/nav/NavInternal.h"
#include "platform/nav/NavMeshAgent.h"

namespace gh {
namespace {

static_assert(sizeof(Vec3) == 3 * sizeof(float), "Detour reads Vec3 arrays as float triples");
static_assert(sizeof(dtPolyRef) <= sizeof(uint64_t));

std::atomic<long long> g_libraryAllocations{0};
void* CountedDtAlloc(size_t size, dtAllocHint) {
  g_libraryAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void* CountedRcAlloc(size_t size, rcAllocHint) {
  g_libraryAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void InstallCountingAllocators() {
  static const bool once = [] {
    dtAllocSetCustom(CountedDtAlloc, std::free);
    rcAllocSetCustom(CountedRcAlloc, std::free);
    return true;
  }();
  (void)once;
}

float PathLength(Vec3 from, const float* corners, int n) {
  float d = 0;
  Vec3 prev = from;
  for (int i = 0; i < n; ++i) {
    Vec3 c = nav::V(corners + 3 * i);
    d += glm::length(c - prev);
    prev = c;
  }
  return d;
}

}  // namespace

// ---------------------------------------------------------------- NavMeshPath

NavMeshPath::NavMeshPath() {
  corners.reserve(kMaxCorners);
  polys_.reserve(kMaxPolys);
}

void NavMeshPath::ClearCorners() {
  corners.clear();
  polys_.clear();
  status = NavMeshPathStatus::PathInvalid;
}

// ---------------------------------------------------------------- Impl

Navigation::Impl::Impl(Scene& s) : scene(s), records(Navigation::kMaxAgents) {
  SetFilter(scratchFilter, kAllAreas);
}

Navigation::Impl::~Impl() { FreeDetour(); }

void Navigation::Impl::FreeDetour() {
  dtFreeCrowd(crowd);
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
  crowd = nullptr;
  query = nullptr;
  mesh = nullptr;
}

void Navigation::Impl::SetFilter(dtQueryFilter& f, NavAreaMask mask) const {
  // Polygon flags carry one bit per area, so the area mask is the include mask.
  f.setIncludeFlags(static_cast<unsigned short>(mask & 0xFFFFu));
  f.setExcludeFlags(0);
}

int Navigation::Impl::FilterIndex(NavAreaMask mask) {
  for (int i = 0; i < filterCount; ++i)
    if (filterMasks[i] == mask) return i;
  if (filterCount < DT_CROWD_MAX_QUERY_FILTER_TYPE) {
    filterMasks[filterCount] = mask;
    if (crowd) SetFilter(*crowd->getEditableFilter(filterCount), mask);
    return filterCount++;
  }
  if (!warnedFilters) {
    warnedFilters = true;
    Log::Warning("Navigation: more than 16 different agent area masks; extra ones use the first");
  }
  return 0;
}

dtCrowdAgentParams Navigation::Impl::ParamsFor(const nav::AgentRecord& r) const {
  const NavMeshAgent& a = *r.agent;
  dtCrowdAgentParams p{};
  p.radius = std::max(a.radius, 0.01f);
  p.height = std::max(a.height, 0.01f);
  p.maxAcceleration = std::max(a.acceleration, 0.0f);
  float maxSpeed = std::max(a.speed, 0.0f);
  if (a.isStopped) {
    maxSpeed = 0;
  } else if (r.hasTarget) {
    float left = r.distanceToEnd - std::max(a.stoppingDistance, 0.0f);
    if (left <= 0)
      maxSpeed = 0;
    else if (a.autoBraking && std::isfinite(left))
      maxSpeed = std::min(maxSpeed, std::sqrt(2.0f * p.maxAcceleration * left));
  }
  p.maxSpeed = maxSpeed;
  p.collisionQueryRange = p.radius * 12.0f;
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                  DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  p.obstacleAvoidanceType = 0;
  p.userData = nullptr;
  return p;
}

bool Navigation::Impl::SameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
  return a.radius == b.radius && a.height == b.height && a.maxAcceleration == b.maxAcceleration &&
         a.maxSpeed == b.maxSpeed && a.collisionQueryRange == b.collisionQueryRange &&
         a.pathOptimizationRange == b.pathOptimizationRange && a.separationWeight == b.separationWeight &&
         a.updateFlags == b.updateFlags && a.obstacleAvoidanceType == b.obstacleAvoidanceType &&
         a.queryFilterType == b.queryFilterType;
}

int Navigation::Impl::Register(NavMeshAgent* a) {
  for (int i = 0; i < static_cast<int>(records.size()); ++i) {
    nav::AgentRecord& r = records[static_cast<std::size_t>(i)];
    if (r.agent) continue;
    r = nav::AgentRecord{};
    r.agent = a;
    r.lastPos = a->transform().position();
    ++agentCount;
    if (mesh) Place(r, r.lastPos);
    return i;
  }
  Log::Warning("Navigation: more than " + std::to_string(Navigation::kMaxAgents) + " agents; '" + a->name() +
               "' stays off the navmesh");
  return -1;
}

void Navigation::Impl::Unregister(int slot) {
  if (slot < 0 || slot >= static_cast<int>(records.size())) return;
  nav::AgentRecord& r = records[static_cast<std::size_t>(slot)];
  if (!r.agent) return;
  RemoveFromCrowd(r);
  r = nav::AgentRecord{};
  --agentCount;
}

void Navigation::Impl::RemoveFromCrowd(nav::AgentRecord& r) {
  if (r.crowdIdx >= 0 && crowd) crowd->removeAgent(r.crowdIdx);
  r.crowdIdx = -1;
  r.distanceToEnd = nav::kInf;
}

bool Navigation::Impl::Place(nav::AgentRecord& r, Vec3 pos) {
  RemoveFromCrowd(r);
  r.lastPos = pos;
  if (!mesh || !crowd) return false;
  dtQueryFilter filter;
  SetFilter(filter, r.agent->areaMask);
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(query->findNearestPoly(nav::F(pos), nav::kPlaceExtents, &filter, &ref, nearest)) || !ref)
    return false;
  dtCrowdAgentParams p = ParamsFor(r);
  p.queryFilterType = static_cast<unsigned char>(FilterIndex(r.agent->areaMask));
  int idx = crowd->addAgent(nearest, &p);
  if (idx < 0) {
    if (!r.warnedFull) Log::Warning("Navigation: the crowd is full; '" + r.agent->name() + "' stays off the navmesh");
    r.warnedFull = true;
    return false;
  }
  r.crowdIdx = idx;
  r.applied = p;
  Vec3 snapped = nav::V(crowd->getAgent(idx)->npos);
  r.agent->transform().SetPosition(snapped);
  r.lastPos = snapped;
  return true;
}

const dtCrowdAgent* Navigation::Impl::CrowdAgent(int slot) const {
  if (slot < 0 || !crowd) return nullptr;
  const nav::AgentRecord& r = records[static_cast<std::size_t>(slot)];
  return r.crowdIdx >= 0 ? crowd->getAgent(r.crowdIdx) : nullptr;
}

void Navigation::Impl::ApplyCorridor(nav::AgentRecord& r, const dtPolyRef* polys, int n, Vec3 goal,
                                     dtPolyRef targetRef, Vec3 finalTarget) {
  dtCrowdAgent* ag = crowd->getEditableAgent(r.crowdIdx);
  if (n > nav::kMaxCorridor) {
    // The crowd holds a shorter corridor: walk to its end; the crowd replans from there.
    n = nav::kMaxCorridor;
    float c[3];
    if (dtStatusSucceed(query->closestPointOnPoly(polys[n - 1], nav::F(goal), c, nullptr))) goal = nav::V(c);
  }
  // What dtCrowd does when its own request finishes, with the whole path found at once.
  ag->corridor.setCorridor(nav::F(goal), polys, n);
  ag->boundary.reset();
  ag->partial = targetRef != polys[n - 1];
  ag->targetRef = targetRef;
  dtVcopy(ag->targetPos, nav::F(finalTarget));
  ag->targetPathqRef = DT_PATHQ_INVALID;
  ag->targetReplan = false;
  ag->targetReplanTime = 0;
  ag->targetState = DT_CROWDAGENT_TARGET_VALID;
  r.hasTarget = true;
  r.distanceToEnd = nav::kInf;
}

bool Navigation::Impl::PlanTo(nav::AgentRecord& r, Vec3 target) {
  if (r.crowdIdx < 0) return false;
  const dtCrowdAgent* ag = crowd->getAgent(r.crowdIdx);
  dtQueryFilter filter;
  SetFilter(filter, r.agent->areaMask);
  dtPolyRef startRef = ag->corridor.getFirstPoly();
  dtPolyRef endRef = 0;
  float endPos[3];
  if (dtStatusFailed(query->findNearestPoly(nav::F(target), nav::kTargetExtents, &filter, &endRef, endPos)) || !endRef)
    return false;
  int n = 0;
  dtStatus st = query->findPath(startRef, endRef, ag->npos, endPos, &filter, pathBuf, &n, NavMeshPath::kMaxPolys);
  if (dtStatusFailed(st) || n == 0) return false;
  Vec3 goal = nav::V(endPos);
  dtPolyRef targetRef = endRef;
  if (pathBuf[n - 1] != endRef) {
    // Unreachable: go to the nearest point of the last polygon and stay there.
    float c[3];
    if (dtStatusSucceed(query->closestPointOnPoly(pathBuf[n - 1], endPos, c, nullptr))) goal = nav::V(c);
    targetRef = pathBuf[n - 1];
  }
  ApplyCorridor(r, pathBuf, n, goal, targetRef, goal);
  r.destination = goal;
  return true;
}

bool Navigation::Impl::FindPath(dtPolyRef startRef, Vec3 startPos, Vec3 to, NavAreaMask mask, NavMeshPath& path) {
  path.ClearCorners();
  path.navMeshVersion_ = version;
  if (!mesh) return false;
  dtQueryFilter& filter = scratchFilter;
  SetFilter(filter, mask);
  float start[3];
  if (!startRef) {
    if (dtStatusFailed(query->findNearestPoly(nav::F(startPos), nav::kPlaceExtents, &filter, &startRef, start)) ||
        !startRef)
      return false;
  } else {
    dtVcopy(start, nav::F(startPos));
  }
  dtPolyRef endRef = 0;
  float endPos[3];
  if (dtStatusFailed(query->findNearestPoly(nav::F(to), nav::kTargetExtents, &filter, &endRef, endPos)) || !endRef)
    return false;
  int n = 0;
  dtStatus st = query->findPath(startRef, endRef, start, endPos, &filter, pathBuf, &n, NavMeshPath::kMaxPolys);
  if (dtStatusFailed(st) || n == 0) return false;
  bool partial = pathBuf[n - 1] != endRef;
  if (partial) {
    float c[3];
    if (dtStatusSucceed(query->closestPointOnPoly(pathBuf[n - 1], endPos, c, nullptr))) dtVcopy(endPos, c);
  }
  int nc = 0;
  st = query->findStraightPath(start, endPos, pathBuf, n, straightBuf, straightFlags, straightRefs, &nc,
                               NavMeshPath::kMaxCorners);
  if (dtStatusFailed(st) || nc == 0) return false;
  for (int i = 0; i < nc; ++i) path.corners.push_back(nav::V(straightBuf + 3 * i));
  for (int i = 0; i < n; ++i) path.polys_.push_back(pathBuf[i]);
  path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

bool Navigation::Impl::Install(dtNavMesh* newMesh) {
  // Agents keep their place, velocity and destination across the swap.
  struct Carry {
    Vec3 vel{0};
    bool had = false;
  };
  Carry carry[Navigation::kMaxAgents];
  for (std::size_t i = 0; i < records.size(); ++i) {
    nav::AgentRecord& r = records[i];
    if (!r.agent) continue;
    if (const dtCrowdAgent* ag = CrowdAgent(static_cast<int>(i))) {
      carry[i].vel = nav::V(ag->vel);
      carry[i].had = true;
    }
    r.crowdIdx = -1;
  }
  FreeDetour();
  ++version;
  if (!newMesh) return false;
  mesh = newMesh;
  query = dtAllocNavMeshQuery();
  crowd = dtAllocCrowd();
  if (!query || dtStatusFailed(query->init(mesh, nav::kMaxQueryNodes)) || !crowd ||
      !crowd->init(Navigation::kMaxAgents, nav::kCrowdMaxAgentRadius, mesh)) {
    Log::Error("Navigation: could not set up queries on the new navmesh");
    FreeDetour();
    return false;
  }
  dtObstacleAvoidanceParams oa = *crowd->getObstacleAvoidanceParams(0);
  oa.velBias = 0.4f;
  oa.adaptiveDivs = 7;
  oa.adaptiveRings = 2;
  oa.adaptiveDepth = 3;
  crowd->setObstacleAvoidanceParams(0, &oa);
  for (int i = 0; i < filterCount; ++i) SetFilter(*crowd->getEditableFilter(i), filterMasks[i]);

  for (std::size_t i = 0; i < records.size(); ++i) {
    nav::AgentRecord& r = records[i];
    if (!r.agent) continue;
    if (!Place(r, r.agent->transform().position())) continue;
    if (carry[i].had) dtVcopy(crowd->getEditableAgent(r.crowdIdx)->vel, nav::F(carry[i].vel));
    if (r.hasTarget && !PlanTo(r, r.destination)) r.hasTarget = false;
  }
  return true;
}

void Navigation::Impl::Update(float dt) {
  if (!crowd || dt <= 0) return;
  for (nav::AgentRecord& r : records) {
    if (!r.agent) continue;
    Vec3 p = r.agent->transform().position();
    if (r.crowdIdx < 0) {
      // Off the navmesh: try again once something moves the object.
      if (glm::length(p - r.lastPos) > 1e-3f && Place(r, p) && r.hasTarget && !PlanTo(r, r.destination))
        r.hasTarget = false;
      continue;
    }
    if (glm::length(p - r.lastPos) > 1e-3f) {
      // Moved by other code: continue from there, toward the same destination.
      if (Place(r, p) && r.hasTarget && !PlanTo(r, r.destination)) r.hasTarget = false;
      if (r.crowdIdx < 0) continue;
    }
    dtCrowdAgentParams want = ParamsFor(r);
    want.queryFilterType = static_cast<unsigned char>(FilterIndex(r.agent->areaMask));
    if (!SameParams(want, r.applied)) {
      crowd->updateAgentParameters(r.crowdIdx, &want);
      r.applied = want;
    }
  }

  crowd->update(dt, nullptr);

  for (nav::AgentRecord& r : records) {
    if (!r.agent || r.crowdIdx < 0) continue;
    const dtCrowdAgent* ag = crowd->getAgent(r.crowdIdx);
    Transform& t = r.agent->transform();
    Vec3 pos = nav::V(ag->npos);
    t.SetPosition(pos);
    r.lastPos = t.position();
    Vec3 flat(ag->vel[0], 0, ag->vel[2]);
    if (r.agent->updateRotation && r.agent->angularSpeed > 0 && glm::dot(flat, flat) > 1e-4f)
      t.SetRotation(Q::RotateTowards(t.rotation(), Q::LookRotation(glm::normalize(flat)), r.agent->angularSpeed * dt));
    if (r.hasTarget && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
      int n = ag->ncorners;
      if (n == 0)
        r.distanceToEnd = 0;
      else if (ag->cornerFlags[n - 1] & DT_STRAIGHTPATH_END)
        r.distanceToEnd = PathLength(pos, ag->cornerVerts, n);
      else
        r.distanceToEnd = nav::kInf;
    } else {
      r.distanceToEnd = nav::kInf;
    }
  }
}

// ---------------------------------------------------------------- Navigation

Navigation::Navigation(Scene& scene) : impl_(std::make_unique<Impl>(scene)) { InstallCountingAllocators(); }

Navigation::~Navigation() {
  // Agents outliving the service (scene teardown order) must not call back into it.
  for (nav::AgentRecord& r : impl_->records)
    if (r.agent) {
      r.agent->nav_ = nullptr;
      r.agent->slot_ = -1;
    }
}

void Navigation::OnPostUpdate(float dt) { impl_->Update(dt); }

bool Navigation::Build(const std::vector<Vec3>& verts, const std::vector<int>& indices,
                       const NavMeshBuildSettings& settings) {
  NavMeshBuildStats stats;
  dtNavMesh* mesh = BuildTiledNavMesh(verts, indices, settings, stats);
  impl_->stats = stats;
  return impl_->Install(mesh) && mesh;
}

void Navigation::Clear() { impl_->Install(nullptr); }

bool Navigation::hasNavMesh() const { return impl_->mesh != nullptr; }
uint32_t Navigation::navMeshVersion() const { return impl_->version; }
const NavMeshBuildStats& Navigation::lastBuild() const { return impl_->stats; }
int Navigation::agentCount() const { return impl_->agentCount; }
long long Navigation::libraryAllocations() { return g_libraryAllocations.load(std::memory_order_relaxed); }

bool Navigation::SamplePosition(Vec3 pos, float maxDistance, NavMeshHit& hit, NavAreaMask areaMask) const {
  hit = NavMeshHit{};
  if (!impl_->mesh || maxDistance <= 0) return false;
  dtQueryFilter& filter = impl_->scratchFilter;
  impl_->SetFilter(filter, areaMask);
  const float ext[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(impl_->query->findNearestPoly(nav::F(pos), ext, &filter, &ref, nearest)) || !ref) return false;
  Vec3 p = nav::V(nearest);
  float d = glm::length(p - pos);
  if (d > maxDistance) return false;
  hit.position = p;
  hit.distance = d;
  hit.hit = true;
  return true;
}

bool Navigation::CalculatePath(Vec3 from, Vec3 to, NavAreaMask areaMask, NavMeshPath& path) const {
  return impl_->FindPath(0, from, to, areaMask, path);
}

}  // namespace gh
