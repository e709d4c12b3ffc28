// Kill rewards: real zombies killed through their ragdoll controller, the carried weapons fitted
// from real save files by their attachment managers, the records read back from those files.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "flow/GameHud.h"
#include "flow/KillEffect.h"
#include "game/GameEvents.h"
#include "platform/core/Console.h"
#include "platform/core/Trace.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "player/Inventory.h"
#include "player/StandInWeapon.h"
#include "weapons/Attachments.h"
#include "weapons/WeaponDamage.h"

namespace gh::test {
namespace {

using S = SaveDataManager;

// A bare unlocked weapon without attachments or tiers. Its 600 attack speed and 100 damage are the
// baselines the tier and damage tests compare against.
WeaponData Record(int id, int level, int xp) {
  WeaponData w;
  w.weaponID = id;
  w.scopeID = w.gripID = w.muzzleID = w.laserID = w.skinID = kNoneId;
  w.level10 = w.level20 = w.level30 = w.level40 = w.level50 = kNoneId;
  w.damage = 100;
  w.attackSpeed = 600;
  w.reloadTime = 1;
  w.weaponLevel = level;
  w.weaponXP = xp;
  w.isWeaponUnlocked = true;
  return w;
}

class KillEffectTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // The collection is a static cache that outlives the scene; dropping it keeps the records of
    // an earlier test from being taken for this one's.
    S::bundleCollection.reset();
    Trace::CaptureTo(&trace);
  }
  void TearDown() override {
    // The capture points at a member of this fixture, so it ends first; nothing logged during the
    // teardown may write there.
    Trace::CaptureTo(nullptr);
    GameFixture::TearDown();
    S::bundleCollection.reset();
  }

  // The game scene with the primary (id 0) at `level` with `xp`, the secondary (id 1) at level
  // 1, the points saved, the director with `zombies` zombies in wave `wave`.
  void Play(int level, int xp, int wave = 1, int zombies = 2) {
    scene = &SceneManager::LoadNow(2);  // the attachment managers fit in the game scene only
    aimingRotation = 1;
    builderUpdates = 0;
    S::SaveWeaponSelectionPrimarySecondary(0, true);
    S::SaveWeaponSelectionPrimarySecondary(1, false);
    S::SaveWeaponData(Record(0, level, xp));
    S::SaveWeaponData(Record(1, 1, 0));
    S::CollectedPoints = 400;
    S::WaveCountCurrent = wave;  // resumed, then started again by NewWave
    S::SaveCollectedPoints(false);
    // Forgets the cached records just written, so that the components below have to read them from
    // the files as a new session would.
    S::bundleCollection.reset();

    AddDirector(zombies, 0);
    SceneObject* invObj = scene->CreateObject("Inventory");
    // Built under an inactive parent, so the weapons do not start before their links are set;
    // activating it further down sets them off together.
    invObj->SetActive(false);
    inventory = invObj->AddComponent<Inventory>();
    for (int id = 0; id < 2; ++id) {
      SceneObject* w = scene->CreateObject(id == 0 ? "Rifle" : "Pistol", invObj);
      auto* weapon = w->AddComponent<StandInWeapon>();
      weapon->weaponName = id == 0 ? "rifle" : "pistol";
      auto* wdc = w->AddComponent<WeaponDamageController>();
      auto* wam = w->AddComponent<WeaponAttachmentManager>();
      wam->isPrimary = id == 0;
      wam->weaponID = id;
      // The manager writes its results straight through these pointers. The targets are fixture
      // members or the controller on the same weapon, so the tests can read the applied values
      // without asking the manager.
      wam->links.roundsPerMinutes = &rpm[id];
      wam->links.MyDamage = &wdc->MyDamage;
      // Lets the manager have the controller work out its dependent values again after MyDamage
      // changes; the tests see this as maxDamage following MyDamage.
      wam->links.deriveDamage = [wdc] { wdc->SetDamageValues(); };
      wam->links.aimingRotationMultiplier = &aimingRotation;
      weapon->attachments = wam;
      damage[id] = wdc;
    }
    SceneObject* ui = scene->CreateObject("Rewards");
    // Inactive for the same reason as the inventory: KillEffect must not start before its panels,
    // inventory and director are assigned.
    ui->SetActive(false);
    auto panel = [&](const char* name, SceneObject* parent) {
      SceneObject* o = scene->CreateObject(name, parent);
      o->SetActive(false);
      return o;
    };
    ke = ui->AddComponent<KillEffect>();
    ke->KillEffectImage = panel("Overlay", ui)->AddComponent<Image>();
    ke->weaponLevelUI = scene->CreateObject("Level", ui)->AddComponent<TextLabel>();
    ke->inventory = inventory;
    ke->director = gm;
    ke->LevelPanelObject = panel("LevelPanel", ui);
    ke->BigUpgrades = panel("BigUpgrades", ke->LevelPanelObject);
    ke->ScopesObj = panel("Scopes", ke->LevelPanelObject);
    ke->MuzzlesObj = panel("Muzzles", ke->LevelPanelObject);
    ke->GripsObj = panel("Grips", ke->LevelPanelObject);
    ke->LasersObj = panel("Lasers", ke->LevelPanelObject);
    ke->DamageObj = panel("Damage", ke->LevelPanelObject);
    ke->TapToPlay = panel("TapToPlay", ke->LevelPanelObject);
    // Counts the calls, so a test can tell that choosing a tier notified the builder exactly once.
    ke->BC = [this] { ++builderUpdates; };
    // The order counts from here: the weapons fit first, then the inventory equips the primary,
    // and only then do the rewards wake and look for the equipped weapon.
    invObj->SetActive(true);  // the weapons fit from their records
    inventory->Init(0);
    ui->SetActive(true);
    Step();  // first frame: the director resumes, the rewards take the records
    gm->NewWave(false);
    // Inside a helper a failed ASSERT only leaves Play; the calling test still goes on.
    ASSERT_EQ(gm->waveCount, wave);
    Step();
    // Drops the events of the setup, so the counts in a test cover only what the test itself
    // causes.
    trace.clear();
  }

