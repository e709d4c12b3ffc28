// The wave director's combat power-ups: explosive bullets, rampage, the terminator and a grenade,
// paid with points from HUD buttons, and the bazooka's cooldown notice.
#include <cmath>
#include <cstdio>

#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "game/GameLayers.h"
#include "persistence/SaveDataManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/core/Trace.h"
#include "platform/ui/Widgets.h"
#include "player/Character.h"
#include "player/Movement.h"
#include "weapons/Attachments.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponDamage.h"

namespace gh {
namespace {

void PlayOn(AudioSource* source, const AudioClip* clip) {
  if (source && clip) source->PlayOneShot(clip);
}

void Show(SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}

}  // namespace

// Spending the last point is allowed: a balance of 100 covers a price of 100. The refuse flag lets
// a caller turn the purchase down for its own reason with the same sound and trace. On false no
// points have moved; on true the caller still has to refresh the points display.
bool MyGameManager::Pay(int price, std::string_view kind, bool refuse) {
  if (refuse || SaveDataManager::CollectedPoints - price < 0) {
    PlayOn(AsBuyEffects, noCoinsEffect);
    Trace::Emit(TraceEvents::PowerUp, {{"kind", kind}, {"price", price}, {"ok", false}});
    return false;
  }
  SaveDataManager::AddPoints(-price);
  Trace::Emit(TraceEvents::PowerUp, {{"kind", kind}, {"price", price}, {"ok", true}});
  return true;
}

// Locks the power-up and runs one linear tween from 1 to 0 that drives both the bar and the
// number, then unlocks it through CounterDone. The callbacks keep the counter's address, so it
// must outlive the tween; the callers pass members and not locals.
void MyGameManager::StartCounter(Counter& c, float seconds, bool terminator) {
  *c.canBuy = false;
  c.seconds = seconds;
  // No real count is -1, so the first tick always writes the text.
  c.shown = -1;
  Show(c.icon, false);
  if (c.fill) {
    c.fill->object()->SetActive(true);
    c.fill->fillAmount = 1;
  }
  Counter* counter = &c;
  scene()
      .tweens()
      .Float(1, 0, seconds,
             [this, counter](float fill) {
               if (counter->fill) counter->fill->fillAmount = fill;
               // Whole seconds left, rounded down: with 10 seconds, a fill of 0.75 shows 7, and
               // the last second shows 0. The text is rebuilt only when this number changes, not
               // every frame.
               const int left = static_cast<int>(std::floor(fill * counter->seconds));
               if (left == counter->shown || !counter->text) return;
               counter->shown = left;
               char buf[24];
               std::snprintf(buf, sizeof buf, "%d%s", left, secondString.c_str());
               counter->text->text = buf;  // short: stays in the label's own storage
             })
      .SetEase(Ease::Linear)
      .SetTarget(counter)
      .OnComplete([this, counter, terminator] { CounterDone(*counter, terminator); });
}

// The common end of the three timed power-ups. Only the terminator has effects to undo here;
// explosive bullets and rampage are ended by their own sequences.
void MyGameManager::CounterDone(Counter& c, bool terminator) {
  Show(c.icon, true);
  if (c.fill) c.fill->object()->SetActive(false);
  *c.canBuy = true;
  if (!terminator) return;
  if (PGM) {
    // Sets normal health whatever remains of the terminator's 350, so 200 falls to 100 and 40
    // rises to 100.
    PGM->currentHp = 100;
    PGM->UpdateHpUI();
  }
  if (MVMNT) MVMNT->DoTerminatorBonuses(false);
  if (Image* v = terminatorVignette) {
    scene()
        .tweens()
        .Float(v->color.a, 0, 0.3f, [v](float a) { v->color.a = a; })
        .SetTarget(v)
        .OnComplete([v] { v->object()->SetActive(false); });
  }
}

void MyGameManager::BuyExplosionBullets(int price) {
  // A press while the effect still runs is traced but makes no sound and costs nothing, because
  // Pay is not reached.
  if (!canBuyExplosionBullets) {
    Trace::Emit(TraceEvents::PowerUp, {{"kind", "explosive"}, {"price", price}, {"ok", false}});
    return;
  }
  if (!Pay(price, "explosive", false)) return;
  WeaponDamageController* wdc = character && character->equippedWeapon
                                    ? character->equippedWeapon->GetComponent<WeaponDamageController>()
                                    : nullptr;
  if (wdc) wdc->isExplosionProjectile = true;
  PlayOn(AsBuyEffects, buyEffect);
  // The weapon held now keeps the effect for the whole time, even when put away.
  StartSequence(ExplosionBulletsEnd(wdc, explosionBulletsActiveTime));
  // Filled before StartCounter, which writes through the canBuy pointer at once. Reusing the
  // member is fine because the lock keeps a second purchase out until the earlier countdown has
  // completed.
  explosionCounter_ = {ExplosionBulletsCounter, ExplosionBulletsCounterText, ExplosionBulletsIcon, &canBuyExplosionBullets};
  StartCounter(explosionCounter_, explosionBulletsActiveTime, false);
  UpdatePointsUI();
}

// The coroutine outlives the call that starts it, so it takes the weapon's component and the
// duration by value. A later weapon change does not affect which weapon is reset.
Sequence MyGameManager::ExplosionBulletsEnd(WeaponDamageController* wdc, float seconds) {
  co_await Wait(seconds);
  if (wdc) wdc->isExplosionProjectile = false;
}

void MyGameManager::BuyRampage(int price) {
  if (!canBuyOnFire) {
    Trace::Emit(TraceEvents::PowerUp, {{"kind", "rampage"}, {"price", price}, {"ok", false}});
    return;
  }
  auto* w = character ? dynamic_cast<Weapon*>(character->equippedWeapon) : nullptr;
  // Launchers are turned down before Pay, so no points are taken.
  if (w && (w->object()->tag == Tags::GrenadeLauncher || w->object()->tag == Tags::RocketLauncher)) {
    Trace::Emit(TraceEvents::PowerUp, {{"kind", "rampage"}, {"price", price}, {"ok", false}});
    return;
  }
  // A reload in progress makes Pay refuse even with enough points, so the ammunition counts below
  // are never saved in the middle of one.
  const bool reloading = CharBehaviour ? CharBehaviour->IsReloading() : (character && character->reloading);
  if (!Pay(price, "rampage", reloading)) return;
  PlayOn(AsBuyEffects, buyEffect);
  if (w) {
    // The weapon's own magazine comes first, then the one its attachment manager has equipped.
    // With neither, only the loaded rounds are changed.
    MagazineBehaviour* mag = w->GetMagazine() ? w->GetMagazine()
                             : w->attachmentManager ? w->attachmentManager->GetEquippedMagazineBehaviour()
                                                    : nullptr;
    // Both counts must be read before 999 overwrites them, since RampageEnd puts them back. A
    // weapon at 12 of 30 returns to 12 of 30 however much was fired, so shots during the rampage
    // cost nothing.
    const int current = w->ammunitionCurrent;
    const int total = w->GetAmmunitionTotal();
    w->ammunitionCurrent = 999;
    if (mag) mag->ammunitionTotal = 999;
    StartSequence(RampageEnd(w, mag, current, total, onFireActiveTime));
  }
  onFireCounter_ = {OnFireCounter, OnFireCounterText, OnFireIcon, &canBuyOnFire};
  StartCounter(onFireCounter_, onFireActiveTime, false);
  UpdatePointsUI();
}

Sequence MyGameManager::RampageEnd(Weapon* w, MagazineBehaviour* mag, int current, int total, float seconds) {
  co_await Wait(seconds);
  w->ammunitionCurrent = current;
  if (mag) mag->ammunitionTotal = total;
}

void MyGameManager::BuyTerminator(int price) {
  if (!canBuyTerminator) {
    Trace::Emit(TraceEvents::PowerUp, {{"kind", "terminator"}, {"price", price}, {"ok", false}});
    return;
  }
  if (!Pay(price, "terminator", false)) return;
  PlayOn(AsBuyEffects, terminatorChargeEffect);
  if (PGM) {
    // Set, not added, so earlier wounds do not matter. CounterDone brings it back to 100 when the
    // countdown ends.
    PGM->currentHp = 350;
    PGM->UpdateHpUI();
  }
  if (MVMNT) MVMNT->DoTerminatorBonuses(true);
  if (Image* v = terminatorVignette) {
    // The previous fade-out starts only after the lock opens, so a quick second purchase can
    // overlap it. Left alive, it would fight the new fade and then hide the vignette.
    scene().tweens().Kill(v);
    v->color.a = 0;
    v->object()->SetActive(true);
    scene().tweens().Float(0, 1, 0.3f, [v](float a) { v->color.a = a; }).SetTarget(v);
  }
  terminatorCounter_ = {TerminatorCounter, TerminatorCounterText, TerminatorIcon, &canBuyTerminator};
  StartCounter(terminatorCounter_, terminatorActiveTime, true);
  UpdatePointsUI();
}

void MyGameManager::BuyGrenade(int price) {
  // There is no countdown here; holding a grenade is what blocks another purchase.
  const int held = CharBehaviour ? CharBehaviour->GetGrenadesCurrent() : (character ? character->grenadeCount : 0);
  const bool short_ = SaveDataManager::CollectedPoints - price < 0;
  if (short_ || held != 0) {
    // The no-points sound plays only when points are the sole obstacle. With one grenade already
    // held, the price object is shown instead.
    if (held == 0 && short_) PlayOn(AsBuyEffects, noCoinsEffect);
    if (held == 1) Show(priceObject, true);
    Trace::Emit(TraceEvents::PowerUp, {{"kind", "grenade"}, {"price", price}, {"ok", false}});
    return;
  }
  SaveDataManager::AddPoints(-price);
  Trace::Emit(TraceEvents::PowerUp, {{"kind", "grenade"}, {"price", price}, {"ok", true}});
  if (character) character->grenadeCount = 1;
  UpdatePointsUI();
  Show(priceObject, false);
}

void MyGameManager::FadeBazookaCooldownInfoText() {
  if (!bazookaInfoGRP) return;
  // Ends an earlier notice still waiting, whose fade-out would otherwise cut the new one short.
  StopSequence(bazookaNotice_);
  bazookaNotice_ = StartSequence(BazookaNotice());
}

Sequence MyGameManager::BazookaNotice() {
  CanvasGroup* g = bazookaInfoGRP;
  // Tweens run apart from the sequence, so a fade already started has to be killed too, or its
  // completion would hide the group again.
  scene().tweens().Kill(g);
  g->alpha = 0;
  g->object()->SetActive(true);
  scene().tweens().Float(0, 1, 0.3f, [g](float a) { g->alpha = a; }).SetTarget(g);
  // The wait begins together with the 0.3 second fade-in, so the text is fully shown for about 0.7
  // seconds and gone after 1.3.
  co_await Wait(1.0f);
  scene()
      .tweens()
      .Float(g->alpha, 0, 0.3f, [g](float a) { g->alpha = a; })
      .SetTarget(g)
      .OnComplete([g] { g->object()->SetActive(false); });
}

}  // namespace gh

// ---------------------------------------------------------------- keys

#include "defences/LaserMines.h"
#include "flow/PowerUpKeys.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"

namespace gh {

void PowerUpKeys::OnUpdate() {
  if (Time::timeScale() == 0) return;  // frozen: a panel has the keys
  // Matched to buttons by index, so the two must have the same length and order.
  static constexpr std::string_view kKeys[] = {"5", "6", "7", "8"};
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i] && buttons[i]->interactable && buttons[i]->object()->activeInHierarchy() && Input::GetKeyDown(kKeys[i]))
      buttons[i]->onClick.Invoke();
  if (!mines) return;
  // Also turns false when the mine controller is hidden while M is down, so the press still gets
  // its release.
  const bool held = Input::GetKey("m") && mines->object()->activeInHierarchy();
  if (held && !planting_) mines->OnPress();
  if (!held && planting_) mines->OnRelease();
  // Updated last, because the comparison with the previous frame is what gives one OnPress and one
  // OnRelease however long M is held.
  planting_ = held;
}

}  // namespace gh
