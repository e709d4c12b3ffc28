// Recast: world triangles -> voxels -> regions -> polygons, one tile at a time, into a Detour navmesh.
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "platform/core/Log.h"
#include "platform/nav/NavInternal.h"

namespace gh {
namespace {

struct RcFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RcFree>;

// Walkable polygons carry area 0 and flag bit 0 ("Walkable"); agents' area masks include flags.
constexpr unsigned char kWalkableArea = 0;
constexpr unsigned short kWalkableFlag = 1;

struct Voxels {
  float cs, ch;
  int walkableHeight, walkableClimb, walkableRadius, borderSize, tileSize;
  int minRegionArea, mergeRegionArea, maxEdgeLen;
  float detailSampleDist, detailSampleMaxError;
};

struct TileResult {
  unsigned char* data = nullptr;
  int size = 0, polys = 0;
  bool tooManyVerts = false;
};

struct TileInput {
  int tx, ty;
  float bmin[3], bmax[3];  // with the border
};

// Builds one tile; returns its Detour data (owned by the caller) or nullptr when it has no polygons.
// Runs on worker threads: touches nothing but its arguments.
unsigned char* BuildTile(rcContext& ctx, const Voxels& v, const NavMeshBuildSettings& s, const TileInput& in,
                         const float* verts, int nverts, const std::vector<int>& tris,
                         const std::vector<unsigned char>& areas, TileResult& out) {
  const int w = v.tileSize + 2 * v.borderSize;
  RcPtr<rcHeightfield> hf(rcAllocHeightfield());
  if (!hf || !rcCreateHeightfield(&ctx, *hf, w, w, in.bmin, in.bmax, v.cs, v.ch)) return nullptr;
  if (!rcRasterizeTriangles(&ctx, verts, nverts, tris.data(), areas.data(), static_cast<int>(areas.size()), *hf,
                            v.walkableClimb))
    return nullptr;
  rcFilterLowHangingWalkableObstacles(&ctx, v.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, v.walkableHeight, v.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, v.walkableHeight, *hf);

  RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, v.walkableHeight, v.walkableClimb, *hf, *chf)) return nullptr;
  hf.reset();
  if (!rcErodeWalkableArea(&ctx, v.walkableRadius, *chf)) return nullptr;
  // Watershed regions: the best polygons for open arenas with scattered blocks.
  if (!rcBuildDistanceField(&ctx, *chf)) return nullptr;
  if (!rcBuildRegions(&ctx, *chf, v.borderSize, v.minRegionArea, v.mergeRegionArea)) return nullptr;

  RcPtr<rcContourSet> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, 1.3f, v.maxEdgeLen, *cset)) return nullptr;
  if (cset->nconts == 0) return nullptr;
  RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, DT_VERTS_PER_POLYGON, *pmesh)) return nullptr;
  RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, v.detailSampleDist, v.detailSampleMaxError, *dmesh))
    return nullptr;
  if (pmesh->npolys == 0) return nullptr;
  if (pmesh->nverts >= 0xffff) {
    out.tooManyVerts = true;
    return nullptr;
  }
  for (int i = 0; i < pmesh->npolys; ++i) {
    if (pmesh->areas[i] == RC_WALKABLE_AREA) {
      pmesh->areas[i] = kWalkableArea;
      pmesh->flags[i] = kWalkableFlag;
    } else {
      pmesh->flags[i] = 0;
    }
  }

  dtNavMeshCreateParams p;
  std::memset(&p, 0, sizeof(p));
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentClimb;
  p.tileX = in.tx;
  p.tileY = in.ty;
  p.tileLayer = 0;
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = v.cs;
  p.ch = v.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  if (!dtCreateNavMeshData(&p, &data, &out.size)) return nullptr;
  out.polys = pmesh->npolys;
  return data;
}

int Log2Ceil(unsigned v) {
  int r = 0;
  while ((1u << r) < v) ++r;
  return r;
}

}  // namespace

