#pragma once
// The first-person player: turns touch or keyboard-and-mouse input into requests on the held
// weapon and the movement, and decides from its action flags which action may start now. Each
// action flag is set when its animation starts and cleared by that animation's end event (the
// arms animator calls the entry points below by name). Runs after every other update of the frame.
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Layers.h"
#include "platform/core/Sequence.h"
#include "player/CharacterAnimationEvents.h"
#include "player/CharacterBehaviour.h"

namespace gh {

class Animator;
class FixedTouchField;
class FloatingJoystick;
class GameMode;
class MagazineBehaviour;
class MovementBehaviour;
class ScopeBehaviour;
class WeaponAttachmentManagerBehaviour;
class WeaponBehaviour;

class Character : public CharacterBehaviour, public CharacterAnimationEvents {
 public:
  // ---- settings
  int weaponIndexEquippedAtStart = 0;
  Inventory* inventory = nullptr;
  bool grenadesUnlimited = false;
  int grenadeTotal = 10;
  float grenadeSpawnOffset = 1;
  // Must be set for a throw to produce a grenade; the grenade itself comes from the pool.
  SceneObject* grenadeTemplate = nullptr;
  // Hands out a free hand grenade (the pool's Get), or null. Wired by the scene.
  Callback<SceneObject*()> grenadePool;
  SceneObject* knife = nullptr;
  Camera* cameraWorld = nullptr;
  Camera* cameraDepth = nullptr;
  Animator* characterAnimator = nullptr;
  std::vector<const AudioClip*> audioClipsMelee, audioClipsGrenadeThrow;
  // The lower-weapon component's flag; null: never lowered.
  const bool* lowerWeapon = nullptr;
  FloatingJoystick* Fjoy = nullptr;
  FixedTouchField* TouchField = nullptr;
  // The ground probe's layers.
  LayerMask groundMask = ~Layers::Bit(2);

  // Look and field of view.
  float dampTimeTurning = 0.4f;
  float dampTimeLocomotion = 0.15f;
  float dampTimeAiming = 0.3f;
  float runningInterpolationSpeed = 12;
  float aimingSpeedMultiplier = 1;
  float fieldOfView = 100;
  float fieldOfViewRunningMultiplier = 1.05f;
  float fieldOfViewWeapon = 55;
  // Keyboard mode: degrees per "Mouse X/Y" unit, before the camera look's sensitivity.
  float mouseLookScale = 1;
  bool invertLook = false;

  // ---- state
  MovementBehaviour* movementBehaviour = nullptr;
  WeaponBehaviour* equippedWeapon = nullptr;
  WeaponAttachmentManagerBehaviour* weaponAttachmentManager = nullptr;
  ScopeBehaviour* equippedWeaponScope = nullptr;
  SceneObject* equippedWeaponMagazine = nullptr;
  GameMode* MGM = nullptr;
  Vec2 axisMovement{0};
  Vec2 axisLook{0};
  bool holdingButtonFire = false;
  bool buttonFire = false;
  bool fireEmpty = true;
  bool holdingButtonAim = false;
  bool holdingButtonRun = false;
  bool aiming = false, wasAiming = false, running = false;
  bool holstered = false, holstering = false;
  bool reloading = false, inspecting = false, throwingGrenade = false, bolting = false;
  double lastShotTime = 0;  // game time, unrounded (see Time::timeAsDouble)
  int shotsFired = 0;
  int grenadeCount = 0;
  float timeWhenRunFire = 0;
  bool canFireWhileRunningDelay = false;
  bool bazookaNoticeActive = false;
  float mouseScroll = 0;
  Vec3 groundPosition{0};
  int layerHolster = -1, layerActions = -1, layerOverlay = -1;
  float aimingAlpha = 0, runningAlpha = 0;

  // ---- on-screen buttons
  void OnTryFire();
  void OnPlayReload();
  void OnPlayInspect();
  void OnPlayAim();
  void OnThrowGranade();
  void OnPlayJump();
  void OnTryInventoryNext();
  void SetTouchField(FixedTouchField* ftf) { TouchField = ftf; }
  void ResetShotsFired() { shotsFired = 0; }

  // ---- animation events (from the arms' event receiver, or by name when the animator sits on
  // the character's own object)
  void EjectCasing() override;
  void FillAmmunition(int amount) override;
  void Grenade() override;
  void SetActiveMagazine(int active) override;
  void SetSlideBack(int back) override;
  void SetActiveKnife(int active) override;
  void AnimationEndedBolt() override { UpdateBolt(false); }
  void AnimationEndedReload() override;
  void AnimationEndedGrenadeThrow() override { throwingGrenade = false; }
  void AnimationEndedInspect() override { inspecting = false; }
  void AnimationEndedHolster() override { holstering = false; }
  bool OnMessage(std::string_view method, const MessageArgs& args) override;

  // ---- action rules
  bool CanPlayAnimationFire() const;
  bool CanPlayAnimationReload() const;
  bool CanPlayAnimationGrenadeThrow() const;
  bool CanPlayAnimationInspect() const;
  bool CanChangeWeapon() const;
  bool CanAim() const;
  bool CanRun() const;

  // ---- actions
  void Fire();
  void FireEmpty();
  void UpdateBolt(bool value);
  void PlayReloadAnimation();
  void Inspect();
  void PlayGrenadeThrow();
  void SetHolstered(bool value);
  // Puts the weapon away, then takes out entry `index` (a timed sequence).
  void StartEquip(int index);
  void RefreshWeaponSetup();

  // ---- CharacterBehaviour
  int GetShotsFired() const override { return shotsFired; }
  bool IsLowered() const override { return lowerWeapon && *lowerWeapon; }
  Camera* GetCameraWorld() const override { return cameraWorld; }
  Camera* GetCameraDepth() const override { return cameraDepth; }
  Inventory* GetInventory() const override { return inventory; }
  int GetGrenadesCurrent() const override { return grenadeCount; }
  int GetGrenadesTotal() const override { return grenadeTotal; }
  bool IsRunning() const override { return running; }
  bool IsHolstered() const override { return holstered; }
  bool IsCrouching() const override;
  bool IsReloading() const override { return reloading; }
  bool IsThrowingGrenade() const override { return throwingGrenade; }
  bool IsAiming() const override { return aiming; }
  bool IsCursorLocked() const override { return true; }
  bool IsTutorialTextVisible() const override { return false; }
  Vec2 GetInputMovement() const override { return axisMovement; }
  Vec2 GetInputLook() const override { return axisLook; }
  const std::vector<const AudioClip*>& GetAudioClipsGrenadeThrow() const override { return audioClipsGrenadeThrow; }
  const std::vector<const AudioClip*>& GetAudioClipsMelee() const override { return audioClipsMelee; }
  bool IsInspecting() const override { return inspecting; }
  bool IsHoldingButtonFire() const override { return holdingButtonFire; }

  // Keyboard and mouse (false) or on-screen controls (true), as the game chose.
  bool TouchMode() const;

  void OnCreate() override;
  void OnStart() override;
  void OnFixedUpdate() override;
  void OnLateUpdate() override;

 private:
  float JoystickVertical() const;
  float JoystickHorizontal() const;
  void MouseFireButtons();
  void ScopeTransitions();
  void UpdateAnimator(float dt);
  void UpdateFieldsOfView(float dt);
  void OnLook();
  void KeyboardHandlers();
  void OnMove();
  void TryEquip(int target);
  void UpdateGroundPosition();
  Sequence TimerBazooka();
  Sequence TryReloadAutomatic();
  Sequence EquipSequence(int index);

  SequenceHandle equipping_;
};

}  // namespace gh
