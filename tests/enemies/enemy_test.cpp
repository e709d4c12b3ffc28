#include <cmath>

#include "GameFixture.h"
#include "game/GameLayers.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "player/Character.h"
#include "scenes/ZombieFactory.h"

namespace gh::test {
namespace {

class EnemyTest : public GameFixture {
 protected:
  Enemy* ZombieWithAgent() {
    SceneObject* o = scene->CreateObject("Z");
    o->transform().SetPosition(Vec3(30, 0, 0));  // far from the player: not planted beside it
    agent = o->AddComponent<NavMeshAgent>();
    auto* erc = o->AddComponent<EnemyRagdollController>();
    auto* e = o->AddComponent<Enemy>();
    e->ERC = erc;
    return e;
  }
  NavMeshAgent* agent = nullptr;
};

TEST_F(EnemyTest, SetUpGivesTheChaseTuning) {
  Enemy* e = ZombieWithAgent();
  EXPECT_FLOAT_EQ(agent->speed(), 5.0f);
  EXPECT_FLOAT_EQ(agent->acceleration(), 20.0f);
  EXPECT_FLOAT_EQ(agent->stoppingDistance(), 0.5f);
  EXPECT_FALSE(agent->autoBraking());
  EXPECT_FLOAT_EQ(e->startAgentSpeed, 5.0f);
  ASSERT_NE(e->objPivot, nullptr);
  EXPECT_EQ(e->objPivot->name, "DummyPivot");
}

TEST_F(EnemyTest, AWeakerSlowIsIgnoredAStrongerOneReplacesIt) {
  Enemy* e = ZombieWithAgent();
  // Body hit (75) then head hit (50): the head hit's slow is ignored.
  e->SlowMe(75);
  EXPECT_FLOAT_EQ(agent->speed(), 3.75f);
  e->SlowMe(50);
  EXPECT_FLOAT_EQ(agent->speed(), 3.75f);
  StepSeconds(1.2f);
  EXPECT_FALSE(e->isSlowed);
  EXPECT_FLOAT_EQ(agent->speed(), 5.0f);
  // Head hit then body hit: the body hit replaces it, from the restored speed.
  e->SlowMe(50);
  EXPECT_FLOAT_EQ(agent->speed(), 2.5f);
  e->SlowMe(75);
  EXPECT_FLOAT_EQ(agent->speed(), 3.75f);
  EXPECT_FLOAT_EQ(e->lastSlowPercentage, 75.0f);
}

TEST_F(EnemyTest, DeathBlowAndLaterHits) {
  AddDirector(0, 0);
  Enemy* e = ZombieWithAgent();
  e->health = 0.4f;
  e->DoHit(nullptr, Vec3(0, 0, 1), 1);
  EXPECT_TRUE(e->dead);
  EXPECT_EQ(gm->DamageFromWeapon, 1);
  EXPECT_TRUE(e->ERC->isRagdollAlreadyActivated);
  e->DoHit(nullptr, Vec3(0, 0, 1), 7);
  e->DoObjectHit();
  EXPECT_EQ(gm->DamageFromWeapon, 1) << "a dead zombie ignores further hits";
  EXPECT_FLOAT_EQ(e->health, -0.6f);
}

TEST_F(EnemyTest, ALowBeamOverTheProbeMakesItCrouchAndKeepsTheSlow) {
  const int beamLayer = GameLayer::LowObstacle;
  Enemy* e = ZombieWithAgent();
  SceneObject* probe = scene->CreateObject("CrouchProbe", e->object());
  probe->transform().SetLocalPosition(Vec3(0, 1.5f, 0));
  e->crouchDetectorTransform = &probe->transform();
  e->crouchOverlapsMask = Layers::Bit(beamLayer);
  SceneObject* beam = scene->CreateObject("Beam");
  beam->layer = beamLayer;
  beam->transform().SetPosition(Vec3(30, 1.6f, 0));
  beam->AddComponent<BoxCollider>()->SetSize(Vec3(2, 0.4f, 2));
  beam->SetActive(false);

  Step(3);
  EXPECT_FALSE(e->isCrouching);
  EXPECT_FLOAT_EQ(agent->speed(), 5.0f) << "a free probe keeps the set-up speed";
  beam->SetActive(true);
  Step(3);
  EXPECT_TRUE(e->isCrouching);
  EXPECT_FALSE(e->canCrouch);
  EXPECT_FLOAT_EQ(agent->speed(), 1.0f);
  beam->SetActive(false);
  Step(3);
  EXPECT_FALSE(e->isCrouching);
  EXPECT_FLOAT_EQ(agent->speed(), 5.0f);
  // A slow in force applies to whatever base speed the crouch rules set.
  e->SlowMe(50);
  beam->SetActive(true);
  Step(3);
  EXPECT_FLOAT_EQ(agent->speed(), 0.5f);
  EXPECT_FLOAT_EQ(e->speedBeforeSlow, 1.0f);
}

// A ring of zombies chasing a player who stands still on a real navmesh, with the crouch probe
// free (each physics step it puts the chase speed back) as in the arena.
class PlantedZombieTest : public GameFixture {
 protected:
  static constexpr float kDt = 1.0f / 120.0f;
  static constexpr int kPlayerLayer = GameLayer::Player;
  void SetUp() override {
    GameFixture::SetUp();
    const std::vector<Vec3> floor = {{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}};
    ASSERT_TRUE(scene->navigation().Build(floor, {0, 1, 2, 0, 2, 3}, NavMeshBuildSettings{}));
    SceneObject* p = scene->CreateObject("Player");
    p->layer = kPlayerLayer;
    p->transform().SetPosition(Vec3(0, 0.9f, 0));
    p->AddComponent<CapsuleCollider>();
    player = p->AddComponent<Character>();
  }
  Enemy* Zombie(int i, int count, float radius) {
    SceneObject* o = scene->CreateObject("Z" + std::to_string(i));
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(count);
    o->transform().SetPosition(Vec3(std::cos(a) * radius, 0, std::sin(a) * radius));
    o->AddComponent<NavMeshAgent>();
    auto* erc = o->AddComponent<EnemyRagdollController>();
    auto* e = o->AddComponent<Enemy>();
    e->ERC = erc;
    e->IsPlayer = Layers::Bit(kPlayerLayer);
    SceneObject* probe = scene->CreateObject("CrouchProbe", o);
    probe->transform().SetLocalPosition(Vec3(0, 1.5f, 0));
    e->crouchDetectorTransform = &probe->transform();
    e->crouchOverlapsMask = Layers::Bit(GameLayer::LowObstacle);  // nothing low to duck under
    return e;
  }
  static float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
  Character* player = nullptr;
};

TEST_F(PlantedZombieTest, ARingOfZombiesStopsAtArmsLengthAndStaysThere) {
  constexpr int kCount = 12;
  std::vector<Enemy*> zs;
  for (int i = 0; i < kCount; ++i) zs.push_back(Zombie(i, kCount, 10));
  std::vector<int> plantedAt(kCount, -1);
  std::vector<Vec3> plantedPos(kCount);
  const int frames = static_cast<int>(8.0f / kDt);
  for (int f = 0; f < frames; ++f) {
    Step(1, kDt);
    for (int i = 0; i < kCount; ++i) {
      const Vec3 at = zs[i]->transform().position();
      // Planted at most one frame's travel inside the 1.5 m ring, never further in.
      EXPECT_GE(Flat(at, player->groundPosition), 1.5f - 5 * kDt) << zs[i]->name() << " at frame " << f;
      if (plantedAt[i] < 0 && zs[i]->agent->speed() == 0) {
        plantedAt[i] = f;
        plantedPos[i] = at;
      } else if (plantedAt[i] >= 0) {
        EXPECT_LT(Flat(at, plantedPos[i]), 0.01f) << zs[i]->name() << " moved while planted, frame " << f;
      }
    }
    if (::testing::Test::HasFailure()) break;
  }
  for (int i = 0; i < kCount; ++i) EXPECT_GE(plantedAt[i], 0) << zs[i]->name() << " never reached the player";
}

// The arena's zombies are agents half a body wide: a dozen coming in a bunch from one side
// spread around the player instead of standing inside each other, and none is pushed in
// closer than the others.
TEST_F(PlantedZombieTest, ABunchFromOneSideKeepsApartAroundThePlayer) {
  constexpr int kCount = 12;
  const float radius = ZombieLayers{}.agentRadius;
  std::vector<Enemy*> zs;
  for (int i = 0; i < kCount; ++i) {
    Enemy* e = Zombie(i, 1, 0);
    e->transform().SetPosition(Vec3(static_cast<float>(i % 4) * 0.8f - 1.2f, 0, 12.0f + static_cast<float>(i / 4) * 0.8f));
    e->agentRadius = radius;
    e->SetAnimMovementType();
    zs.push_back(e);
  }
  float nearestToPlayer = 1e9f;
  for (int f = 0; f < static_cast<int>(12.0f / kDt); ++f) {
    Step(1, kDt);
    for (Enemy* z : zs) nearestToPlayer = std::min(nearestToPlayer, Flat(z->transform().position(), player->groundPosition));
  }
  int planted = 0;
  float closestPair = 1e9f;
  for (int i = 0; i < kCount; ++i) {
    planted += zs[i]->agent->speed() == 0 ? 1 : 0;
    for (int j = i + 1; j < kCount; ++j)
      closestPair = std::min(closestPair, Flat(zs[i]->transform().position(), zs[j]->transform().position()));
  }
  EXPECT_GE(planted, 8) << "most reach the ring around the player";
  EXPECT_GT(closestPair, 1.5f * radius) << "two zombies stand inside each other";
  EXPECT_GT(nearestToPlayer, 1.2f) << "pushed in at the player's face";
}

// The player's health, one entry per blow: (frame, hp after it).
TEST_F(PlantedZombieTest, AZombieInRangeOnItsFirstFrameStrikesAtOnceThenOnceASecond) {
  AddDirector(0, 0);
  Enemy* z = Zombie(0, 1, 1.0f);  // already within its attack range
  std::vector<int> blowFrames;
  int hp = pgm->currentHp;
  const int frames = static_cast<int>(5.5f / kDt);
  for (int f = 0; f < frames; ++f) {
    Step(1, kDt);
    if (f == 0) {
      EXPECT_FALSE(z->isChasing) << "in range from the first frame: no chase first";
    }
    if (pgm->currentHp != hp) {
      EXPECT_EQ(hp - pgm->currentHp, 5);
      hp = pgm->currentHp;
      blowFrames.push_back(f);
    }
  }
  ASSERT_FALSE(blowFrames.empty());
  EXPECT_EQ(blowFrames.front(), 0) << "the first blow lands on the first frame";
  ASSERT_EQ(blowFrames.size(), 6u) << "one blow a second over 5.5 s";
  for (std::size_t i = 1; i < blowFrames.size(); ++i) {
    const float gap = static_cast<float>(blowFrames[i] - blowFrames[i - 1]) * kDt;
    EXPECT_GE(gap, 1.0f - 1e-4f) << "blow " << i;
    EXPECT_LE(gap, 1.0f + 2 * kDt) << "blow " << i;
  }
}

// Stands in for the sound card: the clips the voices were asked to play, in order.
class ClipLog : public AudioDevice {
 public:
  std::vector<std::string>* played = nullptr;
  const char* name() const override { return "clip log"; }
  int CreateVoice() override { return next_++; }
  void DestroyVoice(int) override {}
  void SetClip(int, const AudioClip& c) override { last_ = c.name(); }
  void SetGain(int, float) override {}
  void SetPitch(int, float) override {}
  void SetLoop(int, bool) override {}
  void SetSpatial(int, Vec3, float) override {}
  void Play(int, float) override { played->push_back(last_); }
  void Stop(int) override {}
  void SetPaused(bool) override {}
  void SetListener(Vec3, Quat) override {}

