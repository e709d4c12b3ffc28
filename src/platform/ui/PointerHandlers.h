#pragma once
// Reports beyond the core pointer hooks. A component that inherits one of these (besides
// Component) receives them from the UI service, for the pointer that pressed its element.
#include "platform/core/Object.h"

namespace gh {

class DragHandler {
 public:
  virtual ~DragHandler() = default;
  // Movement beyond this many pixels from the press starts a drag; a drag cancels the click.
  virtual float DragThreshold() const { return 10.0f; }
  virtual void OnBeginDrag(const PointerEventData& /*e*/) {}
  virtual void OnDrag(const PointerEventData& /*e*/) {}
  virtual void OnEndDrag(const PointerEventData& /*e*/) {}
};

class ScrollHandler {
 public:
  virtual ~ScrollHandler() = default;
  // Wheel notches this frame, while the mouse is over the element.
  virtual void OnScroll(Vec2 notches) = 0;
};

}  // namespace gh
