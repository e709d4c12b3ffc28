#pragma once
// Inside the nav module only: the Detour side of Navigation. Never included by public headers.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/nav/Navigation.h"

namespace gh {

class NavMeshAgent;
class NavMeshObstacle;

namespace nav {

// 64-bit hash of a byte stream, eight bytes at a time: cache keys, tile inputs and the cache
// file's checksum. Not cryptographic; the same calls in the same order give the same digest.
class Hasher {
 public:
  void Bytes(const void* data, std::size_t n);
  template <class T>
  void Pod(const T& v) {
    Bytes(&v, sizeof v);
  }
  uint64_t Digest() const;

 private:
  void Word(uint64_t w);
  uint64_t h_ = 0x243F6A8885A308D3ull;
  uint64_t length_ = 0;
};

// Voxel sizes of a bake, from its settings.
struct Voxels {
  float cs = 0, ch = 0;
  int walkableHeight = 0, walkableClimb = 0, walkableRadius = 0, borderSize = 0, tileSize = 0;
  int minRegionArea = 0, mergeRegionArea = 0, maxEdgeLen = 0;
  float detailSampleDist = 0, detailSampleMaxError = 0;
};

// The tile grid a bake lays over its geometry. Two bakes with the same grid build any tile from
// the same input into the same tile, so a tile whose input is unchanged can be kept.
struct NavGrid {
  NavMeshBuildSettings settings;  // buildThreads aside, part of the grid
  Vec3 bmin{0}, bmax{0};          // voxel bounds (bmax with room to stand on the highest surface)
  int tw = 0, th = 0;             // tiles along x and z
  bool Same(const NavGrid& o) const;
  int tileCount() const { return tw * th; }
};

enum class PlanStatus { Ok, InvalidSettings, NothingWalkable, TooManyTiles };

// Everything a bake is made of: the triangles kept, the grid, and each tile's input with its hash.
struct BakePlan {
  NavGrid grid;
  Voxels voxels;
  std::vector<int> tris;                    // three absolute vertex indices per kept triangle
  std::vector<unsigned char> areas;         // per kept triangle
  std::vector<std::vector<int>> tileTris;   // per tile: its triangles' vertex indices, in order
  std::vector<std::vector<unsigned char>> tileAreas;
  std::vector<uint64_t> tileHashes;         // per tile: of its input (0: no triangles)
  uint64_t key = 0;                         // of the grid, the settings and every tile's input
  int triangles = 0;
};

// A freshly built tile's Detour data (owned until added to a navmesh or freed).
struct BuiltTile {
  int index = -1;  // ty * tw + tx
  unsigned char* data = nullptr;
  int size = 0, polys = 0;
  bool tooManyVerts = false;
};

PlanStatus PlanBake(const std::vector<Vec3>& verts, const std::vector<int>& indices, const NavMeshBuildSettings& s,
                    BakePlan& plan);
// An empty navmesh laid out for the plan's grid; nullptr on failure.
dtNavMesh* NewNavMesh(const BakePlan& plan);
// Builds the listed tiles on up to threads threads; one BuiltTile per listed tile, in list order
// (tiles with no polygons have no data).
std::vector<BuiltTile> BuildTiles(const BakePlan& plan, const std::vector<Vec3>& verts, const std::vector<int>& tiles,
                                  int threads);
// Adds built tiles in list order; takes their data (freed when refused). Returns polygons added.
int AddTiles(dtNavMesh& mesh, std::vector<BuiltTile>& tiles, std::vector<int>& tilePolys);
void FreeTiles(std::vector<BuiltTile>& tiles);

// Hash of a tile's navigation content (header, vertices, polygons, detail, bounding volumes),
// leaving out the links Detour writes when tiles join: equal for equal tiles however built.
uint64_t TileContentHash(const dtMeshTile& tile);
// The byte size Detour's layout gives a tile with this header; -1 for impossible counts.
long long TileDataSize(const dtMeshHeader& h);

// The bake cache: one file per key in the cache folder, verified on load.
std::string CacheFilePath(uint64_t key);
// Loads the navmesh the plan would bake; nullptr on a miss or a damaged file (never trusted).
dtNavMesh* LoadCachedNavMesh(const std::string& path, const BakePlan& plan, std::vector<int>& tilePolys);
// Writes the built tiles under the plan's key: a temporary file renamed into place.
bool SaveCachedNavMesh(const std::string& path, const BakePlan& plan, const std::vector<BuiltTile>& tiles);

inline constexpr float kInf = std::numeric_limits<float>::infinity();
// How far from a point the navmesh is searched when placing an agent / for a destination.
inline constexpr float kPlaceExtents[3] = {1.0f, 2.0f, 1.0f};
inline constexpr float kTargetExtents[3] = {2.0f, 4.0f, 2.0f};
inline constexpr int kMaxQueryNodes = 8192;
// The crowd's neighbour grid has cells three times this wide; sized for the zombies (0.3 m) so
// that in a packed crowd an agent's nearest neighbours lie in the few cells its query walks. Larger
// agents still work (they just span more cells).
inline constexpr float kCrowdMaxAgentRadius = 0.3f;
// The crowd keeps at most this many polygons per corridor (dtCrowd's own limit).
inline constexpr int kMaxCorridor = 256;
// Passes of the push-apart after each crowd update: each pass takes away most of what overlap
// the previous left where a zombie is pinned between a neighbour and an obstacle.
inline constexpr int kKeepApartPasses = 4;
// DetourCrowd's neighbour search keeps the first 32 agents it meets in the cells around an agent,
// not the nearest, so in a packed crowd agents missed the ones next to them and walked into them.
// Where more than 32 stand in an agent's query box it asks over a shorter range (its nearest
// neighbours are that close) and samples its avoidance more coarsely (it hardly moves): the cost
// per agent stays flat as a crowd packs. A crowd of 32 or fewer agents is never touched.
inline constexpr int kCrowdCandidates = 32;
inline constexpr float kQueryRadii = 12.0f;       // the query range, in agent radii
inline constexpr float kDenseQueryRadii = 3.0f;   // the same for an agent in a packed crowd
inline constexpr unsigned char kDenseAvoidance = 1;  // the crowd's avoidance settings for those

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
  // Takes ownership of mesh (or clears with nullptr); rebuilds query and crowd, re-places agents.
  bool Install(dtNavMesh* mesh);
  bool SetUpCrowd();  // a crowd sized to the records, on the current navmesh
  void Resize(int capacity);
  // After tiles were swapped: agents whose corridor crossed them are put back and replanned.
  void RepairAgents();
  int FilterIndex(NavAreaMask mask);
  void SetFilter(dtQueryFilter& f, NavAreaMask mask) const;
  dtCrowdAgentParams ParamsFor(const nav::AgentRecord& r) const;
  // The speed cap of this moment: the agent's speed, zero when stopped or arrived, lower while
  // braking toward the stopping distance.
  float MaxSpeedFor(const nav::AgentRecord& r) const;
  // An agent's settings changed: the crowd gets them now.
  void ApplySettings(nav::AgentRecord& r);