 private:
  int next_ = 0;
  std::string last_;
};

TEST_F(EnemyTest, AZombieEnteringTheArenaScreamsLoudBeforeItGrowls) {
  std::vector<std::string> played;
  auto device = std::make_unique<ClipLog>();
  device->played = &played;
  Engine::services().audio().SetDevice(std::move(device));
  Enemy* z = BuildZombie(*scene, "Zombie0", 0, 1.0f, ZombieLayers{}, MakeZombieController());
  z->transform().SetPosition(Vec3(30, 0, 0));
  // Heard from beside it: a voice beyond the falloff distance never reaches the device.
  SceneObject* ear = scene->CreateObject("Ear");
  ear->transform().SetPosition(Vec3(31, 1.7f, 0));
  ear->AddComponent<AudioListener>();
  // The wave director's re-entry comes from a timed step (a sequence or a tween), after the
  // frame's updates.
  scene->tweens().Float(0, 1, 0.05f, [](float) {}).OnComplete([z] { z->object()->SetActive(true); });
  StepSeconds(6);
  Engine::services().audio().SetDevice(nullptr);
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(played.front(), "zombie_scream_loud");
  EXPECT_EQ(std::count(played.begin(), played.end(), "zombie_scream_loud"), 1) << "once per entry";
  EXPECT_EQ(played.back().rfind("zombie_growl_", 0), 0u) << "then the chase growls: " << played.back();
}

}  // namespace
}  // namespace gh::test
