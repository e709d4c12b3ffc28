// The shop scene as the game builds it (the real weapon table, the real attachment managers),
// its saves in a temporary folder, stepped by the real frame loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "SceneTest.h"
#include "menus/ShopManager.h"
#include "menus/ShopParts.h"
#include "persistence/SaveDataManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Widgets.h"
#include "scenes/ShopScene.h"
#include "weapons/WeaponDamage.h"

#include "MenuTest.h"

namespace gh::test {
namespace {

namespace fs = std::filesystem;

// Each test arranges state through save files and statics, loads the shop, then drives it by
// calling its methods or by feeding input. Nothing moves on its own: time passes only through
// Step. Results are read back in three places that have to agree: the widgets, the files under
// dir_ / "data" and the trace lines. Data saved before a load reaches the scene, which is why Own
// and SetPoints come ahead of Visit.
class ShopTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // The flag is static and outlives scenes, so a value left by an earlier test would carry over
    // without this.
    PrimarySecondaryButton::CanChangeTypeNow = true;
    // The builder writes into this fixture on each load, so one registration serves every Visit
    // and Own of a test.
    SceneManager::Register(kShopScene, "Shop", [this](Scene& s) { parts = BuildShop(s); });
  }

  // A visit: the scene is built and its first frame has run.
  void Visit() {
    // Emptied first, so that the assertion below fails if the load did not run the builder,
    // instead of passing on a pointer to the previous scene.
    parts = {};
    SceneManager::LoadNow(kShopScene);
    ASSERT_NE(parts.shop, nullptr);
    shop = parts.shop;
    Step(1);
  }
  // Past the selection pick and the silent first second.
  void Settle() { Step(110); }

  // A weapon's id is also its position in the list; at() throws for an id outside it.
  WeaponUIDataHolder* Entry(int id) { return shop->AllWeaponsUI.at(static_cast<std::size_t>(id)); }
  // Stores a weapon as owned with its first record changed by `edit`.
  template <class F> void Own(int id, F edit) {
    SceneManager::LoadNow(kShopScene);  // the entries carry the configured records
    // Read through parts, because shop is set only by Visit and may be null here. The record is a
    // copy, so the edit reaches the next scene through the save file and not through the live
    // entry.
    WeaponData d = parts.shop->AllWeaponsUI.at(static_cast<std::size_t>(id))->DataOfThisWeapon;
    edit(d);
    SaveDataManager::SaveWeaponData(d);
  }
  int Count(const std::string& event) const {
    return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const std::string& l) {
      return l.find("\"event\":\"" + event + "\"") != std::string::npos;
    }));
  }
  // A plain substring search over the trace lines, so the piece has to match the key order and
  // spacing of the written JSON. Lines pile up across visits until a test clears them.
  bool Traced(const std::string& piece) const {
    return std::any_of(trace.begin(), trace.end(), [&](const std::string& l) { return l.find(piece) != std::string::npos; });
  }
  // The renderer sits on the weapon's second child. The raw pointer is returned so that tests can
  // compare materials by identity, not by look.
  Material* BodySlot0(int id) {
    auto* body = shop->AllWeapons.at(static_cast<std::size_t>(id))->transform().GetChild(1)->object()->GetComponent<MeshRenderer>();
    return body->materials.at(0).get();
  }

  // Refilled on each shop load; a pointer taken from it earlier still refers to the earlier scene.
  ShopSceneParts parts;
  ShopManager* shop = nullptr;
};

