/*
 * Drives the view motions: late in the frame, MotionApplier::OnLateUpdate ticks its enabled
 * motions, adds up their spring values and writes the result over the rest pose. A Tick reads
 * stance, input and curve data, then hands a target to Set, or gives none through Rest or Clear.
 * GetLocation and GetEulerAngles then move the springs toward that target with the settings Set
 * stored, so they must follow Tick and run once per frame. AddViewMotions builds the two appliers
 * and wires their motions.
 */
#include "player/Motion.h"

#include <algorithm>

#include "game/WeaponBehaviour.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "player/CharacterBehaviour.h"
#include "player/Inventory.h"
#include "player/MovementBehaviour.h"

namespace gh {
namespace {

// Hashed at compile time, so the reads in each frame pass an int. The spelling, spaces included,
// must match the animator's parameters.
constexpr int kRunning = Animator::StringToHash("Running");
constexpr int kAim = Animator::StringToHash("Aim");
constexpr int kCrouching = Animator::StringToHash("Crouching");
constexpr int kLeaningInput = Animator::StringToHash("Leaning Input");
constexpr int kAlphaActionOffset = Animator::StringToHash("Alpha Action Offset");

// Compares the squared length first, so the root is taken for long vectors alone and a zero vector
// is never divided. (1, 1) has a squared length of 2 and becomes about (0.71, 0.71); (0.3, 0.4)
// passes unchanged.
Vec2 ClampLength1(Vec2 v) {
  const float l2 = v.x * v.x + v.y * v.y;
  return l2 > 1 ? v / std::sqrt(l2) : v;
}

}  // namespace

// ---- Motion

void Motion::OnCreate() {
  // Tried here and again in OnStart, since motionApplier may be set between the two. Subscribe
  // ignores a motion it already holds, so the repeat adds nothing.
  if (motionApplier) motionApplier->Subscribe(this);
}
void Motion::OnStart() {
  if (motionApplier) motionApplier->Subscribe(this);
}

// Without data the spring is not evaluated at all, so it does not advance while the motion rests.
Vec3 Motion::GetLocation() { return hasData_ ? springLocation.Evaluate(locationSettings) : Vec3(0); }
Vec3 Motion::GetEulerAngles() { return hasData_ ? springRotation.Evaluate(rotationSettings) : Vec3(0); }

// Resting on failure keeps an old target from showing after a reference is lost. reported_ is not
// cleared again, so a different reference that goes missing later is not logged.
bool Motion::Check(bool present, const char* what) {
  if (present) return true;
  if (!reported_) {
    reported_ = true;
    Log::Error(object()->Path() + ": " + what + " is not wired");
  }
  Rest();
  return false;
}

// Changes targets and settings only; the visible offset moves when the getters evaluate the
// springs.
void Motion::Set(Vec3 location, Vec3 rotation, const SpringSettings& locationSpring,
                 const SpringSettings& rotationSpring) {
  springLocation.UpdateEndValue(location);
  springRotation.UpdateEndValue(rotation);
  locationSettings = locationSpring;
  rotationSettings = rotationSpring;
  hasData_ = true;
}

// The output drops to zero at once, because the getters skip the springs when hasData_ is false.
// The next Set carries on from the state the springs were left in, whereas Clear makes them start
// afresh.
void Motion::Rest() {
  springLocation.UpdateEndValue(Vec3(0));
  springRotation.UpdateEndValue(Vec3(0));
  hasData_ = false;
}

void Motion::Clear() {
  springLocation.Reset();
  springRotation.Reset();
  hasData_ = false;
}

// A missing animator counts as standing, so motions that do not check for one still get a valid
// stance.
Motion::Stance Motion::CurrentStance() const {
  if (!animator) return Stance::Standing;
  if (animator->GetBool(kRunning)) return Stance::Running;
  if (animator->GetBool(kAim)) return Stance::Aiming;
  if (animator->GetBool(kCrouching)) return Stance::Crouching;
  return Stance::Standing;
}

// Null only without a preset. Callers check the preset first and then use the result untested. The
// pointer leads into the preset, which must outlive its use.
const FeelState* Motion::CurrentFeelState() const {
  if (!preset) return nullptr;
  const Feel& f = preset->For(motionType);
  switch (CurrentStance()) {
    case Stance::Running: return &f.running;
    case Stance::Aiming: return &f.aiming;
    case Stance::Crouching: return &f.crouching;
    case Stance::Standing: break;
  }
  return &f.standing;
}

// The cache is keyed on the weapon pointer, and a change to no weapon clears the data too. An
// ItemAnimation added to a weapon already cached goes unnoticed until another weapon has been
// equipped.
const ItemAnimationData* Motion::ItemData() {
  Inventory* inv = character ? character->GetInventory() : nullptr;
  const WeaponBehaviour* w = inv ? inv->GetEquipped() : nullptr;
  if (w != itemWeapon_) {
    itemWeapon_ = w;
    const ItemAnimation* ia = w ? w->GetComponent<ItemAnimation>() : nullptr;
    itemData_ = ia ? &ia->data : nullptr;
  }
  return itemData_;
}

// Any link of the chain may be null. The result is not cached, so a scope swapped on the same
// weapon counts from the next call.
ScopeBehaviour* Motion::EquippedScope() const {
  Inventory* inv = character ? character->GetInventory() : nullptr;
  const WeaponBehaviour* w = inv ? inv->GetEquipped() : nullptr;
  const WeaponAttachmentManagerBehaviour* am = w ? w->GetAttachmentManager() : nullptr;
  return am ? am->GetEquippedScope() : nullptr;
}

// ---- the seven motions

void JumpMotion::Tick() {
  if (!Check(movement && preset, "movement or preset")) return;
  const FeelState* st = CurrentFeelState();
  // On the ground the target is zero but still goes through Set, so the view springs back from the
  // jump instead of snapping.
  if (movement->IsGrounded()) {
    Set(Vec3(0), Vec3(0), st->jumpingCurves.locationSpring, st->jumpingCurves.rotationSpring);
    return;
  }
  float t = Time::time() - movement->GetLastJumpTime();
  const ACurves* played = &st->fallingCurves;
  if (movement->IsJumping()) {
    // The jump lasts as many seconds as its longest curve has keys; the fall follows.
    const float length = static_cast<float>(st->jumpingCurves.MaxKeyCount());
    // With a longest curve of 3 keys, t = 2 reads the jumping curves at 2, and t = 3.5 reads the
    // falling curves at 0.5, so the fall begins at its own time zero.
    if (t < length)
      played = &st->jumpingCurves;
    else
      t -= length;
  }
  Set(played->EvaluateLocation(t), played->EvaluateRotation(t), played->locationSpring, played->rotationSpring);
}

void LandMotion::Tick() {
  if (!Check(movement && preset, "movement or preset")) return;
  // The settle onto the floor at the start is no landing.
  if (movement->IsGrounded() && !movement->WasGrounded() && everGrounded_) landingTime = Time::time();
  // Must come after the test above; otherwise the first contact with the floor would already count
  // as a landing.
  everGrounded_ = everGrounded_ || movement->IsGrounded();
  const ACurves& c = CurrentFeelState()->landingCurves;
  // landingTime starts at -1000, so before any landing the curves are read far from their start:
  // at game time 5, t is 1005.
  const float t = Time::time() - landingTime;
  Set(c.EvaluateLocation(t), c.EvaluateRotation(t), c.locationSpring, c.rotationSpring);
}

void LeaningMotion::Tick() {
  if (!Check(character && animator, "character or animator")) return;
  const ItemAnimationData* d = ItemData();
  // Aiming comes from the character here, not from the animator's stance.
  const ACurves* c = d ? d->leaningData.For(motionType, character->IsAiming()) : nullptr;
  if (!c) return Clear();
  const float t = animator->GetFloat(kLeaningInput);
  Set(c->EvaluateLocation(t) * c->locationMultiplier, c->EvaluateRotation(t) * c->rotationMultiplier,
      c->locationSpring, c->rotationSpring);
}

void LoweredMotion::Tick() {
  if (!Check(character != nullptr, "character")) return;
  const ItemAnimationData* d = ItemData();
  // A weapon without lowered data gives no target, unlike one that has it but is held up.
  if (!d || !d->lowerData) return Rest();
  const LowerData& l = *d->lowerData;
  const bool lowered = character->IsLowered();
  // When not lowered, the zero target still uses the interpolation spring, so the weapon eases
  // back up.
  Set(lowered ? l.locationOffset : Vec3(0), lowered ? l.rotationOffset : Vec3(0), l.interpolation, l.interpolation);
}

void OffsetMotion::Tick() {
  if (!Check(character && preset, "character or preset")) return;
  const FeelStateOffset& o = CurrentFeelState()->offset;
  Vec3 itemLocation(0), itemRotation(0), actionLocation(0), actionRotation(0);
  if (const ItemAnimationData* d = ItemData()) {
    const ItemOffsets& io = d->itemOffsets;
    // Without item data this is skipped, and the stance's own offset is all that remains. The
    // scope's share is added in the aiming case alone.
    switch (CurrentStance()) {
      case Stance::Running: itemLocation = io.runningLocation, itemRotation = io.runningRotation; break;
      case Stance::Aiming:
        itemLocation = io.aimingLocation, itemRotation = io.aimingRotation;
        if (const ScopeBehaviour* scope = EquippedScope()) {
          itemLocation += scope->GetOffsetAimingLocation();
          itemRotation += scope->GetOffsetAimingRotation();
        }
        break;
      case Stance::Crouching: itemLocation = io.crouchingLocation, itemRotation = io.crouchingRotation; break;
      case Stance::Standing: itemLocation = io.standingLocation, itemRotation = io.standingRotation; break;
    }
    actionLocation = io.actionLocation;
    actionRotation = io.actionRotation;
  }
  // Weight of the action offset: 0.5 adds half of it, and a missing animator adds none.
  const float a = animator ? animator->GetFloat(kAlphaActionOffset) : 0.0f;
  // The springs come from the stance, so changing weapon changes the target but not how it is
  // followed.
  Set(o.offsetLocation + itemLocation + a * actionLocation, itemRotation + a * actionRotation + o.offsetRotation,
      o.locationSpring, o.rotationSpring);
}

void RecoilMotion::Tick() {
  if (!Check(character != nullptr, "character")) return;
  const ItemAnimationData* d = ItemData();
  const RecoilData* r = d ? d->RecoilFor(motionType) : nullptr;
  if (!r) return Rest();
  const bool aiming = character->IsAiming();
  const ACurves& c = aiming ? r->aimingState : r->standingState;
  const float m = aiming ? r->aimingStateMultiplier : r->standingStateMultiplier;
  // The shot count serves as the curves' time: after three shots they are read at 3, so their keys
  // stand for shots, not seconds.
  const float t = static_cast<float>(character->GetShotsFired());
  // Both factors apply: a state multiplier of 2 and a set multiplier of 1.5 scale the curve value
  // by 3.
  Set(c.EvaluateLocation(t) * m * c.locationMultiplier, c.EvaluateRotation(t) * m * c.rotationMultiplier,
      c.locationSpring, c.rotationSpring);
}

void SwayMotion::Tick() {
  if (!Check(character && preset, "character or preset")) return;
  const SwayData& s = CurrentFeelState()->swayData;
  // Clamped as a vector, so a diagonal input does not sway further than a straight one and each
  // axis stays within -1 to 1.
  const Vec2 look = ClampLength1(character->GetInputLook());
  const Vec2 move = ClampLength1(character->GetInputMovement());
  const ScopeBehaviour* scope = EquippedScope();
  const float k = scope ? scope->GetSwayMultiplier() : 1.0f;
  // Each input axis has its own curve set giving a full vector, so sideways look can also move the
  // item up or forward. The four are summed before the scope's factor applies.
  const Vec3 location = (s.look.horizontal.EvaluateLocation(look.x) * s.look.horizontal.locationMultiplier +
                         s.movement.horizontal.EvaluateLocation(move.x) * s.movement.horizontal.locationMultiplier +
                         s.look.vertical.EvaluateLocation(look.y) * s.look.vertical.locationMultiplier +
                         s.movement.vertical.EvaluateLocation(move.y) * s.movement.vertical.locationMultiplier) *
                        k;
  const Vec3 rotation = (s.look.horizontal.EvaluateRotation(look.x) * s.look.horizontal.rotationMultiplier +
                         s.movement.horizontal.EvaluateRotation(move.x) * s.movement.horizontal.rotationMultiplier +
                         s.look.vertical.EvaluateRotation(look.y) * s.look.vertical.rotationMultiplier +
                         s.movement.vertical.EvaluateRotation(move.y) * s.movement.vertical.rotationMultiplier) *
                        k;
  Set(location, rotation, s.springSettings, s.springSettings);
}

// ---- MotionApplier

void MotionApplier::OnCreate() { motions_.reserve(kMaxMotions); }

// Taken once, before offsets are written. OnLateUpdate starts from this pose each time, so offsets
// do not pile up from frame to frame.
void MotionApplier::OnStart() {
  restPosition_ = transform().localPosition();
  restRotation_ = transform().localRotation();
}

void MotionApplier::Subscribe(Motion* m) {
  // Null and repeated motions are dropped silently; a repeat would be ticked and added twice per
  // frame.
  if (!m || std::find(motions_.begin(), motions_.end(), m) != motions_.end()) return;
  if (static_cast<int>(motions_.size()) >= kMaxMotions) {
    Log::Error(object()->Path() + ": more than 16 motions; the rest are left out");
    return;
  }
  motions_.push_back(m);
}

void MotionApplier::Unsubscribe(Motion* m) {
  // Must not be called from within a Tick: erasing would invalidate the loop in OnLateUpdate.
  motions_.erase(std::remove(motions_.begin(), motions_.end(), m), motions_.end());
}

void MotionApplier::OnLateUpdate() {
  Vec3 location(0), euler(0);
  for (Motion* m : motions_) {
    // A disabled motion is neither ticked nor evaluated: its share vanishes at once and its
    // springs stay as they were.
    if (!m->isActiveAndEnabled()) continue;
    m->Tick();
    location += m->GetLocation() * m->alpha;
    euler += m->GetEulerAngles() * m->alpha;
  }
  location_ = location;
  euler_ = euler;
  transform().SetLocalPosition(restPosition_ + location);
  // Angles are summed first and turned into a single rotation, which is applied in the rest pose's
  // own axes.
  transform().SetLocalRotation(restRotation_ * Q::Euler(euler));
}

}  // namespace gh

