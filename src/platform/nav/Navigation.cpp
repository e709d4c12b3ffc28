/*
 * Runs the scene's navigation on Recast and Detour: it bakes or patches the navmesh, answers
 * point, path and ray queries, and moves agents with Detour's crowd. Agent records outlive the
 * crowd, so Install and Resize can discard it and SetUpCrowd can place everyone again with
 * velocity and destination. Each frame Update passes moved objects and speed caps to the crowd,
 * steps it, parts overlapping bodies and writes the positions back to the transforms. Queries
 * share one scratch filter and one set of path buffers, so they must not run at the same time.
 */
#include "platform/nav/Navigation.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/core/Log.h"
#include "platform/nav/NavInternal.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshObstacle.h"

namespace gh {
namespace {

static_assert(sizeof(Vec3) == 3 * sizeof(float), "Detour reads Vec3 arrays as float triples");
static_assert(sizeof(dtPolyRef) <= sizeof(uint64_t));

// BuildTiles is given a thread count, so library allocations may come from several threads at
// once. Relaxed order is enough because the counter guards no other data.
std::atomic<long long> g_libraryAllocations{0};
void* CountedDtAlloc(size_t size, dtAllocHint) {
  g_libraryAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void* CountedRcAlloc(size_t size, rcAllocHint) {
  g_libraryAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
// Recast and Detour keep their allocators in globals, so the static runs the lambda once however
// many services are created. The pair is set together because memory from malloc has to go back
// through std::free.
void InstallCountingAllocators() {
  static const bool once = [] {
    dtAllocSetCustom(CountedDtAlloc, std::free);
    rcAllocSetCustom(CountedRcAlloc, std::free);
    return true;
  }();
  (void)once;
}

// Adds up the legs from the start through n corners stored as x, y, z triples. From (0,0,0) with
// corners (3,0,0) and (3,0,4) it returns 3 + 4 = 7; with n == 0 it returns 0.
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
  // Sized to the limits FindPath passes to Detour, and clear() keeps the capacity, so refilling
  // the same path object does not allocate.
  corners.reserve(kMaxCorners);
  polys_.reserve(kMaxPolys);
}

void NavMeshPath::ClearCorners() {
  corners.clear();
  polys_.clear();
  status = NavMeshPathStatus::PathInvalid;
}

// ---------------------------------------------------------------- Impl

Navigation::Impl::Impl(Scene& s)
    : scene(s),
      records(Navigation::kDefaultAgentCapacity),
      carryVel(Navigation::kDefaultAgentCapacity),
      apartPos(Navigation::kDefaultAgentCapacity),
      apartMoved(Navigation::kDefaultAgentCapacity) {
  SetFilter(scratchFilter, kAllAreas);
  obstacles.reserve(Navigation::kMaxObstacles);
}

Navigation::Impl::~Impl() { FreeDetour(); }

// The crowd and the query point into the mesh, so the mesh goes last. Nulling the pointers allows
// repeated calls, as from the destructor after a Clear, because Detour's free functions accept
// null.
void Navigation::Impl::FreeDetour() {
  dtFreeCrowd(crowd);
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
  crowd = nullptr;
  query = nullptr;
  mesh = nullptr;
}

// Detour's polygon flags are 16 bits wide, hence the cut. With no exclude flags a polygon passes
// when it shares at least one bit with the mask, so a mask of 0 passes nothing.
void Navigation::Impl::SetFilter(dtQueryFilter& f, NavAreaMask mask) const {
  // Polygon flags carry one bit per area, so the area mask is the include mask.
  f.setIncludeFlags(static_cast<unsigned short>(mask & 0xFFFFu));
  f.setExcludeFlags(0);
}

// Crowd agents name their filter by index, so each distinct mask claims a slot on first use. Slots
// are not given back: the limit counts the masks seen so far, not those in use now. The masks are
// kept here as well as in the crowd because a new crowd has to be given them again.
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

// The braking cap follows from v * v = 2 * a * d: with acceleration 8 and 1 m left beyond the
// stopping distance, the cap is sqrt(16) = 4. An infinite distanceToEnd, meaning the end is not in
// view yet, sets no cap. Inside the stopping distance the result is 0 even without auto braking.
float Navigation::Impl::MaxSpeedFor(const nav::AgentRecord& r) const {
  const NavMeshAgent& a = *r.agent;
  float maxSpeed = std::max(a.speed(), 0.0f);
  if (a.isStopped()) return 0;
  if (r.hasTarget) {
    const float left = r.distanceToEnd - std::max(a.stoppingDistance(), 0.0f);
    if (left <= 0) return 0;
    if (a.autoBraking() && std::isfinite(left))
      maxSpeed = std::min(maxSpeed, std::sqrt(2.0f * std::max(a.acceleration(), 0.0f) * left));
  }
  return maxSpeed;
}

// Leaves queryFilterType at 0 for the caller to fill in, because FilterIndex may claim a new slot
// and this method is const.
dtCrowdAgentParams Navigation::Impl::ParamsFor(const nav::AgentRecord& r) const {
  const NavMeshAgent& a = *r.agent;
  dtCrowdAgentParams p{};
  p.radius = std::max(a.radius(), 0.01f);
  p.height = std::max(a.height(), 0.01f);
  p.maxAcceleration = std::max(a.acceleration(), 0.0f);
  p.maxSpeed = MaxSpeedFor(r);
  p.collisionQueryRange = p.radius * nav::kQueryRadii;
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                  DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  p.obstacleAvoidanceType = 0;
  p.userData = nullptr;
  return p;
}

// r.applied mirrors what the crowd was last given, so Update and FitToDensity can compare and
// change single fields. Fresh parameters also put back the wide query range and avoidance type 0,
// until the next FitToDensity decides again.
void Navigation::Impl::ApplySettings(nav::AgentRecord& r) {
  if (!crowd || r.crowdIdx < 0) return;  // Place reads them when it puts the agent on
  dtCrowdAgentParams p = ParamsFor(r);
  p.queryFilterType = static_cast<unsigned char>(FilterIndex(r.agent->areaMask()));
  crowd->updateAgentParameters(r.crowdIdx, &p);
  r.applied = p;
}

// Takes the first free record. Its index becomes the agent's slot and must stay the same while the
// agent is registered. lastPos is set even without a mesh, so Update can tell later whether the
// object has moved. When all records are taken, the agent is queued once and gets -1.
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
  if (std::find(waiting.begin(), waiting.end(), a) == waiting.end()) waiting.push_back(a);
  Log::Warning("Navigation: all " + std::to_string(records.size()) + " agent slots are taken; '" + a->name() +
               "' waits off the navmesh for one (raise the scene's agent capacity)");
  return -1;
}

// A slot outside the table means the agent can only be in the queue. The owner check ignores a
// stale slot that now belongs to another agent. A freed record goes straight to the agent that has
// waited longest.
void Navigation::Impl::Unregister(NavMeshAgent* a, int slot) {
  if (slot < 0 || slot >= static_cast<int>(records.size())) {
    waiting.erase(std::remove(waiting.begin(), waiting.end(), a), waiting.end());
    return;
  }
  nav::AgentRecord& r = records[static_cast<std::size_t>(slot)];
  if (r.agent != a) return;
  RemoveFromCrowd(r);
  r = nav::AgentRecord{};
  --agentCount;
  AdmitWaiting();
}

void Navigation::Impl::AdmitWaiting() {
  // agentCount matches the number of records in use, so the second condition guarantees that
  // Register finds a free one. It therefore cannot queue the agent again, and the queue shrinks on
  // each turn.
  while (!waiting.empty() && agentCount < static_cast<int>(records.size())) {
    NavMeshAgent* a = waiting.front();
    waiting.erase(waiting.begin());
    a->slot_ = Register(a);
  }
}

// Agents hold their slot as an index, so records cannot be moved together to save room. What
// counts is the highest slot in use, not the number of agents: with agents in slots 0 and 9, a
// request for 5 keeps 10.
void Navigation::Impl::Resize(int capacity) {
  int used = 0;
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records[i].agent) used = static_cast<int>(i) + 1;
  if (capacity < used) {
    Log::Warning("Navigation: agent capacity " + std::to_string(capacity) + " is below the " + std::to_string(used) +
                 " slots in use; keeping " + std::to_string(used));
    capacity = used;
  }
  if (capacity == static_cast<int>(records.size())) return;
  // The crowd is sized with the records: keep everyone where they are, with their velocity.
  for (std::size_t i = 0; i < records.size(); ++i) {
    const dtCrowdAgent* ag = CrowdAgent(static_cast<int>(i));
    carryVel[i] = ag ? nav::V(ag->vel) : Vec3(0);
    // Indices into the old crowd mean nothing in the next one. Left in place, they would make
    // Place remove whichever agent the new crowd had put at that index.
    records[i].crowdIdx = -1;
  }
  records.resize(static_cast<std::size_t>(capacity));
  carryVel.resize(static_cast<std::size_t>(capacity), Vec3(0));
  apartPos.resize(static_cast<std::size_t>(capacity));
  apartMoved.resize(static_cast<std::size_t>(capacity));
  if (mesh) {
    // A Detour crowd fixes its agent limit in init, so another capacity needs another crowd; mesh
    // and query stay. If that fails the navmesh is dropped as well, and the raised version lets
    // holders of the old number notice.
    dtFreeCrowd(crowd);
    crowd = nullptr;
    if (!SetUpCrowd()) {
      Log::Error("Navigation: could not set up the crowd");
      FreeDetour();
      baked = false;
      ++version;
    }
  }
  AdmitWaiting();
}

// The infinite distance keeps MaxSpeedFor from braking on a path that is gone. hasTarget and
// destination are left alone, so an agent that gets back onto the navmesh can resume its way.
void Navigation::Impl::RemoveFromCrowd(nav::AgentRecord& r) {
  if (r.crowdIdx >= 0 && crowd) crowd->removeAgent(r.crowdIdx);
  r.crowdIdx = -1;
  r.distanceToEnd = nav::kInf;
}

// Adds the agent to the crowd on the nearest polygon its area mask allows, and moves its object
// there. On failure crowdIdx stays -1 and lastPos holds the position tried, so Update waits until
// the object moves before trying again. The new crowd agent has no target: a caller that wants the
// old destination has to call PlanTo afterwards.
bool Navigation::Impl::Place(nav::AgentRecord& r, Vec3 pos) {
  RemoveFromCrowd(r);
  r.lastPos = pos;
  if (!mesh || !crowd) return false;
  dtQueryFilter filter;
  SetFilter(filter, r.agent->areaMask());
  dtPolyRef ref = 0;
  float nearest[3];
  // findNearestPoly reports success with a reference of 0 when the search box holds no polygon, so
  // the status alone is not enough.
  if (dtStatusFailed(query->findNearestPoly(nav::F(pos), nav::kPlaceExtents, &filter, &ref, nearest)) || !ref)
    return false;
  dtCrowdAgentParams p = ParamsFor(r);
  p.queryFilterType = static_cast<unsigned char>(FilterIndex(r.agent->areaMask()));
  int idx = crowd->addAgent(nearest, &p);
  if (idx < 0) {
    if (!r.warnedFull) Log::Warning("Navigation: the crowd is full; '" + r.agent->name() + "' stays off the navmesh");
    r.warnedFull = true;
    return false;
  }
  r.crowdIdx = idx;
  r.applied = p;
  // Read back from the crowd because addAgent searches for the nearest polygon itself. Recording
  // the snapped position keeps Update from taking this move for one made by other code.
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

// Needs an agent that is in the crowd, n of at least 1, and a path that begins with the polygon
// the agent stands on. The fields below must agree with each other, since the crowd trusts a VALID
// target without asking for a path.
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
  // With PlanTo this can be true only after the cut above, because it passes the last polygon of
  // its own path as the target. A last polygon other than targetRef is also what makes the crowd
  // replan when it nears the corridor's end.
  ag->partial = targetRef != polys[n - 1];
  ag->targetRef = targetRef;
  dtVcopy(ag->targetPos, nav::F(finalTarget));
  ag->targetPathqRef = DT_PATHQ_INVALID;
  ag->targetReplan = false;
  ag->targetReplanTime = 0;
  ag->targetState = DT_CROWDAGENT_TARGET_VALID;
  r.hasTarget = true;
  // Unknown until Update has measured the new corridor; a length left from the previous path could
  // brake the agent or stop it at once.
  r.distanceToEnd = nav::kInf;
}

// Plans within the call, from the first polygon of the agent's corridor, so that corridor must be
// valid on the current mesh. On false neither the record nor the crowd agent has been changed, and
// the caller decides whether to give up the target.
bool Navigation::Impl::PlanTo(nav::AgentRecord& r, Vec3 target) {
  if (r.crowdIdx < 0) return false;
  const dtCrowdAgent* ag = crowd->getAgent(r.crowdIdx);
  dtQueryFilter filter;
  SetFilter(filter, r.agent->areaMask());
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
  // This is the goal actually used, not the point asked for. An agent sent to an unreachable place
  // therefore replans toward the substitute point after a mesh change.
  r.destination = goal;
  return true;
}

// A startRef of 0 means the start polygon is looked up and the start snapped to it; otherwise
// startPos must already lie on that polygon. The path is emptied first, so a false return leaves
// it without corners and with status PathInvalid. The stored version ties its polygon references
// to the navmesh they came from.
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
  // Detour also reports success when the end cannot be reached and returns the way to the closest
  // polygon it found. Only a last polygon other than endRef shows this; the end point is then
  // moved onto that polygon so that the corners stay inside the path.
  bool partial = pathBuf[n - 1] != endRef;
  if (partial) {
    float c[3];
    if (dtStatusSucceed(query->closestPointOnPoly(pathBuf[n - 1], endPos, c, nullptr))) dtVcopy(endPos, c);
  }
  int nc = 0;
  // Pulls the polygon path tight into corners. The start is written as the first corner, so a
  // straight walk across open ground gives two.
  st = query->findStraightPath(start, endPos, pathBuf, n, straightBuf, straightFlags, straightRefs, &nc,
                               NavMeshPath::kMaxCorners);
  if (dtStatusFailed(st) || nc == 0) return false;
  for (int i = 0; i < nc; ++i) path.corners.push_back(nav::V(straightBuf + 3 * i));
  for (int i = 0; i < n; ++i) path.polys_.push_back(pathBuf[i]);
  path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

// Takes ownership of newMesh: FreeDetour releases it from here on, also when the setup below
// fails. Null just clears the navmesh and returns false. The version rises in every case, and
// baked stays false until Build has stored the grid and hashes that belong to the mesh.
bool Navigation::Impl::Install(dtNavMesh* newMesh) {
  // Agents keep their place, velocity and destination across the swap.
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Velocities live only in the old crowd, so they have to be copied before FreeDetour.
    const dtCrowdAgent* ag = CrowdAgent(static_cast<int>(i));
    carryVel[i] = ag ? nav::V(ag->vel) : Vec3(0);
    records[i].crowdIdx = -1;
  }
  FreeDetour();
  ++version;
  baked = false;
  if (!newMesh) return false;
  mesh = newMesh;
  query = dtAllocNavMeshQuery();
  if (!query || dtStatusFailed(query->init(mesh, nav::kMaxQueryNodes)) || !SetUpCrowd()) {
    Log::Error("Navigation: could not set up queries on the new navmesh");
    FreeDetour();
    return false;
  }
  return true;
}

