/*
 * Adds the round's extras to an existing player rig, HUD and pooler: the hand grenade supply, the
 * power-up buttons, the laser mines and the drone. Prices, durations and tuning are copied from
 * PowerUpsTable into components and listeners, so a later change to the table does not reach them.
 * A purchase goes from a button's listener to MyGameManager, which is also handed the widgets,
 * sounds and player parts. Mines go through PlantBombController, which gets a factory instead of
 * finished mines. SetExplosivePools is a separate step that passes the rocket, shell and grenade
 * tuning to the pooler.
 */
#include "scenes/ExtrasBuild.h"

#include <string>

#include "defences/LaserMines.h"
#include "enemies/MyPooler.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "flow/PowerUpKeys.h"
#include "game/GameLayers.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Widgets.h"
#include "player/Character.h"
#include "player/Movement.h"
#include "scenes/GameTables.h"
#include "scenes/PlayerRig.h"
#include "scenes/SceneKit.h"
#include "weapons/Explosives.h"
#include "weapons/ImpactEffects.h"

namespace gh {
namespace {

using kit::Centred;
using kit::Pinned;

const Color kFace(0.08f, 0.09f, 0.10f, 0.55f);
const Color kPrice(1, 0.86f, 0.3f, 1);

// A spatial blend of 0 makes the sound equally loud wherever the listener stands. A null `clip`
// leaves the source empty, for sounds that are chosen later, as with BuyEffects.
AudioSource* Source2D(Scene& s, const char* name, SceneObject* parent, const char* clip, float volume) {
  SceneObject* o = s.CreateObject(name, parent);
  auto* a = o->AddComponent<AudioSource>();
  a->SetClip(clip ? AudioClips::Get(clip) : nullptr);
  a->SetVolume(volume);
  a->SetSpatialBlend(0);
  a->SetPriority(30);
  return a;
}

// Handles to the parts of one power-up button, which BuildExtras passes on to MyGameManager. They
// point into the scene and own nothing.
struct PerkButton {
  Button* button = nullptr;
  SceneObject* icon = nullptr;
  Image* counter = nullptr;
  // A child of the counter ring, so it is shown and hidden together with it.
  TextLabel* counterText = nullptr;
  SceneObject* price = nullptr;
};

// One round power-up button: the icon with its price (and key in keyboard play) under it, and
// the draining ring with the seconds left over it while the power-up runs.
PerkButton Perk(Scene& s, SceneObject* parent, const char* name, Vec2 pos, const char* sprite, Color tint, int price,
                const char* key, bool touch) {
  PerkButton p;
  Image* face = kit::ImageRect(s, name, parent, Centred(Vec2(0, 0.5f), pos, Vec2(120)), "circle", kFace);
  p.button = face->object()->AddComponent<Button>();
  p.button->targetGraphic = face;
  p.icon = kit::ImageRect(s, "Icon", face->object(), Centred(Vec2(0.5f), Vec2(0), Vec2(70)), sprite, tint, false)->object();
  Image* ring = kit::ImageRect(s, "Counter", face->object(), Centred(Vec2(0.5f), Vec2(0), Vec2(120)), "ring", tint, false);
  ring->fillMethod = FillMethod::Radial360;
  ring->fillOrigin = 2;
  ring->fillClockwise = false;
  p.counter = ring;
  p.counterText = kit::Label(s, "Seconds", ring->object(), Centred(Vec2(0.5f), Vec2(0), Vec2(120, 60)), "",
                             {42, TextAlignment::MiddleCenter, Colors::White});
  ring->object()->SetActive(false);
  // Centred 26 below the face's bottom edge and 40 high, the tag reaches 46 under the face. With
  // buttons of 120 placed 180 apart, that leaves 14 free above the next one.
  SceneObject* tag = kit::Rect(s, "Price", face->object(), Centred(Vec2(0.5f, 0), Vec2(0, -26), Vec2(160, 40)))->object();
  kit::ImageRect(s, "Coin", tag, Centred(Vec2(0.5f), Vec2(-44, 0), Vec2(26)), "coin", kPrice, false);
  kit::Label(s, "Text", tag, Centred(Vec2(0.5f), Vec2(22, 0), Vec2(90, 40)), std::to_string(price),
             {30, TextAlignment::MiddleLeft, kPrice});
  p.price = tag;
  // `key` is only printed here. The keys are handled by PowerUpKeys, added near the end of
  // BuildExtras under the same touch test, so the label and the handler appear together.
  if (!touch)
    kit::Label(s, "Key", face->object(), Centred(Vec2(0, 1), Vec2(8, -8), Vec2(40, 40)), key,
               {28, TextAlignment::MiddleCenter, Color(1, 1, 1, 0.7f)});
  return p;
}

// `zombieLayer` is a layer number while `beamMask` is a set of layer bits; the two must not be
// swapped. `index` only keeps the object names apart.
LaserInGame* MakeMine(Scene& s, int index, int zombieLayer, LayerMask beamMask) {
  SceneObject* root = s.CreateObject("LaserMine" + std::to_string(index));
  root->layer = GameLayer::IgnoreRaycast;
  // Its downward axis is turned out of the surface it sits on: the body hangs "below" it.
  SceneObject* body = s.CreateObject("Body", root);
  body->transform().SetLocalPosition(Vec3(0, -0.03f, 0));
  body->transform().SetLocalScale(Vec3(0.16f, 0.06f, 0.16f));
  body->AddComponent<MeshRenderer>(PrimitiveType::Cylinder, Color(0.2f, 0.22f, 0.2f, 1));
  SceneObject* parent = s.CreateObject("LaserParent", root);
  parent->transform().SetLocalPosition(Vec3(0, -0.07f, 0));
  parent->transform().SetLocalRotation(Q::Euler(90, 0, 0));  // forward = the mine's downward axis
  SceneObject* emitter = s.CreateObject("Laser", parent);
  emitter->transform().SetLocalScale(Vec3(0.04f));
  emitter->AddComponent<MeshRenderer>(PrimitiveType::Sphere, Color(1, 0.15f, 0.1f, 1));
  auto* lr = root->AddComponent<LineRenderer>();
  lr->startColor = lr->endColor = Color(1, 0.1f, 0.05f, 0.85f);
  // Starts switched off, so a newly made mine shows no beam.
  lr->SetEnabled(false);
  // The blast: an effect of its own, outside the mine so it outlives the mine's return.
  SceneObject* boom = s.CreateObject("MineExplosion" + std::to_string(index));
  auto* fx = boom->AddComponent<ImpactEffect>();
  fx->kind = ImpactEffect::Kind::Burst;
  fx->lifeTime = 1.5f;
  // A missing clip leaves the list empty, which makes the blast silent instead of storing a null
  // sound.
  if (const AudioClip* c = AudioClips::Get("explosion_small")) fx->sounds.push_back(c);
  auto* ps = s.CreateObject("Particles", boom)->AddComponent<ParticleSystem>();
  // Takes the explosion preset and changes two settings: no looping, so each activation gives one
  // burst, and play on enable, so that switching the object on is enough to start it.
  ParticleSettings st = PresetSettings(ParticlePreset::Explosion);
  st.loop = false;
  st.playOnEnable = true;
  ps->Apply(st);
  boom->SetActive(false);
  auto* arm = root->AddComponent<AudioSource>();
  arm->SetClip(AudioClips::Get("mine_arm"));
  arm->SetVolume(0.7f);
  // Fully positional, unlike the HUD sources from Source2D: the arming sound comes from where the
  // mine sits.
  arm->SetSpatialBlend(1);
  auto* mine = root->AddComponent<LaserInGame>();
  mine->laserTransform = emitter;
  mine->ExplosionObj = boom;
  mine->audioSource = arm;
  mine->beamThickness = 0.02f;
  mine->zombieLayer = zombieLayer;
  mine->beamMask = beamMask;
  return mine;
}

}  // namespace

// Copies the table's values field by field into the tuning struct, so a new value in the table has
// no effect until it gets a line here. BuildExtras does not call this; the scene has to run both.
void SetExplosivePools(MyPooler& pooler, const PowerUpsTable& t, int playerLayer) {
  ExplosivesTuning e;
  e.rocketForce = t.rocket.force;
  e.rocketRadius = t.rocket.radius;
  e.rocketPower = t.rocket.power;
  e.rocketDespawn = t.rocket.despawn;
  e.rocketDestroyDelay = t.rocket.destroyDelay;
  e.rocketMass = t.rocket.mass;
  e.shellForce = t.shell.force;
  e.shellRadius = t.shell.radius;
  e.shellPower = t.shell.power;
  e.shellDespawn = t.shell.despawn;
  e.shellDestroyDelay = t.shell.destroyDelay;
  e.shellMass = t.shell.mass;
  e.grenadeTimer = t.grenade.timer;
  e.grenadeRadius = t.grenade.radius;
  e.grenadePower = t.grenade.power;
  e.grenadeMinForce = t.grenade.minForce;
  e.grenadeMaxForce = t.grenade.maxForce;
  e.grenadeMass = t.grenade.mass;
  e.bigExplosionSeconds = t.bigExplosionSeconds;
  SetExplosiveTemplates(pooler, e, GameLayer::Projectile, playerLayer);
}

// `director` and `rig` must be set, and so must `pooler` when the rig has a character. The
// character, the vignette, the world camera and the player may be null, and the parts that depend
// on them are then skipped or left null.
ExtrasSet BuildExtras(Scene& s, const ExtrasParts& p, const PowerUpsTable& t) {
  ExtrasSet set;
  MyGameManager* gm = p.director;
  const PlayerRig& rig = *p.rig;

  // Hand grenades from their pool, thrown by the character's animation event.
  if (Character* ch = rig.character) {
    ch->grenadeTemplate = p.pooler->object();  // any object: the pool supplies the grenades
    MyPooler* pooler = p.pooler;
    // Holds the pooler pointer itself, because `p` is a reference that may be gone by the time a
    // grenade is thrown. The pool is looked up on each call, and a missing one gives null.
    ch->grenadePool = [pooler]() -> SceneObject* {
      CustomPooler* pool = pooler->Pool(PoolKind::HandGrenade);
      return pool ? pool->Get() : nullptr;
    };
  }

  // The power-ups on the left edge, one above the other.
  SceneObject* perks = kit::Rect(s, "Perks", p.hud, Pinned(Vec2(0, 0.5f), Vec2(40, 0), Vec2(200, 720)))->object();
  set.perks = perks;
  // The four buttons lie at y = 270, 90, -90 and -270, evenly spaced about the panel's middle.
  // Their order and the labels 5 to 8 must match the list given to PowerUpKeys below.
  const PerkButton ex = Perk(s, perks, "BuyExplosive", Vec2(100, 270), "explosive_bullets", Color(1, 0.55f, 0.2f, 1),
                             t.prices.explosive, "5", p.touch);
  const PerkButton fire = Perk(s, perks, "BuyRampage", Vec2(100, 90), "flame", Color(1, 0.35f, 0.15f, 1),
                               t.prices.rampage, "6", p.touch);
  const PerkButton term = Perk(s, perks, "BuyTerminator", Vec2(100, -90), "terminator", Color(0.4f, 0.8f, 1, 1),
                               t.prices.terminator, "7", p.touch);
  const PerkButton gren = Perk(s, perks, "BuyGrenade", Vec2(100, -270), "grenade", Color(0.6f, 0.85f, 0.4f, 1),
                               t.prices.grenade, "8", p.touch);
  gm->explosionBulletsActiveTime = t.seconds.explosive;
  gm->onFireActiveTime = t.seconds.rampage;
  gm->terminatorActiveTime = t.seconds.terminator;
  gm->ExplosionBulletsCounter = ex.counter;
  gm->ExplosionBulletsCounterText = ex.counterText;
  gm->ExplosionBulletsIcon = ex.icon;
  gm->OnFireCounter = fire.counter;
  gm->OnFireCounterText = fire.counterText;
  gm->OnFireIcon = fire.icon;
  gm->TerminatorCounter = term.counter;
  gm->TerminatorCounterText = term.counterText;
  gm->TerminatorIcon = term.icon;
  // The grenade button hands over its price tag but no counter, text or icon: no active time is
  // set for grenades here, so its ring stays hidden.
  gm->priceObject = gren.price;
  gm->ExplosionBulletsButton = ex.button;
  gm->OnFireButton = fire.button;
  gm->TerminatorButton = term.button;
  gm->GrenadeButton = gren.button;
  {
    // Plain copies, so that the listeners do not hold the reference `t` beyond this call. They are
    // the same fields that are printed on the tags, which keeps the price shown equal to the price
    // passed on.
    const int e = t.prices.explosive, r = t.prices.rampage, tm = t.prices.terminator, g = t.prices.grenade;
    ex.button->onClick.AddListener([gm, e] { gm->BuyExplosionBullets(e); });
    fire.button->onClick.AddListener([gm, r] { gm->BuyRampage(r); });
    term.button->onClick.AddListener([gm, tm] { gm->BuyTerminator(tm); });
    gren.button->onClick.AddListener([gm, g] { gm->BuyGrenade(g); });
  }
  // Has no clip of its own; the purchase, refusal and charge sounds are stored in separate fields
  // below.
  gm->AsBuyEffects = Source2D(s, "BuyEffects", perks, nullptr, 0.8f);
  gm->buyEffect = AudioClips::Get("purchase");
  gm->noCoinsEffect = AudioClips::Get("refusal");
  gm->terminatorChargeEffect = AudioClips::Get("terminator_charge");
  gm->currentInventory = rig.inventory;
  // The same Character goes into two fields, `character` and `CharBehaviour`; replace both
  // together.
  gm->character = rig.character;
  gm->CharBehaviour = rig.character;
  gm->MVMNT = rig.movement;
  gm->PGM = p.health;
  // The terminator's blue edge: full strength is a soft glow that leaves the aim clear.
  if (Image* vignette = p.vignette) {
    // The group's alpha multiplies the image's own, so a fade on the image keeps its range while
    // the result stays capped: 1 shows as 0.55, 0.5 as 0.275.
    vignette->object()->AddComponent<CanvasGroup>()->alpha = 0.55f;
    vignette->object()->SetActive(false);
    gm->terminatorVignette = vignette;
  }
  // The bazooka's cooldown notice under the crosshair.
  UiRect* notice = kit::Rect(s, "BazookaInfo", p.hud, Centred(Vec2(0.5f, 0.5f), Vec2(0, -140), Vec2(900, 70)));
  auto* group = notice->object()->AddComponent<CanvasGroup>();
  // The notice is hidden twice, by this alpha of 0 and by the inactive object below; showing it
  // takes both.
  group->alpha = 0;
  // Lets pointer input pass through the notice, which is 900 wide and lies near the middle of the
  // screen.
  group->blocksRaycasts = false;
  kit::Label(s, "Text", notice->object(), kit::Fill(), "The bazooka is reloading",
             {44, TextAlignment::MiddleCenter, Color(1, 0.8f, 0.4f, 1)});
  notice->object()->SetActive(false);
  gm->bazookaInfoGRP = group;

  // The laser mines: the button (held 3 s), the planting ring, the pool of five.
  Image* plantFace =
      kit::ImageRect(s, "PlantBomb", p.hud, Centred(Vec2(1, 0.5f), Vec2(-110, 260), Vec2(120)), "circle", kFace);
  kit::ImageRect(s, "Icon", plantFace->object(), Centred(Vec2(0.5f), Vec2(0), Vec2(70)), "mine", Colors::White, false);
  SceneObject* mineTag = kit::Rect(s, "Price", plantFace->object(), Centred(Vec2(0.5f, 0), Vec2(0, -26), Vec2(160, 40)))->object();
  kit::ImageRect(s, "Coin", mineTag, Centred(Vec2(0.5f), Vec2(-44, 0), Vec2(26)), "coin", kPrice, false);
  kit::Label(s, "Text", mineTag, Centred(Vec2(0.5f), Vec2(22, 0), Vec2(90, 40)), std::to_string(t.prices.mine),
             {30, TextAlignment::MiddleLeft, kPrice});
  if (!p.touch)
    kit::Label(s, "Key", plantFace->object(), Centred(Vec2(0, 1), Vec2(8, -8), Vec2(40, 40)), "M",
               {28, TextAlignment::MiddleCenter, Color(1, 1, 1, 0.7f)});
  SceneObject* planting = kit::Rect(s, "PlantingDisplay", p.hud, Centred(Vec2(0.5f), Vec2(0), Vec2(160)))->object();
  kit::ImageRect(s, "Back", planting, kit::Fill(), "ring", Color(0, 0, 0, 0.4f), false);
  Image* plantRing = kit::ImageRect(s, "Fill", planting, kit::Fill(), "ring", Color(1, 0.3f, 0.2f, 1), false);
  // The perk counters turn fillClockwise off; this ring keeps the default direction.
  plantRing->fillMethod = FillMethod::Radial360;
  plantRing->fillOrigin = 2;
  planting->SetActive(false);
  auto* pbc = plantFace->object()->AddComponent<PlantBombController>();
  pbc->BombPrice = t.prices.mine;
  pbc->PlantingFillImage = plantRing;
  pbc->PlantBombUIObject = planting;
  pbc->errorSound = Source2D(s, "MineError", plantFace->object(), "refusal", 0.8f);
  pbc->As = Source2D(s, "MinePlant", plantFace->object(), "mine_plant", 0.7f);
  pbc->viewCamera = rig.worldCamera ? rig.worldCamera->object() : nullptr;
  // Lists layers to leave out, the opposite sense of `beam` below, which lists layers to include.
  // Enemy stands in both: it is ignored here but belongs to the beam. A new layer has to be
  // considered for each mask.
  pbc->layerToIgnore = Layers::Bit(GameLayer::IgnoreRaycast) | Layers::Bit(GameLayer::Player) |
                       Layers::Bit(GameLayer::Weapon) | Layers::Bit(GameLayer::Enemy) | Layers::Bit(3) |
                       Layers::Bit(GameLayer::Projectile);
  // Player, Weapon, Projectile and IgnoreRaycast are not named here. Mines are on IgnoreRaycast
  // themselves, so one mine is no target for another's beam.
  const LayerMask beam = Layers::Bit(0) | Layers::Bit(GameLayer::Enemy) | Layers::Bit(GameLayer::Ground) |
                         Layers::Bit(GameLayer::Wall) | Layers::Bit(GameLayer::Obstacle) |
                         Layers::Bit(GameLayer::LowObstacle) | Layers::Bit(GameLayer::Gate) |
                         Layers::Bit(GameLayer::BuildBlock);
  // Makes a mine on request, together with its own blast object. The mask is captured by value
  // because the factory can be called after this function has returned.
  pbc->minePrefab = [beam](Scene& sc, int i) { return MakeMine(sc, i, GameLayer::Enemy, beam); };
  set.plantButton = plantFace->object();
  set.mines = pbc;

  if (!p.touch) {
    auto* keys = perks->AddComponent<PowerUpKeys>();
    // Same order as the labels 5 to 8 on the buttons; changing one without the other makes a key
    // buy the wrong power-up.
    keys->buttons = {ex.button, fire.button, term.button, gren.button};
    keys->mines = pbc;
  }

  // The drone: a small quad-rotor body that keeps near the player.
  // On the layer shots and sight lines pass through: it never stands between the player and a zombie.
  SceneObject* drone = s.CreateObject("Drone");
  drone->layer = GameLayer::IgnoreRaycast;
  drone->transform().SetPosition(t.drone.at);
  auto* drb = drone->AddComponent<Rigidbody>();
  drb->SetMass(2);
  drb->SetAngularDrag(2);
  // The only collider of the drone, on the unscaled root. The visible parts are children with
  // scales of their own, so resizing them does not change the physics shape.
  drone->AddComponent<BoxCollider>()->SetSize(Vec3(0.6f, 0.15f, 0.6f));
  SceneObject* hull = s.CreateObject("Hull", drone);
  hull->transform().SetLocalScale(Vec3(0.35f, 0.12f, 0.45f));
  hull->AddComponent<MeshRenderer>(PrimitiveType::Box, Color(0.25f, 0.27f, 0.3f, 1));
  for (int i = 0; i < 4; ++i) {
    SceneObject* rotor = s.CreateObject("Rotor" + std::to_string(i), drone);
    // i % 2 picks the side and i / 2 the front or back: 0 is left back, 1 right back, 2 left front
    // and 3 right front, each 0.28 from the centre on both axes.
    rotor->transform().SetLocalPosition(Vec3(i % 2 ? 0.28f : -0.28f, 0.06f, i / 2 ? 0.28f : -0.28f));
    rotor->transform().SetLocalScale(Vec3(0.22f, 0.02f, 0.22f));
    rotor->AddComponent<MeshRenderer>(PrimitiveType::Cylinder, Color(0.1f, 0.1f, 0.1f, 1));
  }
  SceneObject* eye = s.CreateObject("Eye", drone);
  // Sits on the +z side and so marks the drone's front.
  eye->transform().SetLocalPosition(Vec3(0, -0.02f, 0.24f));
  eye->transform().SetLocalScale(Vec3(0.08f));
  eye->AddComponent<MeshRenderer>(PrimitiveType::Sphere, Color(0.2f, 0.9f, 1, 1));
  auto* dc = drone->AddComponent<DroneController>();
  dc->hoverHeight = t.drone.hoverHeight;
  dc->hoverForce = t.drone.hoverForce;
  dc->hoverDamping = t.drone.hoverDamping;
  dc->followDistance = t.drone.followDistance;
  dc->followSpeed = t.drone.followSpeed;
  dc->rotationSpeed = t.drone.rotationSpeed;
  // Only ground, obstacles and build blocks are included; walls, gates and low obstacles are not
  // part of this mask.
  dc->groundLayer = Layers::Bit(GameLayer::Ground) | Layers::Bit(GameLayer::Obstacle) | Layers::Bit(GameLayer::BuildBlock);
  // A raw pointer to the player's transform, null when the rig has no player. It is not owned, so
  // the player object has to outlive its use by the drone.
  dc->target = rig.player ? &rig.player->transform() : nullptr;
  set.drone = dc;
  return set;
}

}  // namespace gh
