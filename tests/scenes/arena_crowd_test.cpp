// A wave of the arena's own zombies (real bodies, navmesh and crowd) pressing on a player who
// stands still: checked every frame for how near any zombie's body comes to the camera and for
// zombies standing inside each other.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "SceneTest.h"
#include "enemies/Enemy.h"
#include "enemies/ZombieBody.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "platform/core/Files.h"
#include "platform/core/Random.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/Navigation.h"
#include "platform/render/Camera.h"
#include "player/Character.h"
#include "flow/LevelManager.h"
#include "platform/nav/NavMeshSurface.h"
#include "scenes/GameScene.h"
#include "scenes/Scenes.h"

namespace gh::test {
namespace {

namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 60.0f;

float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Distance from p to the segment a-b.
float ToSegment(Vec3 p, Vec3 a, Vec3 b) {
  const Vec3 ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-9f), 0.0f, 1.0f);
  return glm::length(p - (a + t * ab));
}

SceneObject* Deep(SceneObject* o, const std::string& name) {
  if (o->name == name) return o;
  for (SceneObject* c : o->children())
    if (SceneObject* f = Deep(c, name)) return f;
  return nullptr;
}

// One zombie's bones as the capsules they collide with, in the pose of the frame.
struct BodyProbe {
  Enemy* zombie = nullptr;
  std::vector<std::pair<Transform*, const ZombieBoneSpec*>> bones;
  // From p to the nearest surface of the head and torso, and of the arms and legs.
  struct Nearest {
    float trunk = 1e9f, limbs = 1e9f;
  };
  Nearest DistanceFrom(Vec3 p) const {
    Nearest n;
    for (const auto& [t, spec] : bones) {
      const Vec3 a = t->TransformPoint(Vec3(0)), b = t->TransformPoint(spec->along);
      const float d = ToSegment(p, a, b) - spec->radius * t->lossyScale().x;
      const std::string_view name = spec->name;
      float& slot = name == "Hips" || name == "Spine" || name == "head" ? n.trunk : n.limbs;
      slot = std::min(slot, d);
    }
    return n;
  }
};

struct CrowdCase {
  const char* name;
  int zombies;
  // Where they come from: a bunch this far in front of the player, or spread round it.
  float distance;
  bool allRound;
};

