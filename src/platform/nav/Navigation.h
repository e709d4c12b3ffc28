#pragma once
// The scene's navigation: one navmesh, its queries and the crowd that moves every NavMeshAgent.
// NavMeshSurface builds the navmesh and hands it here (the latest build replaces the previous
// one); agents are thin handles onto this owner.
// Agents move in OnPostUpdate, after OnUpdate and timed sequences: a speed or destination set
// there takes effect in the same frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"

namespace gh {

class NavMeshAgent;

// Bit i stands for area i. The navmesh bakes everything walkable as area 0 ("Walkable").
using NavAreaMask = uint32_t;
inline constexpr NavAreaMask kAllAreas = 0xFFFFFFFFu;

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

// A computed path: its corners from start to end. Reused by its owner; computing into it
// allocates nothing once it exists.
class NavMeshPath {
 public:
  static constexpr int kMaxCorners = 256;
  static constexpr int kMaxPolys = 512;

  NavMeshPath();
  std::vector<Vec3> corners;
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  void ClearCorners();

 private:
  friend class Navigation;
  friend class NavMeshAgent;
  std::vector<uint64_t> polys_;    // the corridor the corners were found on
  uint32_t navMeshVersion_ = 0;    // which build the corridor belongs to
};

struct NavMeshHit {
  Vec3 position{0};
  float distance = 0;
  bool hit = false;
};

// Settings a surface bakes with (set by NavMeshSurface).
struct NavMeshBuildSettings {
  float agentRadius = 0.15f;
  float agentHeight = 1.2f;    // crouching height: zombies duck under low obstacles
  float agentClimb = 0.3f;     // steps and kerbs
  float agentSlope = 45.0f;   // degrees
  float cellSize = 0.075f;    // half the agent radius: the erosion is exactly the radius
  float cellHeight = 0.05f;
  int tileSize = 256;         // cells per tile side
  float minRegionArea = 0.5f;  // m^2; smaller islands are dropped
  int buildThreads = 4;        // tiles built in parallel; the result does not depend on it
};

struct NavMeshBuildStats {
  int tiles = 0;
  int polygons = 0;
  int triangles = 0;    // input triangles baked
  double milliseconds = 0;
};

class Navigation : public SceneService {
 public:
  static constexpr int kMaxAgents = 128;

  explicit Navigation(Scene& scene);
  ~Navigation() override;

  void OnPostUpdate(float dt) override;

  // Builds a navmesh from world triangles (three indices each, absolute into verts) and makes it
  // the scene's navmesh; agents are put back on it where they stand and keep their destinations.
  // Blocks. With no walkable geometry the scene is left without a navmesh and false returned.
  bool Build(const std::vector<Vec3>& verts, const std::vector<int>& indices, const NavMeshBuildSettings& settings);
  void Clear();

  bool hasNavMesh() const;
  // Bumps on every build or clear; paths remember the build they were found on.
  uint32_t navMeshVersion() const;
  const NavMeshBuildStats& lastBuild() const;

  // Nearest point on the navmesh within maxDistance of pos.
  bool SamplePosition(Vec3 pos, float maxDistance, NavMeshHit& hit, NavAreaMask areaMask = kAllAreas) const;
  // True when a complete or partial path was found (see path.status).
  bool CalculatePath(Vec3 from, Vec3 to, NavAreaMask areaMask, NavMeshPath& path) const;

  int agentCount() const;  // enabled agents, on the navmesh or not
  // Heap allocations made by Recast and Detour since start (the crowd update should add none).
  static long long libraryAllocations();

 private:
  friend class NavMeshAgent;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gh