  int Register(NavMeshAgent* a);
  void Unregister(NavMeshAgent* a, int slot);
  void AdmitWaiting();  // waiting agents into free slots
  bool Place(nav::AgentRecord& r, Vec3 pos);  // adds to the crowd at the nearest navmesh point
  void RemoveFromCrowd(nav::AgentRecord& r);
  bool PlanTo(nav::AgentRecord& r, Vec3 target);
  void ApplyCorridor(nav::AgentRecord& r, const dtPolyRef* polys, int n, Vec3 goal, dtPolyRef targetRef,
                     Vec3 finalTarget);
  bool FindPath(dtPolyRef startRef, Vec3 startPos, Vec3 to, NavAreaMask mask, NavMeshPath& path);
  const dtCrowdAgent* CrowdAgent(int slot) const;
  void Update(float dt);
  // After the crowd moved: overlapping agents are pushed apart and agents out of obstacles,
  // along the navmesh.
  void KeepApart();
  // Before the crowd moves: agents with more neighbours around than the crowd's search can see
  // get the packed crowd's range and avoidance, the others their own.
  void FitToDensity();
  void AddObstacle(NavMeshObstacle* o);
  void RemoveObstacle(NavMeshObstacle* o);

  Scene& scene;
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  uint32_t version = 0;
  NavMeshBuildStats stats;
  // What the current navmesh was baked from, for rebuilding only the tiles that change.
  bool baked = false;
  nav::NavGrid grid;
  std::vector<uint64_t> tileHashes;
  std::vector<int> tilePolys;
  // One slot per agent the scene allows; sized by SetAgentCapacity, never per frame.
  std::vector<nav::AgentRecord> records;
  std::vector<Vec3> carryVel;  // per slot, while the crowd is rebuilt
  std::vector<NavMeshAgent*> waiting;  // enabled agents turned away while every slot was taken
  std::vector<NavMeshObstacle*> obstacles;  // enabled ones; room for kMaxObstacles made up front
  bool warnedObstacles = false;
  // Per crowd agent, for the push-apart: where it is being moved to (x, z) and whether it moved.
  std::vector<Vec2> apartPos;
  std::vector<unsigned char> apartMoved;
  // Walking agents per grid cell (hashed, the crowd grid's cell size), for FitToDensity.
  std::vector<uint16_t> densityCells;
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
