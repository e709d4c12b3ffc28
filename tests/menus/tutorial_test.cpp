// The shop's first-run tutorial on the shop as the game builds it, with real save files in a
// temporary folder: the wipe of every start until it is completed, the six taps on the hand,
// the blocker, and nothing of it once completed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/TutorialManager.h"
#include "menus/ShopKeys.h"
#include "menus/ShopManager.h"
#include "menus/ShopParts.h"
#include "persistence/FileManager.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/ui/UI.h"
#include "platform/ui/Widgets.h"
#include "scenes/ShopScene.h"

#include "MenuTest.h"

namespace gh::test {
namespace {

namespace fs = std::filesystem;

// Start loads the shop with its tutorial, and the tests then tap the hand through the scene's UI,
// so anything lying over it can refuse the tap. Progress shows in stepValue, in the tutorial_step
// trace lines and in the save files. A test that needs earlier progress or a completed tutorial
// has to store it before Start, because the first load already decides between wiping and
// skipping.
class TutorialTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // Static state outlives a test; this makes each one begin with the tutorial not completed.
    SaveDataManager::isTutorialCompleted = false;
    PrimarySecondaryButton::CanChangeTypeNow = true;
    SceneManager::Register(kShopScene, "Shop", [this](Scene& s) { parts = BuildShopWithTutorial(s); });
    // The last step leaves for the game, so a scene has to be registered for it even if it is
    // empty.
    SceneManager::Register(kGameScene, "Game", [](Scene&) {});
  }

  // A start of the shop: built, its first frame run.
  void Start() {
    parts = {};
    // Steps and Loads count from here, so a second Start within a test does not see the lines of
    // the first.
    trace.clear();
    SceneManager::LoadNow(kShopScene);
    ASSERT_NE(parts.tutorial, nullptr);
    tutorial = parts.tutorial;
    shop = parts.shop;
    Step(1);
  }
  // A finger on the hand, as the input script taps it.
  bool TapHand() { return SceneManager::current()->ui().Tap(parts.tutorialHand->object()->Path()); }
  // Taps, then lets the hand arrive.
  void Tap() {
    ASSERT_TRUE(TapHand());
    // 0.35 s, a little longer than the hand's move. During the move taps are ignored, so a shorter
    // wait would lose the next one.
    Step(35);
  }
  bool Exists(const char* file) const { return fs::exists(dir_ / "data" / file); }
  // The action is matched with its closing quote, so a name that is only the beginning of another
  // does not count.
  int Steps(const std::string& action) const {
    return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const std::string& l) {
      return l.find("\"tutorial_step\"") != std::string::npos && l.find("\"action\":\"" + action + "\"") != std::string::npos;
    }));
  }
  int Loads(int index) const {
    return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const std::string& l) {
      return l.find("\"scene_loaded\",\"index\":" + std::to_string(index)) != std::string::npos;
    }));
  }
  // Progress of an earlier player: points, a bought skin, an owned weapon and a loadout.
  void StoreProgress() {
    SaveDataManager::CollectedPoints = 777;
    SaveDataManager::pointsFirstTime = true;
    SaveDataManager::SaveCollectedPoints(true);
    SaveDataManager::skinIDs = {2};
    SaveDataManager::SaveBuyData();
    WeaponData d;
    d.weaponID = 5;
    d.isWeaponUnlocked = true;
    // Drops the collection held in memory, so that weapons left by an earlier test are not written
    // along with this one.
    SaveDataManager::bundleCollection.reset();
    SaveDataManager::SaveWeaponData(d);
    SaveDataManager::SaveWeaponSelectionPrimarySecondary(5, true);
    SaveDataManager::SaveWeaponSelectionPrimarySecondary(9, false);
    SaveDataManager::SaveWeaponSelectionData(1, 9);  // the customisation screen's own store
  }

  ShopSceneParts parts;
  TutorialManager* tutorial = nullptr;
  ShopManager* shop = nullptr;
};

