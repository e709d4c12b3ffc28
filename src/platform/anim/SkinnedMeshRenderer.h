#pragma once
#include <algorithm>
#include <vector>

#include "platform/core/Object.h"

namespace gh {

// Blend shape values of a skinned mesh, per index, for the renderer to read.
class SkinnedMeshRenderer : public Component {
 public:
  explicit SkinnedMeshRenderer(int blendShapeCount = 0) : weights_(static_cast<std::size_t>(std::max(0, blendShapeCount)), 0.0f) {}
  // Set-up (scene build): the number of blend shapes; new ones start at 0.
  void SetBlendShapeCount(int count) { weights_.resize(static_cast<std::size_t>(std::max(0, count)), 0.0f); }
  int blendShapeCount() const { return static_cast<int>(weights_.size()); }
  // Out-of-range indices are ignored (and read 0). Weights are usually 0..100 and not clamped.
  void SetBlendShapeWeight(int index, float weight) {
    if (index >= 0 && index < blendShapeCount()) weights_[static_cast<std::size_t>(index)] = weight;
  }
  float GetBlendShapeWeight(int index) const {
    return index >= 0 && index < blendShapeCount() ? weights_[static_cast<std::size_t>(index)] : 0.0f;
  }

 private:
  std::vector<float> weights_;
};

}  // namespace gh