  // The ordinary hit path, which leads to the rewards. The damage is far above any health used
  // here, so one call kills even in wave 30.
  void Shoot(Enemy* e) { e->DoHit(nullptr, Vec3(0, 0, 1), 1000000, HitSource{"shot", "rifle"}); }
  // The primary's record as the file holds it now.
  WeaponData Saved(int id = 0) {
    // Gives a blank record when the file holds none, so a missing save shows up as wrong values
    // and not as a crash.
    WeaponDataPtr r = S::LoadSavedWeaponData(id);
    return r ? *r : WeaponData{};
  }
  // Counts matching lines, not matches. The needles are literal pieces of the trace text, so a
  // change in the order of its keys breaks them.
  int Count(const std::string& needle) const {
    int n = 0;
    for (const std::string& l : trace)
      if (l.find(needle) != std::string::npos) ++n;
    return n;
  }
  int BundleSaves() const { return Count(R"("event":"save_written","file":"BundleCollection")"); }
  int SavedPoints() {
    // Loading overwrites the points in memory with those on file, so the result proves that they
    // were really saved.
    S::LoadCollectedPoints();
    return S::CollectedPoints;
  }
  // Looks at the parents too: a notice left active under a closed level panel does not count as
  // shown.
  bool Shown(SceneObject* o) const { return o->activeInHierarchy(); }

  Inventory* inventory = nullptr;
  KillEffect* ke = nullptr;
  // Indexed by weapon id, like rpm: 0 is the primary and 1 the secondary.
  WeaponDamageController* damage[2] = {};
  int rpm[2] = {};
  float aimingRotation = 1;
  int builderUpdates = 0;
  std::vector<std::string> trace;
};