// The save folder holds no points here, so the visit makes the first grant of 32000.
TEST_F(ShopTest, FirstVisitGrantsPointsShowsEverythingLockedAndPricesAPickedWeapon) {
  PrimarySecondaryButton::CanChangeTypeNow = false;  // as a visit left with a panel open leaves it
  Visit();
  EXPECT_TRUE(PrimarySecondaryButton::CanChangeTypeNow);
  Settle();
  EXPECT_EQ(SaveDataManager::CollectedPoints, 32000);
  EXPECT_EQ(shop->isPrimary, true);
  EXPECT_EQ(shop->PrimaryTitleText->text, "Primary Weapon");
  TextLabel* label = APointsRealtimeUpdate::Instance->PointsText;
  EXPECT_EQ(label->text, "Pts: 32000");
  for (WeaponUIDataHolder* e : shop->AllWeaponsUI) {
    EXPECT_TRUE(e->LockObject->activeSelf()) << e->object()->name;
    EXPECT_FALSE(e->UnlockObject->activeSelf()) << e->object()->name;
  }
  EXPECT_EQ(shop->lastHighlightedImage, nullptr) << "nothing is picked";
  EXPECT_FALSE(Shown(shop->BuyBTN));
  // Ids 12 and 13 exist as entries but stay hidden, since only the secondary list offers them.
  for (int id = 0; id < 14; ++id) EXPECT_EQ(Shown(Entry(id)->object()), id < 12) << "the primary list holds ids 0..11";

  shop->PickWeapon(Entry(0));
  // For a weapon not owned the buy button takes the place of the skins and customise buttons;
  // after a purchase the three swap.
  EXPECT_TRUE(Shown(shop->BuyBTN));
  EXPECT_EQ(shop->BuyBtnPriceText->text, "1600 PTS");
  EXPECT_FALSE(Shown(shop->SkinsBTN));
  EXPECT_FALSE(Shown(shop->CustomizeBTN));
  EXPECT_EQ(shop->WeaponNameMainTitleUI->text, "Ranger");
  EXPECT_TRUE(shop->AllWeapons[0]->object()->activeSelf());
  EXPECT_FALSE(fs::exists(dir_ / "data" / "WP")) << "picking a weapon not owned stores no selection";
}

