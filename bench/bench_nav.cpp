// Navmesh build of the arena (100 m x 100 m floor, 40 blocks), the rebuild after blocks moved,
// the load of a cached bake, and one crowd update of 60 agents chasing a moving point, each
// replanning once a second (staggered: one path search per frame), with the heap allocations of a
// steady-state update (the goal is zero).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "platform/core/Engine.h"
#include "platform/core/Geometry.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/Navigation.h"

namespace {
using namespace gh;

// An axis-aligned box (or, with zero height, a floor quad) standing in for a static collider.
class BenchBox : public Component, public NavGeometrySource {
 public:
  Vec3 size{1};
  bool ContributesToNavMesh() const override { return true; }
  void AppendWorldTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const override {
    const int base = static_cast<int>(verts.size());
    const Vec3 c = object()->transform().position(), h = size * 0.5f;
    for (int i = 0; i < 8; ++i) verts.push_back(c + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : kFaces)
      for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) indices.push_back(base + k);
  }
};

NavMeshSurface* BuildArena(Scene& s, float cellSize, std::vector<SceneObject*>* blocks = nullptr) {
  SceneObject* floor = s.CreateObject("Floor");
  floor->transform().SetPosition({0, -0.25f, 0});
  floor->AddComponent<BenchBox>()->size = {100, 0.5f, 100};
  Random::InitState(40);
  for (int i = 0; i < 40; ++i) {
    SceneObject* o = s.CreateObject("Block");
    Vec3 size{Random::Range(0.8f, 3.0f), Random::Range(1.0f, 2.5f), Random::Range(0.8f, 3.0f)};
    o->transform().SetPosition({Random::Range(-45.0f, 45.0f), size.y / 2, Random::Range(-45.0f, 45.0f)});
    o->AddComponent<BenchBox>()->size = size;
    if (blocks) blocks->push_back(o);
  }
  auto* surface = s.CreateObject("NavSurface")->AddComponent<NavMeshSurface>();
  surface->buildOnStart = false;
  surface->settings.cellSize = cellSize;
  return surface;
}

void BM_NavMeshBuildArena(benchmark::State& state) {
  Engine::Reset();
  Scene& s = SceneManager::LoadNow(-1);
  NavMeshSurface* surface = BuildArena(s, static_cast<float>(state.range(0)) / 1000.0f);
  surface->settings.buildThreads = static_cast<int>(state.range(1));
  if (state.range(2) > 0) surface->settings.tileSize = static_cast<int>(state.range(2));
  for (auto _ : state) benchmark::DoNotOptimize(surface->BuildNavMesh());
  const NavMeshBuildStats& st = s.navigation().lastBuild();
  state.counters["cell_size_mm"] = static_cast<double>(state.range(0));
  state.counters["threads"] = static_cast<double>(state.range(1));
  state.counters["tile_size"] = surface->settings.tileSize;
  state.counters["tiles"] = st.tiles;
  state.counters["polygons"] = st.polygons;
  Engine::Reset();
}
// Wall time: the tiles are built on worker threads.
BENCHMARK(BM_NavMeshBuildArena)
    ->Args({75, 4, 0})
    ->Args({75, 1, 0})
    ->Args({75, 1, 256})
    ->Args({75, 1, 64})
    ->Args({75, 1, 48})
    ->Args({75, 1, 40})
    ->Args({50, 4, 0})
    ->Args({100, 4, 0})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

// Blocks moved 1.5 m (there and back on alternate iterations), then only the tiles they touched
// rebuilt, on one thread: what a builder pays when blocks are placed.
void BM_NavMeshRebuildMovedBlocks(benchmark::State& state) {
  Engine::Reset();
  Scene& s = SceneManager::LoadNow(-1);
  std::vector<SceneObject*> blocks;
  NavMeshSurface* surface = BuildArena(s, 0.075f, &blocks);
  surface->settings.buildThreads = 1;
  if (state.range(1) > 0) surface->settings.tileSize = static_cast<int>(state.range(1));
  surface->BuildNavMesh();
  const int moved = static_cast<int>(state.range(0));
  long long iterations = 0, tilesBuilt = 0;
  for (auto _ : state) {
    // Pairs of iterations move a different set of blocks there and back.
    const long long set = iterations / 2;
    const Vec3 by = (iterations % 2 ? -1.5f : 1.5f) * (set % 2 ? Vec3(1, 0, 0) : Vec3(0, 0, 1));
    for (int i = 0; i < moved; ++i) {
      Transform& t = blocks[static_cast<std::size_t>((set * 3 + i * 7) % 40)]->transform();
      t.SetPosition(t.position() + by);
    }
    benchmark::DoNotOptimize(surface->UpdateNavMesh());
    tilesBuilt += s.navigation().lastBuild().tilesBuilt;
    ++iterations;
  }
  state.counters["blocks"] = moved;
  state.counters["tile_size"] = surface->settings.tileSize;
  state.counters["tiles_built"] = static_cast<double>(tilesBuilt) / static_cast<double>(iterations);
  state.counters["tiles"] = s.navigation().lastBuild().tiles;
  Engine::Reset();
}
BENCHMARK(BM_NavMeshRebuildMovedBlocks)
    ->ArgsProduct({{1, 5}, {0, 64, 56, 48, 40, 32}})
    ->Unit(benchmark::kMillisecond);

