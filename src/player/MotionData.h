#pragma once
// The records that shape the procedural motions: the scene's feel preset (per motion type, four
// stance states) and each weapon's item animation data (its offsets, lowered pose, leaning and
// recoil). Read from data/motions.json by the scene builder.
#include <optional>

#include "game/MotionCurves.h"
#include "game/RecoilData.h"
#include "platform/core/Object.h"

namespace gh {

// Which variant of the data a motion reads: the camera's or the held item's.
enum class MotionType { Camera = 0, Item = 1 };

struct SwayDirection {
  ACurves horizontal, vertical;
};

// Sway by look input and by movement input, each axis from -1 to 1 along the curves.
struct SwayData {
  SwayDirection look, movement;
  SpringSettings springSettings;
};

struct FeelStateOffset {
  Vec3 offsetLocation{0};
  Vec3 offsetRotation{0};  // degrees
  SpringSettings locationSpring, rotationSpring;
};

struct FeelState {
  FeelStateOffset offset;
  SwayData swayData;
  ACurves jumpingCurves, fallingCurves, landingCurves;
};

struct Feel {
  FeelState standing, crouching, aiming, running;
};

struct FeelPreset {
  Feel camera, item;
  const Feel& For(MotionType t) const { return t == MotionType::Camera ? camera : item; }
};

struct ItemOffsets {
  Vec3 standingLocation{0}, standingRotation{0};
  Vec3 aimingLocation{0}, aimingRotation{0};
  Vec3 runningLocation{0}, runningRotation{0};
  Vec3 crouchingLocation{0}, crouchingRotation{0};
  Vec3 actionLocation{0}, actionRotation{0};  // scaled by the animator's "Alpha Action Offset"
};

struct LowerData {
  SpringSettings interpolation;
  Vec3 locationOffset{0};
  Vec3 rotationOffset{0};  // degrees
};

// Each set may be left out (the leaning motion then rests).
struct LeaningData {
  std::optional<ACurves> itemStanding, itemAiming, cameraStanding, cameraAiming;
  const ACurves* For(MotionType t, bool aiming) const {
    const std::optional<ACurves>& c =
        t == MotionType::Camera ? (aiming ? cameraAiming : cameraStanding) : (aiming ? itemAiming : itemStanding);
    return c ? &*c : nullptr;
  }
};

struct ItemAnimationData {
  ItemOffsets itemOffsets;
  std::optional<LowerData> lowerData;
  LeaningData leaningData;
  std::optional<RecoilData> cameraRecoilData, weaponRecoilData;
  const RecoilData* RecoilFor(MotionType t) const {
    const std::optional<RecoilData>& r = t == MotionType::Camera ? cameraRecoilData : weaponRecoilData;
    return r ? &*r : nullptr;
  }
};

// On each weapon's object: the item animation data the motions read while it is equipped.
class ItemAnimation : public Component {
 public:
  ItemAnimationData data;
};

}  // namespace gh
