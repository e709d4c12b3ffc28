/*
 * Cubic curves through keys kept sorted by time; the factories and the constructor insert through
 * AddKey, and Evaluate's binary search relies on that order.
 */
#include "platform/core/Curve.h"

#include <algorithm>

namespace gh {

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) {
  for (const auto& k : keys) AddKey(k);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero, so the slope falls back to 0. With both inner tangents at
  // this slope the cubic is a straight line.
  float s = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return AnimationCurve{{t0, v0, 0, s}, {t1, v1, s, 0}};
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve{{t0, v0, 0, 0}, {t1, v1, 0, 0}};
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) { return AnimationCurve{{t0, v, 0, 0}, {t1, v, 0, 0}}; }

void AnimationCurve::AddKey(Keyframe k) {
  // A key with a time already present goes after the existing ones.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), k.time, [](float t, const Keyframe& a) { return t < a.time; });
  keys_.insert(it, k);
}

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0.0f;
  if (t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  // Needs the end checks above: from the last key's time on, this would return end().
  auto it = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const Keyframe& a) { return x < a.time; });
  const Keyframe& b = *it;
  const Keyframe& a = *(it - 1);
  float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  float s = (t - a.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  // Hermite weights; tangents are slopes per unit of time, hence the dt factor. Flat keys (0, 0)
  // and (2, 10) at t = 0.5 give s = 0.25, h01 = 0.15625, result 1.5625.
  float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace gh
