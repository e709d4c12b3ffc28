/*
 * Keeps one process-wide table of layer names and converts between names, indices and masks.
 */
#include "platform/core/Layers.h"

#include <array>
#include <string>

namespace gh {
namespace {
std::array<std::string, Layers::kCount>& Names() {
  static std::array<std::string, Layers::kCount> n = [] {
    std::array<std::string, Layers::kCount> a;
    a[0] = "Default";
    a[1] = "TransparentFX";
    a[2] = "Ignore Raycast";
    a[4] = "Water";
    a[5] = "UI";
    return a;
  }();
  return n;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so without this an empty name would match the first of
  // them.
  if (name.empty()) return -1;
  for (int i = 0; i < kCount; ++i)
    if (Names()[i] == name) return i;
  return -1;
}
// The view points into the table, so it must not be kept across SetName or ResetNames.
std::string_view Layers::LayerToName(int layer) {
  return layer >= 0 && layer < kCount ? std::string_view(Names()[layer]) : std::string_view();
}
void Layers::SetName(int layer, std::string_view name) {
  if (layer >= 0 && layer < kCount) Names()[layer] = std::string(name);
}
LayerMask Layers::GetMask(std::initializer_list<std::string_view> names) {
  LayerMask m = 0;
  // An unknown name gives -1, which Bit turns into 0. With the default names, {"Water", "UI"}
  // gives 0x10 | 0x20 = 0x30.
  for (auto n : names) m |= Bit(NameToLayer(n));
  return m;
}
void Layers::ResetNames() {
  for (auto& n : Names()) n.clear();
  Names()[0] = "Default";
  Names()[1] = "TransparentFX";
  Names()[2] = "Ignore Raycast";
  Names()[4] = "Water";
  Names()[5] = "UI";
}

}  // namespace gh
