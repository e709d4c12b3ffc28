// Bullets from the pool on a real Bullet world with real zombies: the single ray at launch, the
// hit after the travel time, head and body damage, the hit cross, and the effects by surface.
#include <algorithm>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "enemies/MyPooler.h"
#include "flow/GameHud.h"
#include "game/GameLayers.h"
#include "platform/core/Random.h"
#include "platform/core/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderWorld.h"
#include "platform/ui/Widgets.h"
#include "scenes/SceneKit.h"
#include "scenes/ZombieFactory.h"
#include "weapons/ImpactEffects.h"
#include "weapons/Projectile.h"
#include "weapons/WeaponDamage.h"

namespace gh::test {
namespace {

// Fires pooled bullets from a muzzle at zombies, boxes, a practice target and a barrel, then
// checks the damage, the HUD and the surface effects. Projectile::Launch finds the hit at once and
// keeps it pending; later steps deliver it when the travel time has passed, so the tests step the
// world between firing and checking. Results come from the target's own state, the hit cross and
// its label, the active counts of the effect pools, and the captured trace lines. SetUp must
// assign the weapon's damage and the pool templates before its last step, which derives the values
// and fills the pools.
constexpr float kDt = 1.0f / 200.0f;
constexpr int kBulletLayer = 3;

class ProjectileTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Random::InitState(42);
    GameLayer::NameAll();
    Trace::CaptureTo(&trace);
    AddDirector(0, 0);
    // The hit cross and its damage label, as the arena's HUD has them.
    SceneObject* canvas = kit::CanvasRoot(*scene);
    SceneObject* hudObj = scene->CreateObject("Hud");
    // The object stays inactive while its references are assigned, so that whatever runs on
    // activation finds them in place.
    hudObj->SetActive(false);
    hud = hudObj->AddComponent<GameHud>();
    hud->HitCrosshair = kit::ImageRect(*scene, "HitCross", canvas, kit::Centred(Vec2(0.5f), Vec2(0), Vec2(90, 90)),
                                       "hit_cross", Colors::White, false);
    // The cross starts hidden, so finding it active later proves that a hit showed it.
    hud->HitCrosshair->object()->SetActive(false);
    hud->hitDamageText = kit::Label(*scene, "Damage", canvas, kit::Centred(Vec2(0.5f), Vec2(0), Vec2(200, 60)), "", {});
    hud->CG = hud->hitDamageText->object()->AddComponent<CanvasGroup>();
    hudObj->SetActive(true);
    gm->hud = hud;

    SceneObject* floor = scene->CreateObject("Floor");
    floor->tag = "Ground";
    floor->layer = GameLayer::Ground;
    // With a height of 1 and its centre at -0.5, the box has its top face exactly at y 0.
    floor->transform().SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->SetSize(Vec3(200, 1, 200));

    pooler = scene->CreateObject("Pooler")->AddComponent<MyPooler>();
    SetImpactTemplates(*pooler, kBulletLayer, Layers::Bit(kBulletLayer) | Layers::Bit(GameLayer::Player));
    muzzle = &scene->CreateObject("SpawnBullet")->transform();
    muzzle->SetPosition(Vec3(0, 1.5f, 0));
    wdc = scene->CreateObject("Rifle")->AddComponent<WeaponDamageController>();
    // A damage of 100 derives 25 to 45 for the body and 100 for the head, which is where the
    // ranges in the tests below come from.
    wdc->MyDamage = 100;
    wdc->weaponName = "TestRifle";
    Step(1, kDt);  // pools filled, damage values derived
  }
  void TearDown() override {
    Trace::CaptureTo(nullptr);
    GameFixture::TearDown();
  }

