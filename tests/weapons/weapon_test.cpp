// The weapon built from the shipped table on a real Bullet world with the scene's pools: the
// magazine and its slide, pellets, spread, the bazooka's cooldown, filling, casings.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "enemies/MyPooler.h"
#include "game/GameLayers.h"
#include "platform/anim/Animator.h"
#include "platform/core/Random.h"
#include "platform/physics/Collider.h"
#include "weapons/Attachments.h"
#include "weapons/ImpactEffects.h"
#include "weapons/Projectile.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponBuild.h"
#include "weapons/WeaponTable.h"

namespace gh::test {
namespace {

// Passed to every Step and StepSeconds call here, so one step is 10 ms of game time and
// StepSeconds(3, kDt) covers about 300 steps.
constexpr float kDt = 1.0f / 100.0f;
constexpr int kBulletLayer = 3;

// Each test gets a fresh scene with the weapon table loaded, the pools filled and a tilted spawn
// point. Tests build a weapon by name, fire it, then read the result from the weapon's counters
// and from which pooled objects are active. Nothing moves or times out until a test steps the
// scene.
class WeaponTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // A fixed seed makes the random spread repeat from run to run, so the pellet checks can't pass
    // or fail by chance.
    Random::InitState(7);
    GameLayer::NameAll();
    std::string error;
    // A fatal failure here also skips the test body, so no test runs on an unloaded table.
    ASSERT_TRUE(LoadWeaponTable(table, &error)) << error;
    pooler = scene->CreateObject("Pooler")->AddComponent<MyPooler>();
    SetImpactTemplates(*pooler, kBulletLayer, Layers::Bit(kBulletLayer));
    SetCasingTemplate(*pooler, GameLayer::Weapon);
    spawn = &scene->CreateObject("SpawnBullet")->transform();
    spawn->SetPosition(Vec3(0, 1.5f, 0));
    // The tilt keeps the aim off the world axes, so a shot that ignored the spawn point's rotation
    // would miss the direction checks.
    spawn->SetRotation(Q::Euler(-10, 30, 0));
    inventory = scene->CreateObject("Inventory");
    // The templates must be set before this step, because the pools are filled from them during
    // it.
    Step(1, kDt);  // pools filled
  }
  // Finds the row by exact name and passes its index along with it. The closing step lets the new
  // weapon run one frame before the test touches it.
  Weapon* Build(const std::string& name) {
    for (std::size_t i = 0; i < table.weapons.size(); ++i)
      if (table.weapons[i].weaponName == name) {
        Weapon* w = BuildWeapon(*scene, inventory, table.weapons[i], static_cast<int>(i), GameLayer::Weapon, spawn, nullptr);
        w->attachmentManager->FitFromSaveRecord();  // as the game scene does on creation
        Step(1, kDt);
        return w;
      }
    ADD_FAILURE() << "no weapon " << name;
    return nullptr;
  }
  // The bullets in flight, in pool order.
  std::vector<Projectile*> Flying() const {
    // The pool keeps idle and flying bullets in one list, so the active flag is what tells them
    // apart.
    std::vector<Projectile*> out;
    for (SceneObject* o : pooler->Pool(PoolKind::Bullet)->PooledObjects)
      if (o->activeSelf()) out.push_back(o->GetComponent<Projectile>());
    return out;
  }

  WeaponTable table;
  MyPooler* pooler = nullptr;
  Transform* spawn = nullptr;
  SceneObject* inventory = nullptr;
};