// Needs mesh and, for placing agents, query to be set already. On false the crowd may be half
// made, and the callers clean up with FreeDetour.
bool Navigation::Impl::SetUpCrowd() {
  crowd = dtAllocCrowd();
  if (!crowd || !crowd->init(static_cast<int>(records.size()), nav::kCrowdMaxAgentRadius, mesh)) return false;
  dtObstacleAvoidanceParams oa = *crowd->getObstacleAvoidanceParams(0);
  oa.velBias = 0.4f;
  // Adaptive sampling tries the centre plus divs * rings points at each depth: here 1 + 7 * 2 = 15
  // points at 3 depths, 45 in all, against 12 for the packed set below.
  oa.adaptiveDivs = 7;
  oa.adaptiveRings = 2;
  oa.adaptiveDepth = 3;
  crowd->setObstacleAvoidanceParams(0, &oa);
  // A packed crowd's agents barely move: six samples a depth, two depths, are enough for them.
  dtObstacleAvoidanceParams packed = oa;
  packed.adaptiveDivs = 5;
  packed.adaptiveDepth = 2;
  packed.adaptiveRings = 1;
  crowd->setObstacleAvoidanceParams(nav::kDenseAvoidance, &packed);
  // DensityCell masks with size - 1, so the size has to be a power of two. Four cells for each
  // record keep shared cells rare: 100 records ask for 400 and get 512.
  densityCells.assign(dtNextPow2(static_cast<unsigned>(std::max<std::size_t>(records.size(), 1) * 4)), 0);
  // Must come before the agents are placed: FilterIndex returns a known mask's slot without
  // writing it to the crowd, so the new crowd would otherwise search with its default filters.
  for (int i = 0; i < filterCount; ++i) SetFilter(*crowd->getEditableFilter(i), filterMasks[i]);

  for (std::size_t i = 0; i < records.size(); ++i) {
    nav::AgentRecord& r = records[i];
    if (!r.agent) continue;
    if (!Place(r, r.agent->transform().position())) continue;
    // addAgent starts an agent at rest, so the carried velocity goes in after Place.
    dtVcopy(crowd->getEditableAgent(r.crowdIdx)->vel, nav::F(carryVel[i]));
    if (r.hasTarget && !PlanTo(r, r.destination)) r.hasTarget = false;
  }
  return true;
}

