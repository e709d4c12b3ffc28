#pragma once
// The player's rig of the game scene: the capsule with its movement, the character and the arms
// animator, the head with the world and weapon cameras and the camera look, the inventory with
// every weapon of the game; and the touch controls that drive it in touch play.
#include "platform/core/Scene.h"
#include "player/Motion.h"

namespace gh {

class Camera;
class CameraLook;
class Character;
class Inventory;
class Movement;
struct PlayerTable;
struct WeaponTable;

class AudioManagerService;

struct PlayerRigLayers {
  int player;
  LayerMask ground;      // what the ground probe sees
  LayerMask headRoom;    // what keeps a crouched player down
};

struct PlayerRig {
  SceneObject* player = nullptr;
  SceneObject* head = nullptr;  // turned by the camera look; the arms hang under it
  SceneObject* eye = nullptr;   // the world camera under the head, kicked by blows
  Camera* worldCamera = nullptr;
  Character* character = nullptr;
  Movement* movement = nullptr;
  CameraLook* look = nullptr;
  Inventory* inventory = nullptr;
  AudioManagerService* audio = nullptr;  // the one-shot ring of the arms' sounds
  ViewMotions motions;                   // the camera's and the weapon holder's appliers
};

// Tuning from the player table; mouse sensitivity, invert-look and the field of view from the
// preferences.
// The inventory holds every weapon of `weapons` in id order; the table's carried ids are the
// loadout when none is saved.
PlayerRig BuildPlayerRig(Scene& s, const PlayerRigLayers& layers, Vec3 position, const PlayerTable& table,
                         const WeaponTable& weapons);

// The touch HUD under `controls` and `joystick` (TouchHud.h), its clicks bound to the character's
// operations and its stick to the character.
void BuildTouchControls(Scene& s, SceneObject* controls, SceneObject* joystick, const PlayerRig& rig);

}  // namespace gh
