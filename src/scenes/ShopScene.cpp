/*
 * Builds the weapon shop: a lit stand with a camera, one hidden model per weapon on it, and a
 * canvas of cards, buttons and bars whose pointers are handed to ShopManager and its companion
 * components. The room comes first, since its camera, wood material and switch box are wired in
 * later. After the build, clicks run through the captured listeners into those components. The
 * tutorial wraps the shop build with its own canvas, and the bot is added last when the app
 * options ask for it. Weapon and skin ids are positions in the tables.
 */
#include "scenes/ShopScene.h"

#include <algorithm>
#include <string>

#include "bot/ShopBot.h"
#include "flow/TutorialManager.h"
#include "menus/DissolveController.h"
#include "platform/app/App.h"
#include "menus/ShopKeys.h"
#include "menus/ShopManager.h"
#include "menus/ShopParts.h"
#include "menus/UIHelpers.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/ScrollView.h"
#include "player/ArmsRig.h"
#include "scenes/GameTables.h"
#include "scenes/SceneKit.h"
#include "weapons/WeaponDamage.h"
#include "weapons/WeaponTable.h"

namespace gh {
namespace {

using kit::Centred;
using kit::Pinned;

// Origin of the stand object. The board is 0.08 thick and centred 0.04 under this point, so its
// upper face lies exactly at height 1.0 and local heights on the stand count from the surface.
constexpr Vec3 kStandTop{0, 1.0f, 0};
// Cards are 390 wide on a pitch of 410, which leaves a gap of 20. The pitch is also given to the
// shop as entrySpacing and used for the tutorial's first target, so all three move together.
constexpr float kEntryWidth = 390, kEntrySpacing = 410;
using shoplook::kAccent;
using shoplook::kGreen;
using shoplook::kPanel;
using shoplook::kText;

// Maps the table's look word to the proportions of the generated mesh. A word with no branch of
// its own, the rifle's included, keeps the default WeaponLook apart from the scope. The launcher
// is the one look that also changes the body colour.
WeaponLook LookFor(const std::string& look) {
  WeaponLook l;
  if (look == "pistol") {
    l.barrelLength = 0.10f, l.stockLength = 0.02f, l.magazineDepth = 0.10f, l.scope = false;
  } else if (look == "shotgun") {
    l.barrelLength = 0.50f, l.stockLength = 0.20f, l.magazineDepth = 0.04f, l.scope = false;
  } else if (look == "sniper") {
    l.barrelLength = 0.62f, l.stockLength = 0.22f, l.magazineDepth = 0.10f, l.scope = true;
  } else if (look == "launcher") {
    l.barrelLength = 0.70f, l.stockLength = 0.04f, l.magazineDepth = 0.03f, l.scope = false;
    l.body = Color(0.24f, 0.30f, 0.20f, 1);
  } else {
    l.scope = false;  // the rifle's sights are the shop's scopes
  }
  return l;
}

// Makes a new material on each call, so recolouring one part does not touch another part that
// started with the same colour.
std::shared_ptr<Material> Flat(Color c) {
  auto m = Material::Create(c);
  m->surface = Surface::None;
  return m;
}

// Position, rotation and scale are local to the parent. With a null parent, as for the floor and
// the wall, they are scene coordinates.
MeshRenderer* Piece(Scene& s, SceneObject* parent, const std::string& name, PrimitiveType type, Vec3 pos, Vec3 size,
                    Color c, Quat rot = kIdentity) {
  SceneObject* o = s.CreateObject(name, parent);
  o->transform().SetLocalPosition(pos);
  o->transform().SetLocalRotation(rot);
  o->transform().SetLocalScale(size);
  auto* r = o->AddComponent<MeshRenderer>(type);
  r->materials = {Flat(c)};
  return r;
}

// Leaves out the caption placement, so the caption fills the button. The shop's text buttons go
// through here, which keeps their font size and text colour alike.
Button* SmallButton(Scene& s, const std::string& name, SceneObject* parent, const kit::UiPlace& place,
                    const std::string& caption, Color c = Color(0.18f, 0.19f, 0.22f, 0.92f)) {
  return kit::TextButton(s, name, parent, place, c, caption, {34, TextAlignment::MiddleCenter, kText});
}

}  // namespace

// Builds one weapon for the stand, with all its attachments already in place but none chosen, and
// describes in the returned properties which attachments it has. The id must be the weapon's index
// in the table, because it is stored in the attachment manager. The stand is the parent, so the
// position is relative to its surface.
AWeaponProperties* BuildWeaponModel(Scene& s, SceneObject* stand, const WeaponEntry& e, int id) {
  SceneObject* o = s.CreateObject("Model " + e.weaponName, stand);
  // Left of the middle, clear of the stats panel.
  o->transform().SetLocalPosition(Vec3(-0.22f, 0.12f, 0));
  // The mesh has its barrel along z. A quarter turn about y lays it along the x axis, so the
  // camera in front of the stand sees the weapon from the side.
  o->transform().SetLocalRotation(Q::Euler(0, 90, 0));
  o->transform().SetLocalScale(Vec3(1.05f));
  const WeaponLook look = LookFor(e.look);
  SceneObject* parts = s.CreateObject("Parts", o);
  SceneObject* body = s.CreateObject("Body", o);
  auto* mesh = body->AddComponent<MeshRenderer>();
  mesh->mesh = MakeWeaponMesh(look);
  // The order sets the material ids: 0 body, 1 furniture, 2 metal. The ignore list on the next
  // line refers to the metal by its number, so a reordering has to change both.
  mesh->materials = {Flat(look.body), Flat(look.furniture), Flat(look.metal)};
  o->AddComponent<WeaponMaterialIDSpecifics>()->idsToIgnore = {2};  // the metal keeps its colour

  auto* wam = o->AddComponent<WeaponAttachmentManager>();
  wam->weaponID = id;
  // Looks the ring display up at the time of the call, not now: BuildShop creates the models
  // before it creates the EquippedUIManager. Without one, the call does nothing.
  wam->links.pickUiAttachmentCircle = [](AttachmentType t, bool pick) {
    if (EquippedUIManager::Instance) EquippedUIManager::Instance->PickUiAttachmentCircle(t, pick);
  };
  const WeaponAttachments& a = e.attachments;
  const Color metal = look.metal, dark{0.1f, 0.1f, 0.11f, 1};
  wam->scopeDefaultBehaviour = s.CreateObject("ScopeDefault", parts)->AddComponent<ScopeAttachment>();
  // Array order is the pick index: the button Scope1 picks entry 0. Each later scope is drawn 0.04
  // longer, so four scopes measure 0.12, 0.16, 0.20 and 0.24.
  for (std::size_t i = 0; i < a.scopes.size(); ++i) {
    SceneObject* so = s.CreateObject("Scope " + a.scopes[i].name, parts);
    so->transform().SetLocalPosition(Vec3(0, 0.075f, 0.02f));
    const float len = 0.12f + 0.04f * static_cast<float>(i);
    // The cylinder's height runs along y, so it is turned by 90 degrees to lie along the barrel.
    // Half the length goes into the scale because the cylinder is treated as two units tall.
    Piece(s, so, "Mesh", PrimitiveType::Cylinder, Vec3(0), Vec3(0.034f, len * 0.5f, 0.034f), dark, Q::Euler(90, 0, 0));
    wam->scopeArray.push_back(so->AddComponent<ScopeAttachment>());
  }
  // The z of the barrel's mouth, where muzzle parts begin: 0.27 for a pistol with its 0.10 barrel,
  // 0.79 for a sniper with 0.62.
  const float front = 0.17f + look.barrelLength;
  for (std::size_t i = 0; i < a.muzzles.size(); ++i) {
    // Entry 0 is a short 0.03 piece and the longer ones follow: 0.11 for entry 1 and 0.14 for
    // entry 2. That is why the silencer buttons pick 1 and 2. The centre is moved forward by half
    // the length, so the rear end stays on the barrel's mouth whatever the length.
    const float len = i == 0 ? 0.03f : 0.08f + 0.03f * static_cast<float>(i);
    MeshRenderer* r = Piece(s, parts, "Muzzle " + a.muzzles[i].name, PrimitiveType::Cylinder,
                            Vec3(0, 0.005f, front + len * 0.5f), Vec3(0.03f, len * 0.5f, 0.03f), metal, Q::Euler(90, 0, 0));
    wam->muzzleArray.push_back(r->object()->AddComponent<MuzzleBehaviour>());
  }
  for (std::size_t i = 0; i < a.lasers.size(); ++i) {
    MeshRenderer* r = Piece(s, parts, "Laser " + a.lasers[i].name, PrimitiveType::Box, Vec3(0.035f, 0, 0.2f),
                            Vec3(0.02f, 0.02f, 0.07f), dark);
    wam->laserArray.push_back(r->object()->AddComponent<LaserBehaviour>());
  }
  for (std::size_t i = 0; i < a.grips.size(); ++i) {
    // The first grip stands upright and later ones are tilted by 25 degrees, so that they can be
    // told apart.
    MeshRenderer* r = Piece(s, parts, "Grip " + a.grips[i].name, PrimitiveType::Box, Vec3(0, -0.07f, 0.22f),
                            Vec3(0.025f, 0.07f, 0.03f), dark, Q::Euler(i == 0 ? 0.0f : 25.0f, 0, 0));
    wam->gripArray.push_back(r->object()->AddComponent<GripBehaviour>());
  }
  // kNoneId stands in for an index here, so the weapon starts with no part selected in any of the
  // four arrays.
  SelectAndSetInactive(wam->scopeArray, kNoneId);
  SelectAndSetInactive(wam->muzzleArray, kNoneId);
  SelectAndSetInactive(wam->laserArray, kNoneId);
  SelectAndSetInactive(wam->gripArray, kNoneId);

  auto* p = o->AddComponent<AWeaponProperties>();
  p->WAM = wam;
  const auto n = [](const auto& v) { return static_cast<int>(v.size()); };
  // The flags come from the counts alone. Two scopes set haveScope01 and haveScope02 and leave the
  // other two false. Silencers are counted from the second muzzle, since entry 0 is the short
  // piece, so two muzzles give haveSilencer01 only.
  p->haveScope01 = n(a.scopes) > 0, p->haveScope02 = n(a.scopes) > 1;
  p->haveScope03 = n(a.scopes) > 2, p->haveScope04 = n(a.scopes) > 3;
  p->haveScopeDefault = n(a.scopes) > 0;
  p->haveGrip = n(a.grips) > 0;
  p->haveSilencer01 = n(a.muzzles) > 1, p->haveSilencer02 = n(a.muzzles) > 2;
  p->haveLaser = n(a.lasers) > 0;
  // Lasers are tested separately here, so a weapon with nothing but a laser does not count as
  // being without attachments.
  p->isWithoutAttachments = !e.HasAttachments() && a.lasers.empty();
  // All the models share the same spot on the stand, so each one is built hidden. Otherwise they
  // would be drawn through one another.
  o->SetActive(false);
  return p;
}


namespace shoplook {

// Pinned to the left end of the bar with its text left aligned, so a long name grows towards the
// title and its start stays put. It is created empty for its owner to fill in.
TextLabel* WeaponName(Scene& s, SceneObject* topBar) {
  return kit::Label(s, "WeaponName", topBar, Pinned(Vec2(0, 0.5f), Vec2(40, 0), Vec2(560, 80)), "",
                    {50, TextAlignment::MiddleLeft, kAccent});
}

// The mirror image of the name: pinned to the right end and right aligned, so the total keeps its
// right edge as digits are added.
TextLabel* Points(Scene& s, SceneObject* topBar) {
  return kit::Label(s, "Points", topBar, Pinned(Vec2(1, 0.5f), Vec2(-40, 0), Vec2(520, 80)), "Pts: 0",
                    {50, TextAlignment::MiddleRight, kText});
}

// Makes the panel and its horizontal scroll view but no content. The caller has to create a rect
// with Content and assign it to scroll->content.
Strip BuildStrip(Scene& s, SceneObject* canvas) {
  Strip strip;
  strip.image = kit::ImageRect(s, "Scroll", canvas, Pinned(Vec2(0.5f, 0), Vec2(0, 20), Vec2(1880, 250)), "rounded_rect", kPanel);
  strip.scroll = strip.image->object()->AddComponent<ScrollView>();
  strip.scroll->vertical = false;
  return strip;
}

// The pivot is the middle of the left edge, so a width set later extends to the right and the
// first entry stays in place. The height of 230 leaves 10 free above and below in the 250 panel.
UiRect* Strip::Content(Scene& s, const char* name, float width) const {
  return kit::Rect(s, name, image->object(), Pinned(Vec2(0, 0.5f), Vec2(0, 0), Vec2(width, 230)));
}

// Draws the picture and texts of a card but adds no click handling. The plate and the picture are
// not raycast targets, so a click on them goes to the card behind. The plate is 12 smaller than
// the card each way, 378 of 390 and 208 of 220, which leaves a rim of 6 where the card's own image
// shows.
void WeaponCardFace(Scene& s, SceneObject* card, const WeaponEntry& e, float width, const CardFace& face) {
  kit::ImageRect(s, "Inner", card, Centred(Vec2(0.5f), Vec2(0), Vec2(width - 12, 208)), "rounded_rect",
                 Color(0.14f, 0.14f, 0.16f, 1), false);
  kit::ImageRect(s, "Picture", card, Centred(Vec2(0.5f, 1), Vec2(0, -62), face.picture), e.sprite, kText, false);
  kit::Label(s, "Name", card, Centred(Vec2(0.5f, 0), Vec2(0, face.nameY), Vec2(width - 20, 44)), e.weaponName,
             {face.nameSize, TextAlignment::MiddleCenter, kText});
  kit::Label(s, "Kind", card, Centred(Vec2(0.5f, 0), Vec2(0, face.kindY), Vec2(width - 20, 30)), e.kind,
             {24, TextAlignment::MiddleCenter, Color(0.7f, 0.7f, 0.72f, 1)});
}

}  // namespace shoplook

// Makes the part of the scene that needs no weapon table or canvas and returns the pieces that
// others wire up. The stand object itself is unscaled, and its board and legs are scaled children,
// so models and anchors put under it keep their proportions.
ShopStand BuildShopStand(Scene& s) {
  ShopStand out;
  s.renderWorld().environment.fog = false;
  s.renderWorld().environment.skyColor = Color(0.10f, 0.11f, 0.14f, 1);
  s.renderWorld().environment.horizonColor = Color(0.20f, 0.18f, 0.17f, 1);
  SceneObject* cameraObject = s.CreateObject("Camera");
  cameraObject->tag = "MainCamera";
  cameraObject->transform().SetPosition(Vec3(0, 1.42f, -1.55f));
  cameraObject->transform().LookAt(Vec3(0, 1.05f, 0));
  auto* cam = out.cam = cameraObject->AddComponent<Camera>();
  cam->fieldOfView = 42;
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color(0.09f, 0.09f, 0.11f, 1);
  cameraObject->AddComponent<AudioListener>();
  SceneObject* sun = s.CreateObject("Light");
  sun->transform().SetRotation(Q::Euler(50, -30, 0));
  sun->AddComponent<Light>()->intensity = 1.1f;

  SceneObject* stand = out.stand = s.CreateObject("Stand");
  stand->transform().SetPosition(kStandTop);
  // One material is shared by the board and both legs. The shop receives it together with its
  // starting colour, so a change to it shows on the whole stand at once.
  auto wood = out.wood = Material::Create(Color(0.55f, 0.38f, 0.22f, 1));
  wood->surface = Surface::Wood;
  SceneObject* top = s.CreateObject("Top", stand);
  top->transform().SetLocalPosition(Vec3(0, -0.04f, 0));
  top->transform().SetLocalScale(Vec3(2.2f, 0.08f, 0.9f));
  top->AddComponent<MeshRenderer>(PrimitiveType::Box)->materials = {wood};
  for (float x : {-0.95f, 0.95f}) {
    SceneObject* leg = s.CreateObject("Leg", stand);
    leg->transform().SetLocalPosition(Vec3(x, -0.5f, 0));
    leg->transform().SetLocalScale(Vec3(0.1f, 0.9f, 0.6f));
    leg->AddComponent<MeshRenderer>(PrimitiveType::Box)->materials = {wood};
  }
  Piece(s, nullptr, "Floor", PrimitiveType::Box, Vec3(0, -0.05f, 0.5f), Vec3(12, 0.1f, 8), Color(0.18f, 0.16f, 0.15f, 1));
  Piece(s, nullptr, "Wall", PrimitiveType::Box, Vec3(0, 2, 2.2f), Vec3(12, 4, 0.2f), Color(0.22f, 0.2f, 0.19f, 1));
  // Block takes a scene position even with a parent, so the stand's origin has to be added: the
  // box ends up at (0.34, 1.05, -0.3). It is a block rather than a drawn piece because the switch
  // component needs a collider.
  out.switchBox = kit::Block(s, "Switch", stand, kStandTop + Vec3(0.34f, 0.05f, -0.3f),
                                                Vec3(0.13f, 0.06f, 0.09f), kAccent, 0, "BoxCollider");
  (void)cam;
  return out;
}

// Builds the room, then the canvas, and fills in ShopManager along the way. Order matters where a
// later step uses an earlier one: lists need the strip, buttons over the stand need its anchors,
// and the switch needs both the shop and the camera. The returned parts are what the tutorial and
// the bot need to attach themselves.
ShopSceneParts BuildShop(Scene& s) {
  ShopSceneParts out;
  const GameTables* tables = CurrentGameTables();
  // Stops before anything is created, so out.shop stays null. BuildShopWithTutorial and
  // BuildShopScene both test that pointer before they go on.
  if (!tables) {
    Log::Error("Shop: the tables did not read; the shop is empty");
    return out;
  }
  const WeaponTable& table = tables->weapons;
  const ShopStand room = BuildShopStand(s);
  Camera* cam = out.cam = room.cam;
  SceneObject* stand = room.stand;
  auto wood = room.wood;
  SceneObject* box = out.switchBox = room.switchBox;

  // ---- the canvas
  SceneObject* canvas = kit::CanvasRoot(s);
  SceneObject* shopObject = s.CreateObject("Shop");
  auto* points = canvas->AddComponent<APointsRealtimeUpdate>();
  ShopManager* shop = out.shop = shopObject->AddComponent<ShopManager>();
  // Weapons of both kinds live in one table and one id range. These two indices tell the shop
  // where the primary ones end and the secondary ones begin.
  shop->SecondaryIndexSpace = table.secondaryStart;
  shop->PrimaryIndexEnd = table.primaryEnd;
  shop->entrySpacing = kEntrySpacing;
  shop->WoodMat = wood;
  shop->WoodColor = wood->color;
  auto* click = shopObject->AddComponent<AudioSource>();
  click->SetClip(AudioClips::Get("click"));
  shop->AsClick = click;

  SceneObject* topBar = kit::Rect(s, "Top", canvas, Pinned(Vec2(0.5f, 1), Vec2(0, 0), Vec2(1920, 150)))->object();
  shop->PrimaryTitleText = kit::Label(s, "Title", topBar, Centred(Vec2(0.5f), Vec2(0, 0), Vec2(700, 90)), "Primary Weapon",
                                      {60, TextAlignment::MiddleCenter, kText});
  Button* left = SmallButton(s, "ArrowLeft", topBar, Centred(Vec2(0.5f), Vec2(-420, 0), Vec2(90, 90)), "<");
  Button* right = SmallButton(s, "ArrowRight", topBar, Centred(Vec2(0.5f), Vec2(420, 0), Vec2(90, 90)), ">");
  shop->ArrowLeft = left->object();
  shop->ArrowRight = right->object();
  // There are just two lists to turn between, so both arrows make the same call.
  for (Button* b : {left, right})
    b->onClick.AddListener([shop] {
      // Read at the moment of the click, so a press while changing is not allowed is dropped and
      // not queued.
      if (PrimarySecondaryButton::CanChangeTypeNow) shop->ShowPrimarySecondaryWeapons();
    });
  shop->WeaponNameMainTitleUI = shoplook::WeaponName(s, topBar);
  points->PointsText = shoplook::Points(s, topBar);

  // ---- the lists
  const shoplook::Strip strip = shoplook::BuildStrip(s, canvas);
  auto* scroll = shop->scrollRect = strip.scroll;
  auto content = [&](const char* name, float width) { return strip.Content(s, name, width); };
  // Three content rects lie on the same panel and take turns. The weapons are connected to the
  // scroll view first, and the other two are set inactive once they are filled.
  shop->WeaponsContent = content("Weapons", shop->weaponsContentPrimarySize);
  shop->AttachmentsContent = content("Attachments", 1880);
  // Skins take 240 each and the content never gets narrower than the strip: 7 skins need 1680 and
  // get 1880, while 10 skins get 2400.
  shop->SkinsContent = content("Skins", std::max<float>(1880, 240.0f * static_cast<float>(table.skins.size())));
  scroll->content = shop->WeaponsContent;

  SceneObject* standObject = stand;
  // One pass makes the model and the card of a weapon, so position i means the same weapon in the
  // table, AllWeapons, AllWeaponsUI and weaponID. Skipping or sorting entries in one of them would
  // pair a card with the wrong model.
  for (std::size_t i = 0; i < table.weapons.size(); ++i) {
    const WeaponEntry& e = table.weapons[i];
    const int id = static_cast<int>(i);
    AWeaponProperties* model = BuildWeaponModel(s, standObject, e, id);
    shop->AllWeapons.push_back(model);

    // Centres lie at (i + 0.5) pitches from the left edge: 205 for the first card, 615 for the
    // second. The card image itself is passed on as the highlight image, and its rim shows round
    // the dark plate.
    Image* card = kit::ImageRect(s, e.weaponName, shop->WeaponsContent->object(),
                                 Centred(Vec2(0, 0.5f), Vec2(kEntrySpacing * (static_cast<float>(i) + 0.5f), 0), Vec2(kEntryWidth, 220)),
                                 "rounded_rect", Colors::White);
    SceneObject* c = card->object();
    shoplook::WeaponCardFace(s, c, e, kEntryWidth, {Vec2(200, 90), 68, 36, 36});
    auto* entry = c->AddComponent<WeaponUIDataHolder>();
    entry->weaponObject = model;
    entry->weaponID = id;
    entry->weaponPrice = e.price;
    entry->DataOfThisWeapon = e.FirstRecord(id);
    entry->highlightImage = card;
    SceneObject* unlocked = kit::Rect(s, "Owned", c, kit::Fill())->object();
    entry->levelText = kit::Label(s, "Level", unlocked, Pinned(Vec2(0, 1), Vec2(16, -8), Vec2(200, 34)), "Level 1",
                                  {26, TextAlignment::MiddleLeft, kAccent});
    kit::ImageRect(s, "XpBack", unlocked, Pinned(Vec2(0.5f, 0), Vec2(0, 12), Vec2(340, 12)), "rect", Color(0.3f, 0.3f, 0.3f, 1), false);
    // Lies exactly over the grey bar made just before it, so the part that is not filled shows
    // grey.
    entry->FillImage = kit::ImageRect(s, "Xp", unlocked, Pinned(Vec2(0.5f, 0), Vec2(0, 12), Vec2(340, 12)), "rect", kAccent, false);
    entry->FillImage->fillMethod = FillMethod::Horizontal;
    entry->UnlockObject = unlocked;
    unlocked->SetActive(false);  // until the entry's first frame finds the weapon owned
    SceneObject* locked = kit::ImageRect(s, "Locked", c, Centred(Vec2(0.5f), Vec2(0), Vec2(kEntryWidth - 12, 208)), "rounded_rect",
                                         Color(0, 0, 0, 0.55f), false)->object();
    kit::Label(s, "Price", locked, Pinned(Vec2(1, 1), Vec2(-16, -8), Vec2(220, 34)), entry->GetWeaponPrice(),
               {28, TextAlignment::MiddleRight, kAccent});
    entry->LockObject = locked;
    // Captures plain pointers to two components of this scene, as the button does not own them.
    // The click passes the entry itself and not an index.
    c->AddComponent<Button>()->onClick.AddListener([shop, entry] { shop->PickWeapon(entry); });
    shop->AllWeaponsUI.push_back(entry);
  }

  // Attachments, in sections that open with the weapon's level.
  struct SectionDef {
    // Doubles as the key that selects the shop's lock and title lists further on, so a renamed
    // section has to be renamed in that choice too.
    const char* name;
    const char* title;
    // Used for the text on the lock and nothing else here. It is not passed to the shop, so a
    // change alters what the player reads, not when the section opens.
    int level;
    std::vector<std::pair<std::string, std::function<void()>>> buttons;
  };
  // Takes the index by value, so each scope button keeps its own number.
  auto scopeBtn = [shop](int i) { return [shop, i] { shop->PickScope(i); }; };
  // The iron sight has no index of its own: its button picks the last scope again, and does
  // nothing when there is no attachment manager or no last scope. The silencers start at 1 because
  // muzzle 0 is the short piece.
  std::vector<SectionDef> sections = {
      {"ScopeSection", "Scopes", 5,
       {{"IronSight", [shop] { if (shop->WAM && shop->WAM->lastScope != kNoneId) shop->PickScope(shop->WAM->lastScope); }},
        {"Scope1", scopeBtn(0)}, {"Scope2", scopeBtn(1)}, {"Scope3", scopeBtn(2)}, {"Scope4", scopeBtn(3)}}},
      {"GripSection", "Grip", 25, {{"Grip", [shop] { shop->PickGrip(0); }}}},
      {"MuzzleSection", "Muzzle", 15,
       {{"Silencer1", [shop] { shop->PickMuzzle(1); }}, {"Silencer2", [shop] { shop->PickMuzzle(2); }}}},
      {"LaserSection", "Laser", 35, {{"Laser", [shop] { shop->PickLaser(0); }}}},
  };
  // One running list for all sections, read with buttonIndex, which is not reset between them. It
  // must follow the sections and their buttons in order: five for the scopes, one grip, two
  // silencers, one laser.
  const char* captions[] = {"Iron sight", "Scope 1", "Scope 2", "Scope 3", "Scope 4", "Grip", "Silencer 1", "Silencer 2", "Laser"};
  float x = 20;
  int buttonIndex = 0;
  for (SectionDef& d : sections) {
    // Each button gets 200, so the section for five scope buttons is 1000 wide and a single
    // button's section is 200.
    const float width = 200.0f * static_cast<float>(d.buttons.size());
    SceneObject* sec = kit::Rect(s, d.name, shop->AttachmentsContent->object(), Pinned(Vec2(0, 0.5f), Vec2(x, 0), Vec2(width, 230)))->object();
    SceneObject* label = kit::Label(s, "Title", sec, Pinned(Vec2(0, 1), Vec2(10, -6), Vec2(width - 20, 36)), d.title,
                                    {28, TextAlignment::MiddleLeft, kAccent})->object();
    for (std::size_t i = 0; i < d.buttons.size(); ++i) {
      // Buttons are 186 wide on a pitch of 200, starting 10 in: the first covers 10 to 196 and the
      // second starts at 210. Their tops end at 176, which leaves room for the section title.
      Button* b = SmallButton(s, d.buttons[i].first, sec, Pinned(Vec2(0, 0), Vec2(10 + 200.0f * static_cast<float>(i), 16), Vec2(186, 160)),
                              captions[buttonIndex++]);
      auto* img = b->object()->GetComponent<Image>();
      // The action is copied into the listener because the sections vector is local and is gone
      // when BuildShop returns. It runs before the highlight, so the highlight is applied after
      // the pick has been made.
      b->onClick.AddListener([shop, img, f = d.buttons[i].second] {
        f();
        shop->HighLightAttachmentButton(img);
      });
      shop->weaponAttachmentsObject.push_back(b->object());
      out.attachmentButtons.push_back(b);
    }
    // Fills the section, is created after the buttons and stays a raycast target, so while it is
    // active it takes the clicks meant for them. The locks on weapon and skin cards are not
    // targets, which keeps locked cards clickable for buying.
    SceneObject* lock = kit::ImageRect(s, "Lock", sec, kit::Fill(), "rounded_rect", Color(0, 0, 0, 0.7f))->object();
    kit::Label(s, "Text", lock, kit::Fill(), "Level " + std::to_string(d.level), {36, TextAlignment::MiddleCenter, kText});
    const std::string n = d.name;
    // Any name that is not matched falls through to the laser lists, so a new kind of section
    // needs a case in this choice and in the one for the texts.
    auto& locks = n == "ScopeSection" ? shop->scopeSectionLocks : n == "GripSection" ? shop->gripSectionLocks
                  : n == "MuzzleSection" ? shop->muzzleSectionLocks : shop->laserSectionLocks;
    auto& texts = n == "ScopeSection" ? shop->scopeSectionTexts : n == "GripSection" ? shop->gripSectionTexts
                  : n == "MuzzleSection" ? shop->muzzleSectionTexts : shop->laserSectionTexts;
    locks.push_back(lock);
    texts.push_back(label);
    x += width + 30;
  }
  // x has moved on by each section's width plus 30: from 20 to 1050, 1280, 1710 and finally 1940.
  // The content therefore becomes 1940 wide, a little more than the strip, and can scroll.
  shop->AttachmentsContent->SetSize(Vec2(std::max(1880.0f, x), 230));
  shop->AttachmentsContent->object()->SetActive(false);

  // Skins.
  for (std::size_t i = 0; i < table.skins.size(); ++i) {
    const SkinEntry& k = table.skins[i];
    auto m = Material::Create(k.color);
    m->surface = Surface::None;
    shop->skinMaterials.push_back(m);
    shop->skinNames.push_back(k.name);
    Image* card = kit::ImageRect(s, k.name, shop->SkinsContent->object(),
                                 Centred(Vec2(0, 0.5f), Vec2(240.0f * (static_cast<float>(i) + 0.5f), 0), Vec2(224, 220)),
                                 "rounded_rect", Colors::White);
    kit::ImageRect(s, "Swatch", card->object(), Centred(Vec2(0.5f), Vec2(0, 20), Vec2(200, 140)), "rounded_rect", k.color, false);
    kit::Label(s, "Name", card->object(), Centred(Vec2(0.5f, 0), Vec2(0, 26), Vec2(210, 40)), k.name, {30, TextAlignment::MiddleCenter, Color(0.12f, 0.11f, 0.10f, 1)});
    auto* holder = card->object()->AddComponent<SkinValueHolder>();
    holder->myID = static_cast<int>(i);
    holder->myPrice = k.price;
    holder->highlightImage = card;
    SceneObject* lock = kit::ImageRect(s, "Lock", card->object(), Pinned(Vec2(1, 1), Vec2(-8, -8), Vec2(150, 44)), "rounded_rect",
                                       Color(0, 0, 0, 0.75f), false)->object();
    kit::Label(s, "Price", lock, kit::Fill(), std::to_string(k.price) + " PTS", {26, TextAlignment::MiddleCenter, kAccent});
    holder->lockObject = lock;
    card->object()->AddComponent<Button>()->onClick.AddListener([shop, holder] { shop->PickSkin(holder); });
    shop->skinsUiObject.push_back(holder);
  }
  shop->SkinsContent->object()->SetActive(false);

  // ---- the buttons over the stand
  SceneObject* buttons = kit::Rect(s, "Buttons", canvas, kit::Fill())->object();
  // Placed over points of the stand once the camera has framed it (CanvasAlignWith3D); the
  // positions here hold until then.
  auto action = [&](const char* name, Vec2 pos, const char* caption, Color c, auto f) {
    // Callers give the height from the bottom of a 1080 high canvas, while the anchor is the
    // centre, so half the height is taken off: (0, 340) becomes (0, -200).
    Button* b = SmallButton(s, name, buttons, Centred(Vec2(0.5f), pos - Vec2(0, 540), Vec2(300, 96)), caption, c);
    b->onClick.AddListener(f);
    return b;
  };
  Button* buy = action("Buy", Vec2(0, 340), "Buy", kGreen, [shop] { shop->BuyWeapon(); });
  shop->BuyBTN = buy->object();
  // The caption is the button's child named "Text". The shop keeps it so that the price can be
  // written on the button.
  shop->BuyBtnPriceText = buy->object()->FindChild("Text")->GetComponent<TextLabel>();
  shop->CustomizeBTN = action("Customize", Vec2(-330, 340), "Customise", Color(0.2f, 0.3f, 0.45f, 1), [shop] { shop->CustomizeButton(); })->object();
  shop->WeaponsBTN = action("WeaponsBack", Vec2(-330, 340), "Back", Color(0.3f, 0.3f, 0.32f, 1), [shop] { shop->WeaponsButton(); })->object();
  shop->SkinsBTN = action("Skins", Vec2(0, 340), "Skins", Color(0.45f, 0.25f, 0.45f, 1), [shop] { shop->SkinsButton(); })->object();
  shop->skinsBackBTN = action("SkinsBack", Vec2(-330, 340), "Back", Color(0.3f, 0.3f, 0.32f, 1), [shop] { shop->ExitSkins(); })->object();
  Button* skinsBuy = action("SkinsBuy", Vec2(0, 340), "Buy", kGreen, [shop] { shop->BuySkinBtn(); });
  shop->skinsBuyBTN = skinsBuy->object();
  shop->BuyBtnSkinsText = skinsBuy->object()->FindChild("Text")->GetComponent<TextLabel>();
  shop->statsBTN = action("Stats", Vec2(330, 340), "Upgrades", Color(0.25f, 0.4f, 0.4f, 1), [shop] {
                     shop->InfoButton();
                     shop->LoadStatsDataAndSetToUI();
                   })->object();
  shop->statsBackBTN = action("StatsBack", Vec2(330, 340), "Back", Color(0.3f, 0.3f, 0.32f, 1), [shop] { shop->TurnOffInfo(); })->object();
  // Buttons that share a place are alternatives, such as Customize and the two Back buttons on the
  // left. Hiding these five leaves Customize, Skins and Upgrades for the opening view.
  for (SceneObject* o : {shop->WeaponsBTN, shop->skinsBackBTN, shop->skinsBuyBTN, shop->statsBackBTN, shop->BuyBTN}) o->SetActive(false);
  // Play and Menu stay in the bottom corners and follow no point of the stand. At a height of 300
  // they clear the strip, whose top is at 270.
  out.play = SmallButton(s, "Play", buttons, Pinned(Vec2(1, 0), Vec2(-40, 300), Vec2(300, 110)), "PLAY", Color(0.7f, 0.42f, 0.1f, 1));
  out.play->onClick.AddListener([shop] { shop->LoadSceneAsyncButton(kGameScene); });
  out.menu = SmallButton(s, "Menu", buttons, Pinned(Vec2(0, 0), Vec2(40, 300), Vec2(220, 96)), "Menu");
  out.menu->onClick.AddListener([shop] { shop->LoadSceneAsyncButton(kMainMenuScene); });

  // ---- stats of the picked weapon
  SceneObject* stats = out.statsPanel = kit::ImageRect(s, "StatsPanel", canvas, Pinned(Vec2(1, 0.5f), Vec2(-30, 110), Vec2(470, 380)), "rounded_rect", kPanel)->object();
  const char* statNames[] = {"Damage", "Recoil", "Reload", "Fire rate"};
  // Pointers to the shop's own fields, so that one loop can fill them in. The three arrays are
  // read with the same index and must keep the same order. The row captioned Reload writes to the
  // shop's range fields.
  Image** fills[] = {&shop->damageFill, &shop->recoilFill, &shop->rangeFill, &shop->fireRateFill};
  TextLabel** texts[] = {&shop->damageText, &shop->recoilText, &shop->rangeText, &shop->fireRateText};
  for (int i = 0; i < 4; ++i) {
    // Rows go down from the panel's top at -90, -160, -230 and -300. Each bar lies 38 lower than
    // its text, so the last one ends at -350 inside the 380 high panel.
    const float y = -90 - 70.0f * static_cast<float>(i);
    kit::Label(s, statNames[i], stats, Pinned(Vec2(0, 1), Vec2(20, y), Vec2(200, 36)), statNames[i], {28, TextAlignment::MiddleLeft, kText});
    *texts[i] = kit::Label(s, std::string(statNames[i]) + " value", stats, Pinned(Vec2(1, 1), Vec2(-20, y), Vec2(200, 36)), "",
                           {28, TextAlignment::MiddleRight, kAccent});
    kit::ImageRect(s, "Back", stats, Pinned(Vec2(0, 1), Vec2(20, y - 38), Vec2(430, 12)), "rect", Color(0.3f, 0.3f, 0.3f, 1), false);
    Image* f = *fills[i] = kit::ImageRect(s, "Fill", stats, Pinned(Vec2(0, 1), Vec2(20, y - 38), Vec2(430, 12)), "rect", kAccent, false);
    f->fillMethod = FillMethod::Horizontal;
    // Starts empty, like the value text, since no weapon has been picked yet.
    f->fillAmount = 0;
  }
  for (int i = 0; i < 3; ++i)
    shop->weaponStars.push_back(kit::ImageRect(s, "Star" + std::to_string(i), stats, Pinned(Vec2(0, 1), Vec2(20 + 56.0f * static_cast<float>(i), -20), Vec2(46, 46)),
                                               "circle", Color(0, 0, 0, 1), false));

  // ---- fitted attachment kinds
  SceneObject* ringObject = kit::Rect(s, "Equipped", canvas, Pinned(Vec2(0, 0.5f), Vec2(40, 100), Vec2(360, 80)))->object();
  auto* ring = out.ring = ringObject->AddComponent<EquippedUIManager>();
  // Four slots to match the "0/4" count. The outline is always drawn and the 32 wide dot sits 6 in
  // from the edge of its 44 wide ring. Dots start hidden and are stored in slot order for the
  // manager to switch by index.
  for (int i = 0; i < 4; ++i) {
    kit::ImageRect(s, "Slot" + std::to_string(i), ringObject, Pinned(Vec2(0, 0.5f), Vec2(60.0f * static_cast<float>(i), 0), Vec2(44, 44)), "ring", kText, false);
    SceneObject* dot = kit::ImageRect(s, "Circle" + std::to_string(i), ringObject, Pinned(Vec2(0, 0.5f), Vec2(60.0f * static_cast<float>(i) + 6, 0), Vec2(32, 32)),
                                      "circle", kAccent, false)->object();
    dot->SetActive(false);
    ring->pickCircles.push_back(dot);
  }
  ring->pickedValueText = kit::Label(s, "Count", ringObject, Pinned(Vec2(0, 0.5f), Vec2(250, 0), Vec2(110, 50)), "0/4", {34, TextAlignment::MiddleLeft, kText});

  // ---- the upgrade slots
  SceneObject* info = shop->infoObject = kit::ImageRect(s, "Upgrades", canvas, Pinned(Vec2(0.5f, 0), Vec2(0, 20), Vec2(1880, 250)), "rounded_rect", kPanel)->object();
  auto* wus = out.upgrades = shop->WUS = info->AddComponent<WeaponUpgradeStats>();
  wus->attacSpeed = Sprites::Get("circle");
  wus->damage = Sprites::Get("soft_circle");
  wus->recoil = Sprites::Get("ring");
  wus->SizeScales = Vec3(1, 0.9f, 1.1f);
  // Five slots for the levels 10, 20, 30, 40 and 50, with left edges at 30, 400, 770, 1140 and
  // 1510, so the last ends at 1850 of 1880. Each pass adds one title, one icon and one lock, and
  // slot n is found at index n - 1 in all three lists.
  for (int n = 1; n <= 5; ++n) {
    SceneObject* slot = kit::ImageRect(s, "Slot" + std::to_string(n), info, Pinned(Vec2(0, 0.5f), Vec2(30 + 370.0f * static_cast<float>(n - 1), 0), Vec2(340, 220)),
                                       "rounded_rect", Color(0.16f, 0.16f, 0.18f, 1), false)->object();
    wus->titles.push_back(kit::Label(s, "Title", slot, Pinned(Vec2(0.5f, 1), Vec2(0, -10), Vec2(320, 40)), wus->LevelText + std::to_string(10 * n),
                                     {30, TextAlignment::MiddleCenter, kText}));
    Image* icon = kit::ImageRect(s, "Icon", slot, Centred(Vec2(0.5f), Vec2(0, -16), Vec2(96, 96)), "circle", kAccent, false);
    // The icon and the "Locked" text share one spot. The icon starts hidden, so a slot first reads
    // as locked.
    icon->object()->SetActive(false);
    wus->icons.push_back(icon);
    SceneObject* lock = kit::Label(s, "Locked", slot, Centred(Vec2(0.5f), Vec2(0, -16), Vec2(300, 60)), "Locked",
                                   {32, TextAlignment::MiddleCenter, Color(0.6f, 0.6f, 0.6f, 1)})->object();
    wus->LockObjects.push_back(lock);
  }
  info->SetActive(false);

  // ---- buttons anchored over the stand: left, middle and right of its front edge
  auto anchor = [&](const char* name, Vec3 local) {
    // Anchors are empty children of the stand, so they move with it. Their z of -0.46 is just in
    // front of the board's edge, which lies at -0.45 because the board is 0.9 deep.
    SceneObject* a = s.CreateObject(name, stand);
    a->transform().SetLocalPosition(local);
    return a;
  };
  SceneObject* anchorLeft = anchor("AnchorLeft", Vec3(-0.33f, 0, -0.46f));
  SceneObject* anchorMid = out.anchorMid = anchor("AnchorMiddle", Vec3(0, 0, -0.46f));
  SceneObject* anchorRight = anchor("AnchorRight", Vec3(0.33f, 0, -0.46f));
  auto* align = out.align = canvas->AddComponent<CanvasAlignWith3D>();
  align->cam = cam;
  // Both canvas fields point to the shop's canvas for now. The tutorial later replaces cnvs2 with
  // its own, because its switch marker lives there.
  align->cnvs = align->cnvs2 = canvas->GetComponent<Canvas>();
  // Ties a button to a point in the world. The component goes on the button and the point is one
  // of the three anchors. Buttons that replace each other are given the same anchor, so a swap
  // happens in place.
  auto over = [](SceneObject* button, SceneObject* at) {
    auto* c = button->AddComponent<Convert3DPosToCanvas>();
    c->RealWorldObject = at;
    return c;
  };
  align->customizeBTN = over(shop->CustomizeBTN, anchorLeft);
  align->weaponsBtn = over(shop->WeaponsBTN, anchorLeft);
  align->backSkinsBTN = over(shop->skinsBackBTN, anchorLeft);
  align->skinsBTN = over(shop->SkinsBTN, anchorMid);
  align->buyBTN = over(shop->BuyBTN, anchorMid);
  align->buyBtnSkins = over(shop->skinsBuyBTN, anchorMid);
  align->statsBTN = over(shop->statsBTN, anchorRight);
  align->statsBackBTN = over(shop->statsBackBTN, anchorRight);

  // ---- the dissolve: reveals the shop, covers it before leaving
  SceneObject* coverCanvas = kit::CanvasRoot(s, "CoverCanvas");
  // Drawn above the shop and also above the tutorial's canvas, which uses 50, so that the cover
  // hides both.
  coverCanvas->GetComponent<Canvas>()->sortingOrder = 100;
  Image* cover = kit::ImageRect(s, "Cover", coverCanvas, kit::Fill(), "", Color(0.05f, 0.05f, 0.06f, 1));
  auto* dissolve = coverCanvas->AddComponent<DissolveController>();
  dissolve->UDE = cover->object()->AddComponent<UIDissolve>();
  // Looks the controller up when the shop leaves, not now, and does nothing if there is none.
  shop->coverScreen = [] {
    if (DissolveController::Instance) DissolveController::Instance->FadeIn();
  };

  // ---- the 3D switch and the keyboard
  auto* sw = box->AddComponent<PrimarySecondaryButton>();
  sw->ShopM = shop;
  sw->cam = cam;
  // This is the box collider that Block added. The tutorial later takes the same collider from the
  // switch component.
  sw->coll = box->GetComponent<Collider>();
  auto* keys = out.keys = shopObject->AddComponent<ShopKeys>();
  keys->shop = shop;
  return out;
}

// Wraps BuildShop with the guided first visit: a layer that dims the shop, a hint line and a hand
// to tap. The tutorial component gets the targets and buttons for its steps from the parts that
// BuildShop returned.
ShopSceneParts BuildShopWithTutorial(Scene& s) {
  // First, so that its wipe runs before the shop reads the save files.
  auto* tutorial = s.CreateObject("Tutorial")->AddComponent<TutorialManager>();
  ShopSceneParts parts = BuildShop(s);
  parts.tutorial = tutorial;
  // The parts already carry the tutorial here, but none of its targets are connected, since there
  // is no shop to point at.
  if (!parts.shop) return parts;
  ShopManager* shop = parts.shop;

  // Over the shop, under the cover of the dissolve.
  SceneObject* canvas = kit::CanvasRoot(s, "TutorialCanvas");
  canvas->GetComponent<Canvas>()->sortingOrder = 50;
  // Covers the whole screen and stays a raycast target, so clicks do not reach the shop
  // underneath. The hand is created later on the same canvas, not inside this image, and can still
  // be tapped.
  Image* blocker = kit::ImageRect(s, "Blocker", canvas, kit::Fill(), "", Color(0, 0, 0, 0.28f));
  TextLabel* hint = kit::Label(s, "Hint", blocker->object(), Centred(Vec2(0.5f, 1), Vec2(0, -200), Vec2(1400, 60)), "",
                               {40, TextAlignment::MiddleCenter, kAccent});
  // Where the hand points that is not a button of its own: the first place of the list, the switch.
  UiRect* listStart = kit::Rect(s, "ListStart", canvas, Centred(Vec2(0, 0), Vec2(20 + kEntrySpacing * 0.5f, 145), Vec2(10)));
  UiRect* switchMark = kit::Rect(s, "SwitchMark", canvas, Centred(Vec2(0.5f), Vec2(0), Vec2(10)));
  auto* atSwitch = switchMark->object()->AddComponent<Convert3DPosToCanvas>();
  // The switch is a box in the world, so its marker is tied to it and starts in the middle of the
  // canvas. Handing it to the align component puts it in the same scheme as the buttons over the
  // stand.
  atSwitch->RealWorldObject = parts.switchBox;
  if (parts.align) {
    parts.align->switchPos = atSwitch;
    parts.align->cnvs2 = canvas->GetComponent<Canvas>();
  }
  // The hand: a pulsing ring round a fingertip, itself the tap target.
  Image* hand = kit::ImageRect(s, "Hand", canvas, Centred(Vec2(0.5f), Vec2(0), Vec2(170, 170)), "ring", kAccent);
  kit::ImageRect(s, "Tip", hand->object(), Centred(Vec2(0.5f), Vec2(0), Vec2(54, 54)), "circle", Colors::White, false);
  kit::Label(s, "Tap", hand->object(), Centred(Vec2(0.5f, 1), Vec2(0, 30), Vec2(200, 44)), "TAP",
             {34, TextAlignment::MiddleCenter, Colors::White});
  auto* pulse = hand->object()->AddComponent<BounceScaleAnim>();
  pulse->scale = 1.12f;
  pulse->time = 0.45f;
  parts.tutorialHand = hand->object()->AddComponent<Button>();

  // Gives null for a null object, so a missing part leaves the matching tutorial field null and
  // does not stop the build.
  auto button = [](SceneObject* o) { return o ? o->GetComponent<Button>() : nullptr; };
  tutorial->TutorialHandObject = hand->object();
  tutorial->bgNonClickable = blocker->object();
  tutorial->startPosition = listStart;
  tutorial->buyPosition = shop->BuyBTN ? shop->BuyBTN->GetComponent<UiRect>() : nullptr;
  tutorial->switchPosition = switchMark;
  tutorial->playPosition = parts.play ? parts.play->object()->GetComponent<UiRect>() : nullptr;
  // Entry 0 is the first primary weapon and SecondaryIndexSpace is the first secondary one. When
  // the table has no such entry, the click target is not assigned.
  if (WeaponUIDataHolder* first = shop->EntryAt(0)) tutorial->ClickPrimaryWeapon = button(first->object());
  if (WeaponUIDataHolder* second = shop->EntryAt(shop->SecondaryIndexSpace))
    tutorial->ClickSecondaryWeapon = button(second->object());
  tutorial->ClickBuyBtn = button(shop->BuyBTN);
  tutorial->ClickPlay = parts.play;
  // BuildShop has already put the switch component on this box, and its coll is set by now, so
  // both can be passed on.
  if (auto* psb = parts.switchBox ? parts.switchBox->GetComponent<PrimarySecondaryButton>() : nullptr) {
    tutorial->PSB = psb;
    tutorial->PSBCollider = psb->coll;
    tutorial->ShowSecondaryTutorial = [psb] { psb->ShowSecondaryTutorial(); };
  }
  tutorial->StatsPanel = parts.statsPanel;
  tutorial->otherInput = {parts.keys};
  tutorial->hintText = hint;
  // The lines follow the course of the tutorial: pick, buy, switch, pick, buy, play, then the
  // farewell. Inserting a line shifts all the later ones.
  tutorial->hints = {"Tap the ring: pick your first weapon", "Tap the ring to buy it with your points",
                     "Tap the ring: the switch turns to the secondary weapons", "Tap the ring: pick a secondary weapon",
                     "Tap the ring to buy it too", "All set: tap the ring to play", "Good luck!"};
  // Every accepted tap on the hand clicks, as the shop's buttons do.
  auto* handClick = hand->object()->AddComponent<AudioSource>();
  handClick->SetClip(AudioClips::Get("click"));
  handClick->SetVolume(0.6f);
  parts.tutorialHand->onClick.AddListener([tutorial, handClick] {
    // The step is noted before the move and compared afterwards, so a tap that does not advance
    // the tutorial makes no sound.
    const int before = tutorial->stepValue;
    tutorial->MoveToCurrentPosition();
    if (tutorial->stepValue != before) handClick->PlayOneShot(handClick->clip());
  });
  // Hidden until the tutorial's start decides.
  blocker->object()->SetActive(false);
  hand->object()->SetActive(false);
  return parts;
}

// The builder that is registered for the shop's scene index. The tutorial is built on each visit
// and decides for itself whether to show.
void BuildShopScene(Scene& s) {
  const ShopSceneParts parts = BuildShopWithTutorial(s);
  // --bot: buys what it can afford, picks a loadout and plays.
  if (CurrentAppOptions().bot && parts.shop) {
    // The bot gets the same buttons and components a player would use, the tutorial's hand
    // included, so it can also get through a first visit.
    auto* bot = s.CreateObject("ShopBot")->AddComponent<ShopBot>();
    bot->shop = parts.shop;
    bot->play = parts.play;
    bot->tutorial = parts.tutorial;
    bot->tutorialHand = parts.tutorialHand;
    if (const GameTables* t = CurrentGameTables()) {
      std::vector<bool> automatic;
      for (const WeaponEntry& e : t->weapons.weapons) automatic.push_back(e.automatic);
      // Keeps its own copy of the flags, so the callback does not depend on the tables afterwards.
      // An id outside the list, a negative one included, counts as not automatic. Without tables
      // the callback is left unset.
      bot->firesWhileHeld = [automatic](int id) {
        return id >= 0 && id < static_cast<int>(automatic.size()) && automatic[static_cast<std::size_t>(id)];
      };
    }
  }
}

}  // namespace gh
