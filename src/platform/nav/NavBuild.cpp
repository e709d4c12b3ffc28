// Recast: world triangles -> voxels -> regions -> polygons, one tile at a time, into a Detour navmesh.
// A bake is planned first (triangles sorted into tiles, each tile's input hashed) so that a later
// bake of moved geometry rebuilds only the tiles whose input changed.
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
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

struct TileInput {
  int tx, ty;
  float bmin[3], bmax[3];  // with the border
};

using nav::Voxels;

// One worker's heightfield, kept from tile to tile: every tile of a bake has the same size, so the
// column table and the span pools are cleared and reused instead of allocated again.
struct TileScratch {
  RcPtr<rcHeightfield> hf;

  rcHeightfield* Heightfield(rcContext& ctx, int w, const float* bmin, const float* bmax, float cs, float ch) {
    if (hf && hf->width == w && hf->height == w && hf->cs == cs && hf->ch == ch) {
      std::memset(hf->spans, 0, sizeof(rcSpan*) * static_cast<std::size_t>(w) * static_cast<std::size_t>(w));
      rcVcopy(hf->bmin, bmin);
      rcVcopy(hf->bmax, bmax);
      // Every span of every pool is free again.
      hf->freelist = nullptr;
      for (rcSpanPool* pool = hf->pools; pool; pool = pool->next)
        for (int i = RC_SPANS_PER_POOL - 1; i >= 0; --i) {
          pool->items[i].next = hf->freelist;
          hf->freelist = &pool->items[i];
        }
      return hf.get();
    }
    hf.reset(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, w, w, bmin, bmax, cs, ch)) {
      hf.reset();
      return nullptr;
    }
    return hf.get();
  }
};

// Builds one tile; returns its Detour data (owned by the caller) or nullptr when it has no polygons.
// Runs on worker threads: touches nothing but its arguments and the worker's scratch.
unsigned char* BuildTile(rcContext& ctx, TileScratch& scratch, const Voxels& v, const NavMeshBuildSettings& s,
                         const TileInput& in, const float* verts, int nverts, const std::vector<int>& tris,
                         const std::vector<unsigned char>& areas, nav::BuiltTile& out) {
  const int w = v.tileSize + 2 * v.borderSize;
  rcHeightfield* hf = scratch.Heightfield(ctx, w, in.bmin, in.bmax, v.cs, v.ch);
  if (!hf) return nullptr;
  if (!rcRasterizeTriangles(&ctx, verts, nverts, tris.data(), areas.data(), static_cast<int>(areas.size()), *hf,
                            v.walkableClimb))
    return nullptr;
  rcFilterLowHangingWalkableObstacles(&ctx, v.walkableClimb, *hf);
  // The low-height and ledge filters read only span heights and only clear areas, so their order
  // does not change the result; low height first leaves the ledge filter (the dearer one, it
  // visits every neighbour column) fewer walkable spans, such as the underside of a floor slab.
  rcFilterWalkableLowHeightSpans(&ctx, v.walkableHeight, *hf);
  rcFilterLedgeSpans(&ctx, v.walkableHeight, v.walkableClimb, *hf);

  RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, v.walkableHeight, v.walkableClimb, *hf, *chf)) return nullptr;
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

// Bump when the build's output changes for the same input: cached bakes of older builds miss.
constexpr uint32_t kBakeFormat = 2;  // 2: one cell of border past the agent radius

uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// A tile's voxel bounds with the border; the same expression for planning and building.
void TileBounds(const nav::BakePlan& p, int tx, int ty, float* bmin, float* bmax) {
  const Voxels& v = p.voxels;
  const float tileWorld = static_cast<float>(v.tileSize) * v.cs;
  const float border = static_cast<float>(v.borderSize) * v.cs;
  const Vec3& gmin = p.grid.bmin;
  bmin[0] = gmin.x + static_cast<float>(tx) * tileWorld - border;
  bmin[1] = gmin.y;
  bmin[2] = gmin.z + static_cast<float>(ty) * tileWorld - border;
  bmax[0] = gmin.x + static_cast<float>(tx + 1) * tileWorld + border;
  bmax[1] = p.grid.bmax.y;
  bmax[2] = gmin.z + static_cast<float>(ty + 1) * tileWorld + border;
}

