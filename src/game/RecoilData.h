#pragma once
// The recoil record: what the recoil motion reads each shot, and what a steadier-aim upgrade turns
// down. One per weapon and motion type (camera, item) in the item animation data, and one shared
// by the player's weapons (the weapons' RecoilHolder). Here, below both the player and the
// weapons, because both read it.
#include "game/MotionCurves.h"

namespace gh {

// Curves over the shot count of a burst: location (x, y, z) and rotation (x, y, z), each scaled.
using RecoilCurveSet = ACurves;

struct RecoilData {
  float standingStateMultiplier = 1;
  RecoilCurveSet standingState;
  float aimingStateMultiplier = 1;
  RecoilCurveSet aimingState;
};

}  // namespace gh
