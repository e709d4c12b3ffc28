// The combat power-ups on the real arena scene (its rig, weapons, HUD buttons and counters):
// prices at the edge, rampage's refusal and restore, the terminator's end, the draining label and
// the grenade's price tag.
#include <string>
#include <vector>

#include "../scenes/SceneBuildFixture.h"
#include "defences/UI_ObjectHolder.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "game/GameMode.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Console.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/core/Trace.h"
#include "platform/ui/Widgets.h"
#include "player/Character.h"
#include "player/Movement.h"
#include "weapons/Attachments.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponDamage.h"

namespace gh::test {
namespace {

// Loads the real arena through the scene manager, so prices on buttons, active times and starting
// values come from that scene, while the tests read or assert them instead of setting up their
// own.
class PowerUpsTest : public SceneBuildTest {
 protected:
  void SetUp() override {
    SceneBuildTest::SetUp();
    Trace::CaptureTo(&trace);
    // The points are static and outlast a scene, so they are zeroed before the load.
    SaveDataManager::CollectedPoints = 0;
    SceneManager::LoadNow(2);
    Step(5);
    gm = MyGameManager::Instance;
    ASSERT_NE(gm, nullptr);
    // The build phase hides the power-ups; the fight's start shows them.
    ASSERT_FALSE(gm->ExplosionBulletsButton->object()->activeInHierarchy());
    ASSERT_NE(UI_ObjectHolder::Instance, nullptr);
    // Shows the action buttons without running a fight; the test above has confirmed that they
    // were hidden.
    UI_ObjectHolder::Instance->TurnActionButtons(true);
    ASSERT_NE(gm->character, nullptr);
    weapon = dynamic_cast<Weapon*>(gm->character->equippedWeapon);
    ASSERT_NE(weapon, nullptr);
  }
  void TearDown() override {
    Trace::CaptureTo(nullptr);
    SceneBuildTest::TearDown();
  }
  void SetPoints(int p) { SaveDataManager::CollectedPoints = p; }
  // The last powerup line's ok.
  bool LastOk() const {
    // Searches from the newest line back and stops at the first powerup line. With none traced it
    // returns false, which can't be told from a refusal, so tests also check the points.
    for (auto l = trace.rbegin(); l != trace.rend(); ++l)
      if (l->find("\"event\":\"powerup\"") != std::string::npos) return l->find("\"ok\":true") != std::string::npos;
    return false;
  }
  // The weapon's own magazine if it has one, otherwise the one its attachment manager reports as
  // equipped.
  MagazineBehaviour* Magazine() const {
    return weapon->GetMagazine() ? weapon->GetMagazine() : weapon->attachmentManager->GetEquippedMagazineBehaviour();
  }

