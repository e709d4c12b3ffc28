// The weapon customisation screen as the game builds it (the real weapon table and attachment
// managers), its store in a temporary folder: prices of every visit, the lists hiding what the
// other list picked, the restored selection, buying and fitting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "menus/ShopParts.h"
#include "menus/WeaponCustomize.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "scenes/CustomizeScene.h"
#include "scenes/Scenes.h"
#include "weapons/Attachments.h"

#include "MenuTest.h"

namespace gh::test {
namespace {

namespace fs = std::filesystem;

// Registers the real screen builder and keeps what it returned: parts for the built scene, w as a
// shortcut to its screen. Both are replaced by each Visit, so panels fetched before a visit belong
// to the previous build.
class CustomizeTest : public MenuTest {
 protected:
  void SetUp() override {
    // Comes first because the base clears the scene registry: a registration made earlier would be
    // lost.
    MenuTest::SetUp();
    // A static flag that outlives a test, and CustomizeButton turns it off, so each test starts
    // with it on.
    APrimarySecondarySwitch::CanChangeTypeNow = true;
    SceneManager::Register(kCustomizeScene, kCustomizeSceneName, [this](Scene& s) { parts = BuildCustomize(s); });
  }
  void Visit() {
    parts = {};
    SceneManager::LoadNow(kCustomizeScene);
    ASSERT_NE(parts.screen, nullptr);
    w = parts.screen;
    for (int i = 0; i < 2; ++i) Engine::Frame(0.01f);
  }
  // Secondary takes a place in the secondary list, Primary a global weapon id. Place s stands for
  // global id s + 8: place 1 is weapon 9 and place 3 is weapon 11.
  SceneObject* Secondary(int s) const { return w->SecondaryWeaponsUI_Panels.at(static_cast<std::size_t>(s)); }
  SceneObject* Primary(int id) const { return w->PrimaryWeaponsUI_Panels.at(static_cast<std::size_t>(id)); }
  // A panel offered in its list (the list itself may be the one not shown).
  static bool Listed(const SceneObject* panel) { return panel->activeSelf(); }
  // Reads the lock panel's own flag, so it also answers for a list that is hidden at the moment.
  static bool Locked(SceneObject* panel) { return panel->GetComponent<_WeaponLockStatus>()->UI_LockPanel->activeSelf(); }
  static Image* Card(SceneObject* panel) { return panel->transform().GetChild(0)->object()->GetComponent<Image>(); }