TEST_F(WeaponTest, AThirtyRoundMagazineFiredDrySetsSlideBackOnTheLastShotAndFillsAgain) {
  Weapon* w = Build("Ranger");
  ASSERT_EQ(w->GetAmmunitionTotal(), 30);
  ASSERT_EQ(w->GetAmmunitionCurrent(), 30) << "a full magazine on the first frame";
  // Shot 1 leaves 29 rounds and shot 30 leaves 0; only that last one may set the slide back.
  for (int i = 1; i <= 30; ++i) {
    w->Fire(1);
    ASSERT_EQ(w->GetAmmunitionCurrent(), 30 - i);
    ASSERT_EQ(w->animator->GetBool("Slide Back"), i == 30) << "shot " << i;
  }
  EXPECT_FALSE(w->HasAmmunition());
  w->Fire(1);
  EXPECT_EQ(w->GetAmmunitionCurrent(), 0) << "never below empty";

  struct Case {
    int before, amount, after;
  };
  // An amount of 0 means fill to the top, so 17 becomes 30. Other amounts are added and capped at
  // the magazine size: 28 + 1 gives 29, while 0 + 45 stops at 30.
  for (const Case c : {Case{0, 0, 30}, Case{17, 0, 30}, Case{30, 1, 30}, Case{28, 1, 29}, Case{0, 45, 30}}) {
    w->ammunitionCurrent = c.before;
    w->FillAmmunition(c.amount);
    EXPECT_EQ(w->GetAmmunitionCurrent(), c.after) << c.before << " + " << c.amount;
  }
  w->SetSlideBack(0);
  EXPECT_FALSE(w->animator->GetBool("Slide Back"));
}

TEST_F(WeaponTest, EightPelletsLeaveFromOnePointEachWithItsOwnDeviationForOneRound) {
  Weapon* w = Build("Thunder");
  ASSERT_EQ(w->shotCount, 8);
  const int before = w->GetAmmunitionCurrent();
  w->Fire(1);
  EXPECT_EQ(w->GetAmmunitionCurrent(), before - 1);
  const std::vector<Projectile*> pellets = Flying();
  ASSERT_EQ(pellets.size(), 8u);
  const Vec3 aim = spawn->forward();
  std::vector<Vec3> dirs;
  for (Projectile* p : pellets) {
    EXPECT_LT(glm::distance(p->transform().position(), spawn->position()), 1e-4f);
    EXPECT_EQ(p->WDC, w->WDC);
    EXPECT_FLOAT_EQ(p->impulse, w->projectileImpulse);
    const Vec3 d = p->transform().forward();
    // Rounding can push the dot product of two unit vectors just above 1, where acos returns NaN
    // and the comparison below would fail; min prevents that.
    const float off = glm::degrees(std::acos(std::min(1.0f, glm::dot(d, aim))));
    EXPECT_LT(off, w->spread * 1.5f) << "within the spread";
    // Compares with the earlier pellets only, which still covers every pair once.
    for (const Vec3& other : dirs) EXPECT_GT(glm::distance(d, other), 1e-6f) << "each its own deviation";
    dirs.push_back(d);
  }
}

TEST_F(WeaponTest, SpreadMultiplierZeroSendsEveryPelletStraight) {
  Weapon* w = Build("Thunder");
  w->spread = 20;  // wide, so that any leak of the spread shows
  w->Fire(0);
  const std::vector<Projectile*> pellets = Flying();
  ASSERT_EQ(pellets.size(), 8u);
  for (Projectile* p : pellets) EXPECT_LT(glm::distance(p->transform().forward(), spawn->forward()), 1e-4f);
}

TEST_F(WeaponTest, TheBazookaFiresAgainNoEarlierThanThirtySecondsEvenWhenPutAway) {
  Weapon* w = Build("Bazooka");
  ASSERT_TRUE(w->isBazooka);
  w->Fire(1);
  EXPECT_FALSE(w->canShoot);
  EXPECT_EQ(Flying().size(), 1u) << "without a rocket template the shot falls back to a bullet";
  // The bullet has to be gone by now, or the later check that nothing is flying would see this
  // first shot.
  StepSeconds(3, kDt);  // the bullet is back in its pool
  // Refills the single round, so the refused shot is held back by the cooldown and not by an empty
  // magazine.
  w->FillAmmunition(0);
  // The cooldown must keep running while the object is inactive: 3 + 20 + 6.5 gives the 29.5 s at
  // which the next shot is still refused, and 0.6 more passes 30.
  w->object()->SetActive(false);  // put away for most of the cooldown
  StepSeconds(20, kDt);
  w->object()->SetActive(true);
  StepSeconds(6.5f, kDt);
  w->Fire(1);
  EXPECT_EQ(w->GetAmmunitionCurrent(), 1) << "refused at 29.5 s: nothing leaves, nothing is spent";
  EXPECT_TRUE(Flying().empty());
  StepSeconds(0.6f, kDt);
  EXPECT_TRUE(w->canShoot);
  w->Fire(1);
  EXPECT_EQ(w->GetAmmunitionCurrent(), 0);
  EXPECT_FALSE(w->canShoot);
}