TEST(KillEffectRules, ThresholdsAndPanelsByLevel) {
  struct Row {
    int level, needed;
    const char* panel;
  };
  // The need is 30 times the level squared: level 3 gives 270 and level 49 gives 72030. Levels
  // that open nothing return an empty string rather than null, which the string comparison relies
  // on.
  for (Row r : {Row{0, 0, ""}, Row{1, 30, ""}, Row{2, 120, ""}, Row{3, 270, ""}, Row{4, 480, ""}, Row{5, 750, "scopes"},
                Row{9, 2430, ""}, Row{10, 3000, "tier"}, Row{15, 6750, "muzzles"}, Row{20, 12000, "tier"},
                Row{25, 18750, "grips"}, Row{35, 36750, "lasers"}, Row{45, 60750, "damage"}, Row{49, 72030, ""},
                Row{50, 75000, "tier"}, Row{55, 90750, ""}, Row{60, 108000, "damage"}, Row{65, 126750, ""},
                Row{70, 147000, "damage"}}) {
    SCOPED_TRACE(r.level);
    EXPECT_EQ(KillEffect::XpToNextLevel(r.level), r.needed);
    EXPECT_STREQ(KillEffect::PanelOf(r.level), r.panel);
  }
  // Far beyond any game, the need stays a positive int32 (single precision, then bounded).
  EXPECT_EQ(KillEffect::XpToNextLevel(1000000), INT32_MAX);
  // Still exact, 30 times 1000 squared; the million above would give 3e13 and is held at the int32
  // limit.
  EXPECT_EQ(KillEffect::XpToNextLevel(1000), 30000000);
}

TEST_F(KillEffectTest, AWaveOneKillTakesALevelOneWeaponToLevelThreeWithOneSave) {
  Play(1, 0);
  EXPECT_EQ(ke->weaponLevelUI->text, "Level: 1") << "from the first frame";
  Shoot(gm->zombieT[0]);
  EXPECT_TRUE(Shown(ke->KillEffectImage->object())) << "the kill overlay flashes";
  EXPECT_FLOAT_EQ(ke->KillEffectImage->color.a, 1.0f);
  const WeaponData r = Saved();
  // One kill in wave 1 is worth 375: 30 go to level 2 and 120 to level 3, which leaves 225, short
  // of the 270 for level 4.
  EXPECT_EQ(r.weaponLevel, 3);
  EXPECT_EQ(r.weaponXP, 225);
  EXPECT_EQ(BundleSaves(), 1) << "saved once, by the innermost sequence";
  EXPECT_EQ(Count(R"("event":"level_up")"), 2);
  EXPECT_EQ(Count(R"("event":"xp","weapon":"rifle","xp":225,"level":3)"), 1);
  EXPECT_EQ(Count(R"("event":"points","delta":50,"total":450)"), 1);
  EXPECT_EQ(SavedPoints(), 450);
  EXPECT_EQ(ke->weaponLevelUI->text, "Level: 3");
  EXPECT_FALSE(ke->IsCalledByZombie);
  // Long enough for a panel to have opened, as the other tests see theirs within 0.1 s. With the
  // second wait it makes 0.4 s, past the 0.3 s fade.
  StepSeconds(0.2f);
  EXPECT_FALSE(Shown(ke->LevelPanelObject)) << "no panel below level 5";
  EXPECT_EQ(Time::timeScale(), 1.0f);
  StepSeconds(0.2f);
  EXPECT_FALSE(Shown(ke->KillEffectImage->object())) << "faded out in 0.3 s";
  EXPECT_EQ(Saved(1).weaponXP, 0) << "the secondary is not the equipped weapon";
}

// Level 5 with experience left over: the reward stays open (a kill meanwhile gives nothing)
// until the panel records the scopes and settles the rest; time stands until the tap.
TEST_F(KillEffectTest, LevelFiveOpensTheScopesNoticeAndFreezesUntilTapped) {
  Play(4, 600);  // 600 + 375 = 975: level 5 with 495 left (480 was the need)
  Shoot(gm->zombieT[0]);
  // The flag marks a reward as open. It stays up while leftover experience waits for the panel,
  // and kills in that time are turned away.
  EXPECT_TRUE(ke->IsCalledByZombie);
  EXPECT_EQ(BundleSaves(), 0) << "left over: the panel's step saves";
  Shoot(gm->zombieT[1]);
  EXPECT_EQ(SavedPoints(), 450) << "the second kill of the open reward gives nothing";
  EXPECT_EQ(Count(R"("event":"points")"), 1);
  StepSeconds(0.1f);
  EXPECT_TRUE(Shown(ke->LevelPanelObject));
  EXPECT_TRUE(Shown(ke->ScopesObj));
  EXPECT_TRUE(Shown(ke->TapToPlay));
  EXPECT_FALSE(Shown(ke->BigUpgrades));
  EXPECT_FALSE(Shown(ke->DamageObj));
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_FALSE(ke->IsCalledByZombie);
  WeaponData r = Saved();
  EXPECT_TRUE(r.scopesSection);
  EXPECT_EQ(r.weaponLevel, 5);
  // 495 is below the 750 that level 5 needs, so settling the rest stops here.
  EXPECT_EQ(r.weaponXP, 495);
  // Frames keep running while game time stands still, so this shows that no timer closes the
  // notice.
  StepSeconds(1.0f);
  EXPECT_EQ(Time::timeScale(), 0.0f) << "frozen until answered";
  ke->HideTapToPlay();
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(Shown(ke->LevelPanelObject));
  EXPECT_FALSE(Shown(ke->ScopesObj));
}