namespace gh {
namespace {
// Fields are filled in after the component exists, and the explicit Subscribe then registers it
// without waiting for OnStart. Null references are passed on as they are; Check deals with them in
// Tick.
template <class T> T* AddMotion(SceneObject* o, MotionApplier* applier, MotionType type, const MotionRefs& r) {
  T* m = o->AddComponent<T>();
  m->motionApplier = applier;
  m->motionType = type;
  m->character = r.character;
  m->movement = r.movement;
  m->animator = r.animator;
  m->preset = r.preset;
  applier->Subscribe(m);
  return m;
}
}  // namespace

// Both holders share the same references; the motion type selects camera or item data. The lowered
// and offset motions read weapon offsets that have no camera variant, and are put on the item
// holder alone.
ViewMotions AddViewMotions(SceneObject* cameraHolder, SceneObject* itemHolder, const MotionRefs& r) {
  ViewMotions v;
  v.camera = cameraHolder->AddComponent<MotionApplier>();
  AddMotion<JumpMotion>(cameraHolder, v.camera, MotionType::Camera, r);
  AddMotion<LandMotion>(cameraHolder, v.camera, MotionType::Camera, r);
  AddMotion<LeaningMotion>(cameraHolder, v.camera, MotionType::Camera, r);
  AddMotion<RecoilMotion>(cameraHolder, v.camera, MotionType::Camera, r);
  v.item = itemHolder->AddComponent<MotionApplier>();
  AddMotion<JumpMotion>(itemHolder, v.item, MotionType::Item, r);
  AddMotion<LandMotion>(itemHolder, v.item, MotionType::Item, r);
  AddMotion<LeaningMotion>(itemHolder, v.item, MotionType::Item, r);
  AddMotion<LoweredMotion>(itemHolder, v.item, MotionType::Item, r);
  AddMotion<OffsetMotion>(itemHolder, v.item, MotionType::Item, r);
  AddMotion<RecoilMotion>(itemHolder, v.item, MotionType::Item, r);
  AddMotion<SwayMotion>(itemHolder, v.item, MotionType::Item, r);
  return v;
}

}  // namespace gh
