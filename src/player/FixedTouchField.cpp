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
  // The finger that pressed the field, found by its id (with a second finger down, ids and
  // indices of the touch list differ); the mouse when it was the mouse or the finger is gone.
  Vec2 now = Input::mousePosition();
  for (int i = 0; i < Input::touchCount(); ++i)
    if (Input::GetTouch(i).fingerId == PointerId) now = Input::GetTouch(i).position;
  TouchDist = now - PointerOld;
  PointerOld = now;
}

}  // namespace gh
