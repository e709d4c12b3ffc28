// Navigation on a real navmesh baked from test geometry, stepped by the real frame loop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "NavTestGeometry.h"
#include "SceneTest.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/Navigation.h"

namespace gh::test {
namespace {

// Frame counts in the tests are times at this fixed step: 60 frames are one second, 900 are
// fifteen. Time budgets and expected distances depend on it, so changing it means checking them
// again.
constexpr float kDt = 1.0f / 60.0f;

// Height is ignored on purpose. Agents stand on a voxelised surface whose height may differ a
// little from the floor's, and the checks here concern spacing on the ground.
float FlatDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// Binary mode keeps the bytes exactly as stored, which the cache tests need to change single bits
// and write the rest back unchanged. A file that cannot be opened gives an empty string, not an
// error.
std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An axis-aligned rectangle on the ground (x/z), for "did it go through the block" checks.
struct Rect {
  Vec3 center;
  Vec2 half;  // x, z
  // A negative shrink grows the rectangle. Callers pass the agent's radius less 5 cm, negated, to
  // ask whether a body reaches into the block by more than that. With a half width of 5 and a
  // radius of 0.3, a centre with |x| below 5.25 counts as inside. The grown rectangle keeps square
  // corners, so it is a little stricter there than a true disc would be. A point exactly on the
  // border is outside.
  bool Contains(Vec3 p, float shrink) const {
    return std::fabs(p.x - center.x) < half.x - shrink && std::fabs(p.z - center.z) < half.y - shrink;
  }
  // Segment a-b against the rectangle shrunk by `shrink` (slab test).
  bool Crosses(Vec3 a, Vec3 b, float shrink) const {
    // The segment is a + t * d with t from 0 to 1. The range t0 to t1 is the part of it inside the
    // slabs looked at so far, and each axis can only narrow it.
    float t0 = 0, t1 = 1;
    const float p0[2] = {a.x - center.x, a.z - center.z}, d[2] = {b.x - a.x, b.z - a.z};
    const float h[2] = {half.x - shrink, half.y - shrink};
    for (int k = 0; k < 2; ++k) {
      // A segment parallel to this slab has no entry or exit, and dividing by its tiny d would
      // give infinities or NaN. It either lies outside the slab for its whole length, or the slab
      // sets no limit and the other axis decides.
      if (std::fabs(d[k]) < 1e-9f) {
        if (std::fabs(p0[k]) >= h[k]) return false;
        continue;
      }
      // Walking from z = -5 to z = 5 at x = 0 past half sizes 3 and 0.5 with shrink 0.01, the x
      // axis sets no limit, and z gives ta = (-0.49 + 5) / 10 = 0.451 and tb = 0.549. The range is
      // not empty, so the segment crosses.
      float ta = (-h[k] - p0[k]) / d[k], tb = (h[k] - p0[k]) / d[k];
      // With a negative d the far face comes out as ta, so the two are put in order before
      // narrowing the range.
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(t0, ta);
      t1 = std::min(t1, tb);
      // An empty range, or one of a single point, is no crossing: a path that just grazes a corner
      // of the shrunk rectangle passes.
      if (t0 >= t1) return false;
    }
    return true;
  }
};

// A path with fewer than two corners has no segments and so crosses nothing. The tests therefore
// check the path's status as well, or a missing path would look like a good detour.
bool PathCrosses(const NavMeshPath& path, const Rect& r, float shrink) {
  for (std::size_t i = 1; i < path.corners.size(); ++i)
    if (r.Crosses(path.corners[i - 1], path.corners[i], shrink)) return true;
  return false;
}

// Tests that go through a table of cases call SetUp and TearDown themselves inside the loop, so
// that no case sees the scene, navmesh or agents of the one before. Since gtest makes its own
// calls around the test body, SetUp then runs on a fixture that is already set up, and TearDown on
// one already torn down. Changes to either must allow for that.
class NavTest : public SceneTest {
 protected:
  // This hides the base class's Step, which is why the call is qualified. Without the qualifier it
  // would look for a two-argument overload in this class and fail to compile.
  void Step(int frames = 1) { SceneTest::Step(frames, kDt); }
  // Looked up from the current scene at each call. A reference kept across SetUp or NewScene would
  // belong to the earlier scene.
  Navigation& nav() { return scene->navigation(); }

  // The size is set after the component is added, which is enough because AppendWorldTriangles
  // reads it when the geometry is collected. A change made after a bake does not show until the
  // next build.
  TestFloor* AddFloor(Vec2 size, int layer = 0) {
    SceneObject* o = scene->CreateObject("Floor");
    o->layer = layer;
    auto* f = o->AddComponent<TestFloor>();
    f->size = size;
    return f;
  }
  // The centre is the middle of the box, not its base: a box 2 m high needs y = 1 to stand on a
  // floor at y = 0.
  TestBox* AddBox(Vec3 center, Vec3 size, int layer = 0, SceneObject* parent = nullptr) {
    SceneObject* o = scene->CreateObject("Block", parent);
    o->layer = layer;
    o->transform().SetPosition(center);
    auto* b = o->AddComponent<TestBox>();
    b->size = size;
    return b;
  }
  // A closed square pen of walls around center.
  void AddPen(Vec3 center, float side) {
    // Walls are centred on the pen's sides and made longer by one thickness, so they overlap at
    // the corners and leave no gap to slip through. For a side of 4 they are 4.3 long, with inner
    // faces 1.85 and outer faces 2.15 from the centre. The centre's y is the floor level, as each
    // wall is raised by half its height.
    const float t = 0.3f, h = 2.0f;
    AddBox(center + Vec3(0, h / 2, side / 2), Vec3(side + t, h, t));
    AddBox(center + Vec3(0, h / 2, -side / 2), Vec3(side + t, h, t));
    AddBox(center + Vec3(side / 2, h / 2, 0), Vec3(t, h, side + t));
    AddBox(center + Vec3(-side / 2, h / 2, 0), Vec3(t, h, side + t));
  }
  // Baking at start is switched off so that the navmesh appears exactly when a test calls
  // BuildNavMesh, and settings can still be changed before that. With it on, the first Step would
  // bake as well and spoil checks on versions and build counts.
  NavMeshSurface* AddSurface(LayerMask mask = kAllLayers) {
    auto* s = scene->CreateObject("NavSurface")->AddComponent<NavMeshSurface>();
    s->layerMask = mask;
    s->buildOnStart = false;
    return s;
  }
  // The position is set before the component is added because the agent joins an existing navmesh
  // at once, where it stands. Tests check isOnNavMesh straight after this call without a Step.
  // Added first and moved later, the agent would join at the new object's default place.
  NavMeshAgent* AddAgent(Vec3 pos, const std::string& name = "Agent") {
    SceneObject* o = scene->CreateObject(name);
    o->transform().SetPosition(pos);
    return o->AddComponent<NavMeshAgent>();
  }
  // Returns void because gtest's ASSERT macros need it. A failed ASSERT leaves just this function,
  // so the calling loop still tears the case down and goes on to the next one.
  void RebuildAroundMovedBlock(bool changedTilesOnly, int tileSize);

