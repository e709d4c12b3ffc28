// Rockets, launcher shells and hand grenades from the real pools on a real Bullet world with real
// zombies: the contact blast, the fuse, the self-detonation without blast, practice targets, and
// a player that is never hurt.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "enemies/MyPooler.h"
#include "game/GameLayers.h"
#include "platform/core/Random.h"
#include "platform/core/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "scenes/SceneKit.h"
#include "scenes/ZombieFactory.h"
#include "weapons/Explosives.h"
#include "weapons/ImpactEffects.h"

namespace gh::test {
namespace {

// Launches rockets and a hand grenade out of the pools, or calls Blast directly, steps the physics
// world in hundredths of a second, and checks who was killed, pushed or flagged. The outcome is
// read from three places: flags on the objects, the number of active bursts in the big explosion
// pool, and the trace lines captured as text. SetUp has to set the templates before its closing
// step, because the pools are filled there and the tests take projectiles straight from them.
constexpr float kDt = 1.0f / 100.0f;

class ExplosivesTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Physics::ResetSettings();
    // A fixed seed gives the same random draws on every run.
    Random::InitState(7);
    GameLayer::NameAll();
    Trace::CaptureTo(&trace);
    AddDirector(0, 0);
    kit::Block(*scene, "Floor", nullptr, Vec3(0, -0.5f, 0), Vec3(200, 1, 200), Colors::White, GameLayer::Ground,
               Tags::Ground);
    // The player: a body of its own that a blast must leave alone.
    player = scene->CreateObject("Player");
    player->tag = Tags::Player;
    player->layer = GameLayer::Player;
    player->transform().SetPosition(Vec3(0, 1, 0));
    auto* capsule = player->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.4f);
    capsule->SetHeight(1.8f);
    playerBody = player->AddComponent<Rigidbody>();
    // Without gravity the body stays at rest unless something pushes it, so a speed under 1e-4 in
    // the tests means that the blast left it alone.
    playerBody->SetUseGravity(false);

    pooler = scene->CreateObject("Pooler")->AddComponent<MyPooler>();
    SetImpactTemplates(*pooler, 3, Layers::Bit(3) | Layers::Bit(GameLayer::Player));
    // Wide enough for the rocket test: from a burst at z 3 the zombie at z -6 is 9 metres away and
    // dies, the one at z -40 is 43 away and lives.
    tuning.rocketRadius = 20;
    // Equal bounds leave a draw between them no room, so the throw has the same force whatever the
    // seed.
    tuning.grenadeMinForce = tuning.grenadeMaxForce = 40;  // a short lob
    SetExplosiveTemplates(*pooler, tuning, GameLayer::Projectile, GameLayer::Player);
    Step(1, kDt);  // pools filled
  }
  void TearDown() override {
    // The trace lines go into a member of this fixture, so capturing must end before the fixture
    // is destroyed.
    Trace::CaptureTo(nullptr);
    Physics::ResetSettings();
    GameFixture::TearDown();
  }

  Enemy* Zombie(const std::string& name, Vec3 at) {
    Enemy* e = BuildZombie(*scene, name, 0, 1.0f, ZombieLayers{GameLayer::Enemy, Layers::Bit(GameLayer::Player), 0},
                           MakeZombieController());
    e->transform().SetPosition(at);
    e->object()->SetActive(true);
    e->health = 1e6f;  // a blast kills whatever the health
    gm->zombieT.push_back(e);
    return e;
  }
  // Takes a projectile from its pool and sends it from `from` along `dir`, as a weapon does.
  ProjectileScript* Fire(PoolKind kind, Vec3 from, Vec3 dir, bool constantForce = false) {
    SceneObject* o = pooler->Pool(kind)->Get();
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    auto* p = o->GetComponent<ProjectileScript>();
    p->RocketOrGrenade = kind == PoolKind::Rocket;
    p->useConstantForce = constantForce;
    p->constantForceSpeed = 2000;
    // The self-detonation test looks at 0.4 and 0.7 seconds, on either side of this half second.
    p->explodeAfter = 0.5f;
    o->transform().SetPositionAndRotation(from, Q::LookRotation(dir));
    o->SetActive(true);
    return p;
  }
  // Counts bursts active at this moment; one that has already gone back to its pool is not
  // included.
  int Explosions() const { return pooler->_BigExplosionPool->ActiveCount(); }
  // Counts lines, not occurrences. The needle is a raw piece of the trace text, so a needle naming
  // several members also fixes their order and spacing.
  int TraceCount(const std::string& needle) const {
    int n = 0;
    for (const std::string& l : trace) n += l.find(needle) != std::string::npos ? 1 : 0;
    return n;
  }

  std::vector<std::string> trace;
  MyPooler* pooler = nullptr;
  ExplosivesTuning tuning;
  SceneObject* player = nullptr;
  Rigidbody* playerBody = nullptr;
};

