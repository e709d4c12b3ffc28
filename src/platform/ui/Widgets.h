#pragma once
// The UI components: Canvas, Image, TextLabel, CanvasGroup, Button, UIDissolve.
// Each is a thin handle; the UI service (UI.h) lays them out, hit-tests and lists them for drawing.
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Object.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiRect.h"

namespace gh {

class Button;
struct UiDrawItem;

// A screen canvas: its rect covers the screen, in canvas units scaled so that the reference
// resolution maps onto the screen (blend of width and height match, as screen-size scaling does).
class Canvas : public Component {
 public:
  Vec2 referenceResolution{1920, 1080};
  // 0 matches the width, 1 the height, between blends them (logarithmically). [Range: 0..1]
  float matchWidthOrHeight = 0.5f;
  // Canvases draw in this order, lowest first (equal: the one enabled first).
  int sortingOrder = 0;

  // Screen pixels per canvas unit.
  float scaleFactor() const;
  // The canvas rect size in canvas units.
  Vec2 size() const;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

// Something the UI draws and hit-tests.
class Graphic : public Component {
 public:
  Color color = Colors::White;
  // Taps stop at this element (it is a tap target) when set.
  bool raycastTarget = true;

  UiRect* rectTransform() const;
  void SetAlpha(float a) { color.a = a; }

  // What the draw list shows of this graphic (kind, sprite, text...).
  virtual void FillDrawItem(UiDrawItem& /*item*/, float /*pixelsPerUnit*/) const {}
  // Does a tap at uv (0..1 across the rect, origin bottom-left) land on it?
  virtual bool HitAt(Vec2 /*uv*/) const { return true; }

  void OnCreate() override;
  void OnDestroy() override;

 private:
  friend class Button;
  friend class UI;
  // The button whose state this graphic shows (hover, pressed, disabled), if any.
  const Button* stateOf_ = nullptr;
};

enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial360 };

class Image : public Graphic {
 public:
  // nullptr draws a plain rectangle of the colour.
  const Sprite* sprite = nullptr;
  FillMethod fillMethod = FillMethod::None;
  // [Range: 0..1] (values outside are drawn clamped)
  float fillAmount = 1;
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right,
  // 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  // Taps are taken only where the sprite's alpha is at least this (0: everywhere in the rect).
  float alphaHitTestMinimumThreshold = 0;
  bool preserveAspect = false;

  // Size the rect to the sprite's pixels.
  void SetNativeSize();

  void FillDrawItem(UiDrawItem& item, float pixelsPerUnit) const override;
  bool HitAt(Vec2 uv) const override;
};

enum class TextAlignment : uint8_t {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

class TextLabel : public Graphic {
 public:
  TextLabel() { raycastTarget = false; }
  std::string text;
  // Canvas units (scaled with the canvas and the element's scale when drawn).
  float fontSize = 36;
  TextAlignment alignment = TextAlignment::MiddleCenter;
  bool wrap = true;

  void FillDrawItem(UiDrawItem& item, float pixelsPerUnit) const override;
};

// Alpha multiplies down the tree; interactable and blocksRaycasts are and-ed down the tree.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  // Buttons below react to taps.
  bool interactable = true;
  // Elements below can be tap targets; false lets taps pass through to what lies under them.
  bool blocksRaycasts = true;
  // Start afresh here instead of combining with the groups above.
  bool ignoreParentGroups = false;

  void OnCreate() override;
  void OnDestroy() override;
};

// Handlers of a button's click, set up when the scene is built.
class ButtonClickedEvent {
 public:
  void AddListener(Callback<void()> cb);
  void RemoveAllListeners();
  // Calls every listener in the order added (those added meanwhile join after the call).
  void Invoke();
  int listenerCount() const { return static_cast<int>(listeners_.size() + pending_.size()); }

 private:
  std::vector<Callback<void()>> listeners_;
  std::vector<Callback<void()>> pending_;
  bool invoking_ = false;
  bool removeAll_ = false;
};

class Button : public Component {
 public:
  enum class Look : uint8_t { Normal, Hovered, Pressed, Disabled };

  bool interactable = true;
  ButtonClickedEvent onClick;
  // The graphic that takes the taps and shows the button's state; defaults to the Graphic on
  // this object.
  Graphic* targetGraphic = nullptr;
  // How the target graphic's colour is drawn in each state (its own colour stays as set):
  float hoverLighten = 0.2f;    // toward white while a pointer is over it [Limit: 0..1]
  float pressedDarken = 0.3f;   // toward black while held down over it [Limit: 0..1]
  float disabledFade = 0.5f;    // greyed and this much more transparent when not interactable [Limit: 0..1]

  // The state it was drawn in at the last layout.
  Look look() const { return look_; }
  // A colour as drawn in a state.
  Color Tinted(Color c, Look look) const;

  // Enabled, active, interactable, and no canvas group above says otherwise.
  bool IsInteractable() const;
  // What a tap does: the listeners run when the button is interactable. True when they ran.
  bool Press();

  void OnCreate() override;
  void OnDestroy() override;
  void OnPointerClick(const PointerEventData& e) override;

 private:
  friend class UI;
  mutable Look look_ = Look::Normal;
};

// The dissolve effect on the graphics of this object and below (the nearest effect wins):
// location 0 covers fully, 1 is dissolved away. The window draws it with the "dissolve_noise"
// sprite: a pixel is gone where the noise is below location, with a soft edge of `width`.
class UIDissolve : public Component {
 public:
  float location() const { return location_; }
  // Clamped to 0..1, so overshooting eases cannot leave the range.
  void SetLocation(float v);
  // Width of the burning edge, as a fraction of the noise range. [Range: 0..1]
  float width = 0.1f;
  float softness = 0.5f;
  Color edgeColor{1, 1, 1, 1};
  // Read by scene controllers that reveal the scene on start; the effect itself ignores it.
  bool DoStartFade = false;

  void OnCreate() override;
  void OnDestroy() override;

 private:
  float location_ = 0;
};

}  // namespace gh