// Level 10: the three tier buttons; each tier is stored and applied to the live weapon.
TEST_F(KillEffectTest, LevelTenStoresTheChosenTierAppliesItAndResumesTime) {
  struct Row {
    int tier, rpm, damage;
    float aiming;
  };
  // Each tier changes one value and leaves the other two at their baselines: the first raises the
  // rate from 600 to 680, the second cuts the aiming factor to 0.8, the third raises damage from
  // 100 to 120.
  for (Row row : {Row{1, 680, 100, 1.0f}, Row{2, 600, 100, 0.8f}, Row{3, 600, 120, 1.0f}}) {
    SCOPED_TRACE(row.tier);
    TearDown();
    SetUp();
    // 2430 is the whole need of level 9, so the 375 of one kill land exactly on level 10 with
    // nothing left over.
    Play(9, 2430 - 375);
    Shoot(gm->zombieT[0]);
    StepSeconds(0.1f);
    ASSERT_TRUE(Shown(ke->BigUpgrades));
    EXPECT_FALSE(Shown(ke->TapToPlay));
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(Saved().level10, kNoneId) << "nothing recorded before the choice";
    ke->PickWeaponUpgrade(row.tier);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(Shown(ke->LevelPanelObject));
    const WeaponData r = Saved();
    EXPECT_EQ(r.level10, row.tier);
    EXPECT_EQ(r.weaponLevel, 10);
    // The live weapon gets its 120 from the tier when it is fitted. If the record's damage were
    // raised as well, the tier would count twice.
    EXPECT_EQ(r.damage, 100) << "a damage tier lives in the tier field, not in the record's damage";
    EXPECT_EQ(rpm[0], row.rpm);
    EXPECT_EQ(damage[0]->MyDamage, row.damage);
    EXPECT_FLOAT_EQ(damage[0]->maxDamage, static_cast<float>(row.damage));
    EXPECT_FLOAT_EQ(aimingRotation, row.aiming);
    EXPECT_EQ(builderUpdates, 1);
    EXPECT_EQ(Count(R"("event":"tier_chosen","weapon":"rifle","level":10,"tier":)" + std::to_string(row.tier)), 1);
  }
}

// The damage steps at 45 and 60 raise the record and the live weapon; 55 opens nothing.
TEST_F(KillEffectTest, DamageStepsAtFortyFiveAndSixtyAndNothingAtFiftyFive) {
  struct Row {
    int reached;
    bool panel;
    int damage;
  };
  for (Row row : {Row{45, true, 120}, Row{60, true, 120}, Row{55, false, 100}}) {
    SCOPED_TRACE(row.reached);
    TearDown();
    SetUp();
    const int from = row.reached - 1;
    // Starts one kill short of the level under test, so the 375 reach it exactly and no further
    // level follows.
    Play(from, KillEffect::XpToNextLevel(from) - 375);
    Shoot(gm->zombieT[0]);
    StepSeconds(0.1f);
    EXPECT_EQ(Shown(ke->LevelPanelObject), row.panel);
    EXPECT_EQ(Shown(ke->DamageObj), row.panel);
    EXPECT_EQ(Time::timeScale(), row.panel ? 0.0f : 1.0f);
    EXPECT_FALSE(ke->IsCalledByZombie);
    const WeaponData r = Saved();
    EXPECT_EQ(r.weaponLevel, row.reached);
    EXPECT_EQ(r.damage, row.damage);
    EXPECT_EQ(damage[0]->MyDamage, row.damage);
    EXPECT_FLOAT_EQ(damage[0]->maxDamage, static_cast<float>(row.damage));
    // Only an open panel has stopped time; after the tap all rows must be running at normal speed.
    if (row.panel) ke->HideTapToPlay();
    EXPECT_EQ(Time::timeScale(), 1.0f);
  }
}

