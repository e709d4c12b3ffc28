/*
 * Runs the player: turns mouse, keyboard and touch input into aiming, running, shooting,
 * reloading, throwing and weapon changes. OnLateUpdate drives each frame: it grants aim and run,
 * fires, writes the animator, sets the fields of view, then reads the axes for the next frame.
 * Actions such as reloading raise a flag and start an animator state; animation events call back
 * into handlers here, which fill ammunition, release the grenade and end the reload. The action
 * rules share those flags, so one left set keeps other actions barred. RefreshWeaponSetup caches
 * the equipped weapon's parts and has to follow a weapon change.
 */
#include "player/Character.h"

#include <cmath>

#include "game/GameMode.h"
#include "game/WeaponBehaviour.h"
#include "platform/anim/Animator.h"
#include "platform/core/Prefs.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/FloatingJoystick.h"
#include "player/TouchControls.h"
#include "player/Inventory.h"
#include "player/MovementBehaviour.h"
#include "player/PlayerControls.h"

namespace gh {
namespace {
// Animator parameter ids, hashed once at compile time.
constexpr int kLeaningForward = Animator::StringToHash("Leaning Forward");
constexpr int kLeaningInput = Animator::StringToHash("Leaning Input");
constexpr int kMovement = Animator::StringToHash("Movement");
constexpr int kAimingSpeedMultiplier = Animator::StringToHash("Aiming Speed Multiplier");
constexpr int kTurning = Animator::StringToHash("Turning");
constexpr int kHorizontal = Animator::StringToHash("Horizontal");
constexpr int kVertical = Animator::StringToHash("Vertical");
constexpr int kAiming = Animator::StringToHash("Aiming");
constexpr int kPlayRateLocomotion = Animator::StringToHash("Play Rate Locomotion");
constexpr int kPlayRateForward = Animator::StringToHash("Play Rate Locomotion Forward");
constexpr int kPlayRateSideways = Animator::StringToHash("Play Rate Locomotion Sideways");
constexpr int kPlayRateBackwards = Animator::StringToHash("Play Rate Locomotion Backwards");
constexpr int kAim = Animator::StringToHash("Aim");
constexpr int kRunning = Animator::StringToHash("Running");
constexpr int kCrouching = Animator::StringToHash("Crouching");
constexpr int kReloading = Animator::StringToHash("Reloading");
constexpr int kBoltAction = Animator::StringToHash("Bolt Action");
constexpr int kHolstered = Animator::StringToHash("Holstered");

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// The touch look field's finger movement is in pixels; this turns it into look units.
constexpr float kTouchLookScale = 0.15f;
constexpr double kShotTimeSlack = 1e-6;
}  // namespace

// ---------------------------------------------------------------- lifecycle

void Character::OnCreate() {
  movementBehaviour = GetComponent<MovementBehaviour>();
  // Init goes first, because RefreshWeaponSetup caches whatever weapon the inventory has equipped.
  if (inventory) inventory->Init(weaponIndexEquippedAtStart);
  RefreshWeaponSetup();
  Time::SetTargetFrameRate(Prefs::GetInt("FPS", 120));
}

void Character::OnStart() {
  grenadeCount = grenadeTotal;
  if (knife) knife->SetActive(false);
  if (characterAnimator) {
    // Looked up once, after OnCreate has given the animator the first weapon's controller, and
    // kept when later weapons bring their own. Every weapon's controller therefore needs these
    // layers at the same positions.
    layerHolster = characterAnimator->GetLayerIndex("Layer Holster");
    layerActions = characterAnimator->GetLayerIndex("Layer Actions");
    layerOverlay = characterAnimator->GetLayerIndex("Layer Overlay");
  }
  MGM = &GameMode::Of(scene());
}

bool Character::TouchMode() const { return MGM ? MGM->touchControlls : GameMode::Of(scene()).touchControlls; }

bool Character::IsCrouching() const { return movementBehaviour && movementBehaviour->IsCrouching(); }

float Character::JoystickVertical() const { return Fjoy ? Fjoy->Vertical() : 0.0f; }
float Character::JoystickHorizontal() const { return Fjoy ? Fjoy->Horizontal() : 0.0f; }

void Character::OnFixedUpdate() { UpdateGroundPosition(); }

void Character::UpdateGroundPosition() {
  RaycastHit hit;
  // Starting 1 above the position lets the ray meet a floor level with it; with a reach of 50 it
  // finds ground down to 49 below when upright. On a miss groundPosition keeps its last value.
  const Vec3 origin = transform().position() + Vec3(0, 1, 0);
  if (scene().physics().Raycast(origin, -transform().up(), hit, 50.0f, groundMask, QueryTriggerInteraction::Ignore))
    groundPosition = hit.point;
}

void Character::OnLateUpdate() {
  const float dt = Time::deltaTime();
  const bool touch = TouchMode();
  if (!touch) MouseFireButtons();

  // 1. What is granted this frame.
  aiming = holdingButtonAim && CanAim();
  // Must come after aiming is set, since CanRun refuses while aiming: aim wins over run.
  running = holdingButtonRun && CanRun();

  // 2. Fire held with the joystick pushed to a run: shots wait until it has been held a moment.
  const float v = JoystickVertical();
  if ((v > 0.8f || v < -0.8f) && holdingButtonFire) {
    timeWhenRunFire += dt;
    if (timeWhenRunFire > 0.3f) canFireWhileRunningDelay = true;
  } else {
    timeWhenRunFire = 0;
    canFireWhileRunningDelay = false;
  }

  // 3.
  ScopeTransitions();

  // 4. Firing. No single-shot mode: every weapon fires at its rate while fire is held.
  if (holdingButtonFire && !bolting && equippedWeapon) {
    if (CanPlayAnimationFire() && equippedWeapon->HasAmmunition()) {
      // A frame exactly one interval on does not shoot; the slack absorbs the clock's rounding.
      const double interval = 60.0 / static_cast<double>(equippedWeapon->GetRateOfFire());
      // At 600 rounds a minute the interval is 0.1 s: at a steady 60 frames a second the sixth
      // frame after a shot falls on it and waits, and the seventh, at 0.117 s, fires.
      if (Time::timeAsDouble() - lastShotTime > interval + kShotTimeSlack) Fire();
    } else if (fireEmpty) {
      fireEmpty = false;
      FireEmpty();
      shotsFired = 0;
    }
  }
  // 5.
  if (!holdingButtonFire && !bolting && !buttonFire) {
    holdingButtonFire = false;
    shotsFired = 0;
  }

  // 6.
  UpdateAnimator(dt);
  UpdateFieldsOfView(dt);
  // Stored only after ScopeTransitions has compared the two; set any earlier, it would equal
  // aiming and no change would be noticed.
  wasAiming = aiming;

  // 7.-9. The axes read here take effect on the next frame.
  OnLook();
  if (!touch) KeyboardHandlers();
  OnMove();
}

// ---------------------------------------------------------------- input

void Character::MouseFireButtons() {
  // The mouse fire button does what the on-screen one does when pressed and released.
  if (PlayerControls::Pressed(PlayerAction::Fire)) {
    buttonFire = true;
    holdingButtonFire = true;
    ResetShotsFired();
  } else if (PlayerControls::Released(PlayerAction::Fire)) {
    buttonFire = false;
    holdingButtonFire = false;
    fireEmpty = true;
  }
}

void Character::OnLook() {
  if (TouchMode()) {
    if (TouchField) axisLook = TouchField->TouchDist * kTouchLookScale;
  } else {
    axisLook = Vec2(Input::GetAxisRaw("Mouse X"), Input::GetAxisRaw("Mouse Y")) * mouseLookScale;
    if (invertLook) axisLook.y = -axisLook.y;
  }
  if (equippedWeapon && equippedWeaponScope)
    axisLook *= aiming ? equippedWeaponScope->GetMultiplierMouseSensitivity() : 1.0f;
}

void Character::OnMove() {
  if (TouchMode()) {
    const float h = JoystickHorizontal(), v = JoystickVertical();
    axisMovement = Vec2(h, v);
    // Pushing the stick past 0.9 on either axis asks for a run, but CanRun still wants forward
    // input: (0.95, 0.2) asks and is refused, while (0.5, 0.95) is granted if nothing else bars
    // it.
    holdingButtonRun = h > 0.9f || h < -0.9f || v > 0.9f || v < -0.9f;
  } else {
    axisMovement = Vec2(Input::GetAxis("Horizontal"), Input::GetAxis("Vertical"));
  }
}

void Character::KeyboardHandlers() {
  if (PlayerControls::Pressed(PlayerAction::Jump) && movementBehaviour) movementBehaviour->Jump();
  if (PlayerControls::Pressed(PlayerAction::Run)) holdingButtonRun = true;
  if (PlayerControls::Released(PlayerAction::Run)) holdingButtonRun = false;
  if (PlayerControls::Pressed(PlayerAction::Inspect) && CanPlayAnimationInspect()) Inspect();
  if (PlayerControls::Pressed(PlayerAction::Reload) && CanPlayAnimationReload()) PlayReloadAnimation();
  if (PlayerControls::Pressed(PlayerAction::Aim)) holdingButtonAim = !holdingButtonAim;
  if (PlayerControls::Pressed(PlayerAction::Grenade) && CanPlayAnimationGrenadeThrow()) PlayGrenadeThrow();
  // Keyboard play has no on-screen crouch button: the crouch key toggles as that button does.
  if (PlayerControls::Pressed(PlayerAction::Crouch) && movementBehaviour) movementBehaviour->TryToggleCrouch();
  const float wheel = Input::GetAxis("Mouse ScrollWheel");
  if (inventory && wheel != mouseScroll) TryEquip(wheel > 0 ? inventory->GetNextIndex() : inventory->GetLastIndex());
  if (inventory && PlayerControls::PadNextWeapon()) TryEquip(inventory->GetNextIndex());
}

void Character::TryEquip(int target) {
  // A negative index, the weapon already in hand or an action under way ends the request silently;
  // it is not kept for later.
  if (!inventory || target < 0 || target == inventory->GetEquippedIndex() || !CanChangeWeapon()) return;
  if (IsSequenceRunning(equipping_)) return;  // one change at a time
  StartEquip(target);
}

void Character::OnTryFire() {
  if (buttonFire) {
    holdingButtonFire = true;
  } else {
    holdingButtonFire = false;
    shotsFired = 0;
  }
}
void Character::OnPlayReload() {
  if (CanPlayAnimationReload()) PlayReloadAnimation();
}
void Character::OnPlayInspect() {
  if (CanPlayAnimationInspect()) Inspect();
}
// Flips only the wish to aim. OnLateUpdate grants it through CanAim each frame, so a reload that
// suspends aiming gives it back when it ends.
void Character::OnPlayAim() { holdingButtonAim = !holdingButtonAim; }
void Character::OnThrowGranade() {
  if (CanPlayAnimationGrenadeThrow()) PlayGrenadeThrow();
}
void Character::OnPlayJump() {
  if (movementBehaviour) movementBehaviour->Jump();
}
void Character::OnTryInventoryNext() {
  if (inventory) TryEquip(inventory->GetNextIndex());
}

// ---------------------------------------------------------------- action rules

bool Character::CanPlayAnimationFire() const {
  return !(holstered || holstering || throwingGrenade || reloading || bolting || inspecting);
}

bool Character::CanPlayAnimationReload() const {
  if (reloading || bolting || throwingGrenade || inspecting || !equippedWeapon) return false;
  return !(equippedWeapon->IsFull() && !equippedWeapon->CanReloadWhenFull());
}

bool Character::CanPlayAnimationGrenadeThrow() const {
  if (holstered || holstering || throwingGrenade || reloading || bolting || inspecting) return false;
  return grenadesUnlimited || grenadeCount > 0;
}

bool Character::CanPlayAnimationInspect() const {
  return !(holstered || holstering || throwingGrenade || reloading || bolting || inspecting);
}

// Being holstered is no bar: EquipSequence then skips the lowering and draws the new weapon at
// once.
bool Character::CanChangeWeapon() const { return !(holstering || throwingGrenade || reloading || bolting || inspecting); }

bool Character::CanAim() const {
  if (holstered || holstering || inspecting || throwingGrenade) return false;
  // During a reload aiming holds only if the weapon can reload aimed; having no weapon counts as
  // unable.
  return !(reloading && !(equippedWeapon && equippedWeapon->CanReloadAimed()));
}

bool Character::CanRun() const {
  if (inspecting || bolting || IsCrouching() || throwingGrenade || reloading || aiming) return false;
  if (holdingButtonFire && equippedWeapon && equippedWeapon->HasAmmunition()) return false;
  if (axisMovement.y <= 0.3f) return false;
  // Full sideways input bars running: an x of 1 or -1 gives 0 and fails, while 0.7 gives 0.3 and
  // passes.
  return std::fabs(std::fabs(axisMovement.x) - 1.0f) >= 0.01f;
}

// ---------------------------------------------------------------- actions

void Character::Fire() {
  if (!equippedWeapon) return;
  if (equippedWeapon->isBazooka && !equippedWeapon->canShoot) {
    // This path returns before lastShotTime is stamped, so a held trigger comes back here every
    // frame. The flag keeps that to one notice until TimerBazooka clears it 1.31 s later.
    if (bazookaNoticeActive) return;
    bazookaNoticeActive = true;
    Trace::Emit(TraceEvents::BazookaNotice, {{"weapon", equippedWeapon->GetWeaponName()}});
    GameMode::Of(scene()).bazookaCooldownNotice.Raise();
    StartSequence(TimerBazooka());
    return;
  }
  const float v = JoystickVertical();
  // Leaves before the count and the shot time are touched, so a shot held back by the delay does
  // not cost a further interval.
  if ((v > 0.8f || v < -0.8f) && !canFireWhileRunningDelay) return;
  shotsFired += 1;
  lastShotTime = Time::timeAsDouble();
  equippedWeapon->Fire(aiming && equippedWeaponScope ? equippedWeaponScope->GetMultiplierSpread() : 1.0f);
  Trace::Emit(TraceEvents::Shot,
              {{"weapon", equippedWeapon->GetWeaponName()}, {"ammo", equippedWeapon->GetAmmunitionCurrent()}});
  if (characterAnimator) characterAnimator->CrossFade("Fire", 0.05f, layerOverlay, 0);
  // Ammunition is read after the shot: a bolt-action weapon that has just fired its last round
  // skips the bolt cycle, while a shotgun goes through it every time. Until bolting is cleared no
  // further shot is possible.
  if ((equippedWeapon->IsBoltAction() && equippedWeapon->HasAmmunition()) || equippedWeapon->isShotGun)
    UpdateBolt(true);
  if (!equippedWeapon->HasAmmunition() && equippedWeapon->GetAutomaticallyReloadOnEmpty())
    StartSequence(TryReloadAutomatic());
}

Sequence Character::TimerBazooka() {
  co_await Wait(1.31f);
  bazookaNoticeActive = false;
}

Sequence Character::TryReloadAutomatic() {
  co_await Wait(equippedWeapon ? equippedWeapon->GetAutomaticallyReloadOnEmptyDelay() : 0.25f);
  PlayReloadAnimation();
}

void Character::FireEmpty() {
  // A dry click counts for the rate limit too, so the next real shot comes no sooner than one
  // interval after it.
  lastShotTime = Time::timeAsDouble();
  Trace::Emit(TraceEvents::DryFire, {{"weapon", equippedWeapon ? equippedWeapon->GetWeaponName() : ""}});
  if (characterAnimator) characterAnimator->CrossFade("Fire Empty", 0.05f, layerOverlay, 0);
}

// The flag bars other actions and the animator's bool lets Fire go on to the bolt cycle, so the
// two change together; a call with false ends the cycle.
void Character::UpdateBolt(bool value) {
  bolting = value;
  if (characterAnimator) characterAnimator->SetBool(kBoltAction, value);
}

void Character::PlayReloadAnimation() {
  if (!equippedWeapon) return;
  const bool empty = !equippedWeapon->HasAmmunition();
  // A weapon with a cycled reload takes Reload Open even when empty; only for the others does an
  // empty magazine choose between the remaining two.
  const char* state = equippedWeapon->HasCycledReload() ? "Reload Open" : (empty ? "Reload Empty" : "Reload");
  if (characterAnimator) characterAnimator->Play(state, layerActions, 0);
  // Stays set until AnimationEndedReload, whereas the animator's bool may drop earlier, in
  // UpdateAnimator, once the magazine is full. The closing part of the animation therefore still
  // bars firing.
  reloading = true;
  if (characterAnimator) characterAnimator->SetBool(kReloading, true);
  Trace::Emit(TraceEvents::ReloadStarted, {{"weapon", equippedWeapon->GetWeaponName()}, {"empty", empty}});
  equippedWeapon->Reload();
}

void Character::Inspect() {
  inspecting = true;
  if (characterAnimator) characterAnimator->CrossFade("Inspect", 0.0f, layerActions, 0);
}

void Character::PlayGrenadeThrow() {
  throwingGrenade = true;
  if (!characterAnimator) return;
  // The arm layers are looked up at every throw: not every weapon's controller has them.
  const int left = characterAnimator->GetLayerIndex("Layer Actions Arm Left");
  const int right = characterAnimator->GetLayerIndex("Layer Actions Arm Right");
  if (left >= 0) characterAnimator->CrossFade("Grenade Throw", 0.15f, left, 0);
  if (right >= 0) characterAnimator->CrossFade("Grenade Throw", 0.05f, right, 0);
}

void Character::SetHolstered(bool value) {
  holstered = value;
  if (characterAnimator) characterAnimator->SetBool(kHolstered, value);
}

void Character::StartEquip(int index) { equipping_ = StartSequence(EquipSequence(index)); }

Sequence Character::EquipSequence(int index) {
  if (!holstered) {
    holstering = true;
    SetHolstered(true);
    // The wait ends when holstering is cleared from outside this sequence. Until then the old
    // weapon stays equipped, and firing, aiming and further weapon changes are barred, so a
    // lowering animation has to lead to that reset.
    co_await Until([this] { return !holstering; });
  }
  SetHolstered(false);
  if (characterAnimator) characterAnimator->Play("Unholster", layerHolster, 0);
  if (inventory) inventory->Equip(index);
  RefreshWeaponSetup();
}

void Character::RefreshWeaponSetup() {
  equippedWeapon = inventory ? inventory->GetEquipped() : nullptr;
  if (!equippedWeapon) return;
  if (characterAnimator) characterAnimator->SetRuntimeAnimatorController(equippedWeapon->GetAnimatorController());
  weaponAttachmentManager = equippedWeapon->GetAttachmentManager();
  // Without an attachment manager there is no scope, and shots then use a spread factor of 1 and
  // look input stays unscaled.
  equippedWeaponScope = weaponAttachmentManager ? weaponAttachmentManager->GetEquippedScope() : nullptr;
  equippedWeaponMagazine = weaponAttachmentManager ? weaponAttachmentManager->GetEquippedMagazine() : nullptr;
}

// ---------------------------------------------------------------- animation events

void Character::EjectCasing() {
  if (equippedWeapon) equippedWeapon->EjectCasing();
}
void Character::FillAmmunition(int amount) {
  if (equippedWeapon) equippedWeapon->FillAmmunition(amount);
}
void Character::SetActiveMagazine(int active) {
  if (equippedWeaponMagazine) equippedWeaponMagazine->SetActive(active != 0);
}
void Character::SetSlideBack(int back) {
  if (equippedWeapon) equippedWeapon->SetSlideBack(back);
}
void Character::SetActiveKnife(int active) {
  if (knife) knife->SetActive(active != 0);
}
// The only place here that clears reloading. Until the reload animation reports its end, firing,
// running, inspecting, throwing and changing weapons stay barred.
void Character::AnimationEndedReload() {
  reloading = false;
  if (equippedWeapon)
    Trace::Emit(TraceEvents::ReloadDone,
                {{"weapon", equippedWeapon->GetWeaponName()}, {"ammo", equippedWeapon->GetAmmunitionCurrent()}});
}

void Character::Grenade() {
  if (!grenadeTemplate || !cameraWorld) return;
  if (!grenadesUnlimited && grenadeCount > 0) grenadeCount -= 1;
  Trace::Emit(TraceEvents::GrenadeThrown, {{"grenades", grenadeCount}});
  SceneObject* g = grenadePool ? grenadePool() : nullptr;
  if (!g) return;  // an empty pool: the grenade is spent all the same
  const Transform& cam = cameraWorld->transform();
  // Placed before SetActive, so a pooled grenade does not come alive where it was last left.
  g->transform().SetPositionAndRotation(cam.position() + cam.forward() * grenadeSpawnOffset, cam.rotation());
  g->SetActive(true);
}

bool Character::OnMessage(std::string_view m, const MessageArgs& a) {
  return AnimationEventReceiver::Dispatch(this, m, a);
}

// ---------------------------------------------------------------- animator, fields of view

void Character::ScopeTransitions() {
  if (aiming == wasAiming) return;
  Trace::Emit(TraceEvents::Aim, {{"on", aiming}});
  if (!equippedWeaponScope) return;
  if (aiming) {
    equippedWeaponScope->OnAim();
  } else {
    equippedWeaponScope->OnAimStop();
  }
}

void Character::UpdateAnimator(float dt) {
  Animator* an = characterAnimator;
  if (!an) return;
  // A shell-by-shell reload ends its loop once the magazine is full.
  if (an->GetBool(kReloading) && equippedWeapon &&
      equippedWeapon->GetAmmunitionTotal() - equippedWeapon->GetAmmunitionCurrent() <= 0) {
    // The total serves as the magazine's capacity: at 7 of 8 the difference is 1 and the loop goes
    // on, at 8 of 8 it is 0 and the loop ends. The weapon's own animator is told as well, to stay
    // in step with the arms.
    an->SetBool(kReloading, false);
    if (auto* own = equippedWeapon->GetComponent<Animator>()) own->SetBool(kReloading, false);
  }
  const MovementBehaviour* mv = movementBehaviour;
  an->SetFloat(kLeaningForward, Clamp01(axisMovement.y), 0.5f, dt);
  // Adding the axes and capping at 1 treats a diagonal like a straight push: (0.7, 0.7) gives 1,
  // not 1.4.
  an->SetFloat(kMovement, std::min(std::fabs(axisMovement.x) + std::fabs(axisMovement.y), 1.0f), dampTimeLocomotion, dt);
  an->SetFloat(kAimingSpeedMultiplier, aimingSpeedMultiplier);
  an->SetFloat(kTurning, std::fabs(axisLook.x), dampTimeTurning, dt);
  an->SetFloat(kHorizontal, axisMovement.x, dampTimeLocomotion, dt);
  an->SetFloat(kVertical, axisMovement.y, dampTimeLocomotion, dt);
  an->SetFloat(kAiming, aiming ? 1.0f : 0.0f, dampTimeAiming, dt);
  // The leaning motion's input: the view leans into sideways movement.
  an->SetFloat(kLeaningInput, axisMovement.x, 0.3f, dt);
  an->SetFloat(kPlayRateLocomotion, mv && mv->IsGrounded() ? 1.0f : 0.0f, 0.2f, dt);
  an->SetFloat(kPlayRateForward, mv ? mv->GetMultiplierForward() : 1.0f, 0.2f, dt);
  an->SetFloat(kPlayRateSideways, mv ? mv->GetMultiplierSideways() : 1.0f, 0.2f, dt);
  an->SetFloat(kPlayRateBackwards, mv ? mv->GetMultiplierBackwards() : 1.0f, 0.2f, dt);
  an->SetBool(kAim, aiming);
  an->SetBool(kRunning, running);
  an->SetBool(kCrouching, IsCrouching());
}

void Character::UpdateFieldsOfView(float dt) {
  // The animator's damped value, written just before by UpdateAnimator, drives the zoom, so the
  // view narrows gradually; without an animator it jumps between 0 and 1.
  aimingAlpha = characterAnimator ? characterAnimator->GetFloat(kAiming) : (aiming ? 1.0f : 0.0f);
  runningAlpha += ((running ? 1.0f : 0.0f) - runningAlpha) * Clamp01(dt * runningInterpolationSpeed);
  const float a = equippedWeapon ? equippedWeapon->GetFieldOfViewMultiplierAim() : 1.0f;
  const float w = equippedWeapon ? equippedWeapon->GetFieldOfViewMultiplierAimWeapon() : 1.0f;
  const float aim = Clamp01(aimingAlpha);
  // The aim part blends from fieldOfView to fieldOfView times a, and the running factor multiplies
  // the result: 60 with a of 0.5 gives 45 at half aim, and a running multiplier of 1.1 at full run
  // makes that 49.5.
  if (cameraWorld)
    cameraWorld->fieldOfView = (1 + (fieldOfViewRunningMultiplier - 1) * Clamp01(runningAlpha)) *
                               (fieldOfView + (fieldOfView * a - fieldOfView) * aim);
  // Takes the aim factor alone; running leaves the weapon's view unchanged.
  if (cameraDepth) cameraDepth->fieldOfView = fieldOfViewWeapon + (fieldOfViewWeapon * w - fieldOfViewWeapon) * aim;
}

}  // namespace gh
