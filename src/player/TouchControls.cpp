#include "player/TouchControls.h"

#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "player/Character.h"

namespace gh {

void FixedButton::OnPointerDown(const PointerEventData&) { Pressed = true; }
void FixedButton::OnPointerUp(const PointerEventData&) { Pressed = false; }

// ---------------------------------------------------------------- look field

void FixedTouchField::OnCreate() { Require(playerCh, "playerCh"); }

void FixedTouchField::OnPointerDown(const PointerEventData& e) {
  Pressed = true;
  PointerId = e.pointerId;
  PointerOld = e.position;
  if (playerCh) playerCh->SetTouchField(this);
}

void FixedTouchField::OnPointerUp(const PointerEventData&) { Pressed = false; }

void FixedTouchField::OnDisable() {
  Pressed = false;
  TouchDist = Vec2(0);
}

void FixedTouchField::OnUpdate() {
  if (!Pressed) {
    TouchDist = Vec2(0);
    return;
  }
  // The finger that pressed is found by its id, not by its place in the touch list: when an
  // earlier finger (the joystick's) lifts, the list closes up under the look finger.
  Vec2 now = Input::mousePosition();
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch t = Input::GetTouch(i);
    if (t.fingerId == PointerId) {
      now = t.position;
      break;
    }
  }
  TouchDist = now - PointerOld;
  PointerOld = now;
}

// ---------------------------------------------------------------- fire and aim buttons

void ButtonController::OnStart() {
  if (!CharacterControlls) CharacterControlls = object()->scene().FindFirst<Character>();
}

void ButtonController::OnPointerDown(const PointerEventData&) {
  pointerDown = true;
  Character* c = CharacterControlls;
  if (!c) return;
  if (myType == btnFunction::fire) {
    c->buttonFire = true;
    c->holdingButtonFire = true;
    c->ResetShotsFired();
  } else if (myType == btnFunction::aim) {
    c->holdingButtonAim = true;
  }
}

void ButtonController::OnPointerUp(const PointerEventData&) {
  pointerDown = false;
  Character* c = CharacterControlls;
  if (!c) return;
  if (myType == btnFunction::fire) {
    c->buttonFire = false;
    c->holdingButtonFire = false;
    c->fireEmpty = true;
  } else if (myType == btnFunction::aim) {
    c->holdingButtonAim = false;
  }
}

// A button hidden while held (the HUD switched off, the death panel) lets go: otherwise the
// character would keep firing or aiming with no finger on the screen.
void ButtonController::OnDisable() {
  if (pointerDown) OnPointerUp(PointerEventData{});
}

}  // namespace gh