  CustomizeSceneParts parts;
  AMainWeaponCustomize* w = nullptr;
};

TEST_F(CustomizeTest, EveryVisitDrawsNewPricesFrom250To859) {
  // Whole price lists are the keys: two visits with the same twenty prices would collapse into one
  // and leave fewer than three.
  std::set<std::vector<int>> visits;
  for (int visit = 0; visit < 3; ++visit) {
    Visit();
    std::vector<int> prices;
    for (auto* list : {&w->PrimaryWeaponsUI_Panels, &w->SecondaryWeaponsUI_Panels})
      for (SceneObject* p : *list) {
        const int price = p->GetComponent<_WeaponLockStatus>()->weaponPrice;
        EXPECT_GE(price, 250) << p->name;
        EXPECT_LE(price, 859) << p->name;
        prices.push_back(price);
      }
    EXPECT_EQ(prices.size(), 14u + 6u) << "every weapon by global id, and the secondary list";
    visits.insert(prices);
    // Nothing stored: primary weapon 0 on the stand, locked, with its price on the buy button.
    EXPECT_TRUE(w->AllWeapons[0]->object()->activeSelf());
    EXPECT_EQ(w->WeaponNameMainTitleUI->text, "Ranger");
    EXPECT_TRUE(Shown(w->BuyBTN));
    EXPECT_FALSE(Shown(w->CustomizeBTN));
    EXPECT_EQ(w->BuyBtnPtsText->text, std::to_string(Primary(0)->GetComponent<_WeaponLockStatus>()->weaponPrice) + " PTS");
    // Expected after all three visits, so the grant is given once; repeated, it would reach 64000
    // on the second.
    EXPECT_EQ(SaveDataManager::CollectedPoints, 32000) << "the first-run grant";
  }
  EXPECT_EQ(visits.size(), 3u) << "prices change from visit to visit";
}

TEST_F(CustomizeTest, APrimaryOfBothListsHidesItsSecondaryPanelUntilAnotherIsPicked) {
  // Ownership is stored before the visit, since the pick of an unowned weapon is not saved and
  // hides no panel.
  for (int id : {9, 10}) SaveDataManager::SaveOnlyLockUnlock(id);
  Visit();
  w->PickWeapon(9);
  EXPECT_FALSE(Listed(Secondary(1))) << "weapon 9 is secondary 1";
  for (int s : {0, 2, 3}) EXPECT_TRUE(Listed(Secondary(s))) << s;
  w->PickWeapon(10);
  EXPECT_TRUE(Listed(Secondary(1))) << "shown again";
  EXPECT_FALSE(Listed(Secondary(2)));
  w->PickWeapon(3);  // a weapon of the primary list only: not owned, so no pick is stored
  EXPECT_FALSE(Listed(Secondary(2))) << "an unowned weapon picks nothing";
  SaveDataManager::SaveOnlyLockUnlock(3);
  w->PickWeapon(3);
  EXPECT_TRUE(Listed(Secondary(2))) << "weapon 10 is no longer the primary";
  const auto sel = SaveDataManager::LoadWeaponSelectionData();
  ASSERT_TRUE(sel);
  EXPECT_EQ(sel->primaryWeaponID, 3);
  // No secondary was picked here: 8 is the global id at place 0 of the secondary list, stored as
  // the default.
  EXPECT_EQ(sel->secondaryWeaponID, 8);
}

TEST_F(CustomizeTest, AStoredSelectionIsRestoredWithSecondary11AsIndex3) {
  for (int id : {2, 11}) SaveDataManager::CreateAndSaveJsonFromData(id, kNoneId, kNoneId, kNoneId, 0, 50, 1, 1, 1, 0, true);
  // The selection is stored as global ids while the screen keeps the secondary as a place in its
  // list, hence 11 here and 11 - 8 = 3 below.
  SaveDataManager::SaveWeaponSelectionData(2, 11);
  Visit();
  EXPECT_EQ(w->pickedWeaponID, 2);
  EXPECT_EQ(w->pickedSecondaryWeaponID, 3);
  EXPECT_TRUE(w->AllWeapons[2]->object()->activeSelf());
  EXPECT_EQ(w->lastHighlightedImage, Card(Primary(2))) << "its panel tapped as the player would";
  EXPECT_TRUE(Listed(Secondary(3))) << "a primary below 8 hides nothing in the secondary list";
  // The restored secondary is not highlighted until its list is first opened; the flag stays set
  // until then, and opening the list clears it.
  EXPECT_TRUE(w->haveDataAndCanHighlightImageOfSecondaryAtStart);
  auto sel = SaveDataManager::LoadWeaponSelectionData();
  ASSERT_TRUE(sel);
  EXPECT_EQ(sel->secondaryWeaponID, 11) << "the restore keeps the stored secondary";

  w->PickPrimarySecondary();
  EXPECT_FALSE(w->isPrimary);
  EXPECT_EQ(w->primaryText->text, "Secondary Weapon");
  EXPECT_TRUE(w->AllWeapons[11]->object()->activeSelf());
  EXPECT_FALSE(w->AllWeapons[2]->object()->activeSelf());
  EXPECT_EQ(w->lastHighlightedImage, Card(Secondary(3)));
  EXPECT_FALSE(w->haveDataAndCanHighlightImageOfSecondaryAtStart);
  EXPECT_TRUE(Shown(w->WeaponsSecondaryContent));
  EXPECT_FALSE(Shown(w->WeaponsContent));
  sel = SaveDataManager::LoadWeaponSelectionData();
  EXPECT_EQ(sel->primaryWeaponID, 2);
  EXPECT_EQ(sel->secondaryWeaponID, 11);
}

TEST_F(CustomizeTest, BuyingInTheSecondaryListChargesTheShownPriceAndUnlocksThePanel) {
  struct Case {
    int extraPoints;  // over the price
    bool ok;
  } cases[] = {{0, true}, {-1, false}, {1000, true}};
  // Exactly the price buys and leaves 0, one point less is refused and leaves price - 1, and 1000
  // more leaves 1000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extraPoints);
    // A purchase in the case before would leave weapon 12 owned, so the stored data goes first.
    fs::remove_all(dir_ / "data");
    trace.clear();
    // Also marks the first-run grant as already given, so the visit adds no 32000 points.
    SetPoints(0);
    Visit();
    w->PickPrimarySecondary();
    // With the secondary list open, PickWeapon takes the place in that list, not the global id: 4
    // + 8 = 12.
    w->PickWeapon(4);  // global id 12, in the secondary list only
    _WeaponLockStatus* lock = w->LockStatusAt(12);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(w->BuyBtnPtsText->text, lock->GetWeaponPrice());
    const int price = lock->weaponPrice;
    // The price is drawn during the visit, so the points can only be matched to it now.
    SetPoints(price + c.extraPoints);
    w->BuyWeaponButton();
    EXPECT_EQ(SaveDataManager::CollectedPoints, c.ok ? c.extraPoints : price - 1);
    const auto record = SaveDataManager::LoadSavedJson(12);
    EXPECT_EQ(record.has_value(), c.ok);
    EXPECT_EQ(Locked(Secondary(4)), !c.ok) << "the panel of the list it was bought in";
    EXPECT_EQ(Shown(w->BuyBTN), !c.ok);
    // A refused purchase wrote no record, and the checks below read one.
    if (!c.ok) continue;
    EXPECT_TRUE(record->isWeaponUnlocked);
    EXPECT_EQ(record->damage, 50) << "the first pick after the purchase wrote the fixed values";
    EXPECT_EQ(SaveDataManager::LoadWeaponSelectionData()->secondaryWeaponID, 12);
    Visit();
    EXPECT_FALSE(Locked(Secondary(4))) << "unlocked at the next visit";
    EXPECT_FALSE(Locked(Primary(12)));
  }
}

TEST_F(CustomizeTest, AFittedAttachmentIsStoredAndThePanelStaysUnlocked) {
  // More than the highest price, 859, so the purchase succeeds whatever was drawn.
  SetPoints(5000);
  Visit();
  w->BuyWeaponButton();  // weapon 0, shown
  ASSERT_FALSE(Locked(Primary(0)));
  w->CustomizeButton();
  EXPECT_FALSE(APrimarySecondarySwitch::CanChangeTypeNow) << "no list switch while fitting";
  EXPECT_TRUE(Shown(w->AttachmentsContent));
  EXPECT_TRUE(Shown(w->WeaponsBTN));
  w->PickScope(0);
  w->PickGrip(0);
  const auto record = SaveDataManager::LoadSavedJson(0);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->scopeID, 0);
  EXPECT_EQ(record->gripID, 0);
  EXPECT_TRUE(record->isWeaponUnlocked);
  parts.sw->Tapped();
  EXPECT_TRUE(w->isPrimary) << "the switch does nothing while fitting";
  w->ShowWeaponsButton();
  EXPECT_TRUE(APrimarySecondarySwitch::CanChangeTypeNow);
  EXPECT_TRUE(Shown(w->WeaponsContent));
  // Another weapon's record is written from its own model, not from the one just fitted.
  SaveDataManager::SaveOnlyLockUnlock(3);
  w->PickWeapon(3);
  const auto other = SaveDataManager::LoadSavedJson(3);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->scopeID, kNoneId);
  EXPECT_EQ(other->gripID, kNoneId);

  Visit();
  EXPECT_FALSE(Locked(Primary(0)));
  EXPECT_FALSE(Shown(w->BuyBTN));
  // The next visit fits what was stored before it writes the record again.
  w->PickWeapon(0);
  const auto kept = SaveDataManager::LoadSavedJson(0);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->scopeID, 0);
  EXPECT_EQ(kept->gripID, 0);
  // The record alone could keep the scope without the model having it; this shows that the stored
  // scope reached the weapon itself.
  EXPECT_EQ(w->AllWeapons[0]->WAM->lastScope, 0);
}

}  // namespace
}  // namespace gh::test
