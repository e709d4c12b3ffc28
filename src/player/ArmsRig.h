#pragma once
// The first-person arms and the weapon they hold, modelled in code (low-poly: sleeves, gloved
// hands with fingers round the grip and the handguard, a rifle with stock, receiver, magazine,
// handguard, barrel and scope), under a weapon camera that draws only the weapon layer over the
// world, so the gun never clips into a wall.
#include <memory>

#include "platform/core/Scene.h"
#include "player/WeaponAnimationData.h"

namespace gh {

class Animator;
class AnimatorController;
class AnimationEventReceiver;
class Camera;
class Mesh;

struct ArmsRig {
  Camera* weaponCamera = nullptr;  // the character's cameraDepth
  SceneObject* holder = nullptr;   // the weapon holder the item motions move; parent of root
  SceneObject* root = nullptr;     // holds the animator and the event receiver
  Animator* animator = nullptr;    // the character's characterAnimator
  AnimationEventReceiver* events = nullptr;
  SceneObject* weapon = nullptr;    // the gun's body
  SceneObject* magazine = nullptr;  // shown and hidden by SetActiveMagazine
  SceneObject* knife = nullptr;     // hidden; shown by SetActiveKnife
};

// Builds under `head` (the world camera's object): the weapon camera, the arms and the gun, all
// drawn on `layer`, animated by a controller made from `data`. The world camera, when given,
// stops drawing that layer.
ArmsRig BuildArmsRig(Scene& scene, SceneObject* head, const WeaponAnimationData& data, int layer,
                     Camera* worldCamera = nullptr, float fieldOfViewWeapon = 55.0f);

// The generated meshes, for tests and for other rigs: both arms and the gun of a look.
std::shared_ptr<Mesh> MakeArmMesh(bool left);
std::shared_ptr<Mesh> MakeWeaponMesh(const WeaponLook& look);
std::shared_ptr<Mesh> MakeMagazineMesh(const WeaponLook& look);

}  // namespace gh
