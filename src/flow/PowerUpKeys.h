#pragma once
// Keyboard play's way to the power-up buttons and the mine button (the cursor is locked there):
// 5 explosive bullets, 6 rampage, 7 terminator, 8 grenade, hold M to plant a mine. A key press
// is a tap on that button, so both input modes take the same path.
#include <array>

#include "platform/core/Object.h"

namespace gh {

class Button;
class PlantBombController;

class PowerUpKeys : public Component {
 public:
  // In key order; a missing button ignores its key.
  std::array<Button*, 4> buttons{};
  PlantBombController* mines = nullptr;

  void OnUpdate() override;

 private:
  bool planting_ = false;
};

}  // namespace gh
