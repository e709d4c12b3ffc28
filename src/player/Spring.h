#pragma once
// A damped spring in three dimensions: it follows its target (`end`) one frame at a time. The
// motions keep one for location and one for rotation.
#include "game/MotionCurves.h"

namespace gh {

class Spring {
 public:
  Vec3 end{0};

  void UpdateEndValue(Vec3 v) { end = v; }
  // Advances by this frame's game time (Time::deltaTime) and returns the current value.
  Vec3 Evaluate(const SpringSettings& settings);
  // Advances by dt seconds.
  Vec3 Evaluate(const SpringSettings& settings, float dt);
  // Back to rest at zero, no target.
  void Reset() { end = current_ = velocity_ = Vec3(0); }
  Vec3 current() const { return current_; }

 private:
  Vec3 current_{0};
  Vec3 velocity_{0};
};

}  // namespace gh
