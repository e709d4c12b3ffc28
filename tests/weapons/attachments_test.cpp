// Attachment manager: the game scene's fit from real save files, the upgrade tiers, the shop's
// pick operations and the HUD picture.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "SceneTest.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Files.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Widgets.h"
#include "weapons/Attachments.h"
#include "weapons/WeaponAssets.h"

namespace gh::test {
namespace {

using S = SaveDataManager;

// Checks how a weapon takes its attachments and upgrades from saved records. A test writes records
// and selections into a temporary save folder, loads a scene by index, then calls Build, whose
// activation of the weapon runs the fit; so saving and loading must come before building. The
// manager reports through links into the fixture's own members, which the tests then read. In the
// game scene the fit comes from the save, while in scene 1 the parts arrive through the Pick
// calls. The tier arithmetic is also checked on its own, without a scene.
WeaponData Record(int id) {
  WeaponData w;
  w.weaponID = id;
  // Ids are indices into the part arrays, so 0 is a real part and an empty slot has to be kNoneId.
  w.scopeID = w.gripID = w.muzzleID = w.laserID = kNoneId;
  w.level10 = w.level20 = w.level30 = w.level40 = w.level50 = kNoneId;
  // Round base values that the expected sums start from: 100 + 20 damage, 600 + 80 attack speed.
  w.damage = 100;
  w.attackSpeed = 600;
  w.reloadTime = 1;
  return w;
}

// A weapon object with three scopes, two muzzle devices, a laser, a grip and a magazine, each a
// child with a mesh (the scopes' mesh on their own child 0), in a scene of the given index, over
// a fresh save folder.
class AttachmentsTest : public SceneTest {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so it needs a writable string, and dir_ can be taken from
    // it only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "gatehold-attach-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    Files::SetDataDir(dir_);
    // These are static and outlive a test; without the reset, records or skins of the previous
    // test could stand in for what the new folder holds.
    S::bundleCollection.reset();
    S::skinIDs.clear();
    SceneTest::SetUp();
  }
  void TearDown() override {
    // The engine is reset first, while the fixture members that the weapon's links point at still
    // exist and the save folder is still there.
    SceneTest::TearDown();
    S::bundleCollection.reset();
    std::filesystem::remove_all(dir_);
  }
  // Repoints scene at the newly loaded one, so call it before Build, which creates its objects in
  // whatever scene points at.
  void LoadScene(int index) { scene = &SceneManager::LoadNow(index); }

  // Hangs the part under weapon, which must already be set. With lensChild the mesh sits on a
  // child of the part, the one the tests reach with GetChild(0). The single black material lets a
  // tint show up as a changed materials[0].
  template <class T> T* Part(const char* name, bool lensChild = false) {
    SceneObject* o = scene->CreateObject(name, weapon);
    T* part = o->AddComponent<T>();
    SceneObject* meshHolder = lensChild ? scene->CreateObject("Lens", o) : o;
    meshHolder->AddComponent<MeshRenderer>()->materials.push_back(Material::Create(Colors::Black));
    return part;
  }
  // Builds the weapon inactive, wires it, then activates it, which runs the manager's creation.
  WeaponAttachmentManager* Build(bool isPrimary = true) {
    weapon = scene->CreateObject(isPrimary ? "Primary" : "Secondary");
    weapon->SetActive(false);
    auto* wam = weapon->AddComponent<WeaponAttachmentManager>();
    wam->isPrimary = isPrimary;
    // Kept out of scopeArray, so Shown(scopeArray) never counts the default sight.
    wam->scopeDefaultBehaviour = Part<ScopeAttachment>("ScopeDefault", true);
    // The push order sets the ids: a saved scopeID of 2 means "Scope2", and muzzle 1 is
    // "Silencer".
    for (const char* n : {"Scope0", "Scope1", "Scope2"}) wam->scopeArray.push_back(Part<ScopeAttachment>(n, true));
    for (const char* n : {"Flash", "Silencer"}) wam->muzzleArray.push_back(Part<MuzzleBehaviour>(n));
    wam->laserArray.push_back(Part<LaserBehaviour>("Laser"));
    wam->gripArray.push_back(Part<GripBehaviour>("Grip"));
    wam->magazineArray.push_back(Part<MagazineBehaviour>("Magazine"));
    body = weapon->AddComponent<MeshRenderer>();
    // Three slots, so that ignoring slot 1 leaves one to be tinted on either side of it.
    for (int i = 0; i < 3; ++i) body->materials.push_back(Material::Create(Colors::Black));
    // The links point at fixture members, so two weapons built in one test write to the same rate,
    // damage and aiming rotation.
    wam->links.roundsPerMinutes = &roundsPerMinutes;
    wam->links.MyDamage = &myDamage;
    wam->links.deriveDamage = [this] { ++derived; };
    wam->links.aimingRotationMultiplier = &sharedAimingRotation;
    // Only skin 4 has a material; a record with any other skin id gets null here.
    wam->links.materialOfSkin = [this](int id) { return id == 4 ? skin : nullptr; };
    wam->links.body = body;
    wam->links.idsToIgnore = &ignored;
    wam->links.pickUiAttachmentCircle = [this](AttachmentType t, bool pick) { ring.push_back({t, pick}); };
    // Must stay last: the fit runs on activation and uses the arrays and links set above.
    weapon->SetActive(true);
    return wam;
  }
  // Adds each activeSelf as 0 or 1. It looks at the part's own flag, so an inactive parent would
  // not change the count.
  int Shown(const std::vector<ScopeAttachment*>& a) {
    int n = 0;
    for (auto* s : a) n += s->object()->activeSelf();
    return n;
  }