void HashSettings(nav::Hasher& h, const NavMeshBuildSettings& s) {
  h.Pod(s.agentRadius);
  h.Pod(s.agentHeight);
  h.Pod(s.agentClimb);
  h.Pod(s.agentSlope);
  h.Pod(s.cellSize);
  h.Pod(s.cellHeight);
  h.Pod(s.tileSize);
  h.Pod(s.minRegionArea);
}

bool AllFinite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool SameSettings(const NavMeshBuildSettings& a, const NavMeshBuildSettings& b) {
  return a.agentRadius == b.agentRadius && a.agentHeight == b.agentHeight && a.agentClimb == b.agentClimb &&
         a.agentSlope == b.agentSlope && a.cellSize == b.cellSize && a.cellHeight == b.cellHeight &&
         a.tileSize == b.tileSize && a.minRegionArea == b.minRegionArea;
}

}  // namespace

namespace nav {

void Hasher::Word(uint64_t w) {
  w *= 0x87C37B91114253D5ull;
  w = Rotl(w, 31);
  w *= 0x4CF5AD432745937Full;
  h_ ^= w;
  h_ = Rotl(h_, 27) * 5 + 0x52DCE729ull;
}

void Hasher::Bytes(const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  length_ += n;
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    Word(w);
  }
  if (n) {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    Word(w ^ (static_cast<uint64_t>(n) << 56));
  }
}

uint64_t Hasher::Digest() const {
  uint64_t h = h_ ^ length_;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

bool NavGrid::Same(const NavGrid& o) const {
  return SameSettings(settings, o.settings) && bmin == o.bmin && bmax == o.bmax && tw == o.tw && th == o.th;
}

PlanStatus PlanBake(const std::vector<Vec3>& verts, const std::vector<int>& indices, const NavMeshBuildSettings& s,
                    BakePlan& plan) {
  plan = BakePlan{};
  plan.grid.settings = s;
  if (s.cellSize <= 0 || s.cellHeight <= 0 || s.tileSize < 16 || s.agentHeight <= 0 || s.agentRadius < 0) {
    Log::Error("NavMesh: invalid build settings");
    return PlanStatus::InvalidSettings;
  }

  // Sources do not promise a winding, so walkability goes by the slope of the unsigned normal.
  const int nverts = static_cast<int>(verts.size());
  const float cosSlope = std::cos(s.agentSlope * kDeg2Rad);
  std::vector<int>& tris = plan.tris;
  std::vector<unsigned char>& areas = plan.areas;
  tris.reserve(indices.size());
  areas.reserve(indices.size() / 3);
  Vec3 bmin(kInf), bmax(-kInf);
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
    if (!AllFinite(a) || !AllFinite(b) || !AllFinite(c)) continue;
    Vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    if (!(len > 1e-12f)) continue;  // degenerate
    bool w = std::fabs(n.y) / len > cosSlope;
    walkable = walkable || w;
    tris.insert(tris.end(), {i0, i1, i2});
    areas.push_back(w ? RC_WALKABLE_AREA : RC_NULL_AREA);
    bmin = glm::min(bmin, glm::min(a, glm::min(b, c)));
    bmax = glm::max(bmax, glm::max(a, glm::max(b, c)));
  }
  if (bad) Log::Warning("NavMesh: skipped " + std::to_string(bad) + " triangles with indices out of range");
  plan.triangles = static_cast<int>(areas.size());
  if (!walkable) return PlanStatus::NothingWalkable;

  Voxels& v = plan.voxels;
  v.cs = s.cellSize;
  v.ch = s.cellHeight;
  v.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / v.ch));
  v.walkableClimb = static_cast<int>(std::floor(s.agentClimb / v.ch));
  v.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / v.cs - 1e-3f));
  // Past the radius the erosion needs, one cell: a tile's border is rasterised and filtered with
  // the tile, so each cell here is paid on every tile, and again on every rebuild.
  v.borderSize = v.walkableRadius + 1;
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
  NavGrid& g = plan.grid;
  g.bmin = bmin;
  g.bmax = bmax;
  g.tw = (gw + v.tileSize - 1) / v.tileSize;
  g.th = (gh + v.tileSize - 1) / v.tileSize;
  if (Log2Ceil(static_cast<unsigned>(g.tileCount())) > 14) {
    Log::Error("NavMesh: the area needs " + std::to_string(g.tileCount()) + " tiles; raise tileSize");
    return PlanStatus::TooManyTiles;
  }

  // Each triangle goes to every tile whose bordered bounds its own bounds touch, in triangle
  // order. Candidates come from the tile size, widened by the border and a tile; the test is exact.
  const std::size_t tileCount = static_cast<std::size_t>(g.tileCount());
  plan.tileTris.assign(tileCount, {});
  plan.tileAreas.assign(tileCount, {});
  const float tileWorld = static_cast<float>(v.tileSize) * v.cs;
  const int margin = (v.borderSize + v.tileSize - 1) / v.tileSize + 1;
  for (std::size_t t = 0; t < areas.size(); ++t) {
    const Vec3& a = verts[static_cast<std::size_t>(tris[3 * t])];
    const Vec3& b = verts[static_cast<std::size_t>(tris[3 * t + 1])];
    const Vec3& c = verts[static_cast<std::size_t>(tris[3 * t + 2])];
    const float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const float minZ = std::min({a.z, b.z, c.z}), maxZ = std::max({a.z, b.z, c.z});
    auto cell = [&](float p, float o, int n) {
      return std::clamp(static_cast<int>(std::floor((p - o) / tileWorld)), 0, n - 1);
    };
    const int x0 = std::max(cell(minX, bmin.x, g.tw) - margin, 0);
    const int x1 = std::min(cell(maxX, bmin.x, g.tw) + margin, g.tw - 1);
    const int z0 = std::max(cell(minZ, bmin.z, g.th) - margin, 0);
    const int z1 = std::min(cell(maxZ, bmin.z, g.th) + margin, g.th - 1);
    for (int ty = z0; ty <= z1; ++ty)
      for (int tx = x0; tx <= x1; ++tx) {
        float tmin[3], tmax[3];
        TileBounds(plan, tx, ty, tmin, tmax);
        if (maxX < tmin[0] || minX > tmax[0] || maxZ < tmin[2] || minZ > tmax[2]) continue;
        const std::size_t i = static_cast<std::size_t>(ty * g.tw + tx);
        plan.tileTris[i].insert(plan.tileTris[i].end(), {tris[3 * t], tris[3 * t + 1], tris[3 * t + 2]});
        plan.tileAreas[i].push_back(areas[t]);
      }
  }

  // A tile is a function of its triangles' corners and areas, in order (and of the grid).
  plan.tileHashes.assign(tileCount, 0);
  Hasher key;
  key.Pod(kBakeFormat);
  key.Pod(DT_NAVMESH_VERSION);
  HashSettings(key, s);
  key.Pod(g.bmin);
  key.Pod(g.bmax);
  key.Pod(g.tw);
  key.Pod(g.th);
  for (std::size_t i = 0; i < tileCount; ++i) {
    const std::vector<int>& tt = plan.tileTris[i];
    if (!tt.empty()) {
      Hasher h;
      for (std::size_t k = 0; k < tt.size(); ++k) h.Pod(verts[static_cast<std::size_t>(tt[k])]);
      h.Bytes(plan.tileAreas[i].data(), plan.tileAreas[i].size());
      plan.tileHashes[i] = h.Digest() | 1;  // never 0, which stands for an empty tile
    }
    key.Pod(plan.tileHashes[i]);
  }
  plan.key = key.Digest();
  return PlanStatus::Ok;
}

