#pragma once
// A scroll view: drags (and the mouse wheel) move `content` inside `viewport`, clamped so the
// content never leaves a gap at the edges, with optional inertia after a drag.
// The content is a child of the viewport by convention; layouts are assumed unrotated.
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/UiRect.h"

namespace gh {

class ScrollView : public Component, public DragHandler, public ScrollHandler {
 public:
  UiRect* content = nullptr;
  // nullptr: this object's rect. Its children are clipped to it.
  UiRect* viewport = nullptr;
  bool horizontal = true;
  bool vertical = true;
  bool inertia = true;
  // Share of the velocity kept after one second. [Range: 0..1]
  float decelerationRate = 0.135f;
  // Canvas units per wheel notch.
  float scrollSensitivity = 40;

  // 0 at the left / bottom end, 1 at the right / top end; 0 when the content fits.
  Vec2 normalizedPosition() const;
  void SetNormalizedPosition(Vec2 p);
  void SetHorizontalNormalizedPosition(float v);
  void SetVerticalNormalizedPosition(float v);
  Vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = Vec2(0); }
  bool dragging() const { return dragging_; }

  UiRect* viewRect() const;

  void OnCreate() override;
  void OnStart() override;
  void OnLateUpdate() override;
  void OnDisable() override;
  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnEndDrag(const PointerEventData& e) override;
  void OnScroll(Vec2 notches) override;

 private:
  // Screen-space offset that brings the content back inside the view after moving it by delta.
  Vec2 ClampOffset(Vec2 screenDelta) const;
  void Bounds(Vec2* viewMin, Vec2* viewMax, Vec2* contentMin, Vec2* contentMax) const;
  // Moves the content by a screen-space delta along the enabled axes.
  void MoveContentScreen(Vec2 screenDelta);

  bool dragging_ = false;
  Vec2 dragStartPointer_{0};
  Vec2 dragStartContent_{0};
  Vec2 velocity_{0};  // canvas units (content parent space) per second
  Vec2 prevPosition_{0};
};

}  // namespace gh
