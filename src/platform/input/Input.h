#pragma once
// Keyboard, mouse, touches and joystick axes: one Input service per run (an EngineService), read
// through static calls (Input::GetKey("w")) from anywhere on the game thread.
//
// Devices push events into the service through InputEvents: the window feeds SDL events, the
// script backend feeds --input events. Events are queued and applied once per frame, on the first
// query of the frame (or at the end of the frame when nobody asked), so every reader of a frame
// sees the same state whatever order the engine services run in. Events pushed after that moment
// count for the next frame.
//
// Key names (lower case; GetKey and the script's "key" also accept other cases):
//   letters "a".."z", digits "0".."9", "f1".."f12",
//   "space", "return" (alias "enter"), "escape" (alias "esc"), "tab", "backspace", "delete",
//   "insert", "home", "end", "page up", "page down", "up", "down", "left", "right",
//   "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt",
//   "caps lock", "minus", "equals", "left bracket", "right bracket", "backslash", "semicolon",
//   "quote", "backquote", "comma", "period", "slash",
//   "[0]".."[9]" (keypad digits), "[+]", "[-]", "[*]", "[/]", "[enter]", "[.]",
//   "mouse 0".."mouse 6" (mouse buttons: 0 left, 1 right, 2 middle; same as GetMouseButton).
//
// Axes:
//   "Horizontal", "Vertical": keyboard (a/d or left/right, s/w or down/up) smoothed toward the
//     pressed direction at kAxisSensitivity per second and back to 0 at kAxisGravity per second,
//     snapping through 0 when the direction reverses; a joystick axis fed with the same name
//     counts too (the larger magnitude wins, unsmoothed). GetAxisRaw gives -1, 0 or 1 (or the
//     joystick value). [Range: -1..1]
//   "Mouse X", "Mouse Y": mouse movement of this frame in pixels times kMouseSensitivity; Y is
//     positive upward. Not smoothed (GetAxis == GetAxisRaw).
//   "Mouse ScrollWheel": wheel notches of this frame times kMouseSensitivity.
//   Any other name: the last value fed for that joystick axis, 0 when never fed.
//
// Screen positions are pixels with the origin at the bottom-left corner.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace gh {

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0};       // pixels, origin bottom-left
  Vec2 deltaPosition{0};  // movement since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

enum class CursorLockMode : uint8_t { None, Locked, Confined };

// Where devices send their events. The Input service implements it.
class InputEvents {
 public:
  virtual ~InputEvents() = default;
  // key: a code from Input::KeyCode; unknown codes are ignored.
  virtual void Key(int key, bool down) = 0;
  // Absolute pointer position and the movement since the last motion event (both pixels;
  // y up). A device in relative mode passes its current position unchanged.
  virtual void MouseMotion(Vec2 position, Vec2 delta) = 0;
  // button 0 left, 1 right, 2 middle, up to 6.
  virtual void MouseButton(int button, bool down) = 0;
  // Wheel notches; y positive away from the user.
  virtual void Wheel(Vec2 notches) = 0;
  // Touch with a device id; a Began for an id in use restarts it, Moved/Ended for an unknown id
  // is ignored. A NaN position keeps the touch where it was.
  virtual void TouchEvent(int id, Vec2 position, TouchPhase phase) = 0;
  // A joystick or gamepad axis by name ("Horizontal", "Vertical", ...). [Range: -1..1, clamped]
  virtual void Axis(std::string_view name, float value) = 0;
};

// A device the Input service drives (the SDL window is one).
class InputBackend {
 public:
  virtual ~InputBackend() = default;
  // Start of every frame: push what happened since the last call.
  virtual void Poll(InputEvents& events) = 0;
  // Pointer lock or visibility changed (Cursor); the window grabs or frees the mouse.
  virtual void OnCursorChanged(CursorLockMode /*lock*/, bool /*visible*/) {}
};

class Input : public EngineService, public InputEvents {
 public:
  static constexpr float kAxisSensitivity = 3.0f;   // per second, toward the pressed direction
  static constexpr float kAxisGravity = 3.0f;       // per second, back to 0
  static constexpr float kMouseSensitivity = 0.1f;  // axis units per pixel (and per wheel notch)
  static constexpr int kMaxTouches = 10;
  static constexpr int kMaxQueuedEvents = 512;      // a frame's events beyond this are dropped