// The rows sit on both sides of the price of 1600: exactly enough leaves 0, one point short is
// refused and keeps 1599, and 5000 leaves 3400.
TEST_F(ShopTest, BuyingNeedsThePriceAndLeavesTheRest) {
  struct Case {
    int points;
    bool ok;
    int left;
  } cases[] = {{1600, true, 0}, {1599, false, 1599}, {5000, true, 3400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    // Without this the weapon bought in the 1600 row would already be owned in the 1599 row.
    fs::remove_all(dir_ / "data");
    // The first row's successful purchase line would otherwise satisfy the check of the 5000 row.
    trace.clear();
    // Stored ahead of the visit, so the shop opens with these points and not with the first grant.
    SetPoints(c.points);
    Visit();
    Settle();
    shop->PickWeapon(Entry(0));  // 1600 PTS
    shop->BuyWeapon();
    EXPECT_EQ(SaveDataManager::CollectedPoints, c.left);
    // Overwrites the value in memory with the stored one, so the second comparison is about the
    // file.
    SaveDataManager::LoadCollectedPoints();
    EXPECT_EQ(SaveDataManager::CollectedPoints, c.left) << "the file holds the points";
    EXPECT_EQ(SaveDataManager::LoadSavedWeaponData(0) != nullptr, c.ok);
    EXPECT_EQ(Entry(0)->LockObject->activeSelf(), !c.ok);
    EXPECT_EQ(Shown(shop->BuyBTN), !c.ok);
    EXPECT_EQ(Shown(shop->SkinsBTN), c.ok);
    // A refused purchase is traced too, with ok false, so both outcomes leave a line to look for.
    EXPECT_TRUE(Traced(std::string(R"("event":"purchase","what":"weapon:Ranger","price":1600,"ok":)") +
                       (c.ok ? "true" : "false")));
    // Buying also stores the weapon as the selection of the list on show; a refused purchase must
    // leave no selection behind.
    EXPECT_EQ(SaveDataManager::LoadSelectionData(true).has_value(), c.ok);
  }
}

TEST_F(ShopTest, TheBoughtWeaponIsThePrimaryAndTheNextVisitPicksItAfterFiftyMilliseconds) {
  Visit();
  Settle();
  shop->PickWeapon(Entry(3));
  shop->BuyWeapon();
  // The result is an optional, so the test has to stop here if it is empty, before the next line
  // dereferences it.
  ASSERT_TRUE(SaveDataManager::LoadSelectionData(true));
  EXPECT_EQ(SaveDataManager::LoadSelectionData(true)->primaryWeaponID, 3);
  EXPECT_TRUE(Traced(R"("event":"selection","slot":"primary","id":3)"));

  Visit();  // the first frame has run at 0.01 s
  Step(3);  // 0.04 s after it
  EXPECT_EQ(shop->lastHighlightedImage, nullptr);
  EXPECT_FALSE(shop->AllWeapons[3]->object()->activeSelf());
  // These two frames carry the scene past the fifty milliseconds, and the stored weapon gets
  // picked without a call from the test.
  Step(2);
  EXPECT_EQ(shop->pickedWeaponID, 3);
  EXPECT_EQ(shop->lastHighlightedImage, Entry(3)->highlightImage);
  EXPECT_TRUE(shop->AllWeapons[3]->object()->activeSelf());
  EXPECT_TRUE(Shown(shop->SkinsBTN));
  EXPECT_FALSE(Shown(shop->BuyBTN));
}

// Entry 9 is in both lists, 7 only in the primary one. Each call of ShowPrimarySecondaryWeapons
// flips the list, so the three calls lead to secondary, back to primary, and to secondary again.
TEST_F(ShopTest, AWeaponOfBothListsIsHiddenInTheOtherOnceStored) {
  Visit();
  Settle();
  EXPECT_TRUE(Shown(Entry(9)->object())) << "in the primary list";
  shop->ShowPrimarySecondaryWeapons();
  EXPECT_TRUE(Shown(Entry(9)->object())) << "and in the secondary list";
  EXPECT_FALSE(Shown(Entry(7)->object()));
  EXPECT_EQ(shop->PrimaryTitleText->text, "Secondary Weapon");

  shop->ShowPrimarySecondaryWeapons();
  shop->PickWeapon(Entry(9));
  // The primary list is showing, so the purchase stores 9 as the primary weapon. That stored
  // choice is what hides it after the next flip.
  shop->BuyWeapon();
  shop->ShowPrimarySecondaryWeapons();
  EXPECT_FALSE(Shown(Entry(9)->object())) << "the stored primary is not offered as secondary";
  // The neighbours stay visible: only the stored weapon is taken out, not the whole overlap of the
  // lists.
  EXPECT_TRUE(Shown(Entry(8)->object()));
  EXPECT_TRUE(Shown(Entry(10)->object()));
}

// Two weapons are involved: the bonuses come from weapon 0, stored as primary, while the figures
// they are added to belong to weapon 1, which is picked.
TEST_F(ShopTest, StatsShowTheBonusesOfTheWeaponStoredForTheList) {
  Own(0, [](WeaponData& d) {
    // Set by hand so that the speed bonus is a round number: (1000 - 600) / 5 = 80.
    d.attackSpeed = 600;
    d.level10 = 3, d.level20 = 1, d.level30 = 2;
  });
  SaveDataManager::SaveWeaponSelectionPrimarySecondary(0, true);
  Visit();
  Settle();
  shop->PickWeapon(Entry(1));  // Hornet, not owned: damage 26, recoil 2, speed 850, reload 1.1
  // The texts include the bonuses: 26 damage becomes 46, and recoil 2 drops to 1.8.
  EXPECT_EQ(shop->damageText->text, "46");
  EXPECT_EQ(shop->recoilText->text, "1.8");
  EXPECT_EQ(shop->rangeText->text, "1.3");
  EXPECT_EQ(shop->fireRateText->text, "930") << "850 + (1000 - 600) / 5";
  Step(40);
  // The bars leave the bonuses out: 26 / 1000 = 0.026 for damage, 850 / 2000 = 0.425 for fire rate
  // and 1.1 / 2 = 0.55 for the range bar. With its bonus the damage bar would stand at 0.046.
  EXPECT_FLOAT_EQ(shop->damageFill->fillAmount, 0.026f);
  EXPECT_FLOAT_EQ(shop->fireRateFill->fillAmount, 0.425f);
  EXPECT_FLOAT_EQ(shop->rangeFill->fillAmount, 0.55f);
  const WeaponDataPtr stored = SaveDataManager::LoadSavedWeaponData(0);
  EXPECT_EQ(stored->damage, 40) << "the bonuses never change the record";
}

// The white stars follow level / 50 + 1 in whole numbers, up to three: 49 gives 1, 50 gives 2, 100
// gives 3, and 180 stays at 3 where the formula alone would give 4.
TEST_F(ShopTest, StarsCountFiftyLevelsEach) {
  struct Case {
    int level, white;
  } cases[] = {{1, 1}, {49, 1}, {50, 2}, {99, 2}, {100, 3}, {180, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    fs::remove_all(dir_ / "data");
    Own(0, [&](WeaponData& d) { d.weaponLevel = c.level; });
    Visit();
    shop->PickWeapon(Entry(0));
    int white = 0;
    // A star counts as lit only if its colour is exactly opaque white.
    for (Image* s : shop->weaponStars) white += s->color == Color(1, 1, 1, 1) ? 1 : 0;
    EXPECT_EQ(white, c.white);
  }
}

TEST_F(ShopTest, ClicksOfTheFirstSecondAreSilent) {
  Visit();
  Audio& audio = Engine::services().audio();
  // Only one frame has run, so this click falls within the silent second.
  shop->PickWeapon(Entry(0));
  Step(1);
  EXPECT_EQ(audio.playingVoices(), 0);
  // With the two frames before it this makes 102 frames, about 1.02 s, just past the silent
  // second.
  Step(100);
  shop->PickWeapon(Entry(1));
  Step(1);
  EXPECT_EQ(audio.playingVoices(), 1);
  // The pitch is held to a range, so any value from 0.8 to 1.3 passes.
  EXPECT_GE(shop->AsClick->pitch(), 0.8f);
  EXPECT_LE(shop->AsClick->pitch(), 1.3f);
}

// The order matters: preview and leave without buying, then buy with exactly the price, then try a
// third skin with no points. Each stage compares the material on the model with the skin id in the
// stored record, because a preview may change the first but never the second.
TEST_F(ShopTest, ASkinIsPreviewedBoughtWithExactPointsAndRestoredOnLeaving) {
  Visit();
  Settle();
  shop->PickWeapon(Entry(0));
  shop->BuyWeapon();  // 32000 - 1600
  ASSERT_EQ(shop->pickedSkinID, 0);
  shop->SkinsButton();
  EXPECT_FALSE(PrimarySecondaryButton::CanChangeTypeNow);
  EXPECT_FALSE(Shown(shop->ArrowLeft));
  // The position in the list is the skin's id: entry 2 is the skin later traced and stored as 2.
  SkinValueHolder* woodland = shop->skinsUiObject.at(2);
  EXPECT_TRUE(woodland->lockObject->activeSelf());
  shop->PickSkin(woodland);
  EXPECT_EQ(BodySlot0(0), shop->skinMaterials[2].get()) << "previewed";
  EXPECT_TRUE(Shown(shop->skinsBuyBTN));
  EXPECT_EQ(shop->BuyBtnSkinsText->text, "500 PTS");
  shop->ExitSkins();
  EXPECT_EQ(BodySlot0(0), shop->skinMaterials[0].get()) << "the owned skin is back";
  EXPECT_TRUE(PrimarySecondaryButton::CanChangeTypeNow);
  EXPECT_EQ(SaveDataManager::LoadSavedWeaponData(0)->skinID, 0);
  // Putting the owned skin back on leaving does not count as applying one.
  EXPECT_FALSE(Traced("skin_applied"));

  // Exactly the price of the skin, so the purchase must succeed and leave 0.
  SetPoints(500);
  shop->SkinsButton();
  shop->PickSkin(woodland);
  shop->BuySkinBtn();
  EXPECT_EQ(SaveDataManager::CollectedPoints, 0);
  EXPECT_EQ(BodySlot0(0), shop->skinMaterials[2].get());
  EXPECT_FALSE(woodland->lockObject->activeSelf());
  EXPECT_EQ(SaveDataManager::LoadSavedWeaponData(0)->skinID, 2);
  // Emptied so that the ids counted below can only come from the file; a count of 1 also rules out
  // a double entry.
  SaveDataManager::skinIDs.clear();
  SaveDataManager::LoadBuyData();
  EXPECT_EQ(std::count(SaveDataManager::skinIDs.begin(), SaveDataManager::skinIDs.end(), 2), 1);
  EXPECT_TRUE(Traced(R"("event":"purchase","what":"skin:Woodland","price":500,"ok":true)"));
  EXPECT_TRUE(Traced(R"("event":"skin_applied","weapon":0,"skin":2)"));
  // A skin does not cover the whole model: slot 2 of the body must not take the skin's material.
  const auto* metal = shop->AllWeapons[0]->transform().GetChild(1)->object()->GetComponent<MeshRenderer>()->materials.at(2).get();
  EXPECT_NE(metal, shop->skinMaterials[2].get()) << "the slot the weapon keeps";

  // Short of points: nothing bought, the preview stays.
  shop->PickSkin(shop->skinsUiObject.at(5));
  shop->BuySkinBtn();
  // The model shows skin 5 although the purchase failed, while the record still says 2.
  EXPECT_EQ(BodySlot0(0), shop->skinMaterials[5].get());
  EXPECT_TRUE(Traced(R"("what":"skin:Gold","price":3000,"ok":false)"));
  EXPECT_EQ(SaveDataManager::LoadSavedWeaponData(0)->skinID, 2);
}

// Level 1 opens nothing, 5 has the scope open, 15 adds the muzzle, and 35 adds grip and laser. The
// last row sets gripSection at level 15, which opens the grip ahead of its level and leaves the
// laser shut.
TEST_F(ShopTest, AttachmentSectionsOpenByLevelOrFlag) {
  struct Case {
    int level;
    bool gripFlag;
    bool scope, grip, muzzle, laser;  // open
  } cases[] = {
      {1, false, false, false, false, false},  {5, false, true, false, false, false},
      {15, false, true, false, true, false},   {35, false, true, true, true, true},
      {15, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << (c.gripFlag ? " with the grip flag" : ""));
    fs::remove_all(dir_ / "data");
    Own(0, [&](WeaponData& d) {
      d.weaponLevel = c.level;
      d.gripSection = c.gripFlag;
    });
    Visit();
    shop->PickWeapon(Entry(0));
    // A section's lock and its text are opposites: the lock is active while the section is closed,
    // the text once it is open.
    EXPECT_EQ(shop->scopeSectionLocks[0]->activeSelf(), !c.scope);
    EXPECT_EQ(shop->scopeSectionTexts[0]->activeSelf(), c.scope);
    EXPECT_EQ(shop->gripSectionLocks[0]->activeSelf(), !c.grip);
    EXPECT_EQ(shop->muzzleSectionLocks[0]->activeSelf(), !c.muzzle);
    EXPECT_EQ(shop->laserSectionLocks[0]->activeSelf(), !c.laser);
    EXPECT_EQ(shop->laserSectionTexts[0]->activeSelf(), c.laser);
  }
}

// In the record, 3 stands for damage, 1 for attack speed and 2 for recoil, so slots 10, 20 and 50
// show those. Slots 30 and 40 hold kNoneId and show a lock with the level they belong to.
TEST_F(ShopTest, UpgradeSlotsShowTheChosenTiersAndTheLevelsOfTheOthers) {
  Own(0, [](WeaponData& d) { d.level10 = 3, d.level20 = 1, d.level30 = kNoneId, d.level40 = kNoneId, d.level50 = 2; });
  // As the stored primary, weapon 0 is picked by the visit itself, so no PickWeapon call is needed
  // before the panel opens.
  SaveDataManager::SaveWeaponSelectionPrimarySecondary(0, true);
  Visit();
  Settle();
  shop->InfoButton();
  shop->LoadStatsDataAndSetToUI();
  WeaponUpgradeStats* w = parts.upgrades;
  ASSERT_TRUE(Shown(shop->infoObject));
  const std::string titles[] = {w->dmgText, w->asText, "LvL: 30", "LvL: 40", w->recoilText};
  const bool locked[] = {false, false, true, true, false};
  const Sprite* sprites[] = {w->damage, w->attacSpeed, nullptr, nullptr, w->recoil};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w->titles[i]->text, titles[i]);
    EXPECT_EQ(w->LockObjects[i]->activeSelf(), locked[i]);
    EXPECT_EQ(w->icons[i]->object()->activeSelf(), !locked[i]);
    // A locked slot hides its icon, so its sprite has no expected value; the table holds null
    // there.
    if (!locked[i]) {
      EXPECT_EQ(w->icons[i]->sprite, sprites[i]);
    }
  }
  EXPECT_FLOAT_EQ(w->icons[4]->transform().localScale().x, w->SizeScales.y) << "recoil takes the y scale";
  w->SetStatsBasedOnData(2, 7, true);
  EXPECT_EQ(w->titles[1]->text, w->asText) << "a type outside 0..2 changes nothing";
  shop->TurnOffInfo();
  EXPECT_FALSE(Shown(shop->infoObject));
  EXPECT_TRUE(PrimarySecondaryButton::CanChangeTypeNow);
}

