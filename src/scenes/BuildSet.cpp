/*
 * Sets up the building phase from a BuilderTable: the movable blocks, the zones where they may not
 * stand, the HUD and the BuilderController that ties them together. Blocks and zones come first,
 * because the level and the controller are handed those lists. The HUD widgets follow, then the
 * controller, which gets pointers to them and to the player's rig, and last a UI_ObjectHolder that
 * gathers the touch and builder buttons. The returned BuilderSet gives the caller the same
 * objects.
 */
#include "scenes/BuildSet.h"

#include <string>

#include "defences/BuilderController.h"
#include "defences/ComplexBuildBlocks.h"
#include "defences/UI_ObjectHolder.h"
#include "game/GameLayers.h"
#include "game/LevelHooks.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "player/Character.h"
#include "player/TouchControls.h"
#include "scenes/BuilderTable.h"
#include "scenes/PlayerRig.h"
#include "scenes/SceneKit.h"

namespace gh {
namespace {

// Makes a new material on each call, so a change to one block's material does not spread to other
// blocks of the same colour.
std::shared_ptr<Material> BlockMaterial(Color c) {
  auto m = Material::Create(c);
  return m;
}

// One box: collider and drawn box on the same object, which the builder aims at and carries.
SceneObject* SimpleBlock(Scene& s, const BuildBlockEntry& e, SceneObject* parent) {
  // The entry must have at least one part, since front() on an empty list is undefined; further
  // parts are ignored.
  const BuildBlockPart& p = e.parts.front();
  SceneObject* o = s.CreateObject(e.name, parent);
  o->layer = GameLayer::BuildBlock;
  o->tag = e.tag;
  // The object's origin is the box's own centre, so the part's offset is turned by the yaw before
  // it is added. With a yaw of 90, an offset along x moves the block along z.
  o->transform().SetPosition(e.at + Q::Euler(0, e.yaw, 0) * p.center);
  o->transform().SetRotation(Q::Euler(0, e.yaw, 0));
  // The size is applied as scale, which stretches the default collider and the drawn box alike and
  // keeps them matched.
  o->transform().SetLocalScale(p.size);
  o->AddComponent<BoxCollider>();
  auto* mr = o->AddComponent<MeshRenderer>(PrimitiveType::Box);
  mr->materials = {BlockMaterial(e.color)};
  o->AddComponent<ObjectStatusTag>();
  return o;
}

// Several boxes: one collider per part on children, one mesh of all parts on the block itself.
SceneObject* ComplexBlock(Scene& s, const BuildBlockEntry& e, SceneObject* parent) {
  SceneObject* o = s.CreateObject(e.name, parent);
  o->layer = GameLayer::BuildBlock;
  o->tag = e.tag;
  // Unlike a simple block, the origin stays at e.at and the scale at 1; the part centres are local
  // offsets and the yaw turns them all together.
  o->transform().SetPosition(e.at);
  o->transform().SetRotation(Q::Euler(0, e.yaw, 0));
  auto mesh = std::make_shared<Mesh>();
  auto* cb = o->AddComponent<ComplexBuildBlocks>();
  int i = 0;
  for (const BuildBlockPart& p : e.parts) {
    mesh->AddBox(p.center, p.size);
    SceneObject* part = s.CreateObject("Part" + std::to_string(i++), o);
    // The colliders are on the children, so a ray or an overlap test meets a part and not the
    // block. Each part therefore repeats the block's layer and tag.
    part->layer = GameLayer::BuildBlock;
    part->tag = e.tag;
    part->transform().SetLocalPosition(p.center);
    part->AddComponent<BoxCollider>()->SetSize(p.size);
    cb->allColliders.push_back(part->GetComponent<BoxCollider>());
  }
  // Done once, after the last box: the bounds must cover every part, and the mesh must be marked
  // so the new geometry is picked up.
  mesh->RecalculateBounds();
  mesh->MarkChanged();
  auto* mr = o->AddComponent<MeshRenderer>();
  mr->mesh = mesh;
  mr->materials = {BlockMaterial(e.color)};
  cb->myMesh = mr;
  o->AddComponent<ObjectStatusTag>();
  return o;
}

// A restricted zone: the trigger box the builder tests against and a red mark on the floor.
Collider* RestrictedZone(Scene& s, const RestrictedZoneEntry& z, SceneObject* parent, Color color) {
  BoxCollider* box = kit::Zone(s, z.name, parent, z.center, z.size);
  SceneObject* mark = s.CreateObject("Mark", box->object());
  mark->layer = GameLayer::IgnoreRaycast;
  // The bottom face of the zone's box: a centre at y 1.5 and a height of 3 give 0. The mark is
  // centred 0.03 above that and is 0.04 thick, so it spans 0.01 to 0.05 and does not flicker
  // against the floor.
  const float floorY = z.center.y - z.size.y * 0.5f;
  mark->transform().SetPosition(Vec3(z.center.x, floorY + 0.03f, z.center.z));
  mark->transform().SetLocalScale(Vec3(z.size.x, 0.04f, z.size.z));
  auto* mr = mark->AddComponent<MeshRenderer>(PrimitiveType::Box);
  auto m = Material::Create(color);
  m->transparent = true;
  m->unlit = true;
  mr->materials = {m};
  mr->castShadows = false;
  return box;
}

// The position is measured from the middle of the parent's left edge. With faces 120 across, the
// two zoom buttons at y -40 and -180 leave a gap of 20.
FixedButton* HoldButton(Scene& s, const std::string& name, SceneObject* parent, Vec2 pos, std::string_view icon) {
  Image* face = kit::ImageRect(s, name, parent, kit::Centred(Vec2(0, 0.5f), pos, Vec2(120)), "circle",
                               Color(0.08f, 0.09f, 0.10f, 0.5f));
  kit::ImageRect(s, "Icon", face->object(), kit::Centred(Vec2(0.5f), Vec2(0), Vec2(66)), icon, Colors::White, false);
  return face->object()->AddComponent<FixedButton>();
}

}  // namespace

// Optional inputs are checked: a null level skips the map lists, and null touch controls, eye or
// character leave the matching pointers null. The "Map" object must already be in the scene for
// its bunkers to be found.
BuilderSet BuildBuilderSet(Scene& s, const BuilderTable& t, SceneObject* canvas, SceneObject* touchControls,
                           const PlayerRig& rig, NavMeshSurface* surface, LevelFlow* level) {
  BuilderSet set;
  SceneObject* root = s.CreateObject("BuildBlocks");
  // Only the kind "complex" gets several parts; any other value falls through to a simple block.
  for (const BuildBlockEntry& e : t.blocks)
    set.blocks.push_back(e.kind == "complex" ? ComplexBlock(s, e, root) : SimpleBlock(s, e, root));
  SceneObject* zonesRoot = s.CreateObject("RestrictedZones");
  for (const RestrictedZoneEntry& z : t.zones) set.zones.push_back(RestrictedZone(s, z, zonesRoot, t.zoneColor));
  if (level) {
    level->MapBuildObjectsToTurnOff = set.blocks;
    if (SceneObject* map = s.FindByName("Map"))
      for (int i = 0; i < map->transform().childCount(); ++i) {
        SceneObject* c = map->transform().GetChild(i)->object();
        // Searching backwards from position 0 makes this a prefix test: "Bunker2" matches and
        // "OldBunker" does not. Only direct children of the map are looked at.
        if (c->name.rfind("Bunker", 0) == 0) level->MapStaticBunkers.push_back(c);
      }
  }

  // HUD: the status panel (top centre), the countdown panel (top, under the wave text's row),
  // the builder's buttons on the left edge and the skip button beside the countdown.
  using kit::Centred;
  using kit::Pinned;
  SceneObject* ui = kit::Rect(s, "BuilderHUD", canvas, kit::Fill())->object();
  SceneObject* statusPanel = kit::ImageRect(s, "BlockStatus", ui, Centred(Vec2(0.5f, 0.5f), Vec2(0, -120), Vec2(560, 64)),
                                            "rounded_rect", Color(0.05f, 0.06f, 0.07f, 0.6f), false)
                                 ->object();
  Image* statusLock = kit::ImageRect(s, "Lock", statusPanel, Centred(Vec2(0, 0.5f), Vec2(34, 0), Vec2(40)), "unlock",
                                     Colors::White, false);
  TextLabel* status = kit::Label(s, "Text", statusPanel, Centred(Vec2(0.5f), Vec2(22, 0), Vec2(450, 50)), "",
                                 {34, TextAlignment::MiddleCenter});
  SceneObject* timerPanel = kit::ImageRect(s, "Timer", ui, Centred(Vec2(0.5f, 1), Vec2(0, -70), Vec2(300, 90)),
                                           "rounded_rect", Color(0.05f, 0.06f, 0.07f, 0.6f), false)
                                ->object();
  SceneObject* timerInner = kit::Rect(s, "Inner", timerPanel, kit::Fill())->object();
  TextLabel* timerText = kit::Label(s, "Text", timerInner, kit::Fill(), "03:00s", {60, TextAlignment::MiddleCenter});
  const kit::TextStyle skipStyle{40, TextAlignment::MiddleCenter};
  // The timer panel is 300 wide, so its right edge is at 150; this button starts at 240 - 80 =
  // 160, which leaves 10 between them.
  Button* skip = kit::TextButton(s, "SkipButton", ui, Centred(Vec2(0.5f, 1), Vec2(240, -70), Vec2(160, 80)),
                                 Color(0.55f, 0.35f, 0.12f, 0.9f), "SKIP", skipStyle);
  Image* lockFace = kit::ImageRect(s, "LockUnlock", ui, Centred(Vec2(0, 0.5f), Vec2(110, 120), Vec2(130)), "circle",
                                   Color(0.08f, 0.09f, 0.10f, 0.5f));
  Image* lockIcon =
      kit::ImageRect(s, "Icon", lockFace->object(), Centred(Vec2(0.5f), Vec2(0), Vec2(70)), "unlock", Colors::White, false);
  // The button goes on the round face, while the icon is a separate child image, so the builder
  // can change its sprite through lockImage without touching the face.
  Button* lock = lockFace->object()->AddComponent<Button>();
  lock->targetGraphic = lockFace;
  FixedButton* zoomIn = HoldButton(s, "ZoomIn", ui, Vec2(110, -40), "arrow_up");
  FixedButton* zoomOut = HoldButton(s, "ZoomOut", ui, Vec2(110, -180), "arrow_down");

  SceneObject* obj = s.CreateObject("Builder");
  auto* bc = obj->AddComponent<BuilderController>();
  bc->NavSurface = surface;
  bc->viewCamera = rig.eye ? &rig.eye->transform() : nullptr;
  bc->blockLayers = Layers::Bit(GameLayer::BuildBlock);
  bc->HighlightMaterial = Material::Create(t.highlightColor);
  bc->HighlightMaterial->emission = true;
  bc->HighlightMaterial->emissionColor = t.highlightColor * 0.25f;
  bc->RestrictedMaterial = Material::Create(t.restrictedColor);
  bc->RestrictedMaterial->emission = true;
  bc->RestrictedMaterial->emissionColor = t.restrictedColor * 0.3f;
  bc->lockSprite = Sprites::Get("lock");
  bc->unlockSprite = Sprites::Get("unlock");
  bc->lockImage = lockIcon;
  bc->lockImageOnInfoStatusText = statusLock;
  bc->zoomIn = zoomIn;
  bc->zoomOut = zoomOut;
  bc->BlockInfoStatusText = status;
  bc->timerText = timerText;
  // The same colliders that the zone loop made, so a zone added to the table is tested without
  // further wiring.
  bc->CollidersToCheck = set.zones;
  bc->LM = level;
  bc->timer = t.buildSeconds;
  bc->CountAudio = obj->AddComponent<AudioSource>();
  bc->CountAudio->SetClip(AudioClips::Get("countdown"));
  bc->CountAudio->SetSpatialBlend(0);
  bc->characterAnimator = rig.character ? rig.character->characterAnimator : nullptr;
  bc->inventory = rig.inventory;
  // Both handlers keep the bare controller pointer, so it has to outlive any press of these
  // buttons.
  skip->onClick.AddListener([bc] { bc->SkipBTN(); });
  lock->onClick.AddListener([bc] { bc->LockSelection(); });
  set.builder = bc;
  set.skip = skip;

  auto* holder = s.CreateObject("UI_ObjectHolder")->AddComponent<UI_ObjectHolder>();
  // Looks a button up by name and gives null when there are no touch controls or no such child, so
  // the holder's fields may be null. The names must match those of the touch controls; note that
  // Zoom takes "Aim" and SwitchGun takes "SwitchWeapon".
  auto child = [touchControls](const char* name) -> SceneObject* {
    Transform* c = touchControls ? touchControls->transform().Find(name) : nullptr;
    return c ? c->object() : nullptr;
  };
  holder->Fire = child("Fire");
  holder->Reload = child("Reload");
  holder->Zoom = child("Aim");
  holder->Inspect = child("Inspect");
  holder->Grenade = child("Grenade");
  holder->Jump = child("Jump");
  holder->Crouch = child("Crouch");
  holder->SwitchGun = child("SwitchWeapon");
  holder->ZoomIn = zoomIn->object();
  holder->ZoomOut = zoomOut->object();
  holder->LockUnclock = lockFace->object();
  holder->Timer = timerPanel;
  holder->skipButton = skip->object();
  set.holder = holder;
  return set;
}

}  // namespace gh