// A fresh weapon in wave 30 passes level 5 and level 10 on one kill: the scopes notice first,
// the tier choice once it is answered, each recorded at its own level.
TEST_F(KillEffectTest, TwoPanelsFromOneKillOpenInTurn) {
  Play(1, 0, 30);
  // 375 times wave 30. Levels 1 to 9 take 8550 of it, which leaves 2700, below the 3000 of level
  // 10.
  Shoot(gm->zombieT[0]);  // 11250 experience
  StepSeconds(0.1f);
  ASSERT_TRUE(Shown(ke->ScopesObj));
  EXPECT_FALSE(Shown(ke->BigUpgrades));
  EXPECT_EQ(Time::timeScale(), 0.0f);
  // Read from memory rather than the file: the level has already reached 10 although the tier
  // choice has not been shown yet.
  EXPECT_EQ(ke->dataOfWeapon->weaponLevel, 10) << "the unlock settled the experience up to 10";
  StepSeconds(0.5f);
  EXPECT_TRUE(Shown(ke->ScopesObj)) << "the second panel waits for the first";
  ke->HideTapToPlay();
  StepSeconds(0.1f);
  ASSERT_TRUE(Shown(ke->BigUpgrades));
  EXPECT_FALSE(Shown(ke->TapToPlay));
  EXPECT_EQ(Time::timeScale(), 0.0f);
  ke->PickWeaponUpgrade(1);
  // Time to show that no third panel follows and that nothing stops the clock again.
  StepSeconds(0.2f);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(Shown(ke->LevelPanelObject));
  const WeaponData r = Saved();
  EXPECT_EQ(r.weaponLevel, 10);
  EXPECT_EQ(r.weaponXP, 11250 - 8550);
  EXPECT_TRUE(r.scopesSection);
  EXPECT_EQ(r.level10, 1);
  EXPECT_FALSE(ke->IsCalledByZombie);
}

// Explosions and laser mines go around the rewards: no overlay, no points, no experience; the
// kills still end the wave.
TEST_F(KillEffectTest, ExplosionKillsGiveNothingButStillEndTheWave) {
  Play(1, 0);
  for (Enemy* e : gm->zombieT) {
    // Marks the zombie dead and starts the ragdoll without DoHit, so no hit source ever reaches
    // the rewards, yet the director still counts the body.
    e->dead = true;
    e->ERC->ActivateRagdollOnMove();
  }
  EXPECT_FALSE(Shown(ke->KillEffectImage->object()));
  // Just past the four seconds between the last kill and the next wave.
  StepSeconds(4.2f);
  EXPECT_EQ(gm->waveCount, 2);
  EXPECT_EQ(SavedPoints(), 400);
  EXPECT_EQ(Saved().weaponXP, 0);
  EXPECT_EQ(Count(R"("event":"points")") + Count(R"("event":"xp")"), 0);
}

// Leaving the app saves the record in memory; give_xp runs an XP sequence without points.
TEST_F(KillEffectTest, PauseSavesTheRecordAndGiveXpLevelsTheEquippedWeapon) {
  Play(1, 0);
  ke->LoadWeaponLevelUI();
  EXPECT_EQ(ke->weaponLevelUI->text, "Level: 1");
  // Changed in memory only, so finding 7 in the file afterwards proves that the pause wrote it.
  ke->dataOfWeapon->weaponXP = 7;
  ke->OnAppPause(true);
  EXPECT_EQ(Saved().weaponXP, 7);

  struct Row {
    const char* line;
    bool ok;
    int level, xp;
  };
  // The rows build on each other. The refused lines keep level 1 with 7; 23 more make 30, exactly
  // level 2 with 0; then 400 less 120 and 270 gives level 4 with 10.
  for (Row row : {Row{"give_xp 0", false, 1, 7}, Row{"give_xp many", false, 1, 7}, Row{"give_xp", false, 1, 7},
                  Row{"give_xp 23", true, 2, 0}, Row{"give_xp 400", true, 4, 10}}) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(Console::Execute(row.line), row.ok);
    const WeaponData r = Saved();
    EXPECT_EQ(r.weaponLevel, row.level);
    EXPECT_EQ(r.weaponXP, row.xp);
  }
  EXPECT_EQ(SavedPoints(), 400) << "experience alone";
}

}  // namespace
}  // namespace gh::test

