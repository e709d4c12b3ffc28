/*
 * Turns the position of one finger into a stick direction. OnPointerDown claims the pointer,
 * brings the background under it and calls Follow; OnDrag passes later positions to Follow, and
 * OnPointerUp ends in Release. The stored pointer id ties these together: events from other
 * fingers do not match it and are ignored.
 */
#include "platform/ui/FloatingJoystick.h"

namespace gh {

void FloatingJoystick::OnCreate() {
  EnsureRect(object());
  if (hideWhenReleased && background) background->object()->SetActive(false);
}

void FloatingJoystick::OnDisable() {
  // No activation changes here: this runs while the hierarchy is being switched off.
  pointerId_ = kNone;
  input_ = Vec2(0);
  if (handle) handle->anchoredPosition = Vec2(0);
}

void FloatingJoystick::OnPointerDown(const PointerEventData& e) {
  if (pressed()) return;  // a second finger does not take the stick over
  pointerId_ = e.pointerId;
  if (background) {
    background->object()->SetActive(true);
    background->anchoredPosition = background->AnchoredPositionAt(e.position);
  }
  // Must come after the background has moved, because the offset is measured from its new centre.
  Follow(e.position);
}

void FloatingJoystick::OnDrag(const PointerEventData& e) {
  if (e.pointerId == pointerId_) Follow(e.position);
}

void FloatingJoystick::OnPointerUp(const PointerEventData& e) {
  if (e.pointerId == pointerId_) Release();
}

void FloatingJoystick::Follow(Vec2 screen) {
  if (!background) return;
  Affine2 m = background->localToScreen();
  UiRectArea a = background->rect();
  Vec2 local;
  if (!m.InverseApply(screen, &local) || a.size.x <= 0 || a.size.y <= 0) {
    input_ = Vec2(0);
    return;
  }
  Vec2 radius = a.size * 0.5f;
  // With a radius of 100, a finger 50 right of the centre gives 0.5; at 150 it gives 1.5, cut to 1
  // below.
  Vec2 d = (local - a.center()) / radius;
  float mag = glm::length(d);
  if (mag > 1) d /= mag;
  if (mag < deadZone) d = Vec2(0);
  input_ = d;
  if (handle) handle->anchoredPosition = d * radius * handleRange;
}

void FloatingJoystick::Release() {
  pointerId_ = kNone;
  input_ = Vec2(0);
  if (handle) handle->anchoredPosition = Vec2(0);
  if (hideWhenReleased && background) background->object()->SetActive(false);
}

}  // namespace gh
