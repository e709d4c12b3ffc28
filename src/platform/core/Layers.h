#pragma once
// 32 named layers and masks over them.
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace gh {

using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;

class Layers {
 public:
  static constexpr int kCount = 32;
  // -1 when no layer has that name.
  static int NameToLayer(std::string_view name);
  static std::string_view LayerToName(int layer);
  static void SetName(int layer, std::string_view name);
  // Mask of the named layers; unknown names add nothing.
  static LayerMask GetMask(std::initializer_list<std::string_view> names);
  static constexpr LayerMask Bit(int layer) { return layer >= 0 && layer < kCount ? (1u << layer) : 0u; }
  static void ResetNames();
};

}  // namespace gh