TEST_F(ShopTest, FittedAttachmentKindsLightTheCirclesAndAreStored) {
  // Level 15 has both the scope and the muzzle section open.
  Own(0, [](WeaponData& d) { d.weaponLevel = 15; });
  Visit();
  Settle();
  shop->PickWeapon(Entry(0));
  shop->CustomizeButton();
  EquippedUIManager* ring = parts.ring;
  EXPECT_EQ(ring->pickId, 0);
  // The ring counts kinds fitted, not the id within a kind: muzzle 1 and scope 0 together make 2
  // of 4.
  shop->PickMuzzle(1);
  shop->PickScope(0);
  EXPECT_EQ(ring->pickedValueText->text, "2/4");
  EXPECT_TRUE(ring->pickCircles[0]->activeSelf());
  EXPECT_TRUE(ring->pickCircles[1]->activeSelf());
  EXPECT_FALSE(ring->pickCircles[2]->activeSelf());
  shop->PickMuzzle(1);  // again: off
  EXPECT_EQ(ring->pickedValueText->text, "1/4");
  EXPECT_FALSE(ring->pickCircles[1]->activeSelf());
  // Read back without a save call in the test: picking an attachment stores it, and taking it off
  // stores kNoneId.
  const WeaponDataPtr r = SaveDataManager::LoadSavedWeaponData(0);
  EXPECT_EQ(r->muzzleID, kNoneId);
  EXPECT_EQ(r->scopeID, 0);
  // One kind is still fitted, so the first call brings the count from 1 to 0 and the other two
  // must leave it there.
  for (int i = 0; i < 3; ++i) ring->PickUiAttachmentCircle(AttachmentType::laser, false);
  EXPECT_EQ(ring->pickId, 0) << "never below 0";
  EXPECT_EQ(ring->pickedValueText->text, "0/4");
}