  // The navmesh as a whole: every tile's content, and paths between points spread over the floor.
  struct Snapshot {
    std::vector<NavTileInfo> tiles;
    // Runs parallel to statuses: entry i of both comes from the same query.
    std::vector<std::vector<Vec3>> paths;
    std::vector<NavMeshPathStatus> statuses;
  };
  // The points form a 5 by 5 grid that stays inside the floor. For a side of 30 the step is 6, so
  // x runs from -11.63 to 12.37 and z from -12.21 to 11.79, within the floor's 15 on each side.
  // Some points may fall in or near blocks; what the query answers there is part of the snapshot
  // too.
  Snapshot Take(float floorSide) {
    Snapshot s;
    s.tiles = nav().TileInfos();
    std::vector<Vec3> points;
    const float step = floorSide * 0.2f;
    for (int i = -2; i <= 2; ++i)
      for (int j = -2; j <= 2; ++j)
        points.push_back({step * static_cast<float>(i) + 0.37f, 0, step * static_cast<float>(j) - 0.21f});
    NavMeshPath path;
    const std::size_t n = points.size();
    // Each point is paired with its mirror image across the grid and with the one seven places on,
    // wrapping round. That makes 50 queries for 25 points, including the middle point to itself,
    // where i and n - 1 - i are both 12.
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j : {n - 1 - i, (i + 7) % n}) {
        // The return value is not needed: a failed query is recorded through its status, so two
        // navmeshes must agree on failures as well as on routes.
        nav().CalculatePath(points[i], points[j], kAllAreas, path);
        s.paths.push_back(path.corners);
        s.statuses.push_back(path.status);
      }
    return s;
  }
  // Both snapshots must be taken with the same floor side, or the queries do not match. Tiles and
  // corners are compared exactly, with no tolerance, so tile order, polygon layout and
  // floating-point results all have to agree.
  static void ExpectSame(const Snapshot& got, const Snapshot& want) {
    // Two empty navmeshes would otherwise compare equal and the test would pass without having
    // looked at anything.
    ASSERT_FALSE(want.tiles.empty());
    // A differing tile count is reported without stopping, and the loop then covers the shorter
    // list, so the message can still name the tiles that differ.
    EXPECT_EQ(got.tiles.size(), want.tiles.size());
    for (std::size_t i = 0; i < std::min(got.tiles.size(), want.tiles.size()); ++i)
      EXPECT_TRUE(got.tiles[i] == want.tiles[i]) << "tile " << want.tiles[i].x << "," << want.tiles[i].z;
    // This one has to stop the function, because the loop below indexes both lists by the size of
    // one of them.
    ASSERT_EQ(got.paths.size(), want.paths.size());
    for (std::size_t i = 0; i < want.paths.size(); ++i) {
      EXPECT_EQ(got.statuses[i], want.statuses[i]) << "path " << i;
      EXPECT_TRUE(got.paths[i] == want.paths[i]) << "path " << i;
    }
  }
};

// ---------------------------------------------------------------- walking and stopping

struct StopCase {
  const char* name;
  float speed, acceleration, stoppingDistance;
  bool autoBraking;
};

// The three cases differ in how an agent comes to rest: braking ahead of the goal, running at it
// without braking, and stopping on the point itself. The same limits on speed, clearance and final
// distance hold for each.
TEST_F(NavTest, AgentWalksAroundWallAndStopsWithinStoppingDistance) {
  const StopCase cases[] = {
      {"braking", 3.5f, 8.0f, 0.5f, true},
      {"no braking, zombie tuning", 5.0f, 20.0f, 0.5f, false},
      {"no stopping distance", 3.5f, 8.0f, 0.0f, true},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    AddFloor({20, 20});
    AddBox({0, 1, 0}, {10, 2, 0.4f});
    ASSERT_TRUE(AddSurface()->BuildNavMesh());
    const Rect wall{{0, 0, 0}, {5.0f, 0.2f}};

    NavMeshAgent* a = AddAgent({0, 0, -4});
    a->SetSpeed(c.speed);
    a->SetAcceleration(c.acceleration);
    a->SetStoppingDistance(c.stoppingDistance);
    a->SetAutoBraking(c.autoBraking);
    ASSERT_TRUE(a->isOnNavMesh());
    const Vec3 goal{0, 0, 4};
    ASSERT_TRUE(a->SetDestination(goal));
    EXPECT_TRUE(a->hasPath());
    EXPECT_FALSE(a->pathPending());
    // The straight line is 8 m, but the way round the wall's end at x = 5 is about 2 * sqrt(25 +
    // 16) = 12.8 m. A value above 12 shows that the distance is measured along the path.
    EXPECT_GT(a->remainingDistance(), 12.0f);  // around the wall's end, not through it

    float maxSpeed = 0;
    int stillFrames = 0;
    Vec3 last = a->transform().position();
    // The walk ends after half a second at rest or after 15 seconds. The check on stillFrames
    // after the loop tells the two apart.
    for (int f = 0; f < 900 && stillFrames < 30; ++f) {
      Step();
      Vec3 p = a->transform().position();
      ASSERT_FALSE(wall.Contains(p, -a->radius() + 0.05f)) << "frame " << f << " at " << p.x << "," << p.z;
      maxSpeed = std::max(maxSpeed, glm::length(a->velocity()));
      if (f == 60) {
        // Faces where it goes once the first turn is done.
        Vec3 v = glm::normalize(Vec3(a->velocity().x, 0, a->velocity().z));
        EXPECT_GT(glm::dot(a->transform().forward(), v), 0.95f);
      }
      // Moving less than 0.1 mm in a frame, about 6 mm/s, counts as still, and one larger move
      // starts the count again. An agent that jitters or circles round its goal therefore never
      // reaches 30.
      stillFrames = glm::length(p - last) < 1e-4f ? stillFrames + 1 : 0;
      last = p;
    }
    EXPECT_EQ(stillFrames, 30) << "never came to rest";
    EXPECT_LE(maxSpeed, c.speed * 1.001f);
    const float d = FlatDistance(a->transform().position(), goal);
    // With no stopping distance the agent cannot be expected to hit the point exactly, so 5 cm
    // stands in for it. The limit is 0.07 m in that case and 0.52 m for a stopping distance of
    // 0.5.
    EXPECT_LE(d, std::max(c.stoppingDistance, 0.05f) + 0.02f);
    EXPECT_GT(a->transform().position().z, 0.2f);  // on the far side of the wall
    // Arriving does not clear the path. An agent at rest still has one, so hasPath alone cannot
    // tell that it has arrived; the remaining distance can.
    EXPECT_TRUE(a->hasPath());
    EXPECT_LE(a->remainingDistance(), std::max(c.stoppingDistance, 0.05f) + 0.02f);
    TearDown();
  }
}

// Stopping must work as a pause: the agent brakes, does not drift while held, and walks on when
// released, without a new SetDestination. If the path were dropped, the last check would fail.
TEST_F(NavTest, StoppedAgentBrakesAndHoldsItsPathUntilReleased) {
  AddFloor({20, 20});
  ASSERT_TRUE(AddSurface()->BuildNavMesh());
  NavMeshAgent* a = AddAgent({0, 0, -8});
  ASSERT_TRUE(a->SetDestination({0, 0, 8}));
  Step(60);
  a->SetIsStopped(true);
  Step(60);
  EXPECT_LT(glm::length(a->velocity()), 1e-3f);
  const float heldZ = a->transform().position().z;
  Step(30);
  EXPECT_NEAR(a->transform().position().z, heldZ, 1e-4f);
  EXPECT_TRUE(a->hasPath());
  a->SetIsStopped(false);
  Step(400);
  EXPECT_LT(FlatDistance(a->transform().position(), {0, 0, 8}), 0.1f);
}

// Settings go to the service when they are set: mid-walk, and while the agent is off the
// navmesh (disabled), where they wait for it to come back on.
TEST_F(NavTest, AgentSettingsReachTheServiceWhenSet) {
  AddFloor({20, 20});
  ASSERT_TRUE(AddSurface()->BuildNavMesh());
  NavMeshAgent* a = AddAgent({0, 0, -8});
  ASSERT_TRUE(a->SetDestination({0, 0, 8}));
  Step(60);
  // No speed was set, so this pins the default of 3.5 m/s, which the frame budgets of other tests
  // count on.
  EXPECT_NEAR(glm::length(a->velocity()), 3.5f, 0.05f);
  a->SetSpeed(1.0f);
  a->SetAcceleration(100.0f);
  // Slowing from 3.5 to 1 m/s at 100 m/s² takes 0.025 s, about two frames. Ten frames are ample,
  // while a change that waited for a new destination would not show by then.
  Step(10);
  EXPECT_NEAR(glm::length(a->velocity()), 1.0f, 0.05f);

  a->SetEnabled(false);
  a->SetSpeed(2.0f);
  a->SetRadius(0.6f);
  a->SetEnabled(true);
  ASSERT_TRUE(a->isOnNavMesh());
  EXPECT_FLOAT_EQ(a->speed(), 2.0f);
  // The destination has to be set again because disabling the agent dropped its path. The speed
  // set while it was off must still apply.
  ASSERT_TRUE(a->SetDestination({0, 0, 8}));
  Step(30);
  EXPECT_NEAR(glm::length(a->velocity()), 2.0f, 0.05f);
  // Both bodies are now 0.6 m in radius, so their centres belong 1.2 m apart, with 0.15 m allowed
  // for squeezing. The second agent starts 3 m to the side and heads for a point beside the first
  // one's present place.
  NavMeshAgent* b = AddAgent({3, 0, a->transform().position().z});
  b->SetRadius(0.6f);
  b->SetDestination(a->transform().position() + Vec3(0.2f, 0, 0));
  for (int f = 0; f < 120; ++f) {
    Step();
    ASSERT_GE(FlatDistance(a->transform().position(), b->transform().position()), 1.2f - 0.15f) << "frame " << f;
  }
}

// ---------------------------------------------------------------- rebuild

TEST_F(NavTest, RebuildAfterBlockMovedRoutesAroundItAndWalkingAgentKeepsGoing) {
  struct Case {
    const char* name;
    bool changedTilesOnly;
    int tileSize;
  };
  // Further down, 48 cells are given as 3.6 m, which makes 256 cells about 19 m. The 20 m floor
  // then takes about two large tiles a side against several small ones, so the last two cases
  // cover changed-tile rebuilds with both few and many tile borders.
  const Case cases[] = {{"full bake", false, 256}, {"changed tiles, large tiles", true, 256}, {"changed tiles", true, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    RebuildAroundMovedBlock(c.changedTilesOnly, c.tileSize);
    TearDown();
  }
}

void NavTest::RebuildAroundMovedBlock(bool changedTilesOnly, int tileSize) {
  AddFloor({20, 20});
  TestBox* block = AddBox({8, 1, 8}, {6, 2, 1});
  NavMeshSurface* surface = AddSurface();
  surface->settings.tileSize = tileSize;
  ASSERT_TRUE(surface->BuildNavMesh());
  const Rect blockAtCentre{{0, 0, 0}, {3.0f, 0.5f}};

  NavMeshPath path;
  ASSERT_TRUE(nav().CalculatePath({0, 0, -5}, {0, 0, 5}, kAllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  // Two corners are just the start and the end, so the way is known to be free before the block
  // moves. The detour found later must then come from the rebuild.
  EXPECT_EQ(path.corners.size(), 2u);  // straight across while the block stands aside

  NavMeshAgent* a = AddAgent({0, 0, -7});
  a->SetStoppingDistance(0.3f);
  ASSERT_TRUE(a->SetDestination({0, 0, 7}));
  Step(60);
  ASSERT_LT(a->transform().position().z, -2.0f);  // still short of where the block goes
  // Compared for being different, not larger: the test relies on the version changing with the
  // navmesh and on nothing else about its value.
  const uint32_t before = nav().navMeshVersion();

  block->object()->transform().SetPosition({0, 1, 0});
  ASSERT_TRUE(changedTilesOnly ? surface->UpdateNavMesh() : surface->BuildNavMesh());
  EXPECT_NE(nav().navMeshVersion(), before);
  // The block sticks out past the floor, so moving it moves the tile grid: every tile is rebuilt.
  if (changedTilesOnly) {
    EXPECT_GT(nav().lastBuild().tilesBuilt, 0);
  }

  ASSERT_TRUE(nav().CalculatePath({0, 0, -5}, {0, 0, 5}, kAllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  // A detour needs at least one turn between start and end. The crossing check then confirms that
  // the turn really leads round the block, with 1 cm allowed for paths that touch its edge.
  EXPECT_GE(path.corners.size(), 3u);
  EXPECT_FALSE(PathCrosses(path, blockAtCentre, 0.01f));

  // The walking agent is still on the (new) navmesh, moving, with its destination.
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_TRUE(a->hasPath());
  // No Step has run since the rebuild, so this shows that the agent kept its speed through it and
  // was not put back on the navmesh at rest.
  EXPECT_GT(glm::length(a->velocity()), 1.0f);
  EXPECT_NEAR(FlatDistance(a->destination(), {0, 0, 7}), 0.0f, 0.05f);
  for (int f = 0; f < 600; ++f) {
    Step();
    ASSERT_FALSE(blockAtCentre.Contains(a->transform().position(), -a->radius() + 0.05f)) << "frame " << f;
  }
  EXPECT_LE(FlatDistance(a->transform().position(), {0, 0, 7}), 0.3f + 0.02f);
}

// The wall reaches from one edge of the floor to the other, so the gap is the one way across and a
// complete path proves that it is open.
TEST_F(NavTest, AgentsFitThroughGapsWiderThanTheirDiameter) {
  struct Case {
    float gap;
    bool passes;
  };
  // Blocks 0.15 m of radius apart each side: a 0.3 m gap is the limit.
  const Case cases[] = {{0.45f, true}, {0.6f, true}, {1.0f, true}, {0.2f, false}, {0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    SetUp();
    AddFloor({20, 20});
    // A wall across the arena with one gap at x = 0.3 (off the voxel grid on purpose).
    const float gx = 0.3f, half = c.gap / 2;
    // For a gap of 0.6 the left block is centred at -5 and 10 long, covering -10 to 0, and the
    // right one is centred at 5.3 and 9.4 long, covering 0.6 to 10. That leaves 0 to 0.6 open,
    // centred on x = 0.3.
    AddBox({(-10 + gx - half) / 2, 1, 0}, {10 + gx - half, 2, 0.5f});
    AddBox({(10 + gx + half) / 2, 1, 0}, {10 - gx - half, 2, 0.5f});
    ASSERT_TRUE(AddSurface()->BuildNavMesh());
    NavMeshPath path;
    bool found = nav().CalculatePath({gx, 0, -3}, {gx, 0, 3}, kAllAreas, path);
    // A blocked way can still return true with a partial path that ends at the wall, so the return
    // value alone would not tell a closed gap from an open one.
    EXPECT_EQ(found && path.status == NavMeshPathStatus::PathComplete, c.passes);
    if (c.passes) {
      float length = 0;
      for (std::size_t i = 1; i < path.corners.size(); ++i) length += FlatDistance(path.corners[i - 1], path.corners[i]);
      EXPECT_LT(length, 6.1f);  // straight through the gap, not round the wall's end
    }
    TearDown();
  }
}

// ---------------------------------------------------------------- crowd

// Agents from a ring heading for one point close in without passing through each other. Past the
// 32 candidates the crowd's neighbour search keeps, a packed crowd must still find the neighbours
// next to each agent, not some farther off.
struct CrowdCase {
  // Also used as the test's name suffix, for which gtest allows letters, digits and underscores,
  // so it must have no spaces.
  const char* name;
  int agents;
  // The ring is the radius of the starting circle and must leave room for the bodies: 120 agents
  // on a circle of 14 stand about 0.73 m apart, more than their 0.6 m diameter. packedWithin is
  // how far from the goal the outermost agent may be at the end.
  float radius, ring, packedWithin;
};

class CrowdHeadingTest : public NavTest, public testing::WithParamInterface<CrowdCase> {};

TEST_P(CrowdHeadingTest, AgentsHeadingForOnePointDoNotPassThroughEachOther) {
  const CrowdCase& c = GetParam();
  AddFloor({60, 60});
  ASSERT_TRUE(AddSurface()->BuildNavMesh());
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < c.agents; ++i) {
    float ang = static_cast<float>(i) * 360.0f / static_cast<float>(c.agents) * kDeg2Rad;
    NavMeshAgent* a = AddAgent({c.ring * std::sin(ang), 0, c.ring * std::cos(ang)}, "Agent" + std::to_string(i));
    a->SetRadius(c.radius);
    agents.push_back(a);
  }
  for (NavMeshAgent* a : agents) ASSERT_TRUE(a->SetDestination({0, 0, 0}));

  // Pressed from behind, two may squeeze a quarter of the way into each other, no more.
  const float squeeze = 0.25f;
  float closest = 1e9f;
  for (int f = 0; f < 600; ++f) {
    Step();
    for (std::size_t i = 0; i < agents.size(); ++i)
      for (std::size_t j = i + 1; j < agents.size(); ++j) {
        // Each pair is checked on each frame, since an overlap that comes and goes would not show
        // at the end. For 120 agents that is 7140 pairs a frame.
        float d = FlatDistance(agents[i]->transform().position(), agents[j]->transform().position());
        closest = std::min(closest, d);
        const float apart = agents[i]->radius() + agents[j]->radius();
        // Two agents of radius 0.3 must keep 0.6 * 0.75 = 0.45 m between centres, and two of
        // radius 0.15 must keep 0.225 m.
        ASSERT_GE(d, apart * (1 - squeeze)) << "frame " << f << " agents " << i << "," << j;
      }
  }
  // Goes into the test report, so a crowd that gets closer to the limit can be noticed before the
  // check fails.
  RecordProperty("closest_pair", std::to_string(closest));
  // And they did get there: packed around the point.
  for (NavMeshAgent* a : agents) EXPECT_LT(FlatDistance(a->transform().position(), {0, 0, 0}), c.packedWithin);
}

INSTANTIATE_TEST_SUITE_P(Crowds, CrowdHeadingTest,
                         testing::Values(CrowdCase{"Thirty", 30, 0.15f, 10, 2.0f},
                                         CrowdCase{"HundredAndTwentyPacked", 120, 0.3f, 14, 5.0f}),
                         [](const testing::TestParamInfo<CrowdCase>& i) { return std::string(i.param.name); });

// A crowd pressing on an obstacle from all sides (a player standing among zombies): every frame
// no agent's body reaches into it and, once they have closed in, no two stand inside each other
// though those behind keep pushing. One that stands wholly above the crowd, or is switched off,
// keeps nobody out.
struct ObstacleCase {
  const char* name;
  float y;       // the obstacle's base
  bool enabled;
  bool keepsOut;
};

// The agents' destination is the obstacle's own centre, which they cannot reach while it keeps
// them out, so the pressure lasts through the ten seconds. The other two cases are the
// counter-test: with nothing in the way the same crowd must come closer than the obstacle would
// let it.
TEST_F(NavTest, AgentsPressingOnAnObstacleStayOutOfItAndOutOfEachOther) {
  const ObstacleCase cases[] = {
      {"standing among them", 0.0f, true, true},
      {"on a floor above them", 3.0f, true, false},
      {"switched off", 0.0f, false, false},
  };
  for (const ObstacleCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    AddFloor({40, 40});
    ASSERT_TRUE(AddSurface()->BuildNavMesh());
    SceneObject* player = scene->CreateObject("Player");
    player->transform().SetPosition({0, c.y, 0});
    auto* obstacle = player->AddComponent<NavMeshObstacle>();
    obstacle->SetRadius(1.0f);
    obstacle->SetHeight(1.8f);
    player->SetActive(c.enabled);
    // Checked before any frame has run: an obstacle counts as soon as its object is active and
    // stops counting as soon as it is not.
    EXPECT_EQ(nav().obstacleCount(), c.enabled ? 1 : 0);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 24; ++i) {
      const float a = static_cast<float>(i) * 15.0f * kDeg2Rad;
      // Agents stand 15 degrees apart at distances of 6, 7 and 8 in turn, so they arrive in waves
      // and the later ones push on those already at the obstacle.
      const float r = 6.0f + static_cast<float>(i % 3);
      NavMeshAgent* ag = AddAgent({r * std::sin(a), 0, r * std::cos(a)}, "Agent" + std::to_string(i));
      ag->SetRadius(0.3f);
      ag->SetSpeed(5);
      ag->SetAcceleration(20);
      ag->SetAutoBraking(false);
      agents.push_back(ag);
    }
    for (NavMeshAgent* a : agents) ASSERT_TRUE(a->SetDestination({0, 0, 0}));
    float nearest = 1e9f, closestPair = 1e9f;
    for (int f = 0; f < 600; ++f) {
      Step();
      for (std::size_t i = 0; i < agents.size(); ++i) {
        const Vec3 p = agents[i]->transform().position();
        nearest = std::min(nearest, FlatDistance(p, {0, 0, 0}));
        if (c.keepsOut) {
          // The obstacle's radius of 1 plus the agent's 0.3, less a millimetre for rounding. It
          // holds from the first frame on, not just once the crowd has settled.
          ASSERT_GE(FlatDistance(p, {0, 0, 0}), 1.3f - 1e-3f) << "agent " << i << " frame " << f;
        }
        // The farthest agents need about 1.3 s to cover the distance from 8 m at 5 m/s, so after
        // two seconds the crowd is packed and the stricter spacing of 0.58 m applies.
        if (f < 120) continue;  // still closing in
        for (std::size_t j = i + 1; j < agents.size(); ++j) {
          const float d = FlatDistance(p, agents[j]->transform().position());
          closestPair = std::min(closestPair, d);
          ASSERT_GE(d, 0.6f - 0.02f) << "agents " << i << "," << j << " frame " << f;
        }
      }
    }
    // Each case gets its own key, ending in kept_out, free or free_off, so a later one does not
    // overwrite an earlier value. Spaces are avoided because gtest writes keys as XML attribute
    // names.
    RecordProperty(std::string("nearest_") + (c.keepsOut ? "kept_out" : "free") + (c.enabled ? "" : "_off"),
                   std::to_string(nearest));
    if (c.keepsOut) {
      // Packed round it, not scattered: the first ring stands right at its edge.
      int ring = 0;
      // Counts those within 0.15 m of the closest place allowed. About 13 bodies of 0.6 m diameter
      // fit side by side on a circle of radius 1.3, so asking for 8 leaves room for uneven
      // packing.
      for (NavMeshAgent* a : agents) ring += FlatDistance(a->transform().position(), {0, 0, 0}) < 1.45f ? 1 : 0;
      EXPECT_GE(ring, 8);
    } else {
      // Closer than 1 m means that an agent's centre went inside the radius the obstacle would
      // have had.
      EXPECT_LT(nearest, 1.0f) << "nothing held them off";
    }
    TearDown();
  }
}

// ---------------------------------------------------------------- paths

TEST_F(NavTest, PathStatusesForReachableUnreachableAndOffMeshTargets) {
  AddFloor({20, 20});
  AddPen({5, 0, 5}, 4);
  ASSERT_TRUE(AddSurface()->BuildNavMesh());
  NavMeshAgent* a = AddAgent({-5, 0, -5});

  struct Case {
    const char* name;
    Vec3 target;
    NavMeshPathStatus status;
  };
  const Case cases[] = {
      {"open floor", {5, 0, -5}, NavMeshPathStatus::PathComplete},
      {"inside a closed pen", {5, 0, 5}, NavMeshPathStatus::PathPartial},
      {"high above the arena", {0, 30, 0}, NavMeshPathStatus::PathInvalid},
      {"far outside the arena", {60, 0, 60}, NavMeshPathStatus::PathInvalid},
  };
  NavMeshPath path;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The agent has not moved yet and stands at the same start, so its own CalculatePath must give
    // the same kind of answer as the service called directly.
    for (bool fromAgent : {false, true}) {
      bool found = fromAgent ? a->CalculatePath(c.target, path)
                             : nav().CalculatePath({-5, 0, -5}, c.target, kAllAreas, path);
      EXPECT_EQ(path.status, c.status);
      // True means there is something to follow, which includes a partial path. A caller that
      // needs to reach the target must look at the status as well.
      EXPECT_EQ(found, c.status != NavMeshPathStatus::PathInvalid);
      if (c.status == NavMeshPathStatus::PathInvalid) {
        EXPECT_TRUE(path.corners.empty());
        continue;
      }
      ASSERT_GE(path.corners.size(), 2u);
      EXPECT_LT(FlatDistance(path.corners.front(), {-5, 0, -5}), 0.05f);
      if (c.status == NavMeshPathStatus::PathComplete)
        EXPECT_LT(FlatDistance(path.corners.back(), c.target), 0.05f);
      else
        EXPECT_GT(FlatDistance(path.corners.back(), c.target), 2.0f);  // stops outside the pen
    }
  }

  // An agent sent into the pen walks to the nearest point outside it and waits there.
  ASSERT_TRUE(a->SetDestination({5, 0, 5}));
  Step(600);
  EXPECT_TRUE(a->hasPath());
  EXPECT_LT(glm::length(a->velocity()), 0.05f);
  Vec3 p = a->transform().position();
  const Rect pen{{5, 0, 5}, {2, 2}};
  EXPECT_FALSE(pen.Contains(p, 0.0f));
  // The middle of a side is about 2.3 m from the pen's centre and a corner about 3.25 m. The limit
  // of 3 therefore asks for a place at a side, not merely somewhere outside.
  EXPECT_LT(FlatDistance(p, {5, 0, 5}), 3.0f);
  EXPECT_FALSE(a->SetDestination({0, 30, 0}));  // nowhere near the navmesh
}

TEST_F(NavTest, AgentFollowsAPathComputedEarlier) {
  AddFloor({20, 20});
  AddBox({0, 1, 0}, {10, 2, 0.4f});
  ASSERT_TRUE(AddSurface()->BuildNavMesh());
  NavMeshAgent* a = AddAgent({0, 0, -4});
  NavMeshPath path;
  ASSERT_TRUE(a->CalculatePath({0, 0, 4}, path));
  ASSERT_EQ(path.status, NavMeshPathStatus::PathComplete);
  ASSERT_TRUE(a->SetPath(path));
  EXPECT_TRUE(a->hasPath());
  Step(600);
  EXPECT_LT(FlatDistance(a->transform().position(), {0, 0, 4}), 0.06f);

  // A path computed before a rebuild is still honoured (replanned on the new navmesh).
  ASSERT_TRUE(a->CalculatePath({0, 0, -4}, path));
  // The held path was computed on the navmesh that this bake replaces, so following its old
  // polygons as they were is not possible.
  ASSERT_TRUE(AddSurface()->BuildNavMesh());
  ASSERT_TRUE(a->SetPath(path));
  Step(600);
  EXPECT_LT(FlatDistance(a->transform().position(), {0, 0, -4}), 0.06f);

  NavMeshPath invalid;
  EXPECT_FALSE(a->SetPath(invalid));
}

TEST_F(NavTest, SamplePositionFindsTheNearestNavMeshPointWithinReach) {
  AddFloor({20, 20});
  ASSERT_TRUE(AddSurface()->BuildNavMesh());
  NavMeshHit hit;
  ASSERT_TRUE(nav().SamplePosition({1, 0.6f, 2}, 1.0f, hit));
  EXPECT_NEAR(hit.position.x, 1, 1e-3f);
  EXPECT_NEAR(hit.position.z, 2, 1e-3f);
  EXPECT_NEAR(hit.position.y, 0, 0.1f);
  EXPECT_NEAR(hit.distance, glm::length(hit.position - Vec3(1, 0.6f, 2)), 1e-4f);
  // The target is above the floor but 5 m up, with a reach of 1: reach counts in height as well as
  // sideways.
  EXPECT_FALSE(nav().SamplePosition({1, 5, 2}, 1.0f, hit));
  // The same hit was filled by the successful call before, so this also shows that a failed search
  // clears the old result.
  EXPECT_FALSE(hit.hit);
  EXPECT_FALSE(nav().SamplePosition({30, 0, 0}, 2.0f, hit));
  // Off the edge but within reach: the nearest point on the edge, pulled in by the agent radius.
  ASSERT_TRUE(nav().SamplePosition({10.5f, 0, 0}, 1.0f, hit));
  // The navmesh ends one agent radius inside the floor's edge, at 9.85. The tolerance is about one
  // voxel, since the edge follows the voxel grid.
  EXPECT_NEAR(hit.position.x, 10 - 0.15f, 0.08f);
}

// A straight walk over the navmesh: stopped by a box's eroded edge or the floor's, free otherwise.
TEST_F(NavTest, RaycastStopsAtTheFirstEdgeOnTheWayAndTellsHowFar) {
  AddFloor({20, 20});
  AddBox({0, 1, 4}, {4, 2, 1});  // across +z, its near face at z = 3.5
  ASSERT_TRUE(AddSurface()->BuildNavMesh());
  struct Case {
    const char* what;
    Vec3 from, to;
    bool blocked;
    // Measured from the start: to the edge that stops the walk, or the full length when nothing
    // does. From z = 0 to the box's near face it is 3.5 - 0.15 = 3.35.
    float distance;
  };
  const float r = 0.15f;  // the bake's agent radius: edges stand that far off the solid
  const Case cases[] = {
      {"free across the floor", {-5, 0, -5}, {5, 0, -5}, false, 10},
      {"into the box", {0, 0, 0}, {0, 0, 8}, true, 3.5f - r},
      {"past the box's end", {2.5f, 0, 0}, {2.5f, 0, 8}, false, 8},
      {"off the floor's edge", {0, 0, 0}, {-15, 0, 0}, true, 10 - r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavMeshHit hit;
    // The return value means blocked, not success. A walk that gets all the way returns false, and
    // so does one that starts off the navmesh; the distance, 0 in that case, tells them apart.
    EXPECT_EQ(nav().Raycast(c.from, c.to, hit), c.blocked);
    EXPECT_EQ(hit.hit, c.blocked);
    EXPECT_NEAR(hit.distance, c.distance, 0.1f);
  }
  NavMeshHit off;
  EXPECT_FALSE(nav().Raycast({40, 0, 0}, {45, 0, 0}, off)) << "from off the navmesh: nothing to walk";
  EXPECT_FALSE(off.hit);
  EXPECT_EQ(off.distance, 0);
}

// ---------------------------------------------------------------- what gets baked

TEST_F(NavTest, SurfaceBakesOnlyContributingGeometryOnItsLayers) {
  struct Case {
    const char* name;
    int boxLayer;
    LayerMask mask;
    // The first three are set up in the scene: the box's own flag, whether its object is active,
    // and whether it hangs under an agent. The last is the expected result, whether the box ends
    // up as an obstacle in the navmesh.
    bool contributes, active, onAgent, blocks;
  };
  const Case cases[] = {
      {"box on a baked layer", 3, kAllLayers, true, true, false, true},
      {"box on a layer left out", 3, ~Layers::Bit(3), true, true, false, false},
      {"only floor's layer baked", 3, Layers::Bit(0), true, true, false, false},
      {"box that does not contribute", 0, kAllLayers, false, true, false, false},
      {"inactive box", 0, kAllLayers, true, false, false, false},
      {"box under an agent", 0, kAllLayers, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    AddFloor({20, 20});
    // Geometry on an object below an agent is part of that agent's body. Baked in, it would cut a
    // hole in the navmesh at the agent's feet.
    SceneObject* parent = c.onAgent ? AddAgent({-8, 0, -8})->object() : nullptr;
    TestBox* box = AddBox({0, 1, 0}, {8, 2, 1}, c.boxLayer, parent);
    // The flags are changed after the box is created but before the build, which is when they are
    // read.
    box->contributes = c.contributes;
    box->object()->SetActive(c.active);
    ASSERT_TRUE(AddSurface(c.mask)->BuildNavMesh());
    NavMeshPath path;
    ASSERT_TRUE(nav().CalculatePath({0, 0, -5}, {0, 0, 5}, kAllAreas, path));
    // With the box baked in the path must bend, and without it the path must be straight. Checking
    // both outcomes catches a box wrongly included as well as one wrongly left out.
    EXPECT_EQ(path.corners.size() > 2, c.blocks);
    const Rect spot{{0, 0, 0}, {4, 0.5f}};
    EXPECT_EQ(PathCrosses(path, spot, 0.01f), !c.blocks);
    TearDown();
  }
}

TEST_F(NavTest, NothingWalkableLeavesTheSceneWithoutANavMesh) {
  AddFloor({20, 20}, 4);
  AddBox({0, 5, 0}, {0.6f, 0.6f, 0.6f});  // a lone box: its top is too small to keep
  NavMeshSurface* onlyLayer4Left = AddSurface(~Layers::Bit(4));
  EXPECT_FALSE(onlyLayer4Left->BuildNavMesh());
  // A failed build must not leave an empty navmesh behind. Agents and queries below then have to
  // give plain refusals.
  EXPECT_FALSE(nav().hasNavMesh());
  NavMeshAgent* a = AddAgent({0, 0, 0});
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_FALSE(a->SetDestination({1, 0, 1}));
  NavMeshPath path;
  EXPECT_FALSE(nav().CalculatePath({0, 0, 0}, {1, 0, 1}, kAllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
  Step(5);  // agents without a navmesh are left alone
  // Compared exactly: an agent that is not on a navmesh must not have its transform written at
  // all, even by a rounding error.
  EXPECT_EQ(a->transform().position(), Vec3(0, 0, 0));
}

// ---------------------------------------------------------------- agent lifecycle

TEST_F(NavTest, AgentsJoinTheNavMeshWhenBuiltAndFollowEnableWarpAndOutsideMoves) {
  AddFloor({20, 20});
  NavMeshAgent* a = AddAgent({0, 0, -8});
  EXPECT_FALSE(a->isOnNavMesh());
  // Made by hand because AddSurface switches off the build at start, which is the thing tested
  // here. The agent already exists and must join once the navmesh appears.
  auto* surface = scene->CreateObject("NavSurface")->AddComponent<NavMeshSurface>();  // bakes on start
  Step();
  EXPECT_TRUE(surface->built());
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_EQ(nav().agentCount(), 1);

  // Moved by other code while walking: continues from there to the same destination.
  ASSERT_TRUE(a->SetDestination({0, 0, 8}));
  Step(30);
  // The agent writes its own transform while walking, so a position set from outside has to be
  // noticed and taken over, or the next frame would put the agent back on its old way.
  a->transform().SetPosition({6, 0, 0});
  Step();
  EXPECT_TRUE(a->hasPath());
  EXPECT_NEAR(a->transform().position().x, 6, 0.2f);
  Step(400);
  EXPECT_LT(FlatDistance(a->transform().position(), {0, 0, 8}), 0.1f);

  // Disabled: off the crowd. Re-enabled somewhere else: placed there, with no path.
  a->SetEnabled(false);
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_EQ(nav().agentCount(), 0);
  a->transform().SetPosition({-3, 0.5f, 3});
  a->SetEnabled(true);
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_FALSE(a->hasPath());
  EXPECT_NEAR(a->transform().position().y, 0, 0.1f);  // snapped onto the navmesh
  Step(10);
  // Ten frames without a path must not move the agent: it neither drifts nor goes on to the
  // destination it had before it was disabled.
  EXPECT_LT(FlatDistance(a->transform().position(), {-3, 0, 3}), 1e-3f);

  // Warp drops the path.
  ASSERT_TRUE(a->SetDestination({3, 0, 3}));
  EXPECT_TRUE(a->Warp({-6, 0, -6}));
  EXPECT_FALSE(a->hasPath());
  // A failed Warp does not leave the agent where it was on the navmesh; it takes it off, as the
  // next check shows.
  EXPECT_FALSE(a->Warp({40, 0, 40}));
  EXPECT_FALSE(a->isOnNavMesh());

  // An inactive object's agent leaves; destroying it leaves no trace.
  a->object()->SetActive(false);
  EXPECT_EQ(nav().agentCount(), 0);
  a->object()->SetActive(true);
  // Switching the object on again places the agent afresh, which also ends the state the failed
  // Warp left it in.
  EXPECT_EQ(nav().agentCount(), 1);
  Destroy(a->object());
  // The counts are read after a frame has run, which gives the destruction time to take effect.
  Step();
  EXPECT_EQ(nav().agentCount(), 0);

  // The navmesh goes with the surface that built it.
  Destroy(surface->object());
  Step();
  EXPECT_FALSE(nav().hasNavMesh());
}

TEST_F(NavTest, FrozenTimeFreezesAgents) {
  AddFloor({20, 20});
  ASSERT_TRUE(AddSurface()->BuildNavMesh());
  NavMeshAgent* a = AddAgent({0, 0, -8});
  ASSERT_TRUE(a->SetDestination({0, 0, 8}));
  Step(20);
  // Static state that outlives the scene, so it is set back to 1 further down. The frames still
  // run with the same step; the scale alone holds the agents.
  Time::SetTimeScale(0);
  Vec3 p = a->transform().position();
  Step(20);
  EXPECT_EQ(a->transform().position(), p);
  Time::SetTimeScale(1);
  Step(5);
  EXPECT_GT(a->transform().position().z, p.z);
}

// ---------------------------------------------------------------- changed-tile rebuild

// A floor with blocks scattered over a grid of small tiles.
struct BlockYard {
  static constexpr float kSide = 30;
  std::vector<TestBox*> blocks;
  NavMeshSurface* surface = nullptr;
};

// A changed-tile rebuild is a shortcut, so its result must be the one a full bake gives, down to
// the polygon layout. Each case bakes, changes the yard, updates and takes a snapshot, then bakes
// in full and compares. The tile limits show that the shortcut was really taken.
TEST_F(NavTest, ChangedTileRebuildEqualsAFullBakeOfTheSameGeometry) {
  struct Case {
    const char* name;
    // Runs between the first bake and the update. It may move, remove or add geometry; the floor
    // stays as it is.
    std::function<void(BlockYard&)> change;
    int minTiles, maxTiles;  // tiles rebuilt; -1: all of them (the grid moved)
    int rebuildThreads = 4;  // one: every changed tile goes through one reused heightfield
  };
  auto move = [](BlockYard& y, int i, Vec3 by) {
    Transform& t = y.blocks[static_cast<std::size_t>(i)]->object()->transform();
    t.SetPosition(t.position() + by);
  };
  // A block smaller than a tile touches one to four tiles, and a move dirties both the tiles it
  // leaves and those it enters. That is where limits of 4 for a nudge and 8 for a move across
  // tiles come from.
  const Case cases[] = {
      {"nothing moved", [](BlockYard&) {}, 0, 0},
      {"one block nudged", [&](BlockYard& y) { move(y, 0, {0.3f, 0, 0.1f}); }, 1, 4},
      {"one block moved across tiles", [&](BlockYard& y) { move(y, 1, {5.2f, 0, -3.1f}); }, 2, 8},
      {"five blocks moved",
       [&](BlockYard& y) {
         for (int i = 0; i < 5; ++i) move(y, i, {1.5f - static_cast<float>(i), 0, 2.0f + 0.4f * static_cast<float>(i)});
       },
       5, 36},
      {"five blocks moved, rebuilt on one thread",
       [&](BlockYard& y) {
         for (int i = 3; i < 8; ++i) move(y, i, {0.9f, 0, -1.7f + 0.5f * static_cast<float>(i)});
       },
       5, 36, 1},
      {"a block taken away", [](BlockYard& y) { y.blocks[5]->object()->SetActive(false); }, 1, 4},
      {"a block put down", [&](BlockYard&) { AddBox({-3.3f, 0.6f, 8.8f}, {1.2f, 1.2f, 1.2f}); }, 1, 4},
      {"a block past the floor's edge", [&](BlockYard& y) { move(y, 2, {-20, 0, 0}); }, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    BlockYard yard;
    AddFloor({BlockYard::kSide, BlockYard::kSide});
    const Vec3 spots[] = {{-9.1f, 0, -8.3f}, {4.4f, 0, -10.2f}, {-13.0f, 0, 2.5f}, {8.7f, 0, 6.1f},
                          {0.6f, 0, 0.9f},   {-5.2f, 0, 11.4f}, {11.9f, 0, -2.6f}, {-1.8f, 0, -4.7f}};
    for (int i = 0; i < 8; ++i) {
      const float k = static_cast<float>(i);
      const Vec3 size{0.8f + 0.3f * static_cast<float>(i % 3), 1.0f + 0.1f * k, 1.6f - 0.1f * k};
      yard.blocks.push_back(AddBox(spots[i] + Vec3(0, size.y / 2, 0), size));
    }
    yard.surface = AddSurface();
    yard.surface->settings.tileSize = 48;  // 3.6 m tiles: 9 x 9 over the floor
    ASSERT_TRUE(yard.surface->BuildNavMesh());
    const int allTiles = nav().lastBuild().tilesBuilt;
    // 30 m at 3.6 m a tile is 8.3, so nine tiles a side and 81 in all. Fewer would make the limits
    // in the table mean little.
    ASSERT_GE(allTiles, 81);
    const uint32_t version = nav().navMeshVersion();

    c.change(yard);
    // The number of threads is not part of what makes a bake different, so changing it must not
    // turn the update into a full rebuild.
    yard.surface->settings.buildThreads = c.rebuildThreads;
    ASSERT_TRUE(yard.surface->UpdateNavMesh());
    const NavMeshBuildStats updated = nav().lastBuild();
    if (c.maxTiles >= 0) {
      EXPECT_GE(updated.tilesBuilt, c.minTiles);
      EXPECT_LE(updated.tilesBuilt, c.maxTiles);
    }
    // Checks both directions at once: the version changes when a tile was rebuilt, and stays when
    // none was, so that holders of the version do not replan for nothing.
    EXPECT_EQ(nav().navMeshVersion() == version, updated.tilesBuilt == 0);
    // Taken before the full bake below, which replaces the navmesh it describes.
    const Snapshot afterUpdate = Take(BlockYard::kSide);

    yard.surface->settings.buildThreads = 4;
    ASSERT_TRUE(yard.surface->BuildNavMesh());
    const NavMeshBuildStats full = nav().lastBuild();
    if (c.maxTiles < 0) {
      EXPECT_EQ(updated.tilesBuilt, full.tilesBuilt);
    }
    // When the grid stays, a full bake builds at least as many tiles as the first one did. When a
    // block past the edge has stretched the grid, it must build strictly more.
    EXPECT_GT(full.tilesBuilt, c.maxTiles < 0 ? allTiles : allTiles - 1);
    EXPECT_EQ(full.polygons, updated.polygons);
    EXPECT_EQ(full.tiles, updated.tiles);
    ExpectSame(afterUpdate, Take(BlockYard::kSide));
    TearDown();
  }
}

TEST_F(NavTest, ChangedTileRebuildKeepsAgentsAwayFromTheBlockThatMovedOntoTheirWay) {
  AddFloor({30, 30});
  TestBox* block = AddBox({10, 1, 10}, {8, 2, 1});
  NavMeshSurface* surface = AddSurface();
  surface->settings.tileSize = 48;
  ASSERT_TRUE(surface->BuildNavMesh());
  // Three walkers toward the far side; one standing aside, whose corridor the block never touches.
  std::vector<NavMeshAgent*> walkers;
  for (int i = 0; i < 3; ++i) {
    NavMeshAgent* a = AddAgent({-2.0f + 2.0f * static_cast<float>(i), 0, -12}, "Walker" + std::to_string(i));
    ASSERT_TRUE(a->SetDestination({-2.0f + 2.0f * static_cast<float>(i), 0, 12}));
    walkers.push_back(a);
  }
  NavMeshAgent* aside = AddAgent({-12, 0, 12}, "Aside");
  ASSERT_TRUE(aside->SetDestination({-12, 0, 9}));
  Step(40);
  const Vec3 asidePos = aside->transform().position();

  block->object()->transform().SetPosition({0, 1, 0});  // across everyone's way
  ASSERT_TRUE(surface->UpdateNavMesh());
  // The block stays within the floor in both places, so the grid holds and a small part of the
  // tiles is enough. With half or more rebuilt the test would no longer show that untouched
  // corridors survive.
  EXPECT_LT(nav().lastBuild().tilesBuilt, nav().lastBuild().tiles / 2);
  // At most 2.3 of its 3 m are behind it after 40 frames, so this agent is still walking when the
  // update comes. The update must not shift it, and it has to arrive later without being sent
  // again.
  EXPECT_EQ(aside->transform().position(), asidePos);
  const Rect blockNow{{0, 0, 0}, {4.0f, 0.5f}};
  for (int f = 0; f < 900; ++f) {
    Step();
    for (NavMeshAgent* a : walkers)
      ASSERT_FALSE(blockNow.Contains(a->transform().position(), -a->radius() + 0.05f)) << a->name() << " frame " << f;
  }
  for (NavMeshAgent* a : walkers) {
    EXPECT_TRUE(a->isOnNavMesh()) << a->name();
    EXPECT_LT(FlatDistance(a->transform().position(), a->destination()), 0.1f) << a->name();
    // The distance above is measured to the agent's own destination, which could itself have been
    // changed by the rebuild. This makes sure that it is still the far side.
    EXPECT_GT(a->transform().position().z, 10.0f) << a->name();
  }
  EXPECT_LT(FlatDistance(aside->transform().position(), {-12, 0, 9}), 0.1f);
}

// ---------------------------------------------------------------- agent capacity

TEST_F(NavTest, AgentCapacityIsTheScenesAndAgentsBeyondItWaitReportedForASlot) {
  AddFloor({40, 40});
  ASSERT_TRUE(AddSurface()->BuildNavMesh());
  EXPECT_EQ(nav().agentCapacity(), Navigation::kDefaultAgentCapacity);
  // Lowered before the agents are made, since slots are given out as they join: the first three
  // get one and the other two wait.
  nav().SetAgentCapacity(3);
  Log::Capture log;
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 5; ++i)
    agents.push_back(AddAgent({-8.0f + 2.0f * static_cast<float>(i), 0, -15}, "Agent" + std::to_string(i)));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(agents[i]->isOnNavMesh(), i < 3) << i;
  EXPECT_EQ(nav().agentCount(), 3);
  EXPECT_EQ(nav().waitingAgents(), 2);
  EXPECT_TRUE(log.Contains("'Agent3' waits off the navmesh"));
  EXPECT_TRUE(log.Contains("'Agent4' waits off the navmesh"));
  // A waiting agent refuses a destination instead of remembering it, so code that sends agents has
  // to ask again once they are on the navmesh.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(agents[i]->SetDestination({agents[i]->transform().position().x, 0, 15}), i < 3);
  Step(30);

  // A freed slot goes to the first in line, placed where it stands.
  agents[1]->SetEnabled(false);
  EXPECT_TRUE(agents[3]->isOnNavMesh());
  EXPECT_EQ(nav().waitingAgents(), 1);
  Destroy(agents[4]->object());  // leaving the line is fine too
  Step();
  EXPECT_EQ(nav().waitingAgents(), 0);

  // Never below the slots in use; raising it rebuilds the crowd, walkers keep going.
  log.Clear();
  // Asking for fewer slots than are taken gives the number taken, 3, with a message in the log. No
  // agent is thrown off to make room.
  nav().SetAgentCapacity(1);
  EXPECT_EQ(nav().agentCapacity(), 3);
  EXPECT_TRUE(log.Contains("below the 3 slots in use"));
  // Its slot went to Agent3 in the meantime, so it joins the line as a newcomer would.
  agents[1]->SetEnabled(true);
  EXPECT_EQ(nav().waitingAgents(), 1);
  const Vec3 vel = agents[0]->velocity();
  ASSERT_GT(glm::length(vel), 1.0f);
  nav().SetAgentCapacity(200);
  EXPECT_EQ(nav().agentCapacity(), 200);
  EXPECT_EQ(nav().waitingAgents(), 0);
  EXPECT_TRUE(agents[1]->isOnNavMesh());
  EXPECT_TRUE(agents[0]->hasPath());
  // No frame runs between the two readings, so the velocity must be carried over exactly when the
  // crowd is rebuilt.
  EXPECT_EQ(agents[0]->velocity(), vel);
  EXPECT_NEAR(FlatDistance(agents[0]->destination(), {-8, 0, 15}), 0, 0.05f);

  // Past the old fixed limit of 128: every agent gets on the navmesh and moves.
  std::vector<NavMeshAgent*> crowd;
  for (int i = 0; i < 190; ++i) {
    // Ten rows of 19, spaced 2 m apart, from -18 to 18 in x and -10 to 8 in z, which keeps them
    // inside the 40 m floor.
    const float x = -18.0f + static_cast<float>(i % 19) * 2.0f, z = -10.0f + static_cast<float>(i / 19) * 2.0f;
    NavMeshAgent* a = AddAgent({x, 0, z});
    ASSERT_TRUE(a->isOnNavMesh()) << i;
    a->SetDestination({0, 0, 16});
    crowd.push_back(a);
  }
  // The 190 new ones and the four left of the first five, as Agent4 was destroyed. The capacity of
  // 200 holds them.
  EXPECT_EQ(nav().agentCount(), 194);
  EXPECT_EQ(nav().waitingAgents(), 0);
  const Vec3 last = crowd.back()->transform().position();
  Step(30);
  EXPECT_GT(FlatDistance(crowd.back()->transform().position(), last), 0.5f);
}

// ---------------------------------------------------------------- bake cache

class NavCacheTest : public NavTest {
 protected:
  // The test name and process id in the path keep tests running side by side out of each other's
  // cache. Whatever an earlier run left is deleted, and the folder is not created here, so the
  // bake has to do that. NewScene calls SceneTest::SetUp directly because this one would delete
  // the cache the test wants to find.
  void SetUp() override {
    NavTest::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("gh_navcache_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Navigation::SetCacheDirectory(dir.string());
  }
  void TearDown() override {
    // The cache directory is static and outlives the fixture, so it is pointed away from this
    // folder before the folder is deleted.
    Navigation::SetCacheDirectory("");
    std::filesystem::remove_all(dir);
    NavTest::TearDown();
  }
  // A fresh scene with the same cache folder.
  void NewScene() { SceneTest::SetUp(); }
  // The yard every cache test bakes; the blocks can be shifted to make other geometry.
  NavMeshSurface* BuildYard(Vec3 shift = Vec3(0)) {
    // The floor stays put while blocks and pen shift together, so a shifted yard differs in
    // geometry but not in its bounds.
    AddFloor({30, 30});
    AddBox(Vec3(-6, 1, 4) + shift, {4, 2, 1});
    AddBox(Vec3(5, 0.75f, -7) + shift, {1.5f, 1.5f, 3});
    AddPen(Vec3(8, 0, 8) + shift, 4);
    NavMeshSurface* surface = AddSurface();
    surface->settings.tileSize = 64;
    surface->useBakeCache = true;
    return surface;
  }
  std::vector<std::filesystem::path> Files() const {
    std::vector<std::filesystem::path> out;
    // With an error code a missing folder gives an empty list instead of an exception. The order
    // in which a directory is listed is not defined, hence the sort.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::filesystem::path dir;
};

TEST_F(NavCacheTest, WarmCacheLoadsTheNavMeshTheBakeMadeAndMissesForOtherGeometry) {
  ASSERT_TRUE(BuildYard()->BuildNavMesh());
  EXPECT_FALSE(nav().lastBuild().fromCache);
  EXPECT_GT(nav().lastBuild().tilesBuilt, 1);
  const Snapshot baked = Take(30);
  const std::vector<std::filesystem::path> files = Files();
  ASSERT_EQ(files.size(), 1u);  // the bake under its key, no temporary file left behind
  EXPECT_EQ(files[0].extension(), ".bin");

  NewScene();
  NavMeshSurface* surface = BuildYard();
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_TRUE(nav().lastBuild().fromCache);
  EXPECT_EQ(nav().lastBuild().tilesBuilt, 0);
  ExpectSame(Take(30), baked);
  NavMeshAgent* a = AddAgent({-10, 0, -10});
  ASSERT_TRUE(a->SetDestination({10, 0, -2}));
  Step(500);  // about 23 m around the blocks: which side depends on the polygons' layout
  EXPECT_LT(FlatDistance(a->transform().position(), {10, 0, -2}), 0.1f);

  // A loaded navmesh takes changed-tile rebuilds like a baked one.
  SceneObject* block = scene->Find("Block");
  ASSERT_NE(block, nullptr);
  block->transform().SetPosition(block->transform().position() + Vec3(0.5f, 0, 0));
  ASSERT_TRUE(surface->UpdateNavMesh());
  EXPECT_GT(nav().lastBuild().tilesBuilt, 0);
  EXPECT_LT(nav().lastBuild().tilesBuilt, nav().lastBuild().tiles);
  const Snapshot updated = Take(30);
  // With the cache off this bake cannot be answered from a file, so the comparison is with a real
  // one. It is not saved either, which the count of three files at the end relies on.
  surface->useBakeCache = false;
  ASSERT_TRUE(surface->BuildNavMesh());
  ExpectSame(updated, Take(30));

  // Other geometry (or other settings) is a miss: baked and saved under its own key.
  NewScene();
  ASSERT_TRUE(BuildYard({0.4f, 0, 0})->BuildNavMesh());
  EXPECT_FALSE(nav().lastBuild().fromCache);
  NewScene();
  NavMeshSurface* finer = BuildYard();
  // The geometry is the same as in the first bake, so a hit here would mean that settings are
  // missing from the key.
  finer->settings.cellHeight = 0.04f;
  ASSERT_TRUE(finer->BuildNavMesh());
  EXPECT_FALSE(nav().lastBuild().fromCache);
  EXPECT_EQ(Files().size(), 3u);
}

TEST_F(NavCacheTest, DamagedCacheFileIsIgnoredAndBakedAgain) {
  using Bytes = std::string;
  struct Case {
    const char* name;
    std::function<void(Bytes&, const Bytes& other)> damage;
  };
  // Damage is done in different places because different checks catch it: the length, the key, the
  // content or the checksum. The last case is a whole and valid file, so its own checksum cannot
  // give it away; it has to be refused for belonging to another bake.
  const Case cases[] = {
      {"empty", [](Bytes& b, const Bytes&) { b.clear(); }},
      {"cut after the header", [](Bytes& b, const Bytes&) { b.resize(64); }},
      {"cut in half", [](Bytes& b, const Bytes&) { b.resize(b.size() / 2); }},
      {"last byte missing", [](Bytes& b, const Bytes&) { b.pop_back(); }},
      {"a byte appended", [](Bytes& b, const Bytes&) { b.push_back('\0'); }},
      {"a bit flipped in the key", [](Bytes& b, const Bytes&) { b[17] ^= 0x04; }},
      {"a bit flipped in a tile", [](Bytes& b, const Bytes&) { b[b.size() / 2] ^= 0x10; }},
      {"a bit flipped in the checksum", [](Bytes& b, const Bytes&) { b.back() ^= 0x01; }},
      {"another bake's file under this name", [](Bytes& b, const Bytes& other) { b = other; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the cache folder for each case, so that the one file found after a bake is the one
    // just written.
    SetUp();
    ASSERT_TRUE(BuildYard({0.4f, 0, 0})->BuildNavMesh());  // the other bake
    const std::filesystem::path otherFile = Files().at(0);
    const Bytes other = ReadBytes(otherFile);
    // Removed so that the next bake's file is again the single one in the folder and at(0) picks
    // the right one.
    std::filesystem::remove(otherFile);
    NewScene();
    ASSERT_TRUE(BuildYard()->BuildNavMesh());
    const Snapshot baked = Take(30);
    const std::filesystem::path file = Files().at(0);
    Bytes bytes = ReadBytes(file);
    c.damage(bytes, other);
    // The stream is a temporary, so it is closed at the end of this statement and the bytes are on
    // file before the next build reads them.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    NewScene();
    Log::Capture log;
    ASSERT_TRUE(BuildYard()->BuildNavMesh());
    EXPECT_FALSE(nav().lastBuild().fromCache);
    EXPECT_GT(nav().lastBuild().tilesBuilt, 0);
    EXPECT_TRUE(log.Contains("ignoring the navmesh cache file")) << (log.lines().empty() ? "" : log.lines()[0].text);
    // The damage must cost time, not correctness: the new bake equals the one made before the file
    // was changed.
    ExpectSame(Take(30), baked);
    // Saved again whole: the next start loads it.
    NewScene();
    ASSERT_TRUE(BuildYard()->BuildNavMesh());
    EXPECT_TRUE(nav().lastBuild().fromCache);
    ExpectSame(Take(30), baked);
    TearDown();
  }
}

TEST_F(NavCacheTest, CacheFolderIsTheXdgCacheHomeUnlessSet) {
  struct Case {
    const char* name;
    const char* xdg;  // null: unset
    const char* home;
    const char* set;
    const char* want;
  };
  const Case cases[] = {
      {"XDG_CACHE_HOME", "/tmp/xdgcache", "/home/someone", "", "/tmp/xdgcache/gatehold"},
      {"no XDG_CACHE_HOME", nullptr, "/home/someone", "", "/home/someone/.cache/gatehold"},
      {"relative XDG_CACHE_HOME is ignored", "relative/cache", "/home/someone", "", "/home/someone/.cache/gatehold"},
      {"set by the game", "/tmp/xdgcache", "/home/someone", "/var/tmp/ghcache", "/var/tmp/ghcache"},
  };
  // Copies the value, because the pointer from getenv may no longer be valid once setenv changes
  // the variable. An unset variable is kept apart from one that is set but empty, so it can be
  // restored as it was.
  auto saved = [](const char* var) {
    const char* v = std::getenv(var);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const std::optional<std::string> xdg = saved("XDG_CACHE_HOME"), home = saved("HOME");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.xdg)
      ::setenv("XDG_CACHE_HOME", c.xdg, 1);
    else
      ::unsetenv("XDG_CACHE_HOME");
    ::setenv("HOME", c.home, 1);
    Navigation::SetCacheDirectory(c.set);
    // An EXPECT and not an ASSERT, so a wrong answer does not skip the code below that restores
    // the environment for the tests after this one.
    EXPECT_EQ(Navigation::CacheDirectory(), c.want);
  }
  auto restore = [](const char* var, const std::optional<std::string>& v) {
    if (v)
      ::setenv(var, v->c_str(), 1);
    else
      ::unsetenv(var);
  };
  restore("XDG_CACHE_HOME", xdg);
  restore("HOME", home);
}

TEST_F(NavCacheTest, UnwritableCacheFolderStillBakesAndSaysSo) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "plain-file") << "not a folder";
  // A folder cannot be created beneath a plain file, whoever runs the test. Removing write
  // permission would not stop a test run as root.
  Navigation::SetCacheDirectory((dir / "plain-file" / "cache").string());
  Log::Capture log;
  ASSERT_TRUE(BuildYard()->BuildNavMesh());
  EXPECT_FALSE(nav().lastBuild().fromCache);
  EXPECT_TRUE(log.Contains("could not write the navmesh cache file"));
  NavMeshPath path;
  EXPECT_TRUE(nav().CalculatePath({-10, 0, -10}, {10, 0, -2}, kAllAreas, path));
  EXPECT_EQ(Files().size(), 1u);  // only the plain file
}

// ---------------------------------------------------------------- determinism and steady state

std::vector<Vec3> RunCrossing(Scene* scene) {
  // Twelve agents in a 4 by 3 block cross to the opposite corner, close enough to affect one
  // another, so a small difference early on grows and shows. The trace lists them frame by frame
  // in creation order, 240 * 12 = 2880 positions.
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 12; ++i) {
    SceneObject* o = scene->CreateObject("A" + std::to_string(i));
    o->transform().SetPosition({-8.0f + static_cast<float>(i % 4), 0, -8.0f + static_cast<float>(i / 4)});
    agents.push_back(o->AddComponent<NavMeshAgent>());
  }
  for (std::size_t i = 0; i < agents.size(); ++i)
    agents[i]->SetDestination({8.0f - static_cast<float>(i % 3), 0, 8.0f - static_cast<float>(i % 4)});
  std::vector<Vec3> trace;
  for (int f = 0; f < 240; ++f) {
    // Calls the engine directly because a free function cannot use the fixture's Step; the time
    // step is the same.
    Engine::Frame(kDt);
    for (NavMeshAgent* a : agents) trace.push_back(a->transform().position());
  }
  return trace;
}

TEST_F(NavTest, SameInputsGiveTheSameMotionWhateverTheBuildThreads) {
  // Runs 0 and 1 are alike and show that the motion repeats. Run 2 shows that it does not depend
  // on how the tile work was shared out.
  const int threads[] = {4, 4, 1};
  std::vector<Vec3> runs[3];
  int polygons[3] = {};
  for (int i = 0; i < 3; ++i) {
    SetUp();
    AddFloor({20, 20});
    AddBox({0, 1, 0}, {6, 2, 1});
    AddBox({3, 1, 4}, {1, 2, 3});
    NavMeshSurface* surface = AddSurface();
    surface->settings.tileSize = 64;  // several tiles, so the threads share the work
    surface->settings.buildThreads = threads[i];
    ASSERT_TRUE(surface->BuildNavMesh());
    ASSERT_GT(nav().lastBuild().tiles, 4);
    polygons[i] = nav().lastBuild().polygons;
    runs[i] = RunCrossing(scene);
    TearDown();
  }
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(polygons[i], polygons[0]);
    ASSERT_EQ(runs[i].size(), runs[0].size());
    // Exact equality over the whole trace, with no tolerance. Anything that depends on thread
    // timing, addresses or leftovers from the run before would break it.
    EXPECT_TRUE(runs[i] == runs[0]);
  }
}

TEST_F(NavTest, SteadyCrowdUpdatesAndReplansAllocateNothingInTheLibrary) {
  AddFloor({30, 30});
  AddBox({0, 1, 0}, {6, 2, 1});
  ASSERT_TRUE(AddSurface()->BuildNavMesh());
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 20; ++i) agents.push_back(AddAgent({-10.0f + static_cast<float>(i), 0, -10}));
  NavMeshPath path;
  // The goal changes sides each second, as f / 60 goes from even to odd, so agents keep turning
  // back round the block. Odd ones use SetDestination and even ones CalculatePath followed by
  // SetPath, which covers both ways of getting a path.
  auto replan = [&](int f) {
    for (std::size_t i = 0; i < agents.size(); ++i) {
      Vec3 goal{static_cast<float>(i) - 10.0f, 0, (f / 60) % 2 ? -10.0f : 10.0f};
      if (i % 2)
        agents[i]->SetDestination(goal);
      else if (agents[i]->CalculatePath(goal, path))
        agents[i]->SetPath(path);
    }
  };
  // One second of warm-up with three replans, at frames 0, 20 and 40, lets the library's buffers
  // grow to the size they need before counting starts.
  for (int f = 0; f < 60; ++f) {
    if (f % 20 == 0) replan(f);
    Step();
  }
  const long long before = Navigation::libraryAllocations();
  // The frame number carries on from the warm-up, so the measured part has twelve more replans and
  // the goals keep switching sides. A single allocation by the library in these four seconds fails
  // the test.
  for (int f = 60; f < 300; ++f) {
    if (f % 20 == 0) replan(f);
    Step();
  }
  EXPECT_EQ(Navigation::libraryAllocations(), before);
}

}  // namespace
}  // namespace gh::test