  std::filesystem::path dir_;
  SceneObject* weapon = nullptr;
  MeshRenderer* body = nullptr;
  int roundsPerMinutes = 200;
  int myDamage = 0;
  int derived = 0;
  float sharedAimingRotation = 1;
  std::shared_ptr<Material> skin = Material::Create(Colors::Red);
  // Body material slots that the skin leaves alone.
  std::vector<int> ignored{1};
  // Every ring call in order, true for lit and false for unlit, so tests can compare the whole
  // sequence.
  std::vector<std::pair<AttachmentType, bool>> ring;
};

TEST_F(AttachmentsTest, TheGameSceneFitsTheWeaponFromItsSavedRecord) {
  WeaponData r = Record(3);
  r.weaponLevel = 27;
  // Tier value 3 gives 20 damage, and value 1 on the next line gives 80 attack speed and 0.2
  // reload time. Both count in the fit, whatever bracket level 27 falls in.
  r.level10 = 3;
  r.level20 = 1;
  r.scopeID = 2;
  r.gripID = 0;
  r.skinID = 4;
  S::SaveWeaponData(r);
  S::SaveWeaponSelectionPrimarySecondary(3, true);
  LoadScene(kGameSceneIndex);
  WeaponAttachmentManager* wam = Build();

  EXPECT_EQ(wam->sceneID, kGameSceneIndex);
  ASSERT_TRUE(wam->GetSavedData());
  // 100 from the record plus 20 from the level10 tier; the rate below is likewise 600 + 80 = 680,
  // replacing the initial 200.
  EXPECT_EQ(myDamage, 120);
  EXPECT_FLOAT_EQ(wam->GetEquippedUpgrades_Attackspeed(), 80);
  EXPECT_FLOAT_EQ(wam->GetEquippedUprades_ReloadTime(), 0.2f);
  EXPECT_EQ(roundsPerMinutes, 680);
  EXPECT_EQ(derived, 1) << "the damage values are derived again after the tiers";
  EXPECT_EQ(wam->GetEquippedScope(), wam->scopeArray[2]);
  EXPECT_EQ(Shown(wam->scopeArray), 1);
  EXPECT_EQ(wam->GetEquippedGrip(), wam->gripArray[0]);
  EXPECT_EQ(wam->GetEquippedMuzzle(), wam->muzzleArray[0]) << "no muzzle device: entry 0 still serves";
  EXPECT_FALSE(wam->muzzleArray[0]->object()->activeSelf());
  EXPECT_EQ(wam->GetEquippedMagazineBehaviour(), wam->magazineArray[0]);
  EXPECT_EQ(wam->GetEquippedLaser(), nullptr) << "lasers are not fitted in the game scene";
  EXPECT_TRUE(ring.empty());

  // The skin comes 0.1 s later on every body slot but the ignored one, and on the fitted scope.
  EXPECT_NE(body->materials[0], skin);
  // 0.15 s is 9 frames of 1/60 s, enough to pass the 0.1 s delay.
  StepSeconds(0.15f);
  EXPECT_EQ(body->materials[0], skin);
  EXPECT_NE(body->materials[1], skin);
  EXPECT_EQ(body->materials[2], skin);
  EXPECT_EQ(wam->scopeArray[2]->transform().GetChild(0)->object()->GetComponent<MeshRenderer>()->materials[0], skin);

  // A level-up applies only the tier of the new level's bracket, each time it is called.
  wam->PickUpgradesBasedOnSavedData(r, true);
  // Level 27 falls in the level20 bracket, whose value 1 adds to what the fit already gave: 80 +
  // 80 and 0.2 + 0.2. The level10 tier is outside the bracket, so damage stays at 120.
  EXPECT_FLOAT_EQ(wam->attackSpeedUpgrades, 160);
  EXPECT_FLOAT_EQ(wam->reloadTimeUpgrades, 0.4f);
  EXPECT_EQ(myDamage, 120);
}

TEST_F(AttachmentsTest, WithoutASelectionOrItsRecordTheWeaponKeepsASightAndAMuzzle) {
  for (bool withSelection : {false, true}) {
    SCOPED_TRACE(withSelection ? "a selection whose record is gone" : "no selection");
    // Selects weapon 9 as the secondary without ever saving a record for it.
    if (withSelection) S::SaveWeaponSelectionPrimarySecondary(9, false);
    LoadScene(kGameSceneIndex);
    WeaponAttachmentManager* wam = Build(false);
    EXPECT_EQ(wam->GetEquippedScope(), wam->scopeDefaultBehaviour);
    EXPECT_EQ(wam->GetEquippedMuzzle(), wam->muzzleArray[0]);
    EXPECT_EQ(wam->GetEquippedMagazineBehaviour(), wam->magazineArray[0]);
    EXPECT_EQ(roundsPerMinutes, 200) << "the weapon's own rate";
    EXPECT_EQ(myDamage, 0);
  }
}

TEST(UpgradeTiers, WhichTiersApplyAndWhatEachGives) {
  struct Case {
    const char* what;
    int level, attackSpeed;
    int tiers[5];
    bool considerLevel;
    UpgradeTiers want;
  };
  const int N = kNoneId;
  // The expected rates fit (1000 - attackSpeed) / 5 in integers: 400 / 5 = 80, -3 / 5 = 0 and -9 /
  // 5 = -1. Each recoil tier gives -0.2, so two make -0.4. With considerLevel a single tier
  // counts: level 49 reads level40, and 73 reads level50.
  const Case cases[] = {
      {"every tier without the level", 27, 600, {3, 1, N, N, N}, false, {0.2f, 80, 0, 20}},
      {"the level's bracket only", 27, 600, {3, 1, N, N, N}, true, {0.2f, 80, 0, 0}},
      {"below 10 none", 9, 600, {3, 1, 2, 3, 1}, true, {}},
      {"10 is the first bracket", 10, 600, {3, 1, 2, 3, 1}, true, {0, 0, 0, 20}},
      {"49 is the fourth", 49, 600, {3, 1, 2, 3, 1}, true, {0, 0, 0, 20}},
      {"from 50 on the fifth", 73, 600, {3, 1, 2, 3, 1}, true, {0.2f, 80, 0, 0}},
      {"recoil tiers", 50, 600, {2, 2, N, N, N}, false, {0, 0, -0.4f, 0}},
      {"attack speed 1003: the rate does not change", 10, 1003, {1, N, N, N, N}, false, {0.2f, 0, 0, 0}},
      {"attack speed 1009 slows it, truncated toward zero", 10, 1009, {1, N, N, N, N}, false, {0.2f, -1, 0, 0}},
      {"unknown values do nothing", 50, 600, {0, 4, -1, N, 7}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeaponData r = Record(0);
    r.weaponLevel = c.level;
    r.attackSpeed = c.attackSpeed;
    r.level10 = c.tiers[0];
    r.level20 = c.tiers[1];
    r.level30 = c.tiers[2];
    r.level40 = c.tiers[3];
    r.level50 = c.tiers[4];
    const UpgradeTiers t = TiersOf(r, c.considerLevel);
    EXPECT_FLOAT_EQ(t.reloadTime, c.want.reloadTime);
    EXPECT_FLOAT_EQ(t.attackSpeed, c.want.attackSpeed);
    EXPECT_FLOAT_EQ(t.aimingRotation, c.want.aimingRotation);
    EXPECT_EQ(t.damage, c.want.damage);
  }
}

TEST_F(AttachmentsTest, RecoilTiersSteadyTheSharedRecordForBothWeapons) {
  WeaponData p = Record(1), s = Record(9);
  p.level10 = 2;
  s.level10 = 2;
  S::SaveWeaponData(p);
  S::SaveWeaponData(s);
  S::SaveWeaponSelectionPrimarySecondary(1, true);
  S::SaveWeaponSelectionPrimarySecondary(9, false);
  LoadScene(kGameSceneIndex);
  Build(true);
  Build(false);
  // Each weapon takes its 0.2 off the same float, so the second build continues from 0.8 and ends
  // at 0.6.
  EXPECT_FLOAT_EQ(sharedAimingRotation, 1 - 0.2f - 0.2f);
}

TEST_F(AttachmentsTest, ShopPicksToggleStoreAndTint) {
  LoadScene(1);
  WeaponAttachmentManager* wam = Build();
  EXPECT_EQ(wam->sceneID, 1);
  EXPECT_EQ(wam->GetEquippedMagazineBehaviour(), nullptr) << "the menus fit through the picks";
  // The picks change this local copy as well as the stored record, so both are checked below.
  WeaponData entry = Record(5);
  entry.skinID = 4;
  S::SaveWeaponData(entry);

  wam->PickScope(2, &entry, skin);
  EXPECT_EQ(wam->lastScope, 2);
  EXPECT_EQ(Shown(wam->scopeArray), 1);
  EXPECT_EQ(S::LoadSavedWeaponData(5)->scopeID, 2) << "stored";
  EXPECT_EQ(wam->scopeArray[2]->transform().GetChild(0)->object()->GetComponent<MeshRenderer>()->materials[0], skin);
  wam->PickMuzzle(1, &entry, skin);
  // A muzzle carries its mesh on its own object, unlike a scope, whose mesh is on child 0.
  EXPECT_EQ(wam->muzzleArray[1]->GetComponent<MeshRenderer>()->materials[0], skin);

  // Picking scope 2 again removes it.
  wam->PickScope(2, &entry, skin);
  EXPECT_EQ(wam->lastScope, kNoneId);
  EXPECT_EQ(entry.scopeID, kNoneId);
  EXPECT_EQ(S::LoadSavedWeaponData(5)->scopeID, kNoneId);
  EXPECT_EQ(Shown(wam->scopeArray), 0);
  const std::vector<std::pair<AttachmentType, bool>> lit = {
      {AttachmentType::scope, true}, {AttachmentType::muzzle, true}, {AttachmentType::scope, false}};
  EXPECT_EQ(ring, lit);

  // Scope 0 is never tinted; without an entry (the customisation screen) nothing is tinted or stored.
  wam->PickScope(0, &entry, skin);
  EXPECT_NE(wam->scopeArray[0]->transform().GetChild(0)->object()->GetComponent<MeshRenderer>()->materials[0], skin);
  // No entry is passed, so the grip is fitted but record 5 keeps kNoneId.
  wam->PickGrip(0);
  EXPECT_EQ(wam->lastGrip, 0);
  EXPECT_EQ(S::LoadSavedWeaponData(5)->gripID, kNoneId);
  // The skin is passed but the entry is null: the laser is shown yet stays untinted.
  wam->PickLaser(0, nullptr, skin);
  EXPECT_NE(wam->laserArray[0]->GetComponent<MeshRenderer>()->materials[0], skin);
  EXPECT_TRUE(wam->laserArray[0]->object()->activeSelf());
  wam->PickMagazine(0);
  EXPECT_EQ(wam->GetEquippedMagazineBehaviour(), wam->magazineArray[0]);
  wam->PickMagazine(0);
  EXPECT_EQ(wam->lastMag, kNoneId);
  EXPECT_FALSE(wam->magazineArray[0]->object()->activeSelf());

  // The private fits set the part and the fitted id, light the ring, and store nothing.
  ring.clear();
  wam->PickScopePrivate(1, &entry, skin);
  wam->PickMuzzlePrivate(kNoneId, &entry, skin);
  EXPECT_EQ(wam->lastScope, 1);
  EXPECT_EQ(wam->lastMuzzle, kNoneId);
  // Clearing the muzzle here leaves none at all, unlike the game scene's fit, which falls back to
  // entry 0. It also adds no ring call, so only the scope's appears below.
  EXPECT_EQ(wam->GetEquippedMuzzle(), nullptr);
  EXPECT_EQ(ring, (std::vector<std::pair<AttachmentType, bool>>{{AttachmentType::scope, true}}));
  EXPECT_EQ(S::LoadSavedWeaponData(5)->scopeID, 0) << "still scope 0, picked before";
}

TEST_F(AttachmentsTest, TheHudPictureShowsTheFittedParts) {
  LoadScene(kGameSceneIndex);
  RegisterWeaponAssets();
  // No selection was saved, so this weapon has just the default sight, the hidden muzzle 0 and
  // magazine 0.
  WeaponAttachmentManager* wam = Build();
  const Sprite* scope = Sprites::Get("scope");
  const Sprite* flame = Sprites::Get("flame");
  const Sprite* bullet = Sprites::Get("bullet");
  wam->scopeDefaultBehaviour->sprite = Sprites::Get("crosshair");
  wam->scopeArray[1]->sprite = scope;
  wam->muzzleArray[0]->sprite = flame;
  wam->magazineArray[0]->sprite = bullet;

  SceneObject* hud = scene->CreateObject("WeaponPicture");
  // Kept inactive until the seven images are wired, as Build does with the weapon.
  hud->SetActive(false);
  auto* pic = hud->AddComponent<ImageWeapon>();
  Image* images[7];
  for (Image*& i : images) i = scene->CreateObject("Image", hud)->AddComponent<Image>();
  pic->imageWeaponBody = images[0];
  pic->imageWeaponScopeDefault = images[1];
  pic->imageWeaponScope = images[2];
  pic->imageWeaponMuzzle = images[3];
  pic->imageWeaponMagazine = images[4];
  pic->imageWeaponLaser = images[5];
  pic->imageWeaponGrip = images[6];
  pic->imageColor = Color{1, 1, 1, 0.5f};
  hud->SetActive(true);

  pic->Draw(Sprites::Get("weapon_rifle"), wam);
  EXPECT_TRUE(pic->imageWeaponBody->enabled());
  EXPECT_TRUE(pic->imageWeaponScopeDefault->enabled());
  EXPECT_FALSE(pic->imageWeaponScope->enabled()) << "the default sight is not a fitted scope";
  EXPECT_FALSE(pic->imageWeaponMuzzle->enabled()) << "the hidden default muzzle";
  EXPECT_TRUE(pic->imageWeaponMagazine->enabled());
  EXPECT_FALSE(pic->imageWeaponLaser->enabled());
  EXPECT_FALSE(pic->imageWeaponGrip->enabled());
  // The tint, alpha included, reaches even an image that stays disabled.
  EXPECT_FLOAT_EQ(pic->imageWeaponGrip->color.a, 0.5f);

  wam->PickScope(1);
  // Muzzle 0 was already the equipped one, but hidden and not counted as picked, so this pick
  // shows it instead of toggling it off.
  wam->PickMuzzle(0);
  pic->Draw(Sprites::Get("weapon_rifle"), wam);
  EXPECT_TRUE(pic->imageWeaponScope->enabled());
  EXPECT_EQ(pic->imageWeaponScope->sprite, scope);
  EXPECT_TRUE(pic->imageWeaponMuzzle->enabled());
  // Drawing with neither sprite nor manager is accepted and blanks the weapon body.
  pic->Draw(nullptr, nullptr);
  EXPECT_FALSE(pic->imageWeaponBody->enabled());
}

}  // namespace
}  // namespace gh::test