TEST_F(ShopTest, AttachmentButtonsFollowTheModel) {
  // Thunder (2) has no grip and one scope; Mortarman (5) has nothing to fit.
  Own(2, [](WeaponData&) {});
  // This record is written out in full instead of taken from the scene, with kNoneId for each kind
  // of attachment.
  SaveDataManager::SaveWeaponData(WeaponData{.weaponID = 5, .scopeID = kNoneId, .gripID = kNoneId, .muzzleID = kNoneId,
                                             .skinID = 0, .laserID = kNoneId, .weaponLevel = 1});
  Visit();
  Settle();
  shop->PickWeapon(Entry(2));
  ASSERT_TRUE(Shown(shop->CustomizeBTN));
  shop->CustomizeButton();
  // The buttons of all kinds share one list, so an index picks both the kind and the variant, as
  // noted beside the checks.
  const auto& b = shop->weaponAttachmentsObject;
  EXPECT_TRUE(b[0]->activeSelf());   // iron sight
  EXPECT_TRUE(b[1]->activeSelf());   // scope 1
  EXPECT_FALSE(b[2]->activeSelf());  // scope 2
  EXPECT_FALSE(b[5]->activeSelf());  // grip
  EXPECT_FALSE(b[6]->activeSelf());  // silencer 1
  EXPECT_TRUE(b[8]->activeSelf());   // laser
  shop->WeaponsButton();
  shop->PickWeapon(Entry(5));
  // The skins button proves that the weapon counts as owned, so the missing customise button is
  // due to the model and not to a lock.
  EXPECT_TRUE(Shown(shop->SkinsBTN));
  EXPECT_FALSE(Shown(shop->CustomizeBTN)) << "a weapon without attachments never offers them";
}

