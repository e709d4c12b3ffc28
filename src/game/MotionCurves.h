#pragma once
// The curve sets the procedural motions play and the spring settings they follow with: shared by
// the player's motions and by the weapons' recoil record (RecoilData.h), so both sit here.
#include <algorithm>
#include <array>

#include "platform/core/Curve.h"
#include "platform/core/Math.h"

namespace gh {

// How a spring follows its target. Higher stiffness pulls harder, damping calms the swing, mass
// slows both, speed runs the spring's clock faster than game time.
struct SpringSettings {
  float damping = 15;     // [Limit: >= 0]
  float stiffness = 150;  // [Limit: >= 0]
  float mass = 1;         // [Limit: > 0]
  float speed = 1;        // [Limit: >= 0]
};

// Location (x, y, z) and rotation (x, y, z, degrees) curves over some time, each group with its
// multiplier and its spring.
struct ACurves {
  float locationMultiplier = 1;
  SpringSettings locationSpring;
  std::array<AnimationCurve, 3> locationCurves;
  float rotationMultiplier = 1;
  SpringSettings rotationSpring;
  std::array<AnimationCurve, 3> rotationCurves;

  // The three curves at t; no multiplier.
  Vec3 EvaluateLocation(float t) const { return Evaluate(locationCurves, t); }
  Vec3 EvaluateRotation(float t) const { return Evaluate(rotationCurves, t); }
  // The largest number of keys of any of the six curves.
  int MaxKeyCount() const {
    int n = 0;
    for (const auto& c : locationCurves) n = std::max(n, c.length());
    for (const auto& c : rotationCurves) n = std::max(n, c.length());
    return n;
  }

 private:
  static Vec3 Evaluate(const std::array<AnimationCurve, 3>& c, float t) {
    return Vec3(c[0].Evaluate(t), c[1].Evaluate(t), c[2].Evaluate(t));
  }
};

}  // namespace gh
