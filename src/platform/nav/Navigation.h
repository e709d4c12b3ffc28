#pragma once
// The scene's navigation: one navmesh, its queries and the crowd that moves every NavMeshAgent.
// NavMeshSurface builds the navmesh and hands it here (the latest build replaces the previous
// one); agents are thin handles onto this owner.
// Agents move in OnPostUpdate, after OnUpdate and timed sequences: a speed or destination set
// there takes effect in the same frame. After the crowd has moved them, agents that stand inside
// one another or reach into a NavMeshObstacle are pushed apart along the navmesh (a few passes
// over each agent's nearest neighbours: linear in the agents).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"

namespace gh {

class NavMeshAgent;
class NavMeshObstacle;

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
  // Cells per tile side. Small tiles keep a rebuild after blocks move cheap (3 m here: a moved
  // block rebuilds a few tiles); the whole bake costs no more than with large ones.
  int tileSize = 40;
  float minRegionArea = 0.5f;  // m^2; smaller islands are dropped
  int buildThreads = 4;        // tiles built in parallel; the result does not depend on it
};

struct NavMeshBuildStats {
  int tiles = 0;         // tiles with polygons in the navmesh
  int polygons = 0;
  int triangles = 0;     // input triangles baked
  int tilesBuilt = 0;    // tiles Recast built this time (0 when loaded from the cache)
  bool fromCache = false;
  double milliseconds = 0;
};

// One tile of the navmesh as a whole: where it is, its polygons and a hash of its content
// (vertices, polygons, detail, bounding volumes; not the links between tiles).
struct NavTileInfo {
  int x = 0, z = 0;
  int polygons = 0;
  uint64_t contentHash = 0;
  bool operator==(const NavTileInfo&) const = default;
};

class Navigation : public SceneService {
 public:
  static constexpr bool kPlatformService = true;
  // Agents a scene holds unless it sets its own number.
  static constexpr int kDefaultAgentCapacity = 128;
  static constexpr int kMaxAgentCapacity = 4096;
  // Enabled NavMeshObstacles the scene can hold; more are logged and left out.
  static constexpr int kMaxObstacles = 16;

  explicit Navigation(Scene& scene);
  ~Navigation() override;

  void OnPostUpdate(float dt) override;

  // How many agents can be on the navmesh at once [1, kMaxAgentCapacity]. Set when the scene is
  // built: it sizes the crowd and the agent slots once (and rebuilds the crowd if there is one).
  // Never below the slots in use. Agents enabled beyond it are logged and wait off the navmesh
  // for a free slot.
  void SetAgentCapacity(int agents);
  int agentCapacity() const;
  int waitingAgents() const;  // enabled agents without a slot

  // Builds a navmesh from world triangles (three indices each, absolute into verts) and makes it
  // the scene's navmesh; agents are put back on it where they stand and keep their destinations.
  // Blocks. With no walkable geometry the scene is left without a navmesh and false returned.
  // With useCache, a bake of the same geometry and settings saved earlier in the cache folder is
  // loaded instead (verified first; a damaged file is ignored), and a fresh bake is saved there.
  bool Build(const std::vector<Vec3>& verts, const std::vector<int>& indices, const NavMeshBuildSettings& settings,
             bool useCache = false);
  // Rebuilds only the tiles whose input triangles differ from the current navmesh's; the result
  // equals a full Build of the same geometry. Agents keep walking; those whose corridor crossed a
  // rebuilt tile are replanned. Falls back to a full Build when there is no navmesh to update or
  // the geometry's bounds or settings changed (the tile grid moves).
  bool Update(const std::vector<Vec3>& verts, const std::vector<int>& indices, const NavMeshBuildSettings& settings);
  void Clear();

  // Where baked navmeshes are cached: $XDG_CACHE_HOME/gatehold (default ~/.cache/gatehold) unless
  // set; empty goes back to the default.
  static void SetCacheDirectory(std::string dir);
  static std::string CacheDirectory();

  bool hasNavMesh() const;
  // Bumps on every build or clear; paths remember the build they were found on.
  uint32_t navMeshVersion() const;
  const NavMeshBuildStats& lastBuild() const;

  // Nearest point on the navmesh within maxDistance of pos.
  bool SamplePosition(Vec3 pos, float maxDistance, NavMeshHit& hit, NavAreaMask areaMask = kAllAreas) const;
  // True when a complete or partial path was found (see path.status).
  bool CalculatePath(Vec3 from, Vec3 to, NavAreaMask areaMask, NavMeshPath& path) const;
  // Walks the navmesh surface in a straight line from the polygon nearest `from` toward `to`.
  // True when an edge of the navmesh (a wall, an obstacle) stops it first: hit.position is where,
  // hit.distance how far along (horizontal). False with hit.distance the whole way when the line
  // is free, or when `from` is off the navmesh (hit.hit false, distance 0). Allocates nothing.
  bool Raycast(Vec3 from, Vec3 to, NavMeshHit& hit, NavAreaMask areaMask = kAllAreas) const;

  int agentCount() const;  // enabled agents with a slot, on the navmesh or not
  int obstacleCount() const;  // enabled obstacles agents are kept out of
  // Every tile with polygons, in tile order (allocates: for tools and tests).
  std::vector<NavTileInfo> TileInfos() const;
  // Heap allocations made by Recast and Detour since start (the crowd update should add none).
  static long long libraryAllocations();

 private:
  friend class NavMeshAgent;
  friend class NavMeshObstacle;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gh