namespace gh::test {
namespace {

// The floating points: "+50" over the spot where points are given, rising and fading; under the
// points label when the spot is behind the camera.
class FloatingPointsTest : public SceneTest {};

TEST_F(FloatingPointsTest, RiseOverTheSpotAndFadeOrShowUnderThePointsLabel) {
  SceneObject* root = scene->CreateObject("Canvas");
  root->AddComponent<Canvas>();
  // Fills the canvas, so the labels' anchors are fractions of the whole screen: (1, 1) is a corner
  // and 0.5 the middle.
  root->AddComponent<UiRect>()->Stretch();
  auto label = [&](const char* name, Vec2 anchor) {
    SceneObject* o = scene->CreateObject(name, root);
    auto* rect = o->AddComponent<UiRect>();
    rect->SetAnchors(anchor, anchor);
    rect->SetSize(Vec2(240, 80));
    return o->AddComponent<TextLabel>();
  };
  SceneObject* camObj = scene->CreateObject("Eye");
  auto* cam = camObj->AddComponent<Camera>();
  SceneObject* hudObj = scene->CreateObject("HUD");
  // The HUD wakes only once its labels and camera are assigned; its start then hides the floating
  // labels, as checked below.
  hudObj->SetActive(false);
  auto* hud = hudObj->AddComponent<GameHud>();
  hud->PTS_Text = label("Points", Vec2(1, 1));
  hud->floatingPoints = {label("Float0", Vec2(0.5f)), label("Float1", Vec2(0.5f))};
  hud->worldCamera = cam;
  hudObj->SetActive(true);
  Step();
  TextLabel* first = hud->floatingPoints[0];
  EXPECT_FALSE(first->object()->activeSelf());

  // The label is checked with no frame in between, so the event has to reach the HUD during Raise
  // itself.
  GameEvents::Of(*scene).pointsGiven.Raise(50, Vec3(0, 0, 10));  // straight ahead, 10 m
  ASSERT_TRUE(first->object()->activeSelf());
  EXPECT_EQ(first->text, "+50");
  const Vec2 ahead = first->GetComponent<UiRect>()->ScreenCenter();
  // The label aims floatAbove higher than the given spot; the same projection gives the expected
  // place, to within a pixel.
  const Vec3 expected = cam->WorldToScreenPoint(Vec3(0, hud->floatAbove, 10));
  EXPECT_NEAR(ahead.x, expected.x, 1.0f);
  EXPECT_NEAR(ahead.y, expected.y, 1.0f);
  StepSeconds(0.5f);
  EXPECT_GT(first->GetComponent<UiRect>()->ScreenCenter().y, ahead.y) << "rises";
  EXPECT_LT(first->color.a, 1.0f) << "fades";

  // A point behind the camera has no usable screen position, hence the fallback place. The first
  // label is still in flight, so this one must take the second.
  GameEvents::Of(*scene).pointsGiven.Raise(50, Vec3(0, 0, -10));  // behind
  TextLabel* second = hud->floatingPoints[1];
  ASSERT_TRUE(second->object()->activeSelf());
  const Vec2 behind = second->GetComponent<UiRect>()->ScreenCenter();
  const Vec2 pts = hud->PTS_Text->GetComponent<UiRect>()->ScreenCenter();
  EXPECT_NEAR(behind.x, pts.x, 1.0f);
  EXPECT_LT(behind.y, pts.y) << "under the points label";
  // By now the first label has had 1.5 s and the second 1.0 s, and both must be hidden again for
  // reuse.
  StepSeconds(1.0f);
  EXPECT_FALSE(first->object()->activeSelf());
  EXPECT_FALSE(second->object()->activeSelf());
}

}  // namespace
}  // namespace gh::test