// What the bot leads by: a bullet settles its mark at launch, a launcher's shell flies, and a
// launcher whose pool has no idle shell fires a bullet instead.
TEST_F(WeaponTest, OnlyALauncherWithAnIdleShellFiresSomethingThatFlies) {
  Weapon* rifle = Build("Ranger");
  Weapon* bazooka = Build("Bazooka");
  Weapon* grenades = Build("Mortarman");
  EXPECT_TRUE(rifle->HitsAtLaunch());
  EXPECT_TRUE(bazooka->HitsAtLaunch()) << "no rocket template: the pool is empty";
  CustomPooler* rockets = pooler->Pool(PoolKind::Rocket);
  // Fills the rocket pool by hand with three bare objects; HitsAtLaunch only needs idle entries,
  // not working rockets.
  rockets->Spawn([](Scene& s, int i) { return s.CreateObject("Rocket" + std::to_string(i)); }, 3);
  EXPECT_FALSE(bazooka->HitsAtLaunch());
  EXPECT_TRUE(grenades->HitsAtLaunch()) << "its own pool is still empty";
  for (SceneObject* o : rockets->PooledObjects) o->SetActive(true);
  EXPECT_TRUE(bazooka->HitsAtLaunch()) << "all three in flight";
  // One idle shell out of three is enough to make the launcher fire something that flies again.
  rockets->Release(rockets->PooledObjects[1]);
  EXPECT_FALSE(bazooka->HitsAtLaunch());
}

// The game scene fits no laser: the held weapon's lasers stay off (no beam, no ray each frame)
// until a pick fits one.
TEST_F(WeaponTest, NoLaserIsOnInTheGameSceneUntilPicked) {
  Weapon* w = Build("Ranger");
  WeaponAttachmentManager* wam = w->attachmentManager;
  ASSERT_EQ(wam->laserArray.size(), 2u);
  for (LaserBehaviour* l : wam->laserArray) EXPECT_FALSE(l->object()->activeInHierarchy()) << l->object()->name;
  // Picking goes by index into laserArray, and the other laser must stay off.
  wam->PickLaser(1);
  EXPECT_TRUE(wam->laserArray[1]->object()->activeInHierarchy());
  EXPECT_FALSE(wam->laserArray[0]->object()->activeInHierarchy());
}

TEST_F(WeaponTest, WithoutAMuzzleNothingLeavesAndNothingIsSpent) {
  Weapon* w = Build("Ranger");
  // Set to null after the build, so the weapon is otherwise complete and has a full magazine.
  w->muzzleBehaviour = nullptr;
  w->Fire(1);
  EXPECT_EQ(w->GetAmmunitionCurrent(), 30);
  EXPECT_TRUE(Flying().empty());
}

TEST_F(WeaponTest, CasingsComeFromTheirPoolAtTheSocketAndGoBack) {
  Weapon* w = Build("Ranger");
  CustomPooler* casings = pooler->Pool(PoolKind::CasingBullet);
  ASSERT_EQ(casings->PooledObjects.size(), 30u);
  w->EjectCasing();
  ASSERT_EQ(casings->ActiveCount(), 1);
  const Vec3 at = casings->PooledObjects[0]->transform().position();
  EXPECT_LT(glm::distance(at, w->socketEjection->position()), 1e-4f);
  // The 0.2 margin leaves room for a casing that is first thrown upwards and has not yet dropped
  // below the socket.
  StepSeconds(0.3f, kDt);
  EXPECT_LT(casings->PooledObjects[0]->transform().position().y, at.y + 0.2f) << "it falls";
  // About 1.8 s after ejection the casing must be back in its pool.
  StepSeconds(1.5f, kDt);
  EXPECT_EQ(casings->ActiveCount(), 0);
  Weapon* launcher = Build("Mortarman");
  launcher->EjectCasing();
  EXPECT_EQ(casings->ActiveCount(), 0) << "a launcher has no casing template";
  // No step runs inside the loop, so no casing can return in between and the 31st call finds the
  // pool used up.
  for (int i = 0; i < 31; ++i) w->EjectCasing();  // one more than the pool holds: skipped
  EXPECT_EQ(casings->ActiveCount(), 30);
}

}  // namespace
}  // namespace gh::test
