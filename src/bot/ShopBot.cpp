#include "bot/ShopBot.h"

#include <algorithm>
#include <climits>

#include "flow/TutorialManager.h"
#include "menus/ShopManager.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Scene.h"
#include "platform/core/Trace.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UI.h"
#include "platform/ui/Widgets.h"

namespace gh {

void ShopBot::OnStart() {
  if (shop) StartSequence(Run());
}

Sequence ShopBot::Run() {
  if (tutorial && tutorialHand && tutorial->running()) {
    co_await Await(StartSequence(Tutorial()));
    co_return;
  }
  co_await Wait(startDelay);
  // The shop opens on the primary list.
  if (!shop->isPrimary) {
    TapObject(shop->ArrowRight);
    co_await Wait(stepDelay);
  }
  co_await Await(StartSequence(Slot()));
  TapObject(shop->ArrowRight);
  co_await Wait(stepDelay);
  co_await Await(StartSequence(Slot()));
  if (play) TapObject(play->object());
}

Sequence ShopBot::Tutorial() {
  co_await Wait(tutorialDelay);
  UiRect* hand = tutorialHand->object()->GetComponent<UiRect>();
  while (tutorial->running()) {
    // As a finger would: once nothing covers the hand (the shop's reveal has passed).
    co_await Until([this, hand] { return !tutorial->running() || (hand && scene().ui().HitTest(hand->ScreenCenter()) == hand); });
    if (!tutorial->running()) break;
    TapObject(tutorialHand->object());
    // The hand moves on to the next button; the next tap waits for it, as a finger would.
    co_await NextFrame();
    co_await Until([this] { return tutorial->canClickAgain || !tutorial->running(); });
    co_await Wait(stepDelay * 0.5f);
  }
}

WeaponUIDataHolder* ShopBot::Choose() const {
  const bool primary = shop->isPrimary;
  auto shown = [&](const WeaponUIDataHolder* e) { return e && e->object()->activeSelf(); };
  auto owned = [](const WeaponUIDataHolder* e) {
    const auto& b = SaveDataManager::bundleCollection;
    if (!b || !b->weaponData) return false;
    return std::any_of(b->weaponData->begin(), b->weaponData->end(),
                       [e](const WeaponDataPtr& r) { return r && r->weaponID == e->weaponID; });
  };
  // A stored pick that is owned stays.
  if (const auto sel = SaveDataManager::LoadSelectionData(primary)) {
    const int id = primary ? sel->primaryWeaponID : sel->secondaryWeaponID;
    WeaponUIDataHolder* e = shop->EntryAt(id);
    if (shown(e) && owned(e)) return e;
  }
  // Strength: damage times rounds per minute of the weapon's record.
  auto strength = [this](const WeaponUIDataHolder* e) {
    const int64_t held = firesWhileHeld && firesWhileHeld(e->weaponID) ? int64_t{1} << 40 : 0;
    return held + static_cast<int64_t>(e->DataOfThisWeapon.damage) * e->DataOfThisWeapon.attackSpeed;
  };
  WeaponUIDataHolder* best = nullptr;
  for (WeaponUIDataHolder* e : shop->AllWeaponsUI)
    if (shown(e) && owned(e) && (!best || strength(e) > strength(best))) best = e;
  if (best) return best;
  // What the other list needs at least, unless it has an owned pick already.
  int reserve = 0;
  if (primary) {
    reserve = INT_MAX;
    for (WeaponUIDataHolder* e : shop->AllWeaponsUI)
      if (e && e->weaponID >= shop->SecondaryIndexSpace) reserve = std::min(reserve, owned(e) ? 0 : e->weaponPrice);
    if (reserve == INT_MAX) reserve = 0;
  }
  const int64_t points = SaveDataManager::CollectedPoints;
  for (WeaponUIDataHolder* e : shop->AllWeaponsUI)
    if (shown(e) && points - e->weaponPrice - reserve >= 0 && (!best || strength(e) > strength(best))) best = e;
  return best;
}

Sequence ShopBot::Slot() {
  WeaponUIDataHolder* e = Choose();
  if (!e) co_return;
  if (e->weaponID != shop->pickedWeaponID || !shop->lastHighlightedImage) {
    // Scroll it into the middle of the view, as a drag would, then tap it.
    if (UiRect* content = shop->WeaponsContent) {
      UiRect* entry = EnsureRect(e->object());
      const float view = shop->scrollRect ? shop->scrollRect->viewRect()->size().x : 1880.0f;
      content->anchoredPosition.x = std::min(0.0f, view * 0.5f - entry->anchoredPosition.x);
    }
    co_await NextFrame();
    TapObject(e->object());
    co_await Wait(stepDelay);
  }
  if (shop->BuyBTN && shop->BuyBTN->activeInHierarchy()) {
    TapObject(shop->BuyBTN);
    co_await Wait(stepDelay);
  }
}

bool ShopBot::TapObject(SceneObject* o) {
  if (!o) return false;
  const bool ok = scene().ui().Tap(o->Path());
  Trace::Emit(TraceEvents::BotPanel, {{"panel", tutorialHand && o == tutorialHand->object() ? "tutorial" : "shop"}, {"button", std::string_view(o->name)}, {"ok", ok}});
  return ok;
}

}  // namespace gh
