/*
 * Drives the screen with one coroutine that pauses between taps, so each later check reads the
 * state the screen has reached by then. The purchase step is a sub-sequence awaited twice, for the
 * weapon shown at the start and for the secondary pick. A hidden customise button or an unset
 * arrow skips its own part, and the run still goes on to play.
 */
#include "bot/CustomizeBot.h"

#include "menus/WeaponCustomize.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Scene.h"
#include "platform/core/Trace.h"
#include "platform/ui/UI.h"
#include "platform/ui/Widgets.h"

namespace gh {

void CustomizeBot::OnStart() {
  if (screen) StartSequence(Run());
}

Sequence CustomizeBot::BuyIfLocked() {
  if (!Shown(screen->BuyBTN)) co_return;
  _WeaponLockStatus* lock = screen->LockStatusAt(screen->ShownGlobalId());
  // Subtracts in 64 bits: 500 points against a price of 500 leaves 0 and buys, while 501 leaves -1
  // and ends the step without a tap.
  if (!lock || static_cast<int64_t>(SaveDataManager::CollectedPoints) - lock->weaponPrice < 0) co_return;
  TapObject(screen->BuyBTN);
  co_await Wait(stepDelay);
}

Sequence CustomizeBot::Run() {
  co_await Wait(startDelay);
  co_await Await(StartSequence(BuyIfLocked()));
  if (Shown(screen->CustomizeBTN)) {
    TapObject(screen->CustomizeBTN);
    co_await Wait(stepDelay);
    // The first attachment offered after the iron sight (which only takes a scope off).
    for (std::size_t i = 1; i < screen->weaponAttachmentsObject.size(); ++i)
      if (SceneObject* b = screen->weaponAttachmentsObject[i]; Shown(b)) {
        TapObject(b);
        break;
      }
    co_await Wait(stepDelay);
    TapObject(screen->WeaponsBTN);
    co_await Wait(stepDelay);
  }
  if (arrow) {
    TapObject(arrow->object());
    co_await Wait(stepDelay);
    if (SceneObject* panel = screen->PanelOf(false, screen->pickedSecondaryWeaponID))
      if (panel->transform().childCount() > 0) TapObject(panel->transform().GetChild(0)->object());
    co_await Wait(stepDelay);
    co_await Await(StartSequence(BuyIfLocked()));
  }
  if (play) TapObject(play->object());
}

bool CustomizeBot::TapObject(SceneObject* o) {
  if (!o) return false;
  const bool ok = scene().ui().Tap(o->Path());
  Trace::Emit(TraceEvents::BotPanel, {{"panel", "customize"}, {"button", std::string_view(o->name)}, {"ok", ok}});
  return ok;
}

}  // namespace gh