  // Becomes the engine's input (Engine::services().input()) when there is none; registers the script handlers
  // ("key", "mouse", "button", "wheel", "touch", "axis") with InputScript.
  // The owner adds it to the engine: Engine::AddService(&input).
  Input();
  ~Input() override;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  void AddBackend(InputBackend* b);
  void RemoveBackend(InputBackend* b);
  // Forget every key, touch and axis (tests; focus loss).
  void Clear();

  // Engine hooks.
  void OnBeginFrame() override;
  void OnEndFrame() override;

  // InputEvents: queue an event for the coming (or current, if not yet settled) frame.
  void Key(int key, bool down) override;
  void MouseMotion(Vec2 position, Vec2 delta) override;
  void MouseButton(int button, bool down) override;
  void Wheel(Vec2 notches) override;
  void TouchEvent(int id, Vec2 position, TouchPhase phase) override;
  void Axis(std::string_view name, float value) override;
  // Convenience for devices and tests: Key(KeyCode(name), down); false for an unknown name.
  bool KeyByName(std::string_view name, bool down);
  // Pointer moved to a position (delta from where it was) or by a delta (position follows).
  void MouseMoveTo(Vec2 position);
  void MouseMoveBy(Vec2 delta);

  // ---- Queries (static facade; neutral values when no Input exists) ----
  // Key code of a name (see the list above); -1 when unknown.
  static int KeyCode(std::string_view name);
  static std::string_view KeyName(int code);
  // Held now / went down this frame / went up this frame. Unknown names: false, one warning.
  static bool GetKey(std::string_view name);
  static bool GetKeyDown(std::string_view name);
  static bool GetKeyUp(std::string_view name);
  static bool GetKey(int code);
  static bool GetKeyDown(int code);
  static bool GetKeyUp(int code);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);
  static Vec2 mousePosition();
  static Vec2 mouseDelta();        // pixels this frame
  static Vec2 mouseScrollDelta();  // notches this frame
  static int touchCount();
  // [Limit: 0 <= index < touchCount]; outside: a default Touch.
  static Touch GetTouch(int index);
  static bool isMobilePlatform() { return false; }
  // The letter keys of "Horizontal" and "Vertical" (d, a, w, s unless rebound); the arrow keys
  // always count too. A code outside the key table puts that one back to its default.
  static void SetMovementKeys(int right, int left, int forward, int back);
  static bool touchSupported() { return true; }

 private:
  friend class Cursor;
  enum class EvKind : uint8_t { Key, Motion, Wheel, Touch, Axis };
  struct Ev {
    EvKind kind;
    TouchPhase phase;
    int code;
    Vec2 a, b;
    float value;
    int axis;  // index into axisNames_
  };
  struct TouchState {
    Touch touch;
    bool endPending = false;  // ended in the frame it began: reported as Ended next frame
    TouchPhase endPhase = TouchPhase::Ended;
  };
  static constexpr int kKeyCount = 160;

  void Push(const Ev& e);
  void Settle();
  void Apply(const Ev& e, int64_t frame);
  void Record(const Ev& e) const;
  void Smooth(float dt);
  float RawKeys(int pos1, int pos2, int neg1, int neg2) const;
  int AxisIndex(std::string_view name, bool add);
  float JoystickAxis(int index) const;
  static int CodeOrWarn(std::string_view name);
  void NotifyCursor();

  std::vector<InputBackend*> backends_;
  std::vector<Ev> queue_;
  int64_t settledFrame_ = -1;
  int64_t smoothedFrame_ = -1;

  std::array<bool, kKeyCount> held_{};
  std::array<int64_t, kKeyCount> downFrame_{};
  std::array<int64_t, kKeyCount> upFrame_{};
  Vec2 mousePos_{0}, mouseDelta_{0}, wheel_{0};
  std::array<TouchState, kMaxTouches> touches_{};
  int touchCount_ = 0;
  // Joystick axes by name; a few names at most, set at the first use of each.
  std::vector<std::string> axisNames_;
  std::vector<float> axisValues_;
  float horizontal_ = 0, vertical_ = 0;
};

// Pointer lock and visibility. Tells the input backends when it changes.
class Cursor {
 public:
  static CursorLockMode lockState();
  static void SetLockState(CursorLockMode mode);
  static bool visible();
  static void SetVisible(bool on);
  // Tests: back to None and visible.
  static void Reset();
};

}  // namespace gh