  std::vector<std::string> trace;
  MyGameManager* gm = nullptr;
  Weapon* weapon = nullptr;
};

TEST_F(PowerUpsTest, EachPurchaseGoesThroughAtExactlyItsPriceAndIsRefusedOnePointShort) {
  // Calls the purchase methods directly with a price of the test's choosing, so the prices set on
  // the buttons play no part.
  auto buy = [this](std::string_view kind, int price) {
    if (kind == "explosive") gm->BuyExplosionBullets(price);
    if (kind == "rampage") gm->BuyRampage(price);
    if (kind == "terminator") gm->BuyTerminator(price);
    if (kind == "grenade") gm->BuyGrenade(price);
  };
  // A grenade already in hand blocks the purchase, so the count starts at zero.
  gm->character->grenadeCount = 0;
  for (std::string_view kind : {"explosive", "rampage", "terminator", "grenade"}) {
    SCOPED_TRACE(kind);
    // With 100 points, a price of 101 is one short and must take nothing, while a price of 100
    // must leave exactly 0.
    SetPoints(100);
    buy(kind, 101);
    EXPECT_FALSE(LastOk());
    EXPECT_EQ(SaveDataManager::CollectedPoints, 100);
    buy(kind, 100);
    EXPECT_TRUE(LastOk());
    EXPECT_EQ(SaveDataManager::CollectedPoints, 0);
    // Paid for and stored at once.
    SaveDataManager::CollectedPoints = -1;
    // The value in memory was just spoiled with -1, so the 0 below can only come from storage.
    SaveDataManager::LoadCollectedPoints();
    EXPECT_EQ(SaveDataManager::CollectedPoints, 0);
  }
  EXPECT_TRUE(weapon->GetComponent<WeaponDamageController>()->isExplosionProjectile);
  EXPECT_EQ(gm->character->grenadeCount, 1);
  // A running power-up cannot be bought again, whatever the points.
  SetPoints(1000);
  // The explosive bullets from the loop are still running, as no time has been stepped since.
  gm->BuyExplosionBullets(100);
  EXPECT_FALSE(LastOk());
  EXPECT_EQ(SaveDataManager::CollectedPoints, 1000);
}

TEST_F(PowerUpsTest, RampageIsRefusedWhileReloadingAndPutsSevenAndSixtyBackAfterItsTime) {
  SetPoints(500);
  gm->character->reloading = true;
  gm->BuyRampage(100);
  EXPECT_FALSE(LastOk());
  EXPECT_EQ(SaveDataManager::CollectedPoints, 500);
  // A refusal must not use up the rampage: it can be bought as soon as the reload is over.
  EXPECT_TRUE(gm->canBuyOnFire);
  gm->character->reloading = false;

  // Two odd amounts that a refill would not produce by chance, so the check at the end proves a
  // restore.
  weapon->ammunitionCurrent = 7;
  Magazine()->ammunitionTotal = 60;
  gm->BuyRampage(100);
  ASSERT_TRUE(LastOk());
  EXPECT_EQ(weapon->ammunitionCurrent, 999);
  EXPECT_EQ(weapon->GetAmmunitionTotal(), 999);
  // The shot comes off the rampage's 999, and must not be taken from the 7 that are put back
  // later.
  weapon->Fire(1);
  EXPECT_EQ(weapon->ammunitionCurrent, 998);
  // Stops half a second before the end; the following second ends half a second after it.
  StepSeconds(gm->onFireActiveTime - 0.5f);
  EXPECT_GT(weapon->ammunitionCurrent, 900);
  StepSeconds(1.0f);
  EXPECT_EQ(weapon->ammunitionCurrent, 7);
  EXPECT_EQ(weapon->GetAmmunitionTotal(), 60);
  EXPECT_TRUE(gm->canBuyOnFire);
}

TEST_F(PowerUpsTest, TheTerminatorEndsAtAHundredHealthFromBelowAndAboveAndHalvesTheSpeedsAgain) {
  // Read once before the loop, so a speed left doubled by the first round would show in the
  // second.
  const float walking = gm->MVMNT->speedWalking;
  // One value under 100 and one over it: the end sets the health to 100, which heals in one case
  // and takes away in the other.
  for (int endHp : {40, 300}) {
    SCOPED_TRACE(endHp);
    SetPoints(500);
    gm->BuyTerminator(100);
    ASSERT_TRUE(LastOk());
    EXPECT_EQ(gm->PGM->currentHp, 350);
    EXPECT_FLOAT_EQ(gm->MVMNT->speedWalking, walking * 2);
    EXPECT_TRUE(gm->terminatorVignette->object()->activeSelf());
    StepSeconds(1);
    gm->PGM->currentHp = endHp;
    // One second has already passed, so this goes a full second beyond the active time.
    StepSeconds(gm->terminatorActiveTime);
    EXPECT_EQ(gm->PGM->currentHp, 100);
    EXPECT_FLOAT_EQ(gm->MVMNT->speedWalking, walking);
    EXPECT_TRUE(gm->canBuyTerminator);
    // The vignette is given another half second to disappear, later than the speeds and health are
    // put back.
    StepSeconds(0.5f);
    EXPECT_FALSE(gm->terminatorVignette->object()->activeSelf());
  }
}

TEST_F(PowerUpsTest, TheSecondsLabelDrainsFromFourteenToZeroAndTheIconComesBack) {
  SetPoints(500);
  // The figures below are worked out for 15 s, so a different time in the scene stops the test
  // here.
  ASSERT_FLOAT_EQ(gm->explosionBulletsActiveTime, 15);
  gm->BuyExplosionBullets(100);
  ASSERT_TRUE(LastOk());
  Step(1);
  // After one frame slightly less than 15 s is left, and the label drops the fraction: 14.
  EXPECT_EQ(gm->ExplosionBulletsCounterText->text, "14s");
  EXPECT_TRUE(gm->ExplosionBulletsCounter->object()->activeSelf());
  EXPECT_FALSE(gm->ExplosionBulletsIcon->activeSelf());
  StepSeconds(14.5f);
  EXPECT_EQ(gm->ExplosionBulletsCounterText->text, "0s");
  // Half a second of 15 is left, a fill of about 0.033.
  EXPECT_NEAR(gm->ExplosionBulletsCounter->fillAmount, 0.5f / 15, 0.01f);
  StepSeconds(1);
  EXPECT_TRUE(gm->canBuyExplosionBullets);
  EXPECT_TRUE(gm->ExplosionBulletsIcon->activeSelf());
  EXPECT_FALSE(gm->ExplosionBulletsCounter->object()->activeSelf());
  // The weapon held at purchase had the effect for the whole time, and now has it no more.
  EXPECT_FALSE(weapon->GetComponent<WeaponDamageController>()->isExplosionProjectile);
}

TEST_F(PowerUpsTest, TappingTheGrenadeButtonWhileHoldingOneShowsThePriceTagAndTakesNothing) {
  SetPoints(1000);
  gm->character->grenadeCount = 1;
  gm->priceObject->SetActive(false);
  // Goes through the button, so the price is the one the scene gave it.
  gm->GrenadeButton->onClick.Invoke();
  EXPECT_FALSE(LastOk());
  EXPECT_TRUE(gm->priceObject->activeSelf());
  EXPECT_EQ(SaveDataManager::CollectedPoints, 1000);
  EXPECT_EQ(gm->character->grenadeCount, 1);
  // Out of grenades, the same tap buys one and hides the tag.
  gm->character->grenadeCount = 0;
  gm->GrenadeButton->onClick.Invoke();
  EXPECT_TRUE(LastOk());
  EXPECT_EQ(gm->character->grenadeCount, 1);
  EXPECT_FALSE(gm->priceObject->activeSelf());
  // Only a drop is checked, since the price belongs to the scene and not to this test.
  EXPECT_LT(SaveDataManager::CollectedPoints, 1000);
}

TEST_F(PowerUpsTest, TheConsoleGivesPointsAndBuysThroughTheButtons) {
  // The build phase shows no power-ups: a tap there does nothing.
  SceneObject* perks = gm->ExplosionBulletsButton->object()->parent();
  perks->SetActive(false);
  SaveDataManager::CollectedPoints = 1000;
  // False here means that the tap could not be made, which differs from a purchase that is tried
  // and refused.
  EXPECT_FALSE(Console::Execute("buy explosive"));
  EXPECT_EQ(SaveDataManager::CollectedPoints, 1000);
  perks->SetActive(true);  // as the fight's start shows them
  SaveDataManager::CollectedPoints = 0;
  ASSERT_TRUE(Console::Execute("give_points 400"));
  EXPECT_EQ(SaveDataManager::CollectedPoints, 400);
  // The command succeeds because the button was tapped; the purchase itself is refused with 400
  // points in hand.
  EXPECT_TRUE(Console::Execute("buy terminator"));
  EXPECT_FALSE(LastOk());  // 500 asked
  EXPECT_TRUE(Console::Execute("buy explosive"));
  EXPECT_TRUE(LastOk());
  // 400 - 300: only the explosive bullets were paid for.
  EXPECT_EQ(SaveDataManager::CollectedPoints, 100);
  EXPECT_FALSE(Console::Execute("buy shield"));
  EXPECT_FALSE(Console::Execute("give_points lots"));
}

TEST_F(PowerUpsTest, InKeyboardPlayTheNumberKeysTapTheButtonsAndNotWhileFrozen) {
  ASSERT_FALSE(gm->touchControlls) << "the arena table plays with keyboard and mouse";
  // Lives on the stack, so it is taken out of the engine again at the end of the test, before it
  // goes out of scope.
  Input input;
  Engine::AddService(&input);
  SetPoints(2000);
  // A frame with the key down and one with it up, so that the next press counts as new.
  auto press = [&](const char* key) {
    input.KeyByName(key, true);
    Step(1);
    input.KeyByName(key, false);
    Step(1);
  };
  // Frames still run at a time scale of zero, so the key does arrive and must be ignored.
  Time::SetTimeScale(0);  // a panel is open
  press("7");
  EXPECT_TRUE(gm->canBuyTerminator);
  Time::SetTimeScale(1);
  press("7");
  EXPECT_FALSE(gm->canBuyTerminator);
  press("5");
  EXPECT_FALSE(gm->canBuyExplosionBullets);
  // 1200 are left: 500 for the terminator and 300 for the explosive bullets, with nothing taken by
  // the frozen press.
  EXPECT_EQ(SaveDataManager::CollectedPoints, 2000 - 500 - 300);
  Engine::RemoveService(&input);
}

TEST_F(PowerUpsTest, ABazookaNotReadyFadesItsNoticeInAndOutAgain) {
  CanvasGroup* notice = gm->bazookaInfoGRP;
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->object()->activeSelf());
  GameMode::Of(*SceneManager::current()).bazookaCooldownNotice.Raise();
  // Past the 0.3 s fade, so the notice is fully shown; a second later, at 1.4 s, the 1.3 s it
  // takes in all are over.
  StepSeconds(0.4f);
  EXPECT_TRUE(notice->object()->activeSelf());
  EXPECT_NEAR(notice->alpha, 1, 1e-3f);
  StepSeconds(1.0f);
  EXPECT_FALSE(notice->object()->activeSelf()) << "1 s shown, 0.3 s fading";
}

}  // namespace
}  // namespace gh::test
