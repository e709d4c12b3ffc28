#pragma once
// The shop from the keyboard: left/right walk the shown list, tab (or up/down) flips the lists,
// return buys the picked weapon, s / c / i open the skins, attachments and stats panels, escape
// closes the open one, p plays.
#include "platform/core/Object.h"

namespace gh {

class ShopManager;

class ShopKeys : public Component {
 public:
  ShopManager* shop = nullptr;
  int playScene = 2;

  void OnUpdate() override;
  // The visible entry `step` places from the picked one (wrapping), or the first one.
  void Walk(int step);
};

}  // namespace gh
