/*
 * Assembles the first-person player from parts and connects them. The body carries the capsule,
 * the movement and the character; under it the head holds the look, the bullet spawn point, the
 * inventory and a motion holder with the eye and the arms. Parts are created before the components
 * that point at them, then tuning is copied from the player table and a few settings are read from
 * the preferences. BuildTouchControls runs afterwards, as it binds HUD buttons to the finished
 * rig.
 */
#include "scenes/PlayerRig.h"

#include <algorithm>

#include "game/BulletOffsets.h"
#include "game/GameLayers.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/core/Prefs.h"
#include "platform/physics/CharacterController.h"
#include "platform/render/Camera.h"
#include "platform/ui/FloatingJoystick.h"
#include "platform/ui/UiRect.h"
#include "player/ActionSounds.h"
#include "player/ArmsRig.h"
#include "player/CharacterAnimationEvents.h"
#include "player/CameraLook.h"
#include "player/Character.h"
#include "player/TouchControls.h"
#include "player/Inventory.h"
#include "player/Motion.h"
#include "player/Movement.h"
#include "player/PlayerControls.h"
#include "scenes/GameTables.h"
#include "scenes/SceneKit.h"
#include "scenes/TouchHud.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponBuild.h"
#include "weapons/WeaponTable.h"

namespace gh {

PlayerRig BuildPlayerRig(Scene& s, const PlayerRigLayers& L, Vec3 position, const PlayerTable& table,
                         const WeaponTable& weaponTable) {
  PlayerRig rig;
  SceneObject* player = rig.player = s.CreateObject("Player");
  player->tag = "Player";
  player->layer = L.player;
  player->transform().SetPosition(position);
  auto* cc = player->AddComponent<CharacterController>();
  // With a height of 1.8 and the centre at 0.9 the capsule reaches from 0 to 1.8, so the player
  // object's origin is at the feet.
  cc->SetHeight(1.8f);
  cc->SetRadius(0.35f);
  cc->SetCenter(Vec3(0, 0.9f, 0));

  SceneObject* head = rig.head = s.CreateObject("Head", player);
  head->transform().SetLocalPosition(Vec3(0, 1.6f, 0));
  rig.look = head->AddComponent<CameraLook>();
  // The camera motions (jumps, landings, lean, recoil) move this holder; the eye and the weapon
  // camera ride on it.
  SceneObject* cameraMotion = s.CreateObject("CameraMotion", head);
  // The eye under the head: kicked by blows and sunk at death without fighting the look.
  SceneObject* eye = rig.eye = s.CreateObject("Eye", cameraMotion);
  eye->tag = "MainCamera";
  auto* world = rig.worldCamera = eye->AddComponent<Camera>();
  // Kept short so that walls and objects right in front of the face are not cut away.
  world->nearClipPlane = 0.05f;
  eye->AddComponent<AudioListener>();
  SceneObject* muzzle = s.CreateObject("SpawnBullet", head);
  // The spawn point hangs under the head, not under the motion holder: it turns with the look, but
  // recoil, lean and landing motions do not shift where bullets start.
  muzzle->transform().SetLocalPosition(Vec3(0, -0.05f, 0.6f));
  // Each weapon moves the spawn point to its own offset when it is taken out.
  auto* offsets = muzzle->AddComponent<BulletOffsets>();
  offsets->bullPosObject = &muzzle->transform();
  // The arms and the held gun, drawn by the weapon camera over the world; their action sounds
  // play through the rig's audio service.
  const ArmsRig arms = BuildArmsRig(s, cameraMotion, TestRifleAnimation(), GameLayer::Weapon, world, table.look.fieldOfViewWeapon);
  // The events get their audio service here, but their target only after the character has been
  // created further down.
  arms.events->audio = rig.audio = s.CreateObject("AudioManager")->AddComponent<AudioManagerService>();

  // Every weapon of the game in id order.
  SceneObject* weapons = s.CreateObject("Inventory", head);
  rig.inventory = weapons->AddComponent<Inventory>();
  rig.inventory->BOFFS = offsets;
  rig.inventory->defaultPrimaryId = table.carried.primary;
  rig.inventory->defaultSecondaryId = table.carried.secondary;
  // May be null. The weapons are then built without an ItemAnimation and the view motions get a
  // null preset.
  const GameTables* tables = CurrentGameTables();
  // A weapon's id is its index in the table, so reordering the table changes the meaning of stored
  // and carried ids.
  for (std::size_t i = 0; i < weaponTable.weapons.size(); ++i) {
    Weapon* w = BuildWeapon(s, weapons, weaponTable.weapons[i], static_cast<int>(i), GameLayer::Weapon,
                            &muzzle->transform(), rig.audio);
    // How the view moves while this weapon is held.
    const ItemAnimationData* item = tables ? tables->motions.ForWeapon(weaponTable.weapons[i].weaponName) : nullptr;
    if (item) w->object()->AddComponent<ItemAnimation>()->data = *item;
  }

  SceneObject* headTarget = s.CreateObject("HeadTarget");  // the zombies' shared head-jerk target
  // Has no parent, so it doesn't follow the player by itself. It starts at the head's height, 1.6
  // above the given position, and the character receives it as headTOffsetObject.
  headTarget->transform().SetPosition(position + Vec3(0, 1.6f, 0));

  Movement* mv = rig.movement = player->AddComponent<Movement>();
  const PlayerMovementTable& m = table.movement;
  // The values are copied once while building; a later change to the table does not reach this
  // rig.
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
  // The masks come from the caller's layers rather than the table, here and for the character's
  // groundMask.
  mv->crouchOverlapsMask = L.headRoom;
  auto* follow = player->AddComponent<HeadHeightFollow>();
  follow->head = &head->transform();

  Character* ch = rig.character = player->AddComponent<Character>();
  ch->headT = &head->transform();
  ch->headTOffsetObject = &headTarget->transform();
  ch->spawnBulletPosition = &muzzle->transform();
  ch->groundMask = L.ground;
  ch->inventory = rig.inventory;
  ch->cameraWorld = world;
  ch->cameraDepth = arms.weaponCamera;
  ch->characterAnimator = arms.animator;
  ch->knife = arms.knife;
  // Closes the loop between the two: the character drives the animator, and the animation events
  // come back to it.
  arms.events->target = ch;
  const PlayerLookTable& look = table.look;
  // A saved field of view wins over the table's. It is stored as a whole number and concerns only
  // the world view; the weapon's angle is always the table's.
  ch->fieldOfView = Prefs::HasKey("FieldOfView") ? static_cast<float>(Prefs::GetInt("FieldOfView")) : look.fieldOfView;
  ch->fieldOfViewRunningMultiplier = look.fieldOfViewRunningMultiplier;
  ch->fieldOfViewWeapon = look.fieldOfViewWeapon;
  ch->dampTimeAiming = look.dampTimeAiming;
  ch->grenadeTotal = look.grenadeTotal;
  // The preference is a percentage, with 100 when nothing is saved. At 50 the table's mouseDegrees
  // are halved, at 200 doubled.
  ch->mouseLookScale = look.mouseDegrees * static_cast<float>(Prefs::GetInt("MouseSensitivity", 100)) / 100.0f;
  ch->invertLook = Prefs::GetInt("InvertLook", 0) != 0;
  rig.look->playerCharacter = ch;
  // Needs the character, the movement and the arms to exist, so it comes near the end.
  rig.motions = AddViewMotions(cameraMotion, arms.holder,
                               {ch, mv, arms.animator, tables ? &tables->motions.preset : nullptr});
  PlayerControls::Load();
  return rig;
}

// The listeners keep plain pointers to the character and the crouch helper, so the HUD must not be
// used after the player has been destroyed.
void BuildTouchControls(Scene& s, SceneObject* controls, SceneObject* joystick, const PlayerRig& rig) {
  Character* ch = rig.character;
  const TouchHud hud = BuildTouchHud(s, controls, joystick, ch);
  hud.reload->onClick.AddListener([ch] { ch->OnPlayReload(); });
  hud.inspect->onClick.AddListener([ch] { ch->OnPlayInspect(); });
  hud.grenade->onClick.AddListener([ch] { ch->OnThrowGranade(); });
  hud.jump->onClick.AddListener([ch] { ch->OnPlayJump(); });
  hud.switchGun->onClick.AddListener([ch] { ch->OnTryInventoryNext(); });
  hud.aimToggle->onClick.AddListener([ch] { ch->OnPlayAim(); });
  // Crouching goes to the movement through its own helper, which also gets the button's transform;
  // the other buttons call the character directly.
  auto* crouch = hud.crouch->object()->AddComponent<CrouchingInput>();
  crouch->movementBehaviour = rig.movement;
  crouch->crouchImage = &hud.crouch->transform();
  hud.crouch->onClick.AddListener([crouch] { crouch->CrouchBtn(); });
  ch->Fjoy = hud.joystick;
}

}  // namespace gh