// Runs after tiles were swapped under a living crowd. Detour references carry a salt that changes
// when a tile is removed, so old references into a rebuilt tile turn invalid even if its polygons
// look the same. Agents whose corridor and target avoid those tiles are left untouched.
void Navigation::Impl::RepairAgents() {
  dtQueryFilter filter;
  for (nav::AgentRecord& r : records) {
    if (!r.agent) continue;
    if (r.crowdIdx < 0) {
      // Off the navmesh: the new tiles may reach where it stands.
      if (Place(r, r.agent->transform().position()) && r.hasTarget && !PlanTo(r, r.destination)) r.hasTarget = false;
      continue;
    }
    dtCrowdAgent* ag = crowd->getEditableAgent(r.crowdIdx);
    bool valid = mesh->isValidPolyRef(ag->corridor.getFirstPoly());
    const dtPolyRef* path = ag->corridor.getPath();
    for (int i = 0; valid && i < ag->corridor.getPathCount(); ++i) valid = mesh->isValidPolyRef(path[i]);
    if (valid && ag->targetState == DT_CROWDAGENT_TARGET_VALID) valid = mesh->isValidPolyRef(ag->targetRef);
    if (valid) continue;
    // Its corridor crossed a rebuilt tile: stand on the new polygon here, keep the velocity, and
    // plan the way to the same destination again.
    SetFilter(filter, r.agent->areaMask());
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query->findNearestPoly(ag->npos, nav::kPlaceExtents, &filter, &ref, nearest)) || !ref) {
      RemoveFromCrowd(r);  // buried under a block: back on once something moves it
      continue;
    }
    // The corridor must be reset before PlanTo, which starts from its first polygon. The boundary
    // goes too, because it caches wall segments and polygons around the agent from the old tiles.
    ag->corridor.reset(ref, nearest);
    ag->boundary.reset();
    dtVcopy(ag->npos, nearest);
    r.agent->transform().SetPosition(nav::V(nearest));
    r.lastPos = r.agent->transform().position();
    if (!r.hasTarget || !PlanTo(r, r.destination)) {
      r.hasTarget = false;
      r.distanceToEnd = nav::kInf;
      // Without this the crowd would keep steering for a target whose polygon may no longer exist.
      crowd->resetMoveTarget(r.crowdIdx);
    }
  }
}

