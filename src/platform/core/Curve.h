#pragma once
// Keyframed curves (cubic Hermite between keys, each key with in and out tangents),
// evaluated as animation curves usually are: constant before the first and after the last key.
#include <initializer_list>
#include <vector>

namespace gh {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  AnimationCurve(std::initializer_list<Keyframe> keys);
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float v);

  void AddKey(Keyframe k);  // kept sorted by time
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }
  float Evaluate(float t) const;
  float duration() const { return keys_.empty() ? 0.0f : keys_.back().time - keys_.front().time; }

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace gh