TEST_F(ShopTest, ATapOnTheSwitchOnTheStandFlipsTheListsUnlessAPanelIsOpen) {
  // The engine is given the address of this local, so the test ends with Engine::Reset before the
  // object goes out of scope.
  Input input;
  Engine::AddService(&input);
  Visit();
  Settle();
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  // The switch is an object in the 3D scene, so the tap position is its centre projected through
  // the camera onto the screen.
  const Vec3 onSwitch = cam->WorldToScreenPoint(parts.switchBox->transform().position());
  // Each phase gets a frame of its own, so the frame loop sees the finger go down and then lift.
  auto tap = [&](Vec2 at) {
    input.TouchEvent(1, at, TouchPhase::Began);
    Step(1);
    input.TouchEvent(1, at, TouchPhase::Ended);
    Step(1);
  };
  tap(Vec2(onSwitch));
  EXPECT_FALSE(shop->isPrimary) << "the secondary list";
  tap(Vec2(onSwitch) + Vec2(0, 200));
  EXPECT_FALSE(shop->isPrimary) << "a tap beside the switch does nothing";
  // Set directly in place of opening a panel; the following tap lands on the switch and must still
  // be ignored.
  PrimarySecondaryButton::CanChangeTypeNow = false;
  tap(Vec2(onSwitch));
  EXPECT_FALSE(shop->isPrimary) << "blocked while a panel is open";
  PrimarySecondaryButton::CanChangeTypeNow = true;
  tap(Vec2(onSwitch));
  EXPECT_TRUE(shop->isPrimary);
  Engine::Reset();
}

