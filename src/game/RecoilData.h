#pragma once
// The recoil record the player's weapons share (one per scene, held by the weapons' RecoilHolder):
// what the recoil motion reads each shot, and what a steadier-aim upgrade turns down. Here, below
// both the player and the weapons, because both read it.
#include <array>

#include "platform/core/Curve.h"

namespace gh {

// Curves over the shot count of a burst: location (x, y, z) and rotation (x, y, z), each scaled.
struct RecoilCurveSet {
  float locationMultiplier = 1;
  std::array<AnimationCurve, 3> locationCurves;
  float rotationMultiplier = 1;
  std::array<AnimationCurve, 3> rotationCurves;
};

struct RecoilData {
  float standingStateMultiplier = 1;
  RecoilCurveSet standingState;
  float aimingStateMultiplier = 1;
  RecoilCurveSet aimingState;
};

}  // namespace gh