// Start-up with a warm cache: the arena's navmesh loaded from the cache folder (read, verified,
// tiles added), with the geometry collected and hashed to find the file.
void BM_NavMeshCacheLoad(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("gh_bench_navcache_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  Navigation::SetCacheDirectory(dir.string());
  Engine::Reset();
  Scene& s = SceneManager::LoadNow(-1);
  NavMeshSurface* surface = BuildArena(s, 0.075f);
  surface->useBakeCache = true;
  if (state.range(0) > 0) surface->settings.tileSize = static_cast<int>(state.range(0));
  surface->BuildNavMesh();  // bakes and saves
  bool fromCache = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(surface->BuildNavMesh());
    fromCache = fromCache && s.navigation().lastBuild().fromCache;
  }
  std::error_code ec;
  std::uintmax_t bytes = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) bytes += e.file_size(ec);
  state.counters["from_cache"] = fromCache ? 1 : 0;
  state.counters["file_kb"] = static_cast<double>(bytes) / 1024.0;
  state.counters["tile_size"] = surface->settings.tileSize;
  Engine::Reset();
  Navigation::SetCacheDirectory("");
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NavMeshCacheLoad)->Arg(0)->Arg(64)->Arg(48)->Unit(benchmark::kMillisecond);

void BM_CrowdUpdate60(benchmark::State& state) {
  Engine::Reset();
  Scene& s = SceneManager::LoadNow(-1);
  NavMeshSurface* surface = BuildArena(s, 0.075f);
  if (state.range(0) > 0) surface->settings.tileSize = static_cast<int>(state.range(0));
  surface->BuildNavMesh();
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 60; ++i) {
    SceneObject* o = s.CreateObject("Zombie");
    float a = static_cast<float>(i) * 6.0f * kDeg2Rad;
    o->transform().SetPosition({30 * std::sin(a), 0, 30 * std::cos(a)});
    NavMeshAgent* ag = o->AddComponent<NavMeshAgent>();
    ag->SetSpeed(5);
    ag->SetAcceleration(10);
    ag->SetStoppingDistance(0.5f);
    ag->SetAutoBraking(false);
    agents.push_back(ag);
  }
  Navigation& nav = s.navigation();
  const float dt = 1.0f / 60.0f;
  long long frame = 0;
  auto target = [&] {
    float t = static_cast<float>(frame) * dt * 0.3f;
    return Vec3(20 * std::sin(t), 0, 20 * std::cos(t));
  };
  auto step = [&] {
    agents[static_cast<std::size_t>(frame % 60)]->SetDestination(target());
    nav.OnPostUpdate(dt);
    ++frame;
  };
  for (int i = 0; i < 120; ++i) step();  // everyone has a path
  const long long allocsBefore = gh::bench::g_allocations.load();
  const long long libBefore = Navigation::libraryAllocations();
  const long long framesBefore = frame;
  for (auto _ : state) step();
  const double frames = static_cast<double>(frame - framesBefore);
  state.counters["allocs_per_frame"] =
      static_cast<double>(gh::bench::g_allocations.load() - allocsBefore + Navigation::libraryAllocations() - libBefore) /
      frames;
  state.counters["agents"] = nav.agentCount();
  state.counters["tile_size"] = surface->settings.tileSize;
  Engine::Reset();
}
BENCHMARK(BM_CrowdUpdate60)->Arg(0)->Arg(256)->Arg(64)->Arg(40)->Unit(benchmark::kMicrosecond);

// A wave pressing on a player who stands still: every agent heads for the middle, where an
// obstacle stands (or not: the second argument), so after the first seconds most of the frame's
// push-apart work is done (a packed crowd). Per frame; should grow linearly with the agents.
void BM_CrowdPressingOnThePlayer(benchmark::State& state) {
  Engine::Reset();
  Scene& s = SceneManager::LoadNow(-1);
  const int n = static_cast<int>(state.range(0));
  s.navigation().SetAgentCapacity(n);
  NavMeshSurface* surface = BuildArena(s, 0.075f);
  surface->BuildNavMesh();
  SceneObject* player = s.CreateObject("Player");
  player->transform().SetPosition({0, 0, 0});
  if (state.range(1)) player->AddComponent<NavMeshObstacle>()->SetRadius(1.15f);
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < n; ++i) {
    SceneObject* o = s.CreateObject("Zombie");
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
    const float r = 8.0f + static_cast<float>(i % 5) * 2.0f;
    o->transform().SetPosition({r * std::sin(a), 0, r * std::cos(a)});
    NavMeshAgent* ag = o->AddComponent<NavMeshAgent>();
    ag->SetRadius(0.3f);
    ag->SetSpeed(5);
    ag->SetAcceleration(10);
    ag->SetStoppingDistance(0.5f);
    ag->SetAutoBraking(false);
    agents.push_back(ag);
  }
  for (NavMeshAgent* ag : agents) ag->SetDestination({0, 0, 0});
  Navigation& nav = s.navigation();
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 600; ++i) nav.OnPostUpdate(dt);  // packed round the middle
  const long long allocsBefore = gh::bench::g_allocations.load() + Navigation::libraryAllocations();
  long long frames = 0;
  for (auto _ : state) {
    nav.OnPostUpdate(dt);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(gh::bench::g_allocations.load() + Navigation::libraryAllocations() - allocsBefore) /
      static_cast<double>(std::max(frames, 1LL));
  state.counters["agents"] = nav.agentCount();
  Engine::Reset();
}
BENCHMARK(BM_CrowdPressingOnThePlayer)
    ->ArgsProduct({{50, 100, 200, 400}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
