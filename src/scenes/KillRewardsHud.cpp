/*
 * Creates the widgets that show a kill's rewards, then hands them to a single KillEffect component
 * that drives them through raw pointers. Everything is created first and wired last, because the
 * component's fields and the button listeners need the finished objects. Button taps go back to
 * that component, while the floating labels and the world camera go to the GameHud instead. The
 * overlay and the level panel start inactive.
 */
#include "scenes/KillRewardsHud.h"

#include <string>

#include "flow/GameHud.h"
#include "flow/KillEffect.h"
#include "flow/PlayerGameManager.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "scenes/SceneKit.h"

namespace gh {

KillRewardsHud BuildKillRewards(Scene& s, SceneObject* canvas, SceneObject* hud, GameHud& gameHud, Camera* worldCamera,
                                Inventory* inventory, MyGameManager* director, PlayerGameManager* health) {
  using kit::Centred;
  using kit::Fill;
  using kit::Pinned;
  KillRewardsHud out;

  // The kill overlay: a pale gold wash over the view, flashed and faded on every kill.
  Image* overlay = kit::ImageRect(s, "KillEffect", canvas, Fill(), "blood_overlay", Color(1.0f, 0.85f, 0.45f, 0.0f), false);
  overlay->object()->SetActive(false);
  TextLabel* level = kit::Label(s, "WeaponLevel", hud, Pinned(Vec2(1, 1), Vec2(-40, -105), Vec2(500, 60)), "",
                                {40, TextAlignment::UpperRight, Color(0.75f, 0.9f, 1.0f, 1)});
  // The labels are appended, not replaced, so a second call with the same gameHud would leave
  // twelve entries in its list.
  for (int i = 0; i < 6; ++i) {
    TextLabel* l = kit::Label(s, "FloatingPoints" + std::to_string(i), hud, Centred(Vec2(0.5f), Vec2(0), Vec2(240, 80)),
                              "+50", {54, TextAlignment::MiddleCenter, Color(1, 0.86f, 0.3f, 1)});
    gameHud.floatingPoints.push_back(l);
  }
  gameHud.worldCamera = worldCamera;

  // The level-up panel: a backdrop that takes every tap, a card with the title, then either the
  // tier buttons or a notice and the tap-to-continue layer over the whole screen.
  SceneObject* panel = kit::ImageRect(s, "LevelPanel", canvas, Fill(), "", Color(0.02f, 0.03f, 0.05f, 0.6f))->object();
  SceneObject* card = kit::ImageRect(s, "Card", panel, Centred(Vec2(0.5f), Vec2(0), Vec2(1300, 620)), "rounded_rect",
                                     Color(0.10f, 0.12f, 0.16f, 0.96f), false)
                          ->object();
  TextLabel* title = kit::Label(s, "Title", card, Pinned(Vec2(0.5f, 1), Vec2(0, -40), Vec2(1200, 120)), "LEVEL UP",
                                {96, TextAlignment::MiddleCenter, Color(0.55f, 0.85f, 1.0f, 1)});
  SceneObject* tiers = kit::Rect(s, "BigUpgrades", card, Fill())->object();
  kit::Label(s, "Choose", tiers, Pinned(Vec2(0.5f, 1), Vec2(0, -170), Vec2(1200, 70)), "Choose an upgrade",
             {46, TextAlignment::MiddleCenter, Color(0.85f, 0.85f, 0.85f, 1)});
  const char* captions[3] = {"Faster fire\nand reload\n[1]", "Steadier aim\n[2]", "More damage\n[3]"};
  const Color colours[3] = {Color(0.20f, 0.45f, 0.70f, 1), Color(0.25f, 0.55f, 0.35f, 1), Color(0.65f, 0.25f, 0.20f, 1)};
  // The columns are centred on the card's middle: i - 1 gives -1, 0 and 1, so x is -400, 0 and
  // 400. At 360 wide the buttons leave gaps of 40, and the outer edges at 580 stay inside the
  // card's half width of 650.
  for (int i = 0; i < 3; ++i) {
    Button* b = kit::TextButton(s, "Tier" + std::to_string(i + 1), tiers,
                                Centred(Vec2(0.5f, 0), Vec2(static_cast<float>(i - 1) * 400, 170), Vec2(360, 220)),
                                colours[i], captions[i], {42, TextAlignment::MiddleCenter}, Fill());
    out.tiers.push_back(b);
  }
  // Every notice takes the same place on the card and starts hidden, so two active at once would
  // overlap.
  auto notice = [&](const char* name, const char* text) {
    SceneObject* o = kit::Label(s, name, card, Centred(Vec2(0.5f), Vec2(0, -20), Vec2(1200, 200)), text,
                                {64, TextAlignment::MiddleCenter, Color(1, 0.9f, 0.6f, 1)})
                         ->object();
    o->SetActive(false);
    return o;
  };
  SceneObject* scopes = notice("ScopesObj", "Scopes unlocked");
  SceneObject* muzzles = notice("MuzzlesObj", "Muzzle devices unlocked");
  SceneObject* grips = notice("GripsObj", "Grips unlocked");
  SceneObject* lasers = notice("LasersObj", "Lasers unlocked");
  SceneObject* damage = notice("DamageObj", "+20 damage");
  Button* carryOn = kit::TextButton(s, "TapToPlay", panel, Fill(), Color(0, 0, 0, 0.01f), "Tap to continue",
                                    {44, TextAlignment::MiddleCenter, Color(0.85f, 0.85f, 0.85f, 1)},
                                    Centred(Vec2(0.5f), Vec2(0, -230), Vec2(800, 80)));
  // The tiers and the tap layer get their own inactive flags besides the panel's. Activating the
  // panel alone therefore shows just the card and its title, until one of them is activated too.
  tiers->SetActive(false);
  carryOn->object()->SetActive(false);
  panel->SetActive(false);

  // The component sits on its own object, not on the overlay or the panel, so hiding either of
  // those doesn't deactivate it.
  SceneObject* owner = s.CreateObject("KillEffect");
  auto* ke = owner->AddComponent<KillEffect>();
  ke->KillEffectImage = overlay;
  ke->inventory = inventory;
  ke->director = director;
  ke->weaponLevelUI = level;
  ke->LevelPanelObject = panel;
  ke->BigUpgrades = tiers;
  ke->ScopesObj = scopes;
  ke->MuzzlesObj = muzzles;
  ke->GripsObj = grips;
  ke->LasersObj = lasers;
  ke->DamageObj = damage;
  ke->TapToPlay = carryOn->object();
  // Without a PlayerGameManager the death panel stays null, and the panel registration below is
  // skipped.
  ke->YouDied = health ? health->YouDiedPanel : nullptr;
  ke->levelPanelTitle = title;
  // Tiers count from 1 while the vector counts from 0: the first button, captioned [1], calls
  // PickWeaponUpgrade(1). The index is captured by value, since the loop variable is gone by the
  // time of a tap.
  for (int i = 0; i < 3; ++i) out.tiers[static_cast<std::size_t>(i)]->onClick.AddListener([ke, i] { ke->PickWeaponUpgrade(i + 1); });
  carryOn->onClick.AddListener([ke] { ke->HideTapToPlay(); });
  if (health) health->upgradePanelsToTurnOff.push_back(panel);

  out.rewards = ke;
  out.panel = panel;
  out.carryOn = carryOn;
  return out;
}

}  // namespace gh