dtNavMesh* NewNavMesh(const BakePlan& plan) {
  const NavGrid& g = plan.grid;
  const int tileBits = Log2Ceil(static_cast<unsigned>(g.tileCount()));
  const float tileWorld = static_cast<float>(plan.voxels.tileSize) * plan.voxels.cs;
  dtNavMeshParams params;
  std::memset(&params, 0, sizeof(params));
  rcVcopy(params.orig, &g.bmin.x);
  params.tileWidth = tileWorld;
  params.tileHeight = tileWorld;
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << (22 - tileBits);  // 32-bit refs keep at least 10 bits of salt
  dtNavMesh* mesh = dtAllocNavMesh();
  if (!mesh || dtStatusFailed(mesh->init(&params))) {
    dtFreeNavMesh(mesh);
    Log::Error("NavMesh: could not create the navmesh");
    return nullptr;
  }
  return mesh;
}

std::vector<BuiltTile> BuildTiles(const BakePlan& plan, const std::vector<Vec3>& verts, const std::vector<int>& tiles,
                                  int threads) {
  std::vector<BuiltTile> out(tiles.size());
  const int count = static_cast<int>(tiles.size());
  const int nverts = static_cast<int>(verts.size());
  std::atomic<int> next{0};
  // Tiles are independent: workers build them in any order, and they are added in list order,
  // so the navmesh is the same whatever the thread count.
  auto work = [&] {
    rcContext ctx(false);
    TileScratch scratch;
    for (int k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
      const int i = tiles[static_cast<std::size_t>(k)];
      BuiltTile& r = out[static_cast<std::size_t>(k)];
      r.index = i;
      const std::size_t ui = static_cast<std::size_t>(i);
      if (plan.tileAreas[ui].empty()) continue;
      TileInput in{};
      in.tx = i % plan.grid.tw;
      in.ty = i / plan.grid.tw;
      TileBounds(plan, in.tx, in.ty, in.bmin, in.bmax);
      r.data = BuildTile(ctx, scratch, plan.voxels, plan.grid.settings, in, &verts[0].x, nverts, plan.tileTris[ui],
                         plan.tileAreas[ui], r);
    }
  };
  threads = std::clamp(std::min(threads, count), 1, 16);
  std::vector<std::thread> pool;
  try {
    for (int i = 1; i < threads; ++i) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // No threads to spare: the calling thread builds what is left.
  }
  work();
  for (std::thread& t : pool) t.join();
  int crowded = 0;
  for (const BuiltTile& r : out) crowded += r.tooManyVerts ? 1 : 0;
  if (crowded) Log::Warning("NavMesh: " + std::to_string(crowded) + " tiles had too many vertices; lower tileSize");
  return out;
}