TEST_F(ExplosivesTest, ARocketAtAWallThreeMetresAwayKillsWithinItsRadiusBehindThePlayerTooAndNeverHurtsThePlayer) {
  // The wall is 1 thick and centred at z 3.5, so its near face stands at z 3, three metres from
  // the launch point.
  kit::Block(*scene, "Wall", nullptr, Vec3(0, 2, 3.5f), Vec3(10, 4, 1), Colors::White, GameLayer::Wall, Tags::Concrete);
  Enemy* nearWall = Zombie("NearWall", Vec3(3, 0, 2));
  Enemy* behind = Zombie("Behind", Vec3(0, 0, -6));
  Enemy* far = Zombie("Far", Vec3(0, 0, -40));
  const int hp = pgm->currentHp;
  ProjectileScript* rocket = Fire(PoolKind::Rocket, Vec3(0, 1.5f, 0), kForward);
  ASSERT_NE(rocket, nullptr);
  StepSeconds(0.3f, kDt);
  EXPECT_TRUE(rocket->hasCollided);
  EXPECT_TRUE(nearWall->dead);
  EXPECT_TRUE(behind->dead);
  EXPECT_FALSE(far->dead);
  // One blast reports both kills in a single line, while the deaths are traced one by one, hence 1
  // here and 2 below.
  EXPECT_EQ(TraceCount("\"event\":\"explosion\",\"kind\":\"rocket\",\"kills\":2"), 1);
  EXPECT_EQ(TraceCount("\"cause\":\"explosion\""), 2);
  EXPECT_EQ(Explosions(), 1);
  EXPECT_EQ(pgm->currentHp, hp);
  EXPECT_LT(glm::length(playerBody->velocity()), 1e-4f);
  // Hidden at once, back in its pool after its delay.
  StepSeconds(tuning.rocketDestroyDelay + 0.1f, kDt);
  EXPECT_FALSE(rocket->object()->activeSelf());
  EXPECT_TRUE(pooler->_RocketPool->HasIdle());
}

TEST_F(ExplosivesTest, AHandGrenadeKillsAfterItsFiveSecondFuseWithNoPointsAndTheWaveCountsThem) {
  Enemy* a = Zombie("A", Vec3(0.5f, 0, 3));
  Enemy* b = Zombie("B", Vec3(-0.5f, 0, 4));
  gm->totalZombieCountForWave = 3;  // one more stays for the wave to go on
  // Starting from a total other than zero shows an award as well as a reset.
  SaveDataManager::CollectedPoints = 70;
  SceneObject* g = pooler->_HandGrenadePool->Get();
  ASSERT_NE(g, nullptr);
  g->transform().SetPositionAndRotation(Vec3(0, 1.2f, 1), Q::LookRotation(Vec3(0, 0.3f, 1)));
  g->SetActive(true);
  // The checks at 4.9 and 5.1 seconds bracket the five-second fuse, so going off early fails as
  // surely as going off late.
  StepSeconds(4.9f, kDt);
  EXPECT_FALSE(a->dead);
  EXPECT_FALSE(b->dead);
  StepSeconds(0.2f, kDt);
  EXPECT_TRUE(a->dead);
  EXPECT_TRUE(b->dead);
  EXPECT_EQ(TraceCount("\"kind\":\"grenade\",\"kills\":2"), 1);
  StepSeconds(4.5f, kDt);  // sunk and counted
  EXPECT_EQ(gm->zombieKilledCount, 2);
  EXPECT_EQ(SaveDataManager::CollectedPoints, 70);
  EXPECT_EQ(TraceCount("\"event\":\"points\""), 0);
  EXPECT_FALSE(g->activeSelf());
}

