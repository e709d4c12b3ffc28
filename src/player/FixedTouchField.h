#pragma once
// The touch look field: a UI element over the look area of the screen. While a finger (or the
// mouse, which is pointer -1) holds it, TouchDist is that pointer's movement since the last frame
// in pixels; the character turns it into look input.
#include "platform/core/Object.h"

namespace gh {

class Character;

class FixedTouchField : public Component {
 public:
  Vec2 TouchDist{0};
  Vec2 PointerOld{0};
  int PointerId = 0;
  bool Pressed = false;
  Character* playerCh = nullptr;

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnUpdate() override;
};

}  // namespace gh