  Enemy* Zombie(const std::string& name, Vec3 at) {
    Enemy* e = BuildZombie(*scene, name, 0, 1.0f, ZombieLayers{GameLayer::Enemy, Layers::Bit(GameLayer::Player), 0},
                           MakeZombieController());
    e->transform().SetPosition(at);
    e->transform().SetRotation(Q::Euler(0, 180, 0));  // facing the muzzle
    e->object()->SetActive(true);
    // Far more than the 48 shots of the damage test can take away, and whole numbers of this size
    // are still exact in a float, so subtracting health before and after gives the exact damage.
    e->health = 1e6f;
    return e;
  }
  // Searches by collider, so a bone without one is not found and gives null. FireAt uses its
  // target unchecked, so the name has to exist.
  SceneObject* Bone(Enemy* e, const std::string& name) {
    std::vector<Collider*> cols;
    e->object()->GetComponentsInChildren(cols);
    for (Collider* c : cols)
      if (c->object()->name == name) return c->object();
    return nullptr;
  }
  // Wall and crystal share one layer here; the tag is what makes a hit on them differ.
  SceneObject* Box(const char* name, const char* tag, Vec3 at, Vec3 size) {
    SceneObject* o = scene->CreateObject(name);
    o->tag = tag;
    o->layer = GameLayer::Wall;
    o->transform().SetPosition(at);
    o->AddComponent<BoxCollider>()->SetSize(size);
    return o;
  }
  // Fires one bullet at the middle of `target`'s collider, as the world stands now.
  Projectile* FireAt(SceneObject* target, float speed = 400) {
    // Transforms changed since the last step may not have reached the physics world yet; without
    // the sync the bounds and the launch ray could work from old poses.
    scene->physics().SyncTransforms();
    const Vec3 aim = target->GetComponent<Collider>()->bounds().center;
    return Projectile::Launch(wdc, speed, muzzle, aim - muzzle->position());
  }
  std::vector<std::string> Lines(const char* event) const {
    std::vector<std::string> out;
    // The closing quote is part of the search, so asking for "hit" does not also pick up events
    // whose names merely begin that way.
    for (const std::string& l : trace)
      if (l.find(std::string("\"event\":\"") + event + "\"") != std::string::npos) out.push_back(l);
    return out;
  }

  std::vector<std::string> trace;
  GameHud* hud = nullptr;
  MyPooler* pooler = nullptr;
  Transform* muzzle = nullptr;
  WeaponDamageController* wdc = nullptr;
};

TEST_F(ProjectileTest, AZombieFortyMetresAwayIsHitAfterATenthOfASecondWhereTheRayFoundIt) {
  Enemy* e = Zombie("Zombie0", Vec3(0, 0, 40));
  Step(2, kDt);
  SceneObject* spine = Bone(e, "Spine");
  ASSERT_NE(spine, nullptr);
  Projectile* p = FireAt(spine);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->hitPending());
  EXPECT_EQ(p->pendingHit().collider->object(), spine);
  // It steps aside at once: the hit lands anyway, on the point found at launch.
  e->transform().SetPosition(Vec3(5, 0, 40));
  // At 400 metres a second the 40 metres take about 0.1 seconds. After 0.09 the bullet has covered
  // 36 metres, and the next 0.015 take it past the mark to 0.105.
  StepSeconds(0.09f, kDt);
  EXPECT_FLOAT_EQ(e->health, 1e6f) << "not yet: the bullet is still on its way";
  EXPECT_TRUE(p->object()->activeSelf());
  StepSeconds(0.015f, kDt);
  EXPECT_LT(e->health, 1e6f);
  EXPECT_FALSE(p->object()->activeSelf()) << "back in the pool";
  EXPECT_EQ(p->hitedEnemy, e);
  EXPECT_TRUE(e->isSlowed);
  EXPECT_TRUE(hud->HitCrosshair->object()->activeSelf());
  const auto hits = Lines("hit");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NE(hits[0].find("\"tag\":\"Blood\""), std::string::npos) << hits[0];
  EXPECT_NE(hits[0].find("\"head\":false"), std::string::npos) << hits[0];
  EXPECT_NE(hits[0].find("\"weapon\":\"TestRifle\""), std::string::npos) << hits[0];
}

// The body range ends at 44, not at the derived 45, because draws are cut to whole numbers and an
// exact top draw is practically out of reach. Explosive bullets double the value before the cut,
// which is how an odd 89 can be the highest.
struct ShotCase {
  const char* what;
  const char* bone;
  bool explosive;
  int low, high;  // damage of each hit, inclusive
};

TEST_F(ProjectileTest, HeadAndBodyHitsTakeTheWeaponsDamageDoubledByExplosiveBullets) {
  const ShotCase cases[] = {
      {"head", "head", false, 100, 100},
      {"body", "Spine", false, 25, 44},
      {"head, explosive bullets", "head", true, 200, 200},
      {"body, explosive bullets", "Spine", true, 50, 89},
  };
  Enemy* e = Zombie("Zombie1", Vec3(0, 0, 8));
  Step(2, kDt);
  for (const ShotCase& c : cases) {
    SCOPED_TRACE(c.what);
    wdc->isExplosionProjectile = c.explosive;
    // Body damage is drawn at random, so one shot would say little about the range; twelve sample
    // it.
    for (int shot = 0; shot < 12; ++shot) {
      const float before = e->health;
      ASSERT_NE(FireAt(Bone(e, c.bone), 800), nullptr);
      // 8 metres at 800 metres a second take 0.01 seconds, so the hit has landed well before this
      // wait ends.
      StepSeconds(0.03f, kDt);
      const int dealt = static_cast<int>(before - e->health);
      EXPECT_GE(dealt, c.low);
      EXPECT_LE(dealt, c.high);
      EXPECT_EQ(gm->DamageFromWeapon, dealt);
      EXPECT_EQ(e->isHeadHit, std::string(c.bone) == "head");
      // Cleared by hand so that the next head shot has to set it again and cannot pass on an old
      // value.
      e->isHeadHit = false;
    }
    EXPECT_EQ(pooler->_SmallExplosionPool->ActiveCount() > 0, c.explosive) << "explosive bullets burst where they hit";
    StepSeconds(2.0f, kDt);  // the bursts go back
  }
  // The killing shot names its cause and weapon.
  e->health = 1;
  // The last case left explosive bullets switched on, and the kill is still traced as a shot, not
  // as an explosion.
  FireAt(Bone(e, "head"), 800);
  StepSeconds(0.03f, kDt);
  ASSERT_TRUE(e->dead);
  const auto kills = Lines("zombie_killed");
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_NE(kills[0].find("\"cause\":\"shot\",\"weapon\":\"TestRifle\""), std::string::npos) << kills[0];
}