// The wipe has to reach memory as well as the disk: the points are back at the grant and skinIDs
// is empty, although StoreProgress had filled both.
TEST_F(TutorialTest, AFirstStartWipesTheProgressAndBlocksAllButTheHand) {
  StoreProgress();
  Start();
  for (const char* f : TutorialManager::kWipedFiles)
    if (std::string(f) != "CollectionData") {
      EXPECT_FALSE(Exists(f)) << f;
    }
  EXPECT_TRUE(Exists("WeaponSelection")) << "the customisation screen's store is not the tutorial's";
  EXPECT_EQ(SaveDataManager::CollectedPoints, 32000) << "the first-run grant again, not the 777 of before";
  EXPECT_TRUE(SaveDataManager::skinIDs.empty());
  EXPECT_EQ(Steps("wiped"), 1);
  EXPECT_TRUE(Shown(tutorial->bgNonClickable));
  EXPECT_TRUE(Shown(tutorial->TutorialHandObject));
  EXPECT_FALSE(Shown(tutorial->StatsPanel));
  EXPECT_FALSE(tutorial->PSB->enabled()) << "the 3D switch waits for its step";
  EXPECT_FALSE(parts.keys->enabled()) << "no keyboard way round the blocker";
  // The wait makes the taps below meaningful: after 1.5 s it is the tutorial's blocker that
  // refuses them, not the cover of the opening scene.
  Step(150);  // the shop's reveal has passed
  UI& ui = SceneManager::current()->ui();
  EXPECT_FALSE(ui.Tap("Canvas/Top/ArrowRight")) << "the blocker swallows taps outside the tutorial";
  EXPECT_FALSE(ui.Tap("Canvas/Buttons/Play"));
  EXPECT_TRUE(shop->isPrimary);
  EXPECT_EQ(Steps("pick_primary"), 0);
}

// The step is taken at the tap, while the hand still has to travel. A second tap on the way
// reaches the hand but is traced as ignored, and stepValue stays at 1.
TEST_F(TutorialTest, TwoTapsWithinTheHandsMoveMakeOneStep) {
  Start();
  Step(150);
  ASSERT_TRUE(TapHand());
  Step(10);  // 0.1 s: the hand is on its way to the buy button
  EXPECT_FALSE(tutorial->canClickAgain);
  ASSERT_TRUE(TapHand()) << "the hand is still the tap target";
  EXPECT_EQ(tutorial->stepValue, 1);
  EXPECT_EQ(Steps("ignored"), 1);
  EXPECT_FALSE(Exists("BundleCollection")) << "nothing bought by the second tap";
  // With the 10 frames before it this makes 31, just over the 0.3 s after which taps count again.
  Step(21);  // 0.31 s after the first tap
  EXPECT_TRUE(tutorial->canClickAgain);
  UiRect* hand = tutorial->TutorialHandObject->GetComponent<UiRect>();
  // Centres are compared on screen, with less than one pixel allowed between them.
  EXPECT_LT(glm::length(hand->ScreenCenter() - tutorial->buyPosition->ScreenCenter()), 1.0f) << "it points at the buy button";
  Tap();
  EXPECT_EQ(tutorial->stepValue, 2);
  EXPECT_TRUE(Exists("BundleCollection")) << "the second step bought the primary";
}

