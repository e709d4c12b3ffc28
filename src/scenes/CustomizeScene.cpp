/*
 * Builds the weapon customisation screen in one pass: the stand with its models, the top bar, the
 * panel lists, the attachment buttons and the cover, and then the controller, which receives
 * pointers to all of them. Every weapon of the table gets a model and a panel in the primary
 * array, so a position there equals the global id, while the secondary array counts from zero
 * again at table.secondaryStart. The button listeners are attached once the controller exists and
 * pass it list positions or attachment indexes. The 3D anchors and the list switch come last,
 * because they need both the buttons and the stand.
 */
#include "scenes/CustomizeScene.h"

#include <algorithm>
#include <string>

#include "bot/CustomizeBot.h"
#include "menus/DissolveController.h"
#include "menus/ShopParts.h"
#include "menus/UIHelpers.h"
#include "menus/WeaponCustomize.h"
#include "platform/app/App.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/ui/ScrollView.h"
#include "scenes/GameTables.h"
#include "scenes/SceneKit.h"
#include "scenes/ShopScene.h"
#include "weapons/WeaponTable.h"

namespace gh {

// Has to be declared here in gh: inside the unnamed namespace below it would name a different
// function with internal linkage, and the call in BuildCustomizeScene would not link.
void FreePointer();

namespace {

using kit::Centred;
using kit::Pinned;

// The spacing is the step from one panel to the next, not the gap: 350 less the width of 330
// leaves 20 between neighbours, so it must stay above the width or the panels overlap.
constexpr float kPanelWidth = 330, kPanelSpacing = 350;
using shoplook::kAccent;
using shoplook::kGreen;
using shoplook::kText;
const Color kPlain{0.18f, 0.19f, 0.22f, 0.92f};

Button* SmallButton(Scene& s, const std::string& name, SceneObject* parent, const kit::UiPlace& place,
                    const std::string& caption, Color c = kPlain) {
  return kit::TextButton(s, name, parent, place, c, caption, {34, TextAlignment::MiddleCenter, kText});
}

// One weapon panel: child 0 is its button (the highlighted card), then the lock overlay and the
// owned mark; the panel carries the lock status.
struct Panel {
  SceneObject* object = nullptr;
  Button* button = nullptr;
  // The image on the button's own object. The listeners pass it to HighlightSelectedItem, and the
  // first one of each list becomes the controller's starting highlight.
  Image* card = nullptr;
};

// `globalId` is the index in the weapon table and goes to the lock status; `place` only sets the
// slot along the strip. They are equal in the primary list and differ in the secondary one: with
// secondaryStart 10, weapon 12 has globalId 12 and place 2.
Panel MakePanel(Scene& s, SceneObject* parent, const WeaponEntry& e, int globalId, int place) {
  Panel p;
  // The half step puts a panel in the middle of its slot: place 0 lies at x = 175, place 2 at 350
  // * 2.5 = 875.
  UiRect* r = kit::Rect(s, e.weaponName, parent,
                        Centred(Vec2(0, 0.5f), Vec2(kPanelSpacing * (static_cast<float>(place) + 0.5f), 0), Vec2(kPanelWidth, 220)));
  p.object = r->object();
  p.card = kit::ImageRect(s, "Button", p.object, kit::Fill(), "rounded_rect", Colors::White);
  p.button = p.card->object()->AddComponent<Button>();
  shoplook::WeaponCardFace(s, p.card->object(), e, kPanelWidth, {Vec2(190, 86), 62, 30, 34});
  auto* lock = p.object->AddComponent<_WeaponLockStatus>();
  lock->weaponID = globalId;
  lock->weaponPrice = e.price;
  SceneObject* overlay = kit::ImageRect(s, "Locked", p.object, Centred(Vec2(0.5f), Vec2(0), Vec2(kPanelWidth - 12, 208)),
                                        "rounded_rect", Color(0, 0, 0, 0.55f), false)->object();
  kit::Label(s, "Text", overlay, Pinned(Vec2(1, 1), Vec2(-16, -8), Vec2(200, 34)), "Locked", {28, TextAlignment::MiddleRight, kAccent});
  // The "Locked" text is a child of the overlay, so switching this one object shows or hides both.
  lock->UI_LockPanel = overlay;
  lock->levelObj = kit::Label(s, "Owned", p.object, Pinned(Vec2(0, 1), Vec2(16, -8), Vec2(200, 34)), "Owned",
                              {26, TextAlignment::MiddleLeft, kAccent})->object();
  return p;
}

}  // namespace

CustomizeSceneParts BuildCustomize(Scene& s) {
  CustomizeSceneParts out;
  const GameTables* tables = CurrentGameTables();
  // A null here leaves every pointer in `out` null, so a caller must test out.screen before it
  // uses the parts.
  if (!tables) {
    Log::Error("Customize: the tables did not read; the screen is empty");
    return out;
  }
  const WeaponTable& table = tables->weapons;
  // Comes first because the models, the anchors, the switch box, the wood material and the camera
  // used below all hang on the room.
  const ShopStand room = BuildShopStand(s);

  SceneObject* canvas = kit::CanvasRoot(s);
  auto* points = canvas->AddComponent<APointsRealtimeUpdate>();
  SceneObject* topBar = kit::Rect(s, "Top", canvas, Pinned(Vec2(0.5f, 1), Vec2(0, 0), Vec2(1920, 150)))->object();
  TextLabel* title = kit::Label(s, "Title", topBar, Centred(Vec2(0.5f), Vec2(0, 0), Vec2(700, 90)), "Primary Weapon",
                                {60, TextAlignment::MiddleCenter, kText});
  out.arrowLeft = SmallButton(s, "ArrowLeft", topBar, Centred(Vec2(0.5f), Vec2(-420, 0), Vec2(90, 90)), "<");
  out.arrowRight = SmallButton(s, "ArrowRight", topBar, Centred(Vec2(0.5f), Vec2(420, 0), Vec2(90, 90)), ">");
  TextLabel* name = shoplook::WeaponName(s, topBar);
  points->PointsText = shoplook::Points(s, topBar);
  kit::Label(s, "Caption", canvas, Centred(Vec2(0.5f, 1), Vec2(0, -180), Vec2(900, 44)), "Loadout workshop",
             {32, TextAlignment::MiddleCenter, Color(0.75f, 0.72f, 0.68f, 1)});

  // ---- the lists and the attachments, one content shown at a time
  const shoplook::Strip strip = shoplook::BuildStrip(s, canvas);
  ScrollView* scroll = strip.scroll;
  // No content is narrower than 1880: five primaries need 350 * 5 + 20 = 1770 and are raised to
  // 1880, eight get their full 2820.
  auto content = [&](const char* n, float width) { return strip.Content(s, n, std::max(1880.0f, width)); };
  const int total = static_cast<int>(table.weapons.size());
  // Clamped so that a primaryEnd beyond the table does not widen the list for panels that are
  // never made.
  const int primaries = std::min(table.primaryEnd, total);
  // The global id of the first secondary weapon, and the offset between the two numberings:
  // secondary position = global id - D. With D at or past the total the secondary list is empty,
  // hence the clamp to zero in its width.
  const int D = table.secondaryStart;
  UiRect* primaryContent = content("Weapons", kPanelSpacing * static_cast<float>(primaries) + 20);
  UiRect* secondaryContent = content("Secondary", kPanelSpacing * static_cast<float>(std::max(0, total - D)) + 20);
  UiRect* attachments = content("Attachments", 1880);
  scroll->content = primaryContent;
  // Panels of weapons that are not primaries: kept by global id for their lock status, never drawn
  // (no rect above them), but active so that their prices are drawn too.
  SceneObject* unlisted = s.CreateObject("Unlisted", primaryContent->object());

  std::vector<Panel> primaryPanels, secondaryPanels;
  std::vector<AWeaponProperties*> models;
  for (int i = 0; i < total; ++i) {
    const WeaponEntry& e = table.weapons[static_cast<std::size_t>(i)];
    models.push_back(BuildWeaponModel(s, room.stand, e, i));
    // Weapons past the primaries still get an entry here, which keeps the index equal to the
    // global id. A weapon from D on therefore has two panels with the same weaponID, this one and
    // one in the secondary list.
    primaryPanels.push_back(MakePanel(s, i < primaries ? primaryContent->object() : unlisted, e, i, i));
  }
  for (int g = D; g < total; ++g)
    secondaryPanels.push_back(MakePanel(s, secondaryContent->object(), table.weapons[static_cast<std::size_t>(g)], g, g - D));

  // Attachment buttons as in the shop: default scope, scopes 1-4, grip, silencers 1-2, laser.
  const char* names[] = {"IronSight", "Scope1", "Scope2", "Scope3", "Scope4", "Grip", "Silencer1", "Silencer2", "Laser"};
  // These captions, the names above and `picks` further down run in parallel: entry i of each
  // belongs to the same button. A new attachment has to be put at the same index in all three, and
  // the count of 9 raised in both loops.
  const char* captions[] = {"Iron sight", "Scope 1", "Scope 2", "Scope 3", "Scope 4", "Grip", "Silencer 1", "Silencer 2", "Laser"};
  // The buttons are 190 wide at a step of 205, so the ninth starts at 20 + 205 * 8 = 1660 and ends
  // at 1850, still inside the content's 1880.
  for (int i = 0; i < 9; ++i)
    out.attachmentButtons.push_back(SmallButton(s, names[i], attachments->object(),
                                                Pinned(Vec2(0, 0.5f), Vec2(20 + 205.0f * static_cast<float>(i), 0), Vec2(190, 170)),
                                                captions[i]));
  // The secondary list and the attachments are hidden by the controller once every panel has
  // drawn its price.

  // ---- the fitted attachment kinds
  SceneObject* ringObject = kit::Rect(s, "Equipped", canvas, Pinned(Vec2(0, 0.5f), Vec2(40, 100), Vec2(360, 80)))->object();
  auto* ring = ringObject->AddComponent<EquippedUIManager>();
  // A dot of 32 sits inside a ring of 44, so its extra offset of 6 centres it. The dots start
  // hidden and enter pickCircles from left to right.
  for (int i = 0; i < 4; ++i) {
    kit::ImageRect(s, "Slot" + std::to_string(i), ringObject, Pinned(Vec2(0, 0.5f), Vec2(60.0f * static_cast<float>(i), 0), Vec2(44, 44)), "ring", kText, false);
    SceneObject* dot = kit::ImageRect(s, "Circle" + std::to_string(i), ringObject,
                                      Pinned(Vec2(0, 0.5f), Vec2(60.0f * static_cast<float>(i) + 6, 0), Vec2(32, 32)), "circle", kAccent, false)->object();
    dot->SetActive(false);
    ring->pickCircles.push_back(dot);
  }
  ring->pickedValueText = kit::Label(s, "Count", ringObject, Pinned(Vec2(0, 0.5f), Vec2(250, 0), Vec2(110, 50)), "0/4", {34, TextAlignment::MiddleLeft, kText});

  // ---- the buttons over the stand, the play and menu buttons
  SceneObject* buttons = kit::Rect(s, "Buttons", canvas, kit::Fill())->object();
  // `pos` is counted from a point 540 below the canvas centre, so a y of 340 ends up 200 below the
  // centre.
  auto action = [&](const char* n, Vec2 pos, const char* caption, Color c) {
    return SmallButton(s, n, buttons, Centred(Vec2(0.5f), pos - Vec2(0, 540), Vec2(300, 96)), caption, c);
  };
  out.buy = action("Buy", Vec2(0, 340), "Buy", kGreen);
  out.customize = action("Customize", Vec2(-330, 340), "Customise", Color(0.2f, 0.3f, 0.45f, 1));
  // Takes the same place as Customize, so the two must not show together; this one starts hidden.
  out.weapons = action("WeaponsBack", Vec2(-330, 340), "Back", Color(0.3f, 0.3f, 0.32f, 1));
  Button* skins = action("Skins", Vec2(330, 340), "Skins", Color(0.45f, 0.25f, 0.45f, 1));
  out.play = SmallButton(s, "Play", buttons, Pinned(Vec2(1, 0), Vec2(-40, 300), Vec2(300, 110)), "PLAY", Color(0.7f, 0.42f, 0.1f, 1));
  out.menu = SmallButton(s, "Menu", buttons, Pinned(Vec2(0, 0), Vec2(40, 300), Vec2(220, 96)), "Menu");
  out.weapons->object()->SetActive(false);
  out.buy->object()->SetActive(false);

  // ---- the dissolve: reveals the screen, covers it before leaving
  SceneObject* coverCanvas = kit::CanvasRoot(s, "CoverCanvas");
  // Sorted above the screen's own canvas, so that the cover also hides the buttons.
  coverCanvas->GetComponent<Canvas>()->sortingOrder = 100;
  Image* cover = kit::ImageRect(s, "Cover", coverCanvas, kit::Fill(), "", Color(0.05f, 0.05f, 0.06f, 1));
  auto* dissolve = coverCanvas->AddComponent<DissolveController>();
  dissolve->UDE = cover->object()->AddComponent<UIDissolve>();

  // ---- the controller, after the panels so that their prices are drawn before it reads them
  SceneObject* screenObject = s.CreateObject("Customize");
  auto* click = screenObject->AddComponent<AudioSource>();
  click->SetClip(AudioClips::Get("click"));
  auto* w = out.screen = screenObject->AddComponent<AMainWeaponCustomize>();
  w->AllWeapons = models;
  // Same order and offset as secondaryPanels, so one position finds both the panel and its model:
  // position 0 is models[D]. The models are shared with AllWeapons, not built twice.
  for (int g = D; g < total; ++g) w->SecondaryWeapons.push_back(models[static_cast<std::size_t>(g)]);
  for (const Panel& p : primaryPanels) w->PrimaryWeaponsUI_Panels.push_back(p.object);
  for (const Panel& p : secondaryPanels) w->SecondaryWeaponsUI_Panels.push_back(p.object);
  w->primaryText = title;
  w->WeaponNameMainTitleUI = name;
  w->CustomizeBTN = out.customize->object();
  w->WeaponsBTN = out.weapons->object();
  w->SkinsBTN = skins->object();
  w->BuyBTN = out.buy->object();
  // Relies on the button's caption being a child called "Text"; renaming it breaks this lookup.
  w->BuyBtnPtsText = out.buy->object()->FindChild("Text")->GetComponent<TextLabel>();
  w->scrollRect = scroll;
  w->WeaponsContent = primaryContent;
  w->WeaponsSecondaryContent = secondaryContent;
  w->AttachmentsContent = attachments;
  for (Button* b : out.attachmentButtons) w->weaponAttachmentsObject.push_back(b->object());
  if (!primaryPanels.empty()) w->imageToHighlightAtStart = primaryPanels.front().card;
  if (!secondaryPanels.empty()) w->imageSecondaryWeaponHighlight = secondaryPanels.front().card;
  w->arrowLeftPrimary = out.arrowLeft->object();
  w->arrowRightPrimary = out.arrowRight->object();
  w->WoodMat = room.wood;
  w->WoodColor = room.wood->color;
  w->AsClick = click;
  // Looks the dissolve up when it is called, not now, and does nothing if there is none at that
  // moment.
  w->coverScreen = [] {
    if (DissolveController::Instance) DissolveController::Instance->FadeIn();
  };

  // Wraps a handler so that the click sounds before it runs. Both are captured by value because
  // the listeners run after this function has returned; the handlers passed in must not hold
  // references to its locals either.
  auto tap = [click](auto f) {
    return [click, f] {
      click->PlayOneShot(click->clip());
      f();
    };
  };
  for (std::size_t i = 0; i < primaryPanels.size(); ++i) {
    Image* img = primaryPanels[i].card;
    const int id = static_cast<int>(i);
    primaryPanels[i].button->onClick.AddListener(tap([w, id, img] {
      w->PickWeapon(id);
      w->HighlightSelectedItem(img);
    }));
  }
  for (std::size_t i = 0; i < secondaryPanels.size(); ++i) {
    Image* img = secondaryPanels[i].card;
    const int id = static_cast<int>(i);
    // Sends the position in the secondary list, not the global id: with D = 10, weapon 12 sends 2,
    // its index in SecondaryWeapons.
    secondaryPanels[i].button->onClick.AddListener(tap([w, id, img] {
      w->PickWeapon(id);
      w->HighlightSelectedItem(img);
    }));
  }
  // The one button wired without `tap`, so no click is played for it here.
  out.buy->onClick.AddListener([w] { w->BuyWeaponButton(); });
  out.customize->onClick.AddListener(tap([w] { w->CustomizeButton(); }));
  out.weapons->onClick.AddListener(tap([w] { w->ShowWeaponsButton(); }));
  skins->onClick.AddListener(tap([w] { w->ShowSkinsButton(); }));
  out.play->onClick.AddListener(tap([w] { w->PlayButton(); }));
  out.menu->onClick.AddListener(tap([w] { w->LoadMainMenu(); }));
  // Both arrows do the same thing, as there are just two lists to swap. The check is inside `tap`,
  // so the click sounds even while CanChangeTypeNow is false and nothing changes.
  for (Button* b : {out.arrowLeft, out.arrowRight})
    b->onClick.AddListener(tap([w] {
      if (APrimarySecondarySwitch::CanChangeTypeNow) w->PickPrimarySecondary();
    }));
  // The first entry passes the last scope's own index back to PickScope, and does nothing without
  // a WAM or when lastScope is kNoneId. Indexes differ from the captions: "Scope 1" is
  // PickScope(0), yet "Silencer 1" is PickMuzzle(1).
  const std::function<void()> picks[9] = {
      [w] { if (w->WAM && w->WAM->lastScope != kNoneId) w->PickScope(w->WAM->lastScope); },
      [w] { w->PickScope(0); }, [w] { w->PickScope(1); }, [w] { w->PickScope(2); }, [w] { w->PickScope(3); },
      [w] { w->PickGrip(0); }, [w] { w->PickMuzzle(1); }, [w] { w->PickMuzzle(2); }, [w] { w->PickLaser(0); }};
  for (int i = 0; i < 9; ++i) out.attachmentButtons[static_cast<std::size_t>(i)]->onClick.AddListener(tap(picks[i]));

  // The buttons over the stand follow its front edge.
  auto anchor = [&](const char* n, Vec3 local) {
    // A child of the stand, so the anchor keeps its place relative to it when the stand moves.
    SceneObject* a = s.CreateObject(n, room.stand);
    a->transform().SetLocalPosition(local);
    return a;
  };
  auto* align = canvas->AddComponent<CanvasAlignWith3D>();
  align->cam = room.cam;
  align->cnvs = align->cnvs2 = canvas->GetComponent<Canvas>();
  auto over = [](SceneObject* button, SceneObject* at) {
    auto* c = button->AddComponent<Convert3DPosToCanvas>();
    c->RealWorldObject = at;
    return c;
  };
  // One anchor serves both Customize and Back, since they share a place on the screen.
  SceneObject* left = anchor("AnchorLeft", Vec3(-0.33f, 0, -0.46f));
  align->customizeBTN = over(w->CustomizeBTN, left);
  align->weaponsBtn = over(w->WeaponsBTN, left);
  align->buyBTN = over(w->BuyBTN, anchor("AnchorMiddle", Vec3(0, 0, -0.46f)));
  align->skinsBTN = over(w->SkinsBTN, anchor("AnchorRight", Vec3(0.33f, 0, -0.46f)));

  auto* sw = out.sw = room.switchBox->AddComponent<APrimarySecondarySwitch>();
  sw->AWC = w;
  sw->cam = room.cam;
  sw->coll = room.switchBox->GetComponent<Collider>();
  (void)ring;
  return out;
}

void BuildCustomizeScene(Scene& s) {
  FreePointer();
  const CustomizeSceneParts parts = BuildCustomize(s);
  // --bot: buys and fits what it can, picks both weapons and plays.
  if (CurrentAppOptions().bot && parts.screen) {
    auto* bot = s.CreateObject("CustomizeBot")->AddComponent<CustomizeBot>();
    bot->screen = parts.screen;
    bot->arrow = parts.arrowRight;
    bot->play = parts.play;
  }
}

}  // namespace gh