TEST_F(ProjectileTest, ACrystalShowsTheHitCrossAWallShowsAHoleAndNoCross) {
  SceneObject* wall = Box("Wall", "Concrete", Vec3(-3, 1.5f, 10), Vec3(2, 3, 0.4f));
  SceneObject* crystal = Box("Crystal", "Crystal", Vec3(3, 1.5f, 10), Vec3(0.6f, 1.2f, 0.6f));
  DecalPool& decals = scene->renderWorld().decals;
  // The count taken before the shot is the base, so the check holds whatever was placed earlier.
  const uint32_t marks = decals.placed();
  // The wall has to come first: once the crystal has shown the cross, its absence could no longer
  // be checked.
  ASSERT_NE(FireAt(wall), nullptr);
  StepSeconds(0.05f, kDt);
  EXPECT_FALSE(hud->HitCrosshair->object()->activeSelf()) << "a wall shows no hit cross";
  EXPECT_EQ(decals.placed(), marks + 1) << "a bullet hole";
  EXPECT_EQ(pooler->_ConcreteHitPool->ActiveCount(), 1);
  EXPECT_EQ(pooler->_BulletHolePool->ActiveCount(), 1);

  ASSERT_NE(FireAt(crystal), nullptr);
  StepSeconds(0.05f, kDt);
  EXPECT_TRUE(hud->HitCrosshair->object()->activeSelf());
  // The random damage is read back from the label and then compared with the game manager and the
  // trace, so all three must agree on one draw. The conversion throws if the label does not start
  // with a number.
  const int shown = std::stoi(hud->hitDamageText->text);
  EXPECT_GE(shown, 25);
  EXPECT_LE(shown, 44);
  EXPECT_EQ(gm->DamageFromWeapon, shown);
  EXPECT_EQ(pooler->_MetalHitPool->ActiveCount(), 1) << "metal sparks on the crystal";
  const auto hits = Lines("hit");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NE(hits[0].find("\"tag\":\"Concrete\",\"damage\":0"), std::string::npos) << hits[0];
  EXPECT_NE(hits[1].find("\"tag\":\"Crystal\",\"damage\":" + std::to_string(shown)), std::string::npos) << hits[1];
}

TEST_F(ProjectileTest, TargetsAndBarrelsAreFlaggedAndAShotAtNothingReturnsAfterItsLifeTime) {
  SceneObject* target = BuildPracticeTarget(*scene, "Target", nullptr, Vec3(-2, 0, 12), 180);
  SceneObject* barrel = BuildExplosiveBarrel(*scene, "Barrel", nullptr, Vec3(2, 0, 12));
  // FireAt needs a collider on the very object it is given, so it aims at the board, while the hit
  // flag is read from the target's root. Both bullets are launched before any step and are in
  // flight together.
  FireAt(target->transform().Find("Hinge/Board")->object());
  FireAt(barrel);
  StepSeconds(0.05f, kDt);
  EXPECT_TRUE(target->GetComponent<PracticeTarget>()->isHit);
  EXPECT_TRUE(barrel->GetComponent<ExplosiveBarrel>()->explode);
  EXPECT_TRUE(hud->HitCrosshair->object()->activeSelf());

  // The steep upward direction clears everything in the scene, so no hit is pending and only the
  // life time ends the flight.
  Projectile* stray = Projectile::Launch(wdc, 400, muzzle, Vec3(0, 1, 0.2f));
  ASSERT_NE(stray, nullptr);
  EXPECT_FALSE(stray->hitPending());
  StepSeconds(stray->destroyAfter - 0.05f, kDt);
  EXPECT_TRUE(stray->object()->activeSelf());
  StepSeconds(0.1f, kDt);
  EXPECT_FALSE(stray->object()->activeSelf());
  EXPECT_FALSE(stray->enabled()) << "ready for the next shot";
}

}  // namespace
}  // namespace gh::test
