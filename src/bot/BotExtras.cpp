// The bot's extras: it taps a power-up button when it can pay the price shown under it (the
// terminator first when hurt, then explosive bullets, rampage and a grenade when it has none),
// and throws its grenade into a crowd round the zombie it fights.
#include <charconv>
#include <cmath>
#include <string>

#include "bot/Bot.h"
#include "enemies/Enemy.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "game/GameLayers.h"
#include "game/WeaponBehaviour.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/ui/UI.h"
#include "platform/ui/Widgets.h"
#include "player/Character.h"

namespace gh {
namespace {

// The price a person reads under the button; -1 when it shows none.
int PriceShown(const Button* b) {
  const Transform* t = b ? b->object()->transform().Find("Price/Text") : nullptr;
  const TextLabel* label = t ? t->object()->GetComponent<TextLabel>() : nullptr;
  if (!label) return -1;
  int price = -1;
  const std::string& s = label->text;
  std::from_chars(s.data(), s.data() + s.size(), price);
  return price;
}

}  // namespace

bool Bot::TapPerk(Button* b, bool available, std::string_view name) {
  if (!b || !available || !b->object()->activeInHierarchy() || !b->interactable) return false;
  const int price = PriceShown(b);
  if (price < 0 || SaveDataManager::CollectedPoints < price) return false;
  const bool ok = scene().ui().Tap(b->object()->Path());
  Trace::Emit(TraceEvents::BotPanel, {{"panel", "Perks"}, {"button", name}, {"ok", ok}});
  return ok;
}

void Bot::Extras(InputEvents& ev, float distance) {
  MyGameManager* gm = director;
  if (!gm || !target_ || mode_ != Mode::Fight || Time::timeScale() == 0) return;
  const float now = Time::unscaledTime();
  if (now >= nextPerk_) {
    nextPerk_ = now + 1.0f;
    const bool hurt = health && static_cast<float>(health->currentHp) < terminatorBelow;
    const WeaponBehaviour* w = character->equippedWeapon;
    const bool launcher =
        w && (w->object()->tag == Tags::RocketLauncher || w->object()->tag == Tags::GrenadeLauncher);
    if (hurt) TapPerk(gm->TerminatorButton, gm->canBuyTerminator, "BuyTerminator");
    else if (!TapPerk(gm->ExplosionBulletsButton, gm->canBuyExplosionBullets && !launcher, "BuyExplosive") &&
             !TapPerk(gm->OnFireButton, gm->canBuyOnFire && !launcher && !character->reloading, "BuyRampage"))
      TapPerk(gm->GrenadeButton, character->GetGrenadesCurrent() == 0, "BuyGrenade");
  }
  // A grenade into a crowd, lobbed while the sights are on its middle.
  if (distance < grenadeMin || distance > grenadeMax || !character->CanPlayAnimationGrenadeThrow()) return;
  const Vec3 at = target_->transform().position();
  int crowd = 0;
  for (const auto* list : {&gm->zombieT, &gm->bossZombies})
    for (const Enemy* e : *list)
      if (e && !e->dead && e->object()->activeInHierarchy() && glm::length(e->transform().position() - at) < crowdRadius)
        ++crowd;
  if (crowd >= grenadeCrowd) Tap(ev, kGrenade);
}

}  // namespace gh
