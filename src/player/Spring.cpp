#include "player/Spring.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"

namespace gh {

Vec3 Spring::Evaluate(const SpringSettings& settings) { return Evaluate(settings, Time::deltaTime()); }

Vec3 Spring::Evaluate(const SpringSettings& s, float dt) {
  // Semi-implicit Euler in steps no longer than 1/240 s stays stable for stiff springs at any
  // frame rate; a long frame (a hitch) counts as 1/15 s so the spring never runs away.
  constexpr float kStep = 1.0f / 240.0f;
  const float t = std::min(std::max(0.0f, dt * s.speed), 16 * kStep);
  if (t <= 0) return current_;
  // At rest on its target: nothing to integrate (most motions, most frames).
  const Vec3 off = end - current_;
  if (glm::dot(off, off) < 1e-12f && glm::dot(velocity_, velocity_) < 1e-10f) {
    current_ = end;
    velocity_ = Vec3(0);
    return current_;
  }
  const int steps = std::max(1, static_cast<int>(std::ceil(t / kStep)));
  const float h = t / static_cast<float>(steps);
  const float mass = std::max(s.mass, 1e-4f);
  for (int i = 0; i < steps; ++i) {
    const Vec3 force = (end - current_) * s.stiffness - velocity_ * s.damping;
    velocity_ += force / mass * h;
    current_ += velocity_ * h;
  }
  return current_;
}

}  // namespace gh