TEST_F(TutorialTest, SixTapsBuyAPrimaryAndASecondarySaveCompletionAndPlay) {
  Start();
  Step(150);
  const UiRect* hand = tutorial->TutorialHandObject->GetComponent<UiRect>();
  // Each row pairs the action a tap carries out with the place the hand points at afterwards,
  // which is where the next tap belongs. The sixth tap has no next place and is checked apart from
  // the loop.
  struct Want {
    const char* action;
    UiRect* pointsAt;
  } steps[] = {{"pick_primary", tutorial->buyPosition}, {"buy_primary", tutorial->switchPosition},
               {"switch", tutorial->startPosition},    {"pick_secondary", tutorial->buyPosition},
               {"buy_secondary", tutorial->playPosition}};
  for (const Want& w : steps) {
    SCOPED_TRACE(w.action);
    Tap();
    EXPECT_EQ(Steps(w.action), 1);
    EXPECT_LT(glm::length(hand->ScreenCenter() - w.pointsAt->ScreenCenter()), 1.0f);
    EXPECT_FALSE(SaveDataManager::isTutorialCompleted);
  }
  EXPECT_TRUE(Shown(tutorial->StatsPanel));
  // Hints are indexed by the steps already done, so after five taps the sixth hint shows.
  EXPECT_EQ(tutorial->hintText->text, tutorial->hints.at(5)) << "the hint says what the next tap does";
  EXPECT_FALSE(shop->isPrimary) << "the third step showed the secondary list";
  EXPECT_TRUE(tutorial->PSB->enabled() == false);
  EXPECT_FALSE(tutorial->PSBCollider->enabled()) << "the switch's collider stays off after the second step";
  // Both purchases come out of the first grant: 32000 - 1600 - 1400 = 29000.
  EXPECT_EQ(SaveDataManager::CollectedPoints, 32000 - 1600 - 1400);
  ASSERT_TRUE(SaveDataManager::LoadSelectionData(true));
  EXPECT_EQ(SaveDataManager::LoadSelectionData(true)->primaryWeaponID, 0);
  ASSERT_TRUE(SaveDataManager::LoadSelectionData(false));
  EXPECT_EQ(SaveDataManager::LoadSelectionData(false)->secondaryWeaponID, 8);
  // Completion is stored only by the sixth tap, so quitting before it makes the next start wipe
  // again.
  EXPECT_FALSE(Exists("Tutorial"));

  Tap();
  EXPECT_TRUE(SaveDataManager::isTutorialCompleted);
  EXPECT_TRUE(Exists("Tutorial"));
  EXPECT_TRUE(SaveDataManager::LoadTutorialData());
  EXPECT_EQ(Steps("play"), 1);
  EXPECT_FALSE(TapHand()) << "the shop's cover is over everything as it leaves";
  // Called directly, since the covered hand can no longer be tapped; stepValue must not go beyond
  // 6.
  tutorial->MoveToCurrentPosition();
  EXPECT_EQ(tutorial->stepValue, 6) << "nothing after the last step";
  // Together with the 35 frames inside Tap this gives the cover 1.75 s to close and the game to
  // load.
  Step(140);
  EXPECT_EQ(Loads(kGameScene), 1) << "play leaves for the game after the dissolve";
}

TEST_F(TutorialTest, QuittingMidwayWipesAgainAndTheNextStartBeginsAtStepOne) {
  Start();
  Step(150);
  // Three taps pick a primary, buy it and switch the list, which leaves a purchase and a stored
  // selection for the next start to remove.
  Tap();
  Tap();
  Tap();
  ASSERT_EQ(SaveDataManager::CollectedPoints, 32000 - 1600);
  // Proves that the file was there, so its absence after the second start is the work of the wipe.
  ASSERT_TRUE(Exists("WP"));
  // The app is quit here; the next start opens the shop again.
  Engine::Reset();
  Start();
  EXPECT_EQ(tutorial->stepValue, 0);
  EXPECT_FALSE(Exists("WP"));
  EXPECT_FALSE(Exists("BundleCollection"));
  EXPECT_EQ(SaveDataManager::CollectedPoints, 32000);
  EXPECT_TRUE(Shown(tutorial->TutorialHandObject));
  Step(150);
  Tap();
  EXPECT_EQ(Steps("pick_primary"), 1);
  EXPECT_EQ(shop->pickedWeaponID, 0);
}

// The same progress as in the wipe test, but with completion stored before the start: each file
// must survive and the shop must keep its own controls.
TEST_F(TutorialTest, OnceCompletedNothingIsDeletedAndNoHandShows) {
  StoreProgress();
  SaveDataManager::SaveTutorialData();
  Start();
  for (const char* f : TutorialManager::kWipedFiles) EXPECT_TRUE(Exists(f)) << f;
  EXPECT_FALSE(Shown(tutorial->TutorialHandObject));
  EXPECT_FALSE(Shown(tutorial->bgNonClickable));
  EXPECT_FALSE(tutorial->enabled());
  EXPECT_TRUE(tutorial->PSB->enabled());
  EXPECT_TRUE(parts.keys->enabled());
  EXPECT_EQ(Steps("skipped"), 1);
  EXPECT_EQ(Steps("wiped"), 0);
  Step(150);
  EXPECT_EQ(SaveDataManager::CollectedPoints, 777);
  // The same tap is refused in the first-start test; here it reaches the arrow and flips the list.
  EXPECT_TRUE(SceneManager::current()->ui().Tap("Canvas/Top/ArrowRight")) << "the shop takes taps";
  EXPECT_FALSE(shop->isPrimary);
}

}  // namespace
}  // namespace gh::test
