// Navmesh build of the arena (100 m x 100 m floor, 40 blocks) and one crowd update of 60 agents
// chasing a moving point, each replanning once a second (staggered: one path search per frame),
// with the heap allocations of a steady-state update (the goal is zero).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "AllocCounter.h"
#include "platform/core/Engine.h"
#include "platform/core/Geometry.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/nav/NavMeshAgent.h"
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

NavMeshSurface* BuildArena(Scene& s, float cellSize) {
  SceneObject* floor = s.CreateObject("Floor");
  floor->transform().SetPosition({0, -0.25f, 0});
  floor->AddComponent<BenchBox>()->size = {100, 0.5f, 100};
  Random::InitState(40);
  for (int i = 0; i < 40; ++i) {
    SceneObject* o = s.CreateObject("Block");
    Vec3 size{Random::Range(0.8f, 3.0f), Random::Range(1.0f, 2.5f), Random::Range(0.8f, 3.0f)};
    o->transform().SetPosition({Random::Range(-45.0f, 45.0f), size.y / 2, Random::Range(-45.0f, 45.0f)});
    o->AddComponent<BenchBox>()->size = size;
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
  for (auto _ : state) benchmark::DoNotOptimize(surface->BuildNavMesh());
  const NavMeshBuildStats& st = s.Service<Navigation>().lastBuild();
  state.counters["cell_size_mm"] = static_cast<double>(state.range(0));
  state.counters["threads"] = static_cast<double>(state.range(1));
  state.counters["tiles"] = st.tiles;
  state.counters["polygons"] = st.polygons;
  Engine::Reset();
}
// Wall time: the tiles are built on worker threads.
BENCHMARK(BM_NavMeshBuildArena)
    ->Args({75, 4})
    ->Args({75, 1})
    ->Args({50, 4})
    ->Args({100, 4})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CrowdUpdate60(benchmark::State& state) {
  Engine::Reset();
  Scene& s = SceneManager::LoadNow(-1);
  BuildArena(s, 0.075f)->BuildNavMesh();
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 60; ++i) {
    SceneObject* o = s.CreateObject("Zombie");
    float a = static_cast<float>(i) * 6.0f * kDeg2Rad;
    o->transform().SetPosition({30 * std::sin(a), 0, 30 * std::cos(a)});
    NavMeshAgent* ag = o->AddComponent<NavMeshAgent>();
    ag->speed = 5;
    ag->acceleration = 10;
    ag->stoppingDistance = 0.5f;
    ag->autoBraking = false;
    agents.push_back(ag);
  }
  Navigation& nav = s.Service<Navigation>();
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
  Engine::Reset();
}
BENCHMARK(BM_CrowdUpdate60)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