void Navigation::Impl::Update(float dt) {
  if (!crowd || dt <= 0) return;
  for (nav::AgentRecord& r : records) {
    if (!r.agent) continue;
    // lastPos is where this service last left the object, so a gap of more than 1 mm means that
    // other code moved it.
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
      // Place may have failed and taken the agent out of the crowd, which leaves no valid index
      // for the calls below.
      if (r.crowdIdx < 0) continue;
    }
    // Settings arrive through the agent's setters; only the braking cap moves with the path.
    const float maxSpeed = MaxSpeedFor(r);
    if (maxSpeed != r.applied.maxSpeed) {
      r.applied.maxSpeed = maxSpeed;
      crowd->updateAgentParameters(r.crowdIdx, &r.applied);
    }
  }

  // The query range and avoidance type must be set before the step that reads them. KeepApart
  // corrects the positions the step leaves, so it runs before they are copied to the transforms.
  FitToDensity();
  crowd->update(dt, nullptr);
  KeepApart();

  for (nav::AgentRecord& r : records) {
    if (!r.agent || r.crowdIdx < 0) continue;
    const dtCrowdAgent* ag = crowd->getAgent(r.crowdIdx);
    Transform& t = r.agent->transform();
    Vec3 pos = nav::V(ag->npos);
    t.SetPosition(pos);
    r.lastPos = t.position();
    // Only horizontal motion sets the heading. The limit of 1e-4 on the squared speed is 0.01 m/s:
    // slower agents keep their rotation, and normalize is not given a zero vector.
    Vec3 flat(ag->vel[0], 0, ag->vel[2]);
    if (r.agent->updateRotation() && r.agent->angularSpeed() > 0 && glm::dot(flat, flat) > 1e-4f)
      t.SetRotation(Q::RotateTowards(t.rotation(), Q::LookRotation(glm::normalize(flat)), r.agent->angularSpeed() * dt));
    if (r.hasTarget && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
      // The crowd keeps only the next few corners, so the remaining length is known once the last
      // of them is the path's end. No corners at all counts as arrived; with the end still out of
      // view the distance is infinite and braking stays off.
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

void Navigation::Impl::AddObstacle(NavMeshObstacle* o) {
  if (std::find(obstacles.begin(), obstacles.end(), o) != obstacles.end()) return;
  // Unlike agents, obstacles over the limit are not queued: one that was left out gets in only
  // when it is added again, as by enabling it once more.
  if (static_cast<int>(obstacles.size()) >= Navigation::kMaxObstacles) {
    if (!warnedObstacles)
      Log::Warning("Navigation: more than " + std::to_string(Navigation::kMaxObstacles) + " obstacles; '" + o->name() +
                   "' and later ones are left out");
    warnedObstacles = true;
    return;
  }
  obstacles.push_back(o);
}

void Navigation::Impl::RemoveObstacle(NavMeshObstacle* o) {
  obstacles.erase(std::remove(obstacles.begin(), obstacles.end(), o), obstacles.end());
}

namespace {
bool Walking(const dtCrowdAgent* ag) { return ag->active && ag->state == DT_CROWDAGENT_STATE_WALKING; }
// Hashes a grid cell into the table; cells must be a power of two for the mask to work, for
// example 511 for 512. Negative coordinates wrap through the unsigned cast. Two grid cells that
// share an entry add their counts, so an area may look fuller than it is, but not emptier.
uint32_t DensityCell(int x, int z, std::size_t cells) {
  return (static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 19349663u) & static_cast<uint32_t>(cells - 1);
}
}  // namespace

// Gives agents in thick crowds a shorter neighbour search and the smaller avoidance set, and
// restores the normal values once there is room. The measure is the number of walking agents in
// the grid cells that the normal range touches. It is always tested with the normal range, not the
// current one, so that shrinking the range does not itself make the area look empty.
void Navigation::Impl::FitToDensity() {
  const int n = crowd->getAgentCount();
  int walking = 0;
  for (int i = 0; i < n; ++i) walking += Walking(crowd->getAgent(i)) ? 1 : 0;
  const bool crowded = walking > nav::kCrowdCandidates && !densityCells.empty();
  const float cell = nav::kCrowdMaxAgentRadius * 3.0f;  // the crowd grid's own cell
  if (crowded) {
    std::fill(densityCells.begin(), densityCells.end(), uint16_t{0});
    for (int i = 0; i < n; ++i) {
      const dtCrowdAgent* ag = crowd->getAgent(i);
      if (!Walking(ag)) continue;
      uint16_t& c = densityCells[DensityCell(static_cast<int>(std::floor(ag->npos[0] / cell)),
                                             static_cast<int>(std::floor(ag->npos[2] / cell)), densityCells.size())];
      // Stops at 65535 instead of wrapping to 0, which would make the fullest cell look empty.
      if (c < 0xffff) ++c;
    }
  }
  for (nav::AgentRecord& r : records) {
    if (!r.agent || r.crowdIdx < 0) continue;
    const dtCrowdAgent* ag = crowd->getAgent(r.crowdIdx);
    const float radius = r.applied.radius;
    bool packed = false;
    if (crowded && Walking(ag)) {
      const float range = radius * nav::kQueryRadii;
      // If a cell were 3 wide and the range 4, an agent at x = 4 would cover 0 to 8, which is
      // cells 0 to 2. Rounding down rather than toward zero keeps the cells on both sides of the
      // origin apart: -0.5 falls in cell -1, not 0.
      const int x0 = static_cast<int>(std::floor((ag->npos[0] - range) / cell));
      const int x1 = static_cast<int>(std::floor((ag->npos[0] + range) / cell));
      const int z0 = static_cast<int>(std::floor((ag->npos[2] - range) / cell));
      const int z1 = static_cast<int>(std::floor((ag->npos[2] + range) / cell));
      int around = 0;
      for (int z = z0; z <= z1 && around <= nav::kCrowdCandidates; ++z)
        for (int x = x0; x <= x1; ++x) around += densityCells[DensityCell(x, z, densityCells.size())];
      packed = around > nav::kCrowdCandidates;
    }
    const float range = radius * (packed ? nav::kDenseQueryRadii : nav::kQueryRadii);
    const unsigned char avoidance = packed ? nav::kDenseAvoidance : 0;
    // Exact float comparison works here because ParamsFor and this method form the range by the
    // same multiplication.
    if (r.applied.collisionQueryRange == range && r.applied.obstacleAvoidanceType == avoidance) continue;
    r.applied.collisionQueryRange = range;
    r.applied.obstacleAvoidanceType = avoidance;
    crowd->updateAgentParameters(r.crowdIdx, &r.applied);
  }
}

// Works on flat copies of the positions and touches the crowd only at the end. apartPos and
// apartMoved are indexed by crowd index, not by record slot; both fit because the crowd is created
// with as many places as there are records.
void Navigation::Impl::KeepApart() {
  // The crowd resolves only part of each overlap per update (and none against obstacles), so a
  // crowd pressing on agents that stand still squeezes them into each other and into whatever
  // they surround. Here overlaps are taken away whole: pairs among each agent's nearest
  // neighbours (the crowd's own list) share the push, obstacles push alone and last.
  const int n = crowd->getAgentCount();
  for (int i = 0; i < n; ++i) {
    const dtCrowdAgent* ag = crowd->getAgent(i);
    apartMoved[static_cast<std::size_t>(i)] = 0;
    if (Walking(ag)) apartPos[static_cast<std::size_t>(i)] = Vec2(ag->npos[0], ag->npos[2]);
  }
  bool any = false;
  // Parting one pair can push an agent into another, so the passes repeat until one finds nothing
  // to do or the limit is reached. Overlap left at the limit is met again next frame.
  for (int pass = 0; pass < nav::kKeepApartPasses; ++pass) {
    bool pushed = false;
    for (int i = 0; i < n; ++i) {
      const dtCrowdAgent* ag = crowd->getAgent(i);
      if (!Walking(ag)) continue;
      Vec2& pi = apartPos[static_cast<std::size_t>(i)];
      for (int k = 0; k < ag->nneis; ++k) {
        const int j = ag->neis[k].idx;
        const dtCrowdAgent* nb = crowd->getAgent(j);
        if (j == i || !Walking(nb)) continue;
        // Bodies that clear each other in height do not push, as with one agent on a bridge above
        // another. For two agents 2 m tall the limit is a height difference of 0.5 * (2 + 2) = 2
        // m.
        if (std::fabs(ag->npos[1] - nb->npos[1]) >= 0.5f * (ag->params.height + nb->params.height)) continue;
        Vec2& pj = apartPos[static_cast<std::size_t>(j)];
        const float minD = ag->params.radius + nb->params.radius;
        Vec2 d = pi - pj;
        const float d2 = glm::dot(d, d);
        // The small tolerance keeps a pair just set to minD from counting as overlapping again
        // through rounding. It also skips a pair met a second time from the other agent's list.
        if (d2 >= minD * minD * 0.9999f) continue;
        const float dist = std::sqrt(d2);
        // Two on the same spot part along x, the lower index to +x, so that runs replay.
        const Vec2 axis = dist > 1e-4f ? d / dist : Vec2(i < j ? 1.0f : -1.0f, 0.0f);
        // Two agents of radius 0.5 standing 0.6 apart have minD = 1, so each moves 0.2 and they
        // end exactly 1 apart.
        const float half = 0.5f * (minD - dist);
        pi += axis * half;
        pj -= axis * half;
        apartMoved[static_cast<std::size_t>(i)] = apartMoved[static_cast<std::size_t>(j)] = 1;
        pushed = true;
      }
    }
    for (const NavMeshObstacle* o : obstacles) {
      const Vec3 c = o->transform().position();
      const Vec2 cf(c.x, c.z);
      for (int i = 0; i < n; ++i) {
        const dtCrowdAgent* ag = crowd->getAgent(i);
        if (!Walking(ag)) continue;
        if (ag->npos[1] + ag->params.height <= c.y || ag->npos[1] >= c.y + o->height()) continue;
        Vec2& pi = apartPos[static_cast<std::size_t>(i)];
        const float minD = std::max(o->radius(), 0.0f) + ag->params.radius;
        const Vec2 d = pi - cf;
        const float d2 = glm::dot(d, d);
        if (d2 >= minD * minD * 0.9999f) continue;
        const float dist = std::sqrt(d2);
        // On the axis itself: back the way it came.
        Vec2 axis = dist > 1e-4f ? d / dist : -Vec2(ag->vel[0], ag->vel[2]);
        // An agent that also stands still has no way back to follow, so it gets a fixed direction,
        // and normalize is not given a zero vector.
        if (dist <= 1e-4f) axis = glm::dot(axis, axis) > 1e-8f ? glm::normalize(axis) : Vec2(0, -1);
        // Sets the distance outright instead of sharing a push: obstacle radius 0.5 and agent
        // radius 0.4 put the agent's centre 0.9 from the axis.
        pi = cf + axis * minD;
        apartMoved[static_cast<std::size_t>(i)] = 1;
        pushed = true;
      }
    }
    // Collected over the passes, because the last one often moves nothing and would hide the work
    // of those before it.
    any = any || pushed;
    if (!pushed) break;
  }
  if (!any) return;
  // Along the navmesh from where the crowd left each one: walls stop the push.
  for (int i = 0; i < n; ++i) {
    if (!apartMoved[static_cast<std::size_t>(i)]) continue;
    dtCrowdAgent* ag = crowd->getEditableAgent(i);
    const Vec2 p = apartPos[static_cast<std::size_t>(i)];
    // The flat copy holds x and z, so p.y is the world z. The height stays the agent's own.
    const float to[3] = {p.x, ag->npos[1], p.y};
    // movePosition slides along the navmesh and updates the corridor's polygons on the way.
    // Writing npos directly could leave the agent outside its own corridor, so npos is taken from
    // the corridor's result.
    if (ag->corridor.movePosition(to, query, crowd->getFilter(ag->params.queryFilterType)))
      dtVcopy(ag->npos, ag->corridor.getPos());
  }
}

// ---------------------------------------------------------------- Navigation

Navigation& Scene::navigation() { return MakeService<Navigation>(); }

Navigation::Navigation(Scene& scene) : impl_(std::make_unique<Impl>(scene)) { InstallCountingAllocators(); }

Navigation::~Navigation() {
  // Agents outliving the service (scene teardown order) must not call back into it.
  for (nav::AgentRecord& r : impl_->records)
    if (r.agent) {
      r.agent->nav_ = nullptr;
      r.agent->slot_ = -1;
    }
  for (NavMeshAgent* a : impl_->waiting) a->nav_ = nullptr;
  for (NavMeshObstacle* o : impl_->obstacles) o->nav_ = nullptr;
}

void Navigation::OnPostUpdate(float dt) { impl_->Update(dt); }

// At least one record remains, and Resize may keep more than asked for when higher slots are in
// use.
void Navigation::SetAgentCapacity(int agents) { impl_->Resize(std::clamp(agents, 1, kMaxAgentCapacity)); }
int Navigation::agentCapacity() const { return static_cast<int>(impl_->records.size()); }
int Navigation::waitingAgents() const { return static_cast<int>(impl_->waiting.size()); }

namespace {
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
std::vector<int> AllTiles(const nav::BakePlan& plan) {
  std::vector<int> all(static_cast<std::size_t>(plan.grid.tileCount()));
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  return all;
}
}  // namespace

// Plans the bake, then loads the mesh from the cache or builds every tile. The old navmesh goes
// whatever the outcome. The statistics are reset first and the time is always filled in, so
// lastBuild also describes a bake that failed.
bool Navigation::Build(const std::vector<Vec3>& verts, const std::vector<int>& indices,
                       const NavMeshBuildSettings& settings, bool useCache) {
  const auto start = std::chrono::steady_clock::now();
  Impl& im = *impl_;
  im.stats = NavMeshBuildStats{};
  nav::BakePlan plan;
  const nav::PlanStatus planned = nav::PlanBake(verts, indices, settings, plan);
  im.stats.triangles = plan.triangles;
  dtNavMesh* mesh = nullptr;
  std::vector<int> tilePolys;
  const std::string cacheFile = useCache && planned == nav::PlanStatus::Ok ? nav::CacheFilePath(plan.key) : "";
  if (!cacheFile.empty()) {
    mesh = nav::LoadCachedNavMesh(cacheFile, plan, tilePolys);
    im.stats.fromCache = mesh != nullptr;
  }
  if (!mesh && planned == nav::PlanStatus::Ok) {
    std::vector<nav::BuiltTile> tiles = nav::BuildTiles(plan, verts, AllTiles(plan), settings.buildThreads);
    im.stats.tilesBuilt = static_cast<int>(tiles.size());
    mesh = nav::NewNavMesh(plan);
    int polygons = 0;
    for (const nav::BuiltTile& t : tiles) polygons += t.data ? t.polys : 0;
    // Saved before the tiles are passed on to AddTiles. A bake without polygons is not written, so
    // it is worked out again next time.
    if (mesh && polygons > 0 && !cacheFile.empty()) nav::SaveCachedNavMesh(cacheFile, plan, tiles);
    tilePolys.assign(static_cast<std::size_t>(plan.grid.tileCount()), 0);
    if (mesh)
      nav::AddTiles(*mesh, tiles, tilePolys);
    else
      nav::FreeTiles(tiles);
  }
  int polygons = 0, tiles = 0;
  for (int p : tilePolys) {
    polygons += p;
    tiles += p > 0 ? 1 : 0;
  }
  // A mesh without polygons counts as none. It has to be freed here because Install has not taken
  // it over yet.
  if (mesh && polygons == 0) {
    dtFreeNavMesh(mesh);
    mesh = nullptr;
  }
  // Called with null as well, since that is what drops the old navmesh.
  const bool ok = im.Install(mesh) && mesh;
  if (ok) {
    im.baked = true;
    // The grid, hashes and polygon counts are the baseline that Update compares against, so they
    // must describe the installed mesh.
    im.grid = plan.grid;
    im.tileHashes = std::move(plan.tileHashes);
    im.tilePolys = std::move(tilePolys);
    im.stats.tiles = tiles;
    im.stats.polygons = polygons;
  }
  im.stats.milliseconds = MillisecondsSince(start);
  return ok;
}

// Compares each tile's hash with the one from the last bake and rebuilds only those that differ.
// When none differ, the mesh, the version and the agents' corridors stay as they are. It falls
// back to Build when there is no baked mesh or the new plan does not match it.
bool Navigation::Update(const std::vector<Vec3>& verts, const std::vector<int>& indices,
                        const NavMeshBuildSettings& settings) {
  Impl& im = *impl_;
  if (!im.mesh || !im.baked) return Build(verts, indices, settings);
  const auto start = std::chrono::steady_clock::now();
  nav::BakePlan plan;
  if (nav::PlanBake(verts, indices, settings, plan) != nav::PlanStatus::Ok || !plan.grid.Same(im.grid)) {
    // The grid moved with the bounds (or the settings changed): every tile differs.
    return Build(verts, indices, settings);
  }
  std::vector<int> changed;
  for (std::size_t i = 0; i < plan.tileHashes.size(); ++i)
    if (plan.tileHashes[i] != im.tileHashes[i]) changed.push_back(static_cast<int>(i));
  NavMeshBuildStats stats = im.stats;
  stats.tilesBuilt = static_cast<int>(changed.size());
  stats.fromCache = false;
  stats.triangles = plan.triangles;
  if (!changed.empty()) {
    std::vector<nav::BuiltTile> built = nav::BuildTiles(plan, verts, changed, settings.buildThreads);
    // Works out the final polygon count before the mesh is touched. With tiles of 10, 5 and 0
    // polygons and the second rebuilt to 7, this gives 15 - 5 + 7 = 17.
    int remaining = 0;
    for (std::size_t i = 0; i < im.tilePolys.size(); ++i) remaining += im.tilePolys[i];
    for (const nav::BuiltTile& t : built) remaining -= im.tilePolys[static_cast<std::size_t>(t.index)];
    for (const nav::BuiltTile& t : built) remaining += t.data ? t.polys : 0;
    if (remaining == 0) {
      // Nothing walkable is left: the same as a full bake of this geometry.
      nav::FreeTiles(built);
      im.Install(nullptr);
      im.stats = stats;
      im.stats.tiles = im.stats.polygons = 0;
      im.stats.milliseconds = MillisecondsSince(start);
      return false;
    }
    for (const nav::BuiltTile& t : built) {
      // Tiles are numbered row by row: with a grid 4 wide, index 6 is tx = 2, ty = 1. Detour
      // refuses a tile where one already stands, so the old one is removed first; a place that
      // held none gives a reference of 0 and is skipped.
      const int tx = t.index % im.grid.tw, ty = t.index / im.grid.tw;
      if (dtTileRef ref = im.mesh->getTileRefAt(tx, ty, 0)) im.mesh->removeTile(ref, nullptr, nullptr);
    }
    nav::AddTiles(*im.mesh, built, im.tilePolys);
    im.tileHashes = std::move(plan.tileHashes);
    ++im.version;
    // Only now are the new tiles in the mesh, so agents can be put on them and replanned.
    im.RepairAgents();
  }
  stats.tiles = stats.polygons = 0;
  for (int p : im.tilePolys) {
    stats.polygons += p;
    stats.tiles += p > 0 ? 1 : 0;
  }
  stats.milliseconds = MillisecondsSince(start);
  im.stats = stats;
  return true;
}

// Tile slots without a header are unused. Slot order depends on how tiles were added and removed,
// so the list is sorted by z and then x, which lets a patched navmesh be compared with a full bake
// entry by entry.
std::vector<NavTileInfo> Navigation::TileInfos() const {
  std::vector<NavTileInfo> out;
  const dtNavMesh* mesh = impl_->mesh;
  if (!mesh) return out;
  for (int i = 0; i < mesh->getMaxTiles(); ++i) {
    const dtMeshTile* t = mesh->getTile(i);
    if (!t || !t->header || t->header->polyCount == 0) continue;
    out.push_back({t->header->x, t->header->y, t->header->polyCount, nav::TileContentHash(*t)});
  }
  std::sort(out.begin(), out.end(), [](const NavTileInfo& a, const NavTileInfo& b) {
    return a.z != b.z ? a.z < b.z : a.x < b.x;
  });
  return out;
}

void Navigation::Clear() { impl_->Install(nullptr); }

bool Navigation::hasNavMesh() const { return impl_->mesh != nullptr; }
uint32_t Navigation::navMeshVersion() const { return impl_->version; }
const NavMeshBuildStats& Navigation::lastBuild() const { return impl_->stats; }
int Navigation::agentCount() const { return impl_->agentCount; }
int Navigation::obstacleCount() const { return static_cast<int>(impl_->obstacles.size()); }
long long Navigation::libraryAllocations() { return g_libraryAllocations.load(std::memory_order_relaxed); }

// Detour searches a box whose corners lie farther away than maxDistance, so the true distance is
// checked again. With maxDistance 1, a point offset by 0.9 in both x and z is about 1.27 away and
// is rejected. On false, hit holds its default values.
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

// The 0 makes FindPath look up the start polygon itself.
bool Navigation::CalculatePath(Vec3 from, Vec3 to, NavAreaMask areaMask, NavMeshPath& path) const {
  return impl_->FindPath(0, from, to, areaMask, path);
}

// True means that something blocks the way. False covers both a clear run, with hit.position set
// to the target, and a failed query or a start off the navmesh, with hit left at its defaults.
bool Navigation::Raycast(Vec3 from, Vec3 to, NavMeshHit& hit, NavAreaMask areaMask) const {
  hit = NavMeshHit{};
  if (!impl_->mesh) return false;
  dtQueryFilter& filter = impl_->scratchFilter;
  impl_->SetFilter(filter, areaMask);
  dtPolyRef start = 0;
  float startPos[3];
  if (dtStatusFailed(impl_->query->findNearestPoly(nav::F(from), nav::kPlaceExtents, &filter, &start, startPos)) ||
      !start)
    return false;
  float t = 0;
  float normal[3];
  int visited = 0;
  const dtStatus st =
      impl_->query->raycast(start, startPos, nav::F(to), &filter, &t, normal, nullptr, &visited, 0);
  if (dtStatusFailed(st)) return false;
  const Vec3 a = nav::V(startPos);
  const Vec3 flat(to.x - a.x, 0, to.z - a.z);
  const float whole = glm::length(flat);
  if (t >= 1.0f) {  // FLT_MAX: nothing in the way
    hit.position = to;
    hit.distance = whole;
    return false;
  }
  // t is the fraction of the way covered: 0.25 of an 8 m run gives a distance of 2. Distances are
  // horizontal, and the height comes from the straight line between the ends, not from the navmesh
  // surface.
  hit.position = a + (to - a) * t;
  hit.distance = whole * t;
  hit.hit = true;
  return true;
}

}  // namespace gh