TEST_F(ExplosivesTest, ARocketStrikingAPracticeTargetShowsTwoExplosionsAndMarksItHit) {
  SceneObject* t = BuildPracticeTarget(*scene, "Target", nullptr, Vec3(0, 0, 4), 180);
  Step(1, kDt);
  Fire(PoolKind::Rocket, Vec3(0, 1.2f, 0), kForward);
  StepSeconds(0.2f, kDt);
  EXPECT_TRUE(t->GetComponent<PracticeTarget>()->isHit);
  // The wall in the rocket test gives one burst from this same pool; a practice target gives two.
  EXPECT_EQ(Explosions(), 2);
}

TEST_F(ExplosivesTest, AConstantForceRocketThatHitsNothingGoesOffByItselfAndKillsNothing) {
  Enemy* near = Zombie("Near", Vec3(1.5f, 0, 0));
  // Fired straight up from above the zombie's place, so there is nothing in its path and only the
  // timer can end the flight.
  ProjectileScript* rocket = Fire(PoolKind::Rocket, Vec3(0, 2, 0), kUp, true);
  StepSeconds(0.4f, kDt);
  // The countdown is already flagged here although no burst shows until explodeAfter has passed.
  EXPECT_TRUE(rocket->hasStartedExplode);
  EXPECT_EQ(Explosions(), 0);
  StepSeconds(0.3f, kDt);
  EXPECT_EQ(Explosions(), 1);
  EXPECT_FALSE(rocket->hasCollided);
  EXPECT_FALSE(near->dead);
  EXPECT_EQ(TraceCount("\"kind\":\"self\",\"kills\":0"), 1);
  EXPECT_EQ(TraceCount("\"cause\":\"explosion\""), 0);
}

TEST_F(ExplosivesTest, TheBlastPushesLooseBodiesSkipsThePlayerAndFlagsTargetsOnlyForLaunchers) {
  struct Row {
    bool marksTargets;
  };
  for (const Row r : {Row{true}, Row{false}}) {
    SCOPED_TRACE(r.marksTargets);
    SceneObject* crate = kit::Block(*scene, "Crate", nullptr, Vec3(2, 0.5f, 0), Vec3(0.5f), Colors::White, 0, Tags::Untagged);
    auto* crateBody = crate->AddComponent<Rigidbody>();
    SceneObject* t = BuildPracticeTarget(*scene, "Target", nullptr, Vec3(-2, 0, 0), 90);
    Step(1, kDt);
    // The centre lies half a metre below the player's position and 2 metres from both the crate
    // and the target, well inside the radius of 5. The player is thus the nearest body, and its
    // stillness shows that it was skipped rather than out of reach.
    const BlastResult res = Blast(*scene, Vec3(0, 0.5f, 0), 5, 1000, r.marksTargets, "rocket");
    Step(2, kDt);
    EXPECT_EQ(res.kills, 0);
    // The crate stands on the +x side of the blast, so being pushed away means a positive x speed.
    EXPECT_GT(crateBody->velocity().x, 0.1f);
    EXPECT_LT(glm::length(playerBody->velocity()), 1e-4f);
    EXPECT_EQ(t->GetComponent<PracticeTarget>()->isHit, r.marksTargets);
    // The next row builds a new crate and target in the same places, so these two must be out of
    // the way first.
    crate->SetActive(false);
    t->SetActive(false);
  }
}

}  // namespace
}  // namespace gh::test