class ArenaCrowdTest : public SceneTest, public ::testing::WithParamInterface<CrowdCase> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gh_crowd_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                        std::to_string(std::hash<std::string>{}(GetParam().name)));
    fs::remove_all(dir_);
    Files::SetDataDir((dir_ / "data").string());
    Files::SetConfigDir((dir_ / "config").string());
    Navigation::SetCacheDirectory((dir_ / "cache").string());
    SceneTest::SetUp();
    SceneManager::ClearRegistry();
    RegisterGameScenes();
  }
  void TearDown() override {
    SceneTest::TearDown();
    SceneManager::ClearRegistry();
    Navigation::SetCacheDirectory("");
    Time::SetTimeScale(1);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_P(ArenaCrowdTest, ZombiesStayOutOfTheCameraAndOutOfEachOther) {
  const CrowdCase& c = GetParam();
  Random::InitState(7);
  const int zombies = c.zombies;
  SceneManager::Register(90, "CrowdArena", [zombies](Scene& s) { BuildGameScene(s, zombies); });
  scene = &SceneManager::LoadNow(90);
  MyGameManager* gm = MyGameManager::Instance;
  ASSERT_NE(gm, nullptr);
  auto* player = scene->FindFirst<Character>(true);
  ASSERT_NE(player, nullptr);
  // The world camera: where the player's eye is.
  Transform* eye = nullptr;
  std::vector<Camera*> cameras;
  scene->FindAll(cameras, true);
  for (Camera* cam : cameras)
    if (cam->object()->tag == "MainCamera") eye = &cam->transform();
  ASSERT_NE(eye, nullptr);
  const Vec3 feet = player->transform().position();
  // The wave comes when the test says, from where it says.
  auto* level = scene->FindFirst<LevelManager>(true);
  ASSERT_NE(level, nullptr);
  level->runWithoutBuilder = false;  // set before its first frame, where it would open the gates
  auto* surface = scene->FindFirst<NavMeshSurface>(true);
  ASSERT_NE(surface, nullptr);
  surface->BuildNavMesh();
  Step(1, kDt);
  ASSERT_TRUE(scene->navigation().hasNavMesh());
  gm->spawnPoint = feet + Vec3(0, 0, c.distance);
  ASSERT_NE(PlayerGameManager::Instance, nullptr);
  PlayerGameManager::Instance->currentHp = 1000000;  // stands through it all
  gm->NewWave(false);
  std::vector<BodyProbe> probes;
  for (std::size_t i = 0; i < gm->zombieT.size(); ++i) {
    Enemy* z = gm->zombieT[i];
    if (c.allRound) {
      const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(gm->zombieT.size());
      z->transform().SetPosition(feet + Vec3(std::sin(a), 0, std::cos(a)) * c.distance);
    }
    BodyProbe p{z, {}};
    for (const ZombieBoneSpec& b : ZombieBones()) {
      SceneObject* bone = Deep(z->object(), b.name);
      ASSERT_NE(bone, nullptr) << b.name;
      p.bones.emplace_back(&bone->transform(), &b);
    }
    probes.push_back(p);
  }
  ASSERT_EQ(static_cast<int>(probes.size()), c.zombies);

  const float radius = gm->zombieT[0]->agentRadius;
  const float nearest = gm->zombieT[0]->tuning.planted.nearest;
  BodyProbe::Nearest nearestBody;
  float nearestCentre = 1e9f, closestPair = 1e9f;
  const int frames = static_cast<int>(20.0f / kDt);
  // A wave enters bunched round one point: they stand apart once they have walked out of it.
  const int spread = static_cast<int>(3.0f / kDt);
  for (int f = 0; f < frames; ++f) {
    Step(1, kDt);
    const Vec3 camera = eye->position();
    for (std::size_t i = 0; i < probes.size(); ++i) {
      const Vec3 at = probes[i].zombie->transform().position();
      const BodyProbe::Nearest body = probes[i].DistanceFrom(camera);
      nearestBody.trunk = std::min(nearestBody.trunk, body.trunk);
      nearestBody.limbs = std::min(nearestBody.limbs, body.limbs);
      nearestCentre = std::min(nearestCentre, Flat(at, feet));
      ASSERT_GE(Flat(at, feet), nearest - 1e-3f) << probes[i].zombie->name() << " pushed in at frame " << f;
      // The head and torso stay out of the camera's face; the swipe's hands reach in, never to the lens.
      ASSERT_GE(body.trunk, 0.8f) << probes[i].zombie->name() << " fills the camera at frame " << f;
      ASSERT_GE(body.limbs, 0.3f) << probes[i].zombie->name() << " reaches into the lens at frame " << f;
      if (f < spread) continue;
      for (std::size_t j = i + 1; j < probes.size(); ++j) {
        const float d = Flat(at, probes[j].zombie->transform().position());
        closestPair = std::min(closestPair, d);
        ASSERT_GE(d, 2 * radius - 0.05f) << probes[i].zombie->name() << " stands inside " << probes[j].zombie->name()
                                         << " at frame " << f;
      }
    }
  }
  RecordProperty("nearest_trunk_to_camera", std::to_string(nearestBody.trunk));
  RecordProperty("nearest_limb_to_camera", std::to_string(nearestBody.limbs));
  RecordProperty("nearest_centre_to_player", std::to_string(nearestCentre));
  RecordProperty("closest_pair", std::to_string(closestPair));

  // The wave did press in: a ring of them planted next to the player and striking, the others
  // held behind it, none gone and the player where it stood.
  int planted = 0, striking = 0;
  for (Enemy* z : gm->zombieT) {
    EXPECT_TRUE(z->object()->activeSelf() && !z->dead) << z->name();
    planted += z->agent->speed() == 0 ? 1 : 0;
    striking += z->playerInAttackRange ? 1 : 0;
  }
  EXPECT_GE(planted, std::min(c.zombies, 8));
  EXPECT_GE(striking, std::min(c.zombies, 8));
  EXPECT_LT(Flat(player->transform().position(), feet), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Waves, ArenaCrowdTest,
    ::testing::Values(CrowdCase{"TwentyFourInABunchFromTheGate", 24, 10.0f, false},
                      CrowdCase{"SixteenFromAllRound", 16, 8.0f, true}),
    [](const ::testing::TestParamInfo<CrowdCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gh::test
