#pragma once
// Inside the nav module only: the Detour side of Navigation. Never included by public headers.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <limits>
#include <vector>

#include "platform/nav/Navigation.h"

namespace gh {

class NavMeshAgent;

// Builds a tiled Detour navmesh from world triangles; nullptr when nothing walkable was found.
dtNavMesh* BuildTiledNavMesh(const std::vector<Vec3>& verts, const std::vector<int>& indices,
                             const NavMeshBuildSettings& settings, NavMeshBuildStats& stats);

namespace nav {

inline constexpr float kInf = std::numeric_limits<float>::infinity();
// How far from a point the navmesh is searched when placing an agent / for a destination.
inline constexpr float kPlaceExtents[3] = {1.0f, 2.0f, 1.0f};
inline constexpr float kTargetExtents[3] = {2.0f, 4.0f, 2.0f};
inline constexpr int kMaxQueryNodes = 8192;
inline constexpr float kCrowdMaxAgentRadius = 0.5f;
// The crowd keeps at most this many polygons per corridor (dtCrowd's own limit).
inline constexpr int kMaxCorridor = 256;

inline const float* F(const Vec3& v) { return &v.x; }
inline Vec3 V(const float* f) { return Vec3(f[0], f[1], f[2]); }

struct AgentRecord {
  NavMeshAgent* agent = nullptr;  // null: free slot
  int crowdIdx = -1;              // -1: not on the navmesh
  bool hasTarget = false;         // following a path to destination (kept across rebuilds)
  Vec3 destination{0};
  Vec3 lastPos{0};                // where the object was put (or tried); a change means it was moved
  float distanceToEnd = kInf;     // along the crowd's corners when the path's end is among them
  dtCrowdAgentParams applied{};
  bool warnedFull = false;
};

}  // namespace nav

struct Navigation::Impl {
  explicit Impl(Scene& s);
  ~Impl();

  void FreeDetour();
  bool Install(dtNavMesh* mesh);  // takes ownership; rebuilds query and crowd, re-places agents
  int FilterIndex(NavAreaMask mask);
  void SetFilter(dtQueryFilter& f, NavAreaMask mask) const;
  dtCrowdAgentParams ParamsFor(const nav::AgentRecord& r) const;
  static bool SameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b);

  int Register(NavMeshAgent* a);
  void Unregister(int slot);
  bool Place(nav::AgentRecord& r, Vec3 pos);  // adds to the crowd at the nearest navmesh point
  void RemoveFromCrowd(nav::AgentRecord& r);
  bool PlanTo(nav::AgentRecord& r, Vec3 target);
  void ApplyCorridor(nav::AgentRecord& r, const dtPolyRef* polys, int n, Vec3 goal, dtPolyRef targetRef,
                     Vec3 finalTarget);
  bool FindPath(dtPolyRef startRef, Vec3 startPos, Vec3 to, NavAreaMask mask, NavMeshPath& path);
  const dtCrowdAgent* CrowdAgent(int slot) const;
  void Update(float dt);

  Scene& scene;
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  uint32_t version = 0;
  NavMeshBuildStats stats;
  std::vector<nav::AgentRecord> records;  // kMaxAgents slots, fixed for the scene's life
  int agentCount = 0;
  NavAreaMask filterMasks[DT_CROWD_MAX_QUERY_FILTER_TYPE] = {};
  int filterCount = 0;
  bool warnedFilters = false;
  dtQueryFilter scratchFilter;
  // Scratch for path queries; sized once.
  dtPolyRef pathBuf[NavMeshPath::kMaxPolys];
  float straightBuf[NavMeshPath::kMaxCorners * 3];
  unsigned char straightFlags[NavMeshPath::kMaxCorners];
  dtPolyRef straightRefs[NavMeshPath::kMaxCorners];
};

}  // namespace gh
