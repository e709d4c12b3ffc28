#include "player/FixedTouchField.h"

#include "platform/input/Input.h"
#include "player/Character.h"

namespace gh {

void FixedTouchField::OnPointerDown(const PointerEventData& e) {
  Pressed = true;
  PointerId = e.pointerId;
  PointerOld = e.position;
  if (playerCh) playerCh->SetTouchField(this);
}

void FixedTouchField::OnPointerUp(const PointerEventData&) { Pressed = false; }

void FixedTouchField::OnUpdate() {
  if (!Pressed) {
    TouchDist = Vec2(0);
    return;
  }
  // The pointer id doubles as an index into this frame's touches; anything else is the mouse.
  const Vec2 now = PointerId >= 0 && PointerId < Input::touchCount() ? Input::GetTouch(PointerId).position
                                                                     : Input::mousePosition();
  TouchDist = now - PointerOld;
  PointerOld = now;
}

}  // namespace gh
