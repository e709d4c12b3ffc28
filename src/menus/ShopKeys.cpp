/*
 * Turns key presses into calls on the shop. Open panels are looked at first: escape closes one,
 * and while one is open the list, flip and play keys do nothing. Walk finds the picked entry by
 * its highlight and hands its neighbour to PickWeapon.
 */
#include "menus/ShopKeys.h"

#include "menus/ShopManager.h"
#include "platform/input/Input.h"

namespace gh {
namespace {
bool Active(const SceneObject* o) { return o && o->activeInHierarchy(); }
}  // namespace

void ShopKeys::OnUpdate() {
  if (!shop) return;
  ShopManager& s = *shop;
  const bool skinsOpen = Active(s.skinsBackBTN), partsOpen = Active(s.WeaponsBTN), infoOpen = Active(s.infoObject);
  const bool panelOpen = skinsOpen || partsOpen || infoOpen;
  if (Input::GetKeyDown("escape")) {
    if (skinsOpen) s.ExitSkins();
    else if (partsOpen) s.WeaponsButton();
    else if (infoOpen) s.TurnOffInfo();
    return;
  }
  if (panelOpen) {
    // Return buys a skin only while the buy button is up, which PickSkin shows for an unowned one.
    if (skinsOpen && Input::GetKeyDown("return") && Active(s.skinsBuyBTN)) s.BuySkinBtn();
    return;
  }
  if (Input::GetKeyDown("left")) Walk(-1);
  if (Input::GetKeyDown("right")) Walk(1);
  if ((Input::GetKeyDown("tab") || Input::GetKeyDown("up") || Input::GetKeyDown("down")) &&
      PrimarySecondaryButton::CanChangeTypeNow)
    s.ShowPrimarySecondaryWeapons();
  if (Input::GetKeyDown("return") && Active(s.BuyBTN)) s.BuyWeapon();
  if (Input::GetKeyDown("s") && Active(s.SkinsBTN)) s.SkinsButton();
  if (Input::GetKeyDown("c") && Active(s.CustomizeBTN)) s.CustomizeButton();
  if (Input::GetKeyDown("i") && Active(s.statsBTN)) {
    s.InfoButton();
    s.LoadStatsDataAndSetToUI();
  }
  if (Input::GetKeyDown("p")) s.LoadSceneAsyncButton(playScene);
}

// Expects shop to be set, which OnUpdate checks before calling.
void ShopKeys::Walk(int step) {
  ShopManager& s = *shop;
  std::vector<WeaponUIDataHolder*> shown;
  int at = -1;
  for (WeaponUIDataHolder* e : s.AllWeaponsUI) {
    if (!e || !e->object()->activeSelf()) continue;
    // The highlighted entry is the pick of this list (none after a flip until one is picked).
    if (s.lastHighlightedImage && e->GetHighlightPickedImage() == s.lastHighlightedImage) at = static_cast<int>(shown.size());
    shown.push_back(e);
  }
  if (shown.empty()) return;
  // Adding n before the second remainder handles a step left from the first entry: with n = 4 and
  // at = 0, (-1 % 4 + 4) % 4 = 3.
  const int n = static_cast<int>(shown.size());
  // From nothing picked in this list: the first entry going right, the last going left.
  const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
  s.PickWeapon(shown[static_cast<std::size_t>(next)]);
}

}  // namespace gh
