/*
 * Gives the UI service what it needs to scale, draw and hit-test widgets, and runs button clicks.
 * Components that a UiRect caches invalidate it when created and destroyed, so that the next Bind
 * looks again. A click passes the interactable check, which climbs the canvas groups, and then
 * reaches a listener list that its own listeners may change while it runs.
 */
#include "platform/ui/Widgets.h"

#include <cmath>

#include "platform/core/Scene.h"
#include "platform/core/SceneInternal.h"
#include "platform/ui/UI.h"

namespace gh {

// ---- Canvas ----
float Canvas::scaleFactor() const {
  Vec2 screen = UI::screenSize();
  // Keeps log2 away from zero and negative ratios, and size() from dividing by 0.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  // Blending logarithms makes opposite changes cancel: half the width and twice the height at 0.5
  // give -1 and 1, so scale 1, where a plain average of the ratios would give 1.25.
  float lw = std::log2(screen.x / referenceResolution.x), lh = std::log2(screen.y / referenceResolution.y);
  return std::exp2(Mathf::Lerp(lw, lh, matchWidthOrHeight));
}
Vec2 Canvas::size() const { return UI::screenSize() / scaleFactor(); }
void Canvas::OnCreate() {
  // The rect must exist first: Invalidate does nothing on an object without one.
  EnsureRect(object());
  UiRect::Invalidate(object());
}
void Canvas::OnEnable() { scene().ui().AddCanvas(this); }
void Canvas::OnDisable() {
  if (UI* ui = detail::SceneAccess::Find<UI>(scene())) ui->RemoveCanvas(this);
}
void Canvas::OnDestroy() { UiRect::Invalidate(object()); }

// ---- Graphic, Image, TextLabel ----
UiRect* Graphic::rectTransform() const { return EnsureRect(object()); }
void Graphic::OnCreate() {
  EnsureRect(object());
  UiRect::Invalidate(object());
}
void Graphic::OnDestroy() { UiRect::Invalidate(object()); }

void Image::SetNativeSize() {
  // One sprite pixel becomes one canvas unit, so at canvas scale 2 a 64-pixel sprite covers 128
  // screen pixels if nothing else scales it.
  if (sprite) rectTransform()->SetSize(Vec2(static_cast<float>(sprite->width), static_cast<float>(sprite->height)));
}

void Image::FillDrawItem(UiDrawItem& item, float) const {
  item.kind = UiDrawItem::Kind::Image;
  item.sprite = sprite;
  item.fillMethod = fillMethod;
  item.fillAmount = Mathf::Clamp01(fillAmount);
  item.fillOrigin = fillOrigin;
  item.fillClockwise = fillClockwise;
  item.preserveAspect = preserveAspect;
}

bool Image::HitAt(Vec2 uv) const {
  if (!sprite || alphaHitTestMinimumThreshold <= 0) return true;
  return sprite->AlphaAt(uv) >= alphaHitTestMinimumThreshold;
}

void TextLabel::FillDrawItem(UiDrawItem& item, float pixelsPerUnit) const {
  item.kind = UiDrawItem::Kind::Text;
  item.text = text;
  item.fontSize = fontSize * pixelsPerUnit;
  item.alignment = alignment;
  item.wrap = wrap;
}

// ---- CanvasGroup ----
void CanvasGroup::OnCreate() {
  EnsureRect(object());
  UiRect::Invalidate(object());
}
void CanvasGroup::OnDestroy() { UiRect::Invalidate(object()); }

// ---- Button ----
void ButtonClickedEvent::AddListener(Callback<void()> cb) {
  // While Invoke runs, additions wait in pending_, since growing listeners_ could move the
  // callback being called.
  if (!cb) return;
  (invoking_ ? pending_ : listeners_).push_back(std::move(cb));
}
void ButtonClickedEvent::RemoveAllListeners() {
  if (invoking_) {
    // Keep the storage alive under the running call; drop the rest afterwards.
    pending_.clear();
    // Stops Invoke after the current listener. If A of A, B, C removes all and then adds D, B and
    // C are skipped and only D remains.
    removeAll_ = true;
    return;
  }
  listeners_.clear();
  pending_.clear();
}
void ButtonClickedEvent::Invoke() {
  if (invoking_) return;  // a listener that clicks its own button does not recurse
  invoking_ = true;
  for (std::size_t i = 0; i < listeners_.size() && !removeAll_; ++i) listeners_[i]();
  invoking_ = false;
  if (removeAll_) {
    listeners_.clear();
    removeAll_ = false;
  }
  for (auto& cb : pending_) listeners_.push_back(std::move(cb));
  pending_.clear();
}

void Button::OnCreate() {
  EnsureRect(object());
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
  if (targetGraphic) targetGraphic->stateOf_ = this;
}

void Button::OnDestroy() {
  // Another button may have claimed the same graphic since; its link must survive.
  if (targetGraphic && targetGraphic->stateOf_ == this) targetGraphic->stateOf_ = nullptr;
}

Color Button::Tinted(Color c, Look look) const {
  switch (look) {
    case Look::Hovered: return Color(glm::mix(Vec3(c), Vec3(1), Mathf::Clamp01(hoverLighten)), c.a);
    case Look::Pressed: return Color(Vec3(c) * (1.0f - Mathf::Clamp01(pressedDarken)), c.a);
    case Look::Disabled: {
      // Grey level of the colour: pure red gives 0.299, and the 0.6 mix then yields red 0.58 with
      // green and blue 0.18.
      const float l = c.r * 0.299f + c.g * 0.587f + c.b * 0.114f;
      return Color(glm::mix(Vec3(c), Vec3(l), 0.6f), c.a * (1.0f - Mathf::Clamp01(disabledFade)));
    }
    case Look::Normal: break;
  }
  return c;
}

bool Button::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  for (SceneObject* o = object(); o; o = o->parent()) {
    CanvasGroup* g = o->GetComponent<CanvasGroup>();
    if (!g || !g->enabled()) continue;
    if (!g->interactable) return false;
    // Tested after this group's own interactable flag, which therefore still counts; a disabled
    // group is passed over, this setting included.
    if (g->ignoreParentGroups) break;
  }
  return true;
}

bool Button::Press() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

void Button::OnPointerClick(const PointerEventData&) { Press(); }

// ---- UIDissolve ----
void UIDissolve::SetLocation(float v) {
  // NaN reads as 0; everything else is clamped.
  location_ = v >= 0 ? std::min(v, 1.0f) : 0.0f;
}
void UIDissolve::OnCreate() {
  EnsureRect(object());
  UiRect::Invalidate(object());
}
// Bind passes over destroyed components, so a rebind cannot pick this effect up again once it is
// marked.
void UIDissolve::OnDestroy() { UiRect::Invalidate(object()); }

}  // namespace gh
