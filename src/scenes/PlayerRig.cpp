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
#include "scenes/SceneKit.h"

namespace gh {
namespace {
// Degrees of turn per "Mouse X/Y" unit (0.1 per pixel) at 100 % sensitivity.
constexpr float kMouseLookDegrees = 2.0f;

StandInWeapon* AddWeapon(Scene& s, SceneObject* inventory, const char* name, int rounds, float rpm, float speed,
                         WeaponClipTimes clips) {
  SceneObject* o = s.CreateObject(name, inventory);
  o->layer = GameLayer::Weapon;
  auto* w = o->AddComponent<StandInWeapon>();
  w->weaponName = name;
  w->ammunitionTotal = w->ammunitionCurrent = rounds;
  w->rateOfFire = rpm;
  w->movementSpeedMultiplier = speed;
  w->clips = clips;
  return w;
}
}  // namespace

PlayerRig BuildPlayerRig(Scene& s, const PlayerRigLayers& L, Vec3 position) {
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

  // Every weapon of the game in id order; until the weapons come, a rifle (0) and a pistol (1).
  SceneObject* weapons = s.CreateObject("Inventory", head);
  rig.inventory = weapons->AddComponent<Inventory>();
  rig.inventory->defaultSecondaryId = 1;
  WeaponClipTimes rifle;
  rifle.fire = 0.1f;
  rifle.reload = 2.1f;
  rifle.reloadEmpty = 2.6f;
  AddWeapon(s, weapons, "rifle", 30, 600, 1.0f, rifle);
  WeaponClipTimes pistol;
  pistol.fire = 0.15f;
  pistol.reload = 1.4f;
  pistol.reloadEmpty = 1.7f;
  pistol.holster = 0.25f;
  AddWeapon(s, weapons, "pistol", 12, 400, 1.05f, pistol);

  SceneObject* headTarget = s.CreateObject("HeadTarget");  // the zombies' shared head-jerk target
  headTarget->transform().SetPosition(position + Vec3(0, 1.6f, 0));

  rig.movement = player->AddComponent<Movement>();
  rig.movement->crouchOverlapsMask = L.headRoom;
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
  ch->fieldOfView = static_cast<float>(Prefs::GetInt("FieldOfView", 100));
  ch->mouseLookScale = kMouseLookDegrees * static_cast<float>(Prefs::GetInt("MouseSensitivity", 100)) / 100.0f;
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