dtNavMesh* BuildTiledNavMesh(const std::vector<Vec3>& verts, const std::vector<int>& indices,
                             const NavMeshBuildSettings& s, NavMeshBuildStats& stats) {
  const auto start = std::chrono::steady_clock::now();
  stats = NavMeshBuildStats{};
  auto finish = [&](dtNavMesh* m) {
    stats.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return m;
  };
  if (s.cellSize <= 0 || s.cellHeight <= 0 || s.tileSize < 16 || s.agentHeight <= 0 || s.agentRadius < 0) {
    Log::Error("NavMesh: invalid build settings");
    return finish(nullptr);
  }

  // Sources do not promise a winding, so walkability goes by the slope of the unsigned normal.
  const int nverts = static_cast<int>(verts.size());
  const float cosSlope = std::cos(s.agentSlope * kDeg2Rad);
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  tris.reserve(indices.size());
  areas.reserve(indices.size() / 3);
  Vec3 bmin(nav::kInf), bmax(-nav::kInf);
  int bad = 0;
  bool walkable = false;
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    int i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= nverts || i1 >= nverts || i2 >= nverts) {
      ++bad;
      continue;
    }
    Vec3 a = verts[static_cast<std::size_t>(i0)], b = verts[static_cast<std::size_t>(i1)],
         c = verts[static_cast<std::size_t>(i2)];
    Vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    if (!(len > 1e-12f)) continue;  // degenerate (or NaN)
    bool w = std::fabs(n.y) / len > cosSlope;
    walkable = walkable || w;
    tris.insert(tris.end(), {i0, i1, i2});
    areas.push_back(w ? RC_WALKABLE_AREA : RC_NULL_AREA);
    bmin = glm::min(bmin, glm::min(a, glm::min(b, c)));
    bmax = glm::max(bmax, glm::max(a, glm::max(b, c)));
  }
  if (bad) Log::Warning("NavMesh: skipped " + std::to_string(bad) + " triangles with indices out of range");
  stats.triangles = static_cast<int>(areas.size());
  if (!walkable) return finish(nullptr);

  Voxels v{};
  v.cs = s.cellSize;
  v.ch = s.cellHeight;
  v.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / v.ch));
  v.walkableClimb = static_cast<int>(std::floor(s.agentClimb / v.ch));
  v.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / v.cs - 1e-3f));
  v.borderSize = v.walkableRadius + 3;
  v.tileSize = s.tileSize;
  v.minRegionArea = static_cast<int>(s.minRegionArea / (v.cs * v.cs));
  v.mergeRegionArea = 400;
  v.maxEdgeLen = static_cast<int>(12.0f / v.cs);
  v.detailSampleDist = 6.0f * v.cs;
  v.detailSampleMaxError = v.ch;

  // Room above the highest surface for the agent to stand.
  bmax.y += s.agentHeight;
  int gw = 0, gh = 0;
  rcCalcGridSize(&bmin.x, &bmax.x, v.cs, &gw, &gh);
  const int tw = (gw + v.tileSize - 1) / v.tileSize, th = (gh + v.tileSize - 1) / v.tileSize;
  const int tileBits = Log2Ceil(static_cast<unsigned>(tw * th));
  if (tileBits > 14) {
    Log::Error("NavMesh: the area needs " + std::to_string(tw * th) + " tiles; raise tileSize");
    return finish(nullptr);
  }
  const float tileWorld = static_cast<float>(v.tileSize) * v.cs;
  dtNavMeshParams params;
  std::memset(&params, 0, sizeof(params));
  rcVcopy(params.orig, &bmin.x);
  params.tileWidth = tileWorld;
  params.tileHeight = tileWorld;
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << (22 - tileBits);  // 32-bit refs keep at least 10 bits of salt
  dtNavMesh* mesh = dtAllocNavMesh();
  if (!mesh || dtStatusFailed(mesh->init(&params))) {
    dtFreeNavMesh(mesh);
    Log::Error("NavMesh: could not create the navmesh");
    return finish(nullptr);
  }

  const float border = static_cast<float>(v.borderSize) * v.cs;
  const int tileCount = tw * th;
  std::vector<TileResult> results(static_cast<std::size_t>(tileCount));
  std::atomic<int> next{0};
  // Tiles are independent: workers build them in any order, and they are added in tile order
  // below, so the navmesh is the same whatever the thread count.
  auto work = [&] {
    rcContext ctx(false);
    std::vector<int> tileTris;
    std::vector<unsigned char> tileAreas;
    for (int i = next.fetch_add(1); i < tileCount; i = next.fetch_add(1)) {
      TileInput in{};
      in.tx = i % tw;
      in.ty = i / tw;
      in.bmin[0] = bmin.x + static_cast<float>(in.tx) * tileWorld - border;
      in.bmin[1] = bmin.y;
      in.bmin[2] = bmin.z + static_cast<float>(in.ty) * tileWorld - border;
      in.bmax[0] = bmin.x + static_cast<float>(in.tx + 1) * tileWorld + border;
      in.bmax[1] = bmax.y;
      in.bmax[2] = bmin.z + static_cast<float>(in.ty + 1) * tileWorld + border;
      tileTris.clear();
      tileAreas.clear();
      for (std::size_t t = 0; t < areas.size(); ++t) {
        const Vec3& a = verts[static_cast<std::size_t>(tris[3 * t])];
        const Vec3& b = verts[static_cast<std::size_t>(tris[3 * t + 1])];
        const Vec3& c = verts[static_cast<std::size_t>(tris[3 * t + 2])];
        if (std::max({a.x, b.x, c.x}) < in.bmin[0] || std::min({a.x, b.x, c.x}) > in.bmax[0] ||
            std::max({a.z, b.z, c.z}) < in.bmin[2] || std::min({a.z, b.z, c.z}) > in.bmax[2])
          continue;
        tileTris.insert(tileTris.end(), {tris[3 * t], tris[3 * t + 1], tris[3 * t + 2]});
        tileAreas.push_back(areas[t]);
      }
      if (tileAreas.empty()) continue;
      TileResult& r = results[static_cast<std::size_t>(i)];
      r.data = BuildTile(ctx, v, s, in, &verts[0].x, nverts, tileTris, tileAreas, r);
    }
  };
  const int threads = std::clamp(std::min(s.buildThreads, tileCount), 1, 16);
  std::vector<std::thread> pool;
  try {
    for (int i = 1; i < threads; ++i) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // No threads to spare: the calling thread builds what is left.
  }
  work();
  for (std::thread& t : pool) t.join();

  int crowded = 0;
  for (TileResult& r : results) {
    crowded += r.tooManyVerts ? 1 : 0;
    if (!r.data) continue;
    if (dtStatusFailed(mesh->addTile(r.data, r.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(r.data);
      continue;
    }
    ++stats.tiles;
    stats.polygons += r.polys;
  }
  if (crowded) Log::Warning("NavMesh: " + std::to_string(crowded) + " tiles had too many vertices; lower tileSize");
  if (stats.polygons == 0) {
    dtFreeNavMesh(mesh);
    return finish(nullptr);
  }
  return finish(mesh);
}

}  // namespace gh