int AddTiles(dtNavMesh& mesh, std::vector<BuiltTile>& tiles, std::vector<int>& tilePolys) {
  int polygons = 0;
  for (BuiltTile& r : tiles) {
    tilePolys[static_cast<std::size_t>(r.index)] = 0;
    if (!r.data) continue;
    if (dtStatusFailed(mesh.addTile(r.data, r.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(r.data);
    } else {
      tilePolys[static_cast<std::size_t>(r.index)] = r.polys;
      polygons += r.polys;
    }
    r.data = nullptr;
  }
  return polygons;
}

void FreeTiles(std::vector<BuiltTile>& tiles) {
  for (BuiltTile& r : tiles) {
    dtFree(r.data);
    r.data = nullptr;
  }
}

long long TileDataSize(const dtMeshHeader& h) {
  const int counts[] = {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                        h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
  for (int c : counts)
    if (c < 0 || c > (1 << 24)) return -1;
  auto align4 = [](long long x) { return (x + 3) & ~3LL; };
  return align4(sizeof(dtMeshHeader)) + align4(12LL * h.vertCount) + align4(sizeof(dtPoly) * 1LL * h.polyCount) +
         align4(sizeof(dtLink) * 1LL * h.maxLinkCount) + align4(sizeof(dtPolyDetail) * 1LL * h.detailMeshCount) +
         align4(12LL * h.detailVertCount) + align4(4LL * h.detailTriCount) +
         align4(sizeof(dtBVNode) * 1LL * h.bvNodeCount) + align4(sizeof(dtOffMeshConnection) * 1LL * h.offMeshConCount);
}

uint64_t TileContentHash(const dtMeshTile& tile) {
  const dtMeshHeader& hd = *tile.header;
  Hasher h;
  h.Pod(hd);
  h.Bytes(tile.verts, sizeof(float) * 3 * static_cast<std::size_t>(hd.vertCount));
  for (int i = 0; i < hd.polyCount; ++i) {
    const dtPoly& p = tile.polys[i];  // all but firstLink, which the links own
    h.Bytes(p.verts, sizeof p.verts);
    h.Bytes(p.neis, sizeof p.neis);
    h.Pod(p.flags);
    h.Pod(p.vertCount);
    h.Pod(p.areaAndtype);
  }
  h.Bytes(tile.detailMeshes, sizeof(dtPolyDetail) * static_cast<std::size_t>(hd.detailMeshCount));
  h.Bytes(tile.detailVerts, sizeof(float) * 3 * static_cast<std::size_t>(hd.detailVertCount));
  h.Bytes(tile.detailTris, 4 * static_cast<std::size_t>(hd.detailTriCount));
  h.Bytes(tile.bvTree, sizeof(dtBVNode) * static_cast<std::size_t>(hd.bvNodeCount));
  h.Bytes(tile.offMeshCons, sizeof(dtOffMeshConnection) * static_cast<std::size_t>(hd.offMeshConCount));
  return h.Digest();
}

}  // namespace nav
}  // namespace gh
