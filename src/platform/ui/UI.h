#pragma once
// The UI service of a scene (scene.ui()): lays out every enabled Canvas, decides which
// element a tap lands on, sends the pointer reports, and lists what to draw.
//
// Draw order is canvas order (Canvas::sortingOrder), then hierarchy order, parents before
// children; the topmost element is the last drawn. A tap goes to the topmost element under the
// pointer that takes taps: a Graphic that is enabled with raycastTarget, whose rect (and every
// clipping rect above) contains the point, whose sprite alpha passes the image's threshold, and
// with no CanvasGroup above it that has blocksRaycasts off. Reports then go to the nearest object
// at or above the hit element that handles them (core pointer hooks, DragHandler, ScrollHandler):
//   down   to the press target, on press
//   up     to the press target, on release (wherever the pointer is)
//   click  on release over the same click target, unless the press became a drag
//   enter/exit  as the pointer comes over and leaves elements (touches: on press and release)
// Device pointers come from Input: the left mouse button (pointer id -1, unless the cursor is
// locked) and every touch (its finger id). They are read before OnUpdate each frame.
//
// Input scripts reach elements by their path in the scene:
//   {"t":2.0,"tap":"Canvas/HUD/Fire"}       down, up and click at the element's centre
//   {"t":2.0,"press":"Canvas/HUD/Fire"}     down only (held until the release)
//   {"t":3.0,"release":"Canvas/HUD/Fire"}   up (and click, if still over it)
// A tap or press on an element that is missing, hidden, not interactable or blocked (taps pass
// through it, or something else covers its centre) does nothing but write one warning line.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/ui/Widgets.h"

namespace gh {

class DragHandler;

struct UiDrawItem {
  enum class Kind : uint8_t { Image, Text };
  Kind kind = Kind::Image;
  const SceneObject* object = nullptr;
  const UiRect* rect = nullptr;
  // Screen pixels, origin bottom-left: bottom-left, top-left, top-right, bottom-right.
  Vec2 corners[4];
  Vec2 size{0};        // pixels along the element's own axes
  float rotation = 0;  // degrees, counter-clockwise
  // The element's colour with its alpha multiplied by the canvas groups above.
  Color color{1};
  float groupAlpha = 1;
  // Image: nullptr draws a plain rectangle.
  const Sprite* sprite = nullptr;
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;  // clamped to 0..1
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;
  // Text: valid until the next frame starts.
  std::string_view text;
  float fontSize = 0;  // pixels
  TextAlignment alignment = TextAlignment::MiddleCenter;
  bool wrap = true;
  // Dissolve effect, when hasDissolve.
  bool hasDissolve = false;
  float dissolveLocation = 0;
  float dissolveWidth = 0;
  float dissolveSoftness = 0;
  Color dissolveColor{1};
  // Scissor rectangle in screen pixels, when clipped.
  bool clipped = false;
  Vec2 clipMin{0}, clipMax{0};
};

class UI : public SceneService {
 public:
  static constexpr bool kPlatformService = true;
  explicit UI(Scene& scene);
  ~UI() override;

  // Screen size in pixels for every canvas; the window sets it on resize. Headless: 1920 x 1080.
  static Vec2 screenSize();
  static void SetScreenSize(Vec2 pixels);

  // Registers "tap", "press" and "release" with InputScript (again after ClearHandlers).
  static void RegisterScriptHandlers();

  // Lays everything out now (the service does it before pointers are read and at the end of the
  // frame; call it after changing the layout when reading the draw list or hit-testing at once).
  void Refresh();
  // The draw list of the last Refresh, back to front.
  const std::vector<UiDrawItem>& drawList() const { return draw_; }

  // The element that takes a tap at a screen point; nullptr when none.
  UiRect* HitTest(Vec2 screen);

  // Pointer reports from a device; ids are the device's (touch finger id, -1 the mouse).
  void PointerDown(int pointerId, Vec2 screen, int button = 0);
  void PointerMove(int pointerId, Vec2 screen);
  void PointerUp(int pointerId, Vec2 screen);
  void Scroll(Vec2 screen, Vec2 notches);
  // Is this element (or one of its children) held by a pointer now?
  bool IsPressed(const UiRect* rect) const;
  // How a button is drawn now: disabled, held down over it, a pointer over it, or neither.
  Button::Look LookOf(const Button& b, bool interactable = true) const;

  // Script-style access by path. False (and one warning line) when refused.
  bool Tap(std::string_view path);
  bool Press(std::string_view path);
  bool Release(std::string_view path);

  // Scene service hooks.
  void OnPreUpdate(float dt) override;
  void OnEndFrame() override;

  // Components report here.
  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);
  void Forget(UiRect* r);

 private:
  struct Element {
    UiRect* rect;
    Affine2 m;
    UiRectArea area;
    float alpha;
    bool interactable, blocks, clipped;
    Vec2 clipMin, clipMax;
  };
  struct Pointer {
    bool used = false, pressed = false, dragging = false, dragChecked = false;
    int id = 0, button = 0;
    UiRect* press = nullptr;  // received down (or would have)
    UiRect* click = nullptr;  // where a release makes a click
    UiRect* drag = nullptr;   // has a DragHandler
    UiRect* hover = nullptr;
    Vec2 pressPosition{0}, position{0};
  };
  static constexpr int kMaxPointers = 16;
  static constexpr int kScriptPointerBase = 1000;

  void Visit(SceneObject* o, const Affine2& parentM, const UiRectArea& parentArea, float alpha, bool interactable,
             bool blocks, bool clipped, Vec2 clipMin, Vec2 clipMax, const UIDissolve* dissolve, Canvas* root);
  int ElementIndex(const UiRect* r) const;
  int HitIndex(Vec2 screen) const;
  Pointer* FindPointer(int id);
  Pointer* NewPointer(int id);
  void UpdateHover(Pointer& p, UiRect* now, Vec2 screen);
  void SendTo(UiRect* target, Component::PointerHook hook, const PointerEventData& e);
  void SendDrag(UiRect* target, int which, const PointerEventData& e);
  PointerEventData Event(const Pointer& p) const;
  void ReadDevices();
  // Checks for Tap/Press; the centre to press on, or false after one warning line.
  bool TapPoint(std::string_view path, const char* what, Vec2* at, UiRect** rectOut);

  Scene& scene_;
  std::vector<Canvas*> canvases_;
  std::vector<Element> elements_;
  std::vector<UiDrawItem> draw_;
  Pointer pointers_[kMaxPointers];
  std::vector<std::pair<std::string, int>> scriptPresses_;
  int nextScriptPointer_ = kScriptPointerBase;
  Vec2 lastMouse_{0};
  bool mouseSeen_ = false;
};

// Walks up from an object to the first with a component that handles a pointer hook.
UiRect* FindPointerHandler(UiRect* from, Component::PointerHook hook);
// Same for a DragHandler (returned through *handler when not null).
UiRect* FindDragHandler(UiRect* from, DragHandler** handler);

}  // namespace gh
