#include "scenes/PlayerRig.h"

#include <algorithm>

#include "game/GameLayers.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/core/Prefs.h"
#include "platform/physics/CharacterController.h"
#include "platform/render/Camera.h"
#include "platform/ui/FloatingJoystick.h"
#include "platform/ui/UiRect.h"
#include "player/ButtonController.h"
#include "player/CameraLook.h"
#include "player/Character.h"
#include "player/FixedTouchField.h"
#include "player/Inventory.h"
#include "player/Movement.h"
#include "player/PlayerControls.h"
#include "player/StandInWeapon.h"
#include "scenes/GameTables.h"
#include "scenes/SceneKit.h"

namespace gh {
namespace {
StandInWeapon* AddWeapon(Scene& s, SceneObject* inventory, const PlayerWeaponEntry& e) {
  SceneObject* o = s.CreateObject(e.name, inventory);
  o->layer = GameLayer::Weapon;
  auto* w = o->AddComponent<StandInWeapon>();
  w->weaponName = e.name;
  w->ammunitionTotal = w->ammunitionCurrent = e.rounds;
  w->rateOfFire = e.rateOfFire;
  w->movementSpeedMultiplier = e.movementSpeed;
  w->boltAction = e.boltAction;
  w->isShotGun = e.shotgun;
  w->cycledReload = e.cycledReload;
  w->clips = e.clips;
  return w;
}
}  // namespace

PlayerRig BuildPlayerRig(Scene& s, const PlayerRigLayers& L, Vec3 position, const PlayerTable& table) {
  PlayerRig rig;
  SceneObject* player = rig.player = s.CreateObject("Player");
  player->tag = "Player";
  player->layer = L.player;
  player->transform().SetPosition(position);
  auto* cc = player->AddComponent<CharacterController>();
  cc->SetHeight(1.8f);
  cc->SetRadius(0.35f);
  cc->SetCenter(Vec3(0, 0.9f, 0));

  SceneObject* head = s.CreateObject("Head", player);
  head->transform().SetLocalPosition(Vec3(0, 1.6f, 0));
  head->tag = "MainCamera";
  auto* world = head->AddComponent<Camera>();
  world->nearClipPlane = 0.05f;
  world->cullingMask = ~Layers::Bit(GameLayer::Weapon);
  head->AddComponent<AudioListener>();
  rig.look = head->AddComponent<CameraLook>();
  SceneObject* weaponCam = s.CreateObject("WeaponCamera", head);
  auto* depth = weaponCam->AddComponent<Camera>();
  depth->depth = 1;
  depth->clearFlags = CameraClearFlags::Depth;
  depth->nearClipPlane = 0.01f;
  depth->cullingMask = Layers::Bit(GameLayer::Weapon);
  SceneObject* muzzle = s.CreateObject("SpawnBullet", head);
  muzzle->transform().SetLocalPosition(Vec3(0, -0.05f, 0.6f));

  // Every weapon of the game in id order.
  SceneObject* weapons = s.CreateObject("Inventory", head);
  rig.inventory = weapons->AddComponent<Inventory>();
  rig.inventory->defaultSecondaryId = 1;
  for (const PlayerWeaponEntry& e : table.weapons) AddWeapon(s, weapons, e);

  SceneObject* headTarget = s.CreateObject("HeadTarget");  // the zombies' shared head-jerk target
  headTarget->transform().SetPosition(position + Vec3(0, 1.6f, 0));

  Movement* mv = rig.movement = player->AddComponent<Movement>();
  const PlayerMovementTable& m = table.movement;
  mv->acceleration = m.acceleration;
  mv->accelerationInAir = m.accelerationInAir;
  mv->deceleration = m.deceleration;
  mv->speedWalking = m.speedWalking;
  mv->speedAiming = m.speedAiming;
  mv->speedCrouching = m.speedCrouching;
  mv->speedRunning = m.speedRunning;
  mv->airControl = m.airControl;
  mv->gravity = m.gravity;
  mv->jumpGravity = m.jumpGravity;
  mv->jumpForce = m.jumpForce;
  mv->stickToGroundForce = m.stickToGroundForce;
  mv->crouchHeight = m.crouchHeight;
  mv->rigidbodyPushForce = m.rigidbodyPushForce;
  mv->crouchOverlapsMask = L.headRoom;
  auto* follow = player->AddComponent<HeadHeightFollow>();
  follow->head = &head->transform();
  auto* arms = player->AddComponent<Animator>();  // the arms animator: its events reach the character here

  Character* ch = rig.character = player->AddComponent<Character>();
  ch->headT = &head->transform();
  ch->headTOffsetObject = &headTarget->transform();
  ch->spawnBulletPosition = &muzzle->transform();
  ch->groundMask = L.ground;
  ch->inventory = rig.inventory;
  ch->cameraWorld = world;
  ch->cameraDepth = depth;
  ch->characterAnimator = arms;
  const PlayerLookTable& look = table.look;
  ch->fieldOfView = Prefs::HasKey("FieldOfView") ? static_cast<float>(Prefs::GetInt("FieldOfView")) : look.fieldOfView;
  ch->fieldOfViewRunningMultiplier = look.fieldOfViewRunningMultiplier;
  ch->fieldOfViewWeapon = look.fieldOfViewWeapon;
  ch->dampTimeAiming = look.dampTimeAiming;
  ch->grenadeTotal = look.grenadeTotal;
  ch->mouseLookScale = look.mouseDegrees * static_cast<float>(Prefs::GetInt("MouseSensitivity", 100)) / 100.0f;
  ch->invertLook = Prefs::GetInt("InvertLook", 0) != 0;
  rig.look->playerCharacter = ch;
  PlayerControls::Load();
  return rig;
}

void BuildTouchControls(Scene& s, SceneObject* controls, SceneObject* joystick, const PlayerRig& rig) {
  using kit::Centred;
  using kit::Pinned;
  Character* ch = rig.character;
  // The look field first, so the buttons drawn after it take their taps.
  UiRect* lookArea = kit::Rect(s, "LookField", controls, Pinned(Vec2(1, 0), Vec2(0), Vec2(1150, 1080)));
  kit::ImageRect(s, "Area", lookArea->object(), kit::Fill(), "", Color(1, 1, 1, 0));
  auto* field = lookArea->object()->AddComponent<FixedTouchField>();
  field->playerCh = ch;

  const kit::TextStyle caption{34, TextAlignment::MiddleCenter};
  const Color tint(0.15f, 0.15f, 0.18f, 0.55f);
  auto button = [&](const char* name, Vec2 pos, float size) {
    return kit::TextButton(s, name, controls, Pinned(Vec2(1, 0), pos, Vec2(size)), tint, name, caption);
  };
  Button* fire = button("Fire", Vec2(-120, 260), 230);
  auto* fireCtl = fire->object()->AddComponent<ButtonController>();
  fireCtl->myType = btnFunction::fire;
  fireCtl->CharacterControlls = ch;
  Button* aim = button("Aim", Vec2(-380, 120), 150);
  auto* aimCtl = aim->object()->AddComponent<ButtonController>();
  aimCtl->myType = btnFunction::aim;
  aimCtl->CharacterControlls = ch;
  button("Reload", Vec2(-380, 300), 140)->onClick.AddListener([ch] { ch->OnPlayReload(); });
  button("Jump", Vec2(-60, 60), 150)->onClick.AddListener([ch] { ch->OnPlayJump(); });
  Button* crouch = button("Crouch", Vec2(-230, 40), 130);
  auto* crouchInput = crouch->object()->AddComponent<CrouchingInput>();
  crouchInput->movementBehaviour = rig.movement;
  crouchInput->crouchImage = &crouch->transform();
  crouch->onClick.AddListener([crouchInput] { crouchInput->CrouchBtn(); });
  button("Switch", Vec2(-60, 520), 130)->onClick.AddListener([ch] { ch->OnTryInventoryNext(); });
  button("Inspect", Vec2(-220, 560), 120)->onClick.AddListener([ch] { ch->OnPlayInspect(); });
  button("Grenade", Vec2(-380, 480), 130)->onClick.AddListener([ch] { ch->OnThrowGranade(); });

  // The floating stick: its background appears where the finger lands in the joystick area.
  kit::ImageRect(s, "Area", joystick, kit::Fill(), "", Color(1, 1, 1, 0));
  Image* bg = kit::ImageRect(s, "Background", joystick, Centred(Vec2(0.5f), Vec2(0), Vec2(300)), "circle",
                             Color(1, 1, 1, 0.25f), false);
  Image* handle = kit::ImageRect(s, "Handle", bg->object(), Centred(Vec2(0.5f), Vec2(0), Vec2(130)), "circle",
                                 Color(1, 1, 1, 0.5f), false);
  auto* stick = joystick->AddComponent<FloatingJoystick>();
  stick->background = bg->object()->GetComponent<UiRect>();
  stick->handle = handle->object()->GetComponent<UiRect>();
  ch->Fjoy = stick;
}

}  // namespace gh
