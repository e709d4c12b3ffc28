#pragma once
// The on-screen movement stick that floats: put it on the element covering the stick's area
// (with an Image as tap target, transparent if need be). Where a finger lands in the area the
// `background` appears centred under it; the `handle` (a child of the background) follows the
// finger; Horizontal and Vertical read the offset from the centre in units of the background's
// radius, clamped to the unit circle. Release (or disabling) puts them back to 0.
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/UiRect.h"

namespace gh {

class FloatingJoystick : public Component, public DragHandler {
 public:
  UiRect* background = nullptr;
  UiRect* handle = nullptr;
  // How far the handle travels, as a share of the background's radius.
  float handleRange = 1;
  // Offsets smaller than this read as 0. [Range: 0..1]
  float deadZone = 0;
  bool hideWhenReleased = true;

  float Horizontal() const { return input_.x; }
  float Vertical() const { return input_.y; }
  Vec2 Direction() const { return input_; }
  bool pressed() const { return pointerId_ != kNone; }
  // Holds the stick at a value as a finger would (clamped to the unit circle); Vec2(0) lets go.
  // For tests and bots, which have no finger on the screen.
  void Hold(Vec2 value) { input_ = glm::length(value) > 1 ? glm::normalize(value) : value; }

  void OnCreate() override;
  void OnDisable() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  float DragThreshold() const override { return 0; }
  void OnDrag(const PointerEventData& e) override;

 private:
  static constexpr int kNone = -1000000;
  void Follow(Vec2 screen);
  void Release();
  Vec2 input_{0};
  int pointerId_ = kNone;
};

}  // namespace gh