// The keys run as one continuous session, so each press depends on the state left by those before
// it. The first four go to ids 0, 1, 2 and back to 1, and return then buys weapon 1 for 1800.
TEST_F(ShopTest, TheKeyboardWalksTheListBuysOpensAndClosesPanelsAndPlays) {
  Input input;
  Engine::AddService(&input);
  Visit();
  Settle();
  // The key is held for one frame and released for one, so pressing right twice reads as two
  // presses and not as one long hold.
  auto press = [&](const char* key) {
    input.Key(Input::KeyCode(key), true);
    Step(1);
    input.Key(Input::KeyCode(key), false);
    Step(1);
  };
  press("right");
  EXPECT_EQ(shop->lastHighlightedImage, Entry(0)->highlightImage) << "nothing picked: the first entry";
  press("right");
  press("right");
  press("left");
  EXPECT_EQ(shop->pickedWeaponID, 1);
  press("return");
  EXPECT_NE(SaveDataManager::LoadSavedWeaponData(1), nullptr);
  EXPECT_EQ(SaveDataManager::CollectedPoints, 32000 - 1800);
  press("s");
  EXPECT_TRUE(Shown(shop->skinsBackBTN));
  // The skins panel is open, so the flip key is ignored; the same key works further down, after
  // both panels are closed.
  press("tab");
  EXPECT_TRUE(shop->isPrimary) << "no flip while a panel is open";
  press("escape");
  EXPECT_FALSE(Shown(shop->skinsBackBTN));
  press("c");
  EXPECT_TRUE(Shown(shop->WeaponsBTN));
  press("escape");
  press("tab");
  EXPECT_FALSE(shop->isPrimary);
  press("left");
  EXPECT_EQ(shop->pickedWeaponID, 13) << "left from nothing picked in this list wraps to its last entry";
  // Play needs a scene to load, and an empty one is enough to see the change.
  SceneManager::Register(kGameScene, "Game", [](Scene&) {});
  press("p");
  // With the two frames of the press this is about 1.42 s, short of the 1.5 s; the 30 frames after
  // the check take it past that.
  Step(140);
  EXPECT_EQ(SceneManager::current()->buildIndex(), kShopScene) << "the cover first, then 1.5 s";
  Step(30);
  EXPECT_EQ(SceneManager::current()->buildIndex(), kGameScene);
  Engine::Reset();
}

}  // namespace
}  // namespace gh::test
