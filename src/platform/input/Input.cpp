/*
 * Turns queued device events into one state per frame and answers static queries from it. The
 * event methods append to a queue; Settle runs at most once per frame number, drops last frame's
 * deltas and finished touches, applies the queue in order and then ramps the keyboard axes.
 * Queries that read this state call Settle first, so whichever comes first in a frame does the
 * work and later ones return at once. Presses and releases are stored as frame numbers and
 * compared with the settled frame, which is why no pass has to reset them. The current Input, the
 * cursor state and the movement keys are file-level variables that the static calls share.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/InputRecorder.h"
#include "platform/input/ScriptInputBackend.h"

namespace gh {
namespace {
// Set by the first Input constructed while none is current, and not owned. A second Input alive at
// the same time does not replace it.
Input* g_current = nullptr;
// Cursor state is kept outside Input, so it can be set and read while no Input exists.
CursorLockMode g_lock = CursorLockMode::None;
bool g_visible = true;

// Code = index in this table. Mouse buttons sit at kMouse0.. so "mouse 0" reads the button.
struct KeyTable {
  // Codes follow the order of the add calls: "a" is 0, "z" 25, "0" 26, "f1" 36, "space" 48.
  // Inserting a name in the middle shifts all codes after it.
  std::vector<std::string> names;                       // canonical name per code
  std::vector<std::pair<std::string, int>> byName;      // names and aliases, sorted
  int mouse0 = 0;
  // The keys behind "Horizontal" and "Vertical".
  int right = 0, d = 0, left = 0, a = 0, up = 0, w = 0, down = 0, s = 0;
  // Binary search, so byName must be sorted at the time of the call. Returns -1 when the name is
  // missing.
  int Find(std::string_view n) const {
    auto it = std::lower_bound(byName.begin(), byName.end(), n,
                               [](const auto& e, std::string_view k) { return std::string_view(e.first) < k; });
    return it != byName.end() && it->first == n ? it->second : -1;
  }
  KeyTable() {
    auto add = [&](std::string n) {
      byName.emplace_back(n, static_cast<int>(names.size()));
      names.push_back(std::move(n));
    };
    for (char c = 'a'; c <= 'z'; ++c) add(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) add(std::string(1, c));
    // Appending instead of "f" + to_string: GCC 12 warns falsely (-Wrestrict) on the operator+ form.
    for (int i = 1; i <= 12; ++i) add(std::string("f").append(std::to_string(i)));
    for (const char* n : {"space", "return", "escape", "tab", "backspace", "delete", "insert", "home", "end",
                          "page up", "page down", "up", "down", "left", "right", "left shift", "right shift",
                          "left ctrl", "right ctrl", "left alt", "right alt", "caps lock", "minus", "equals",
                          "left bracket", "right bracket", "backslash", "semicolon", "quote", "backquote",
                          "comma", "period", "slash"})
      add(n);
    for (char c = '0'; c <= '9'; ++c) add(std::string("[") + c + "]");
    for (const char* n : {"[+]", "[-]", "[*]", "[/]", "[enter]", "[.]"}) add(n);
    // The names before this point number 97, so "mouse 0" is code 97 and "mouse 6" is 103. The
    // table then holds 104 names, which must stay within kKeyCount because codes index the per-key
    // arrays directly.
    mouse0 = static_cast<int>(names.size());
    for (int i = 0; i <= 6; ++i) add("mouse " + std::to_string(i));
    // Sorted twice: the aliases need the codes of "return" and "escape", and Find works only on
    // sorted data; appending the aliases then breaks the order again. An alias shares the code of
    // its key, so names stays without it and KeyName gives back "return" for "enter".
    std::sort(byName.begin(), byName.end());
    int ret = Find("return"), esc = Find("escape");
    byName.emplace_back("enter", ret);
    byName.emplace_back("esc", esc);
    std::sort(byName.begin(), byName.end());
    right = Find("right"), d = Find("d"), left = Find("left"), a = Find("a");
    up = Find("up"), w = Find("w"), down = Find("down"), s = Find("s");
  }
};
// Built on the first call and constant afterwards, so views handed out by KeyName stay valid while
// the program runs.
const KeyTable& Keys() {
  static const KeyTable t;
  return t;
}

// Lower-cases into a stack buffer so lookups never allocate.
int Lookup(std::string_view name) {
  // Names of 24 characters or more are rejected before the copy. A longer key name added to the
  // table would need a larger buffer to be found.
  char buf[24];
  if (name.empty() || name.size() >= sizeof buf) return -1;
  for (std::size_t i = 0; i < name.size(); ++i)
    buf[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  return Keys().Find(std::string_view(buf, name.size()));
}

float Sign0(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }
}  // namespace

Input::Input() {
  if (!g_current) g_current = this;
  queue_.reserve(kMaxQueuedEvents);
  // The frame arrays start out zero-filled, which would read as a press and release in frame 0;
  // Clear sets them to -1, meaning no frame.
  Clear();
  axisNames_.reserve(8);
  axisValues_.reserve(8);
  ScriptInputBackend::Register();
}

Input::~Input() {
  // Destroying an Input that is not the current one leaves the current one in place.
  if (g_current == this) g_current = nullptr;
  Engine::RemoveService(this);
}

Input* EngineServices::input() const { return g_current; }

// Backends are borrowed pointers: remove one before it is destroyed. Adding the same one twice has
// no effect, so it is not polled twice per frame.
void Input::AddBackend(InputBackend* b) {
  if (std::find(backends_.begin(), backends_.end(), b) == backends_.end()) backends_.push_back(b);
}
void Input::RemoveBackend(InputBackend* b) {
  backends_.erase(std::remove(backends_.begin(), backends_.end(), b), backends_.end());
}

// Also discards events still waiting in the queue. Axis names are kept and just their values
// zeroed, so indexes from AxisIndex stay valid. Rebound movement keys and the cursor state are not
// touched.
void Input::Clear() {
  queue_.clear();
  held_.fill(false);
  downFrame_.fill(-1);
  upFrame_.fill(-1);
  mousePos_ = mouseDelta_ = wheel_ = Vec2(0);
  touchCount_ = 0;
  std::fill(axisValues_.begin(), axisValues_.end(), 0.0f);
  horizontal_ = vertical_ = 0;
}

void Input::OnBeginFrame() {
  for (InputBackend* b : backends_) b->Poll(*this);
}

// Does nothing if a query already settled this frame. Otherwise it applies the events now and lets
// the axis ramps take in this frame's time step.
void Input::OnEndFrame() { Settle(); }

void Input::Push(const Ev& e) {
  // When the queue is full the newest event is dropped and those already queued keep their order.
  if (static_cast<int>(queue_.size()) >= kMaxQueuedEvents) return;
  queue_.push_back(e);
}

void Input::Key(int key, bool down) {
  // The check here lets Apply and Record index by code without checking again.
  if (key < 0 || key >= static_cast<int>(Keys().names.size())) return;
  Push({EvKind::Key, TouchPhase::Began, key, Vec2(0), Vec2(0), down ? 1.0f : 0.0f, 0});
}
// Motion events: code 0 = position and delta given, 1 = move to a, 2 = move by b.
void Input::MouseMotion(Vec2 position, Vec2 delta) {
  Push({EvKind::Motion, TouchPhase::Began, 0, position, delta, 0, 0});
}
void Input::MouseMoveTo(Vec2 position) { Push({EvKind::Motion, TouchPhase::Began, 1, position, Vec2(0), 0, 0}); }
void Input::MouseMoveBy(Vec2 delta) { Push({EvKind::Motion, TouchPhase::Began, 2, Vec2(0), delta, 0, 0}); }
void Input::MouseButton(int button, bool down) {
  // Checked before the offset is added: button -1 would otherwise become code 96, the keypad key
  // "[.]".
  if (button < 0 || button > 6) return;
  Key(Keys().mouse0 + button, down);
}
void Input::Wheel(Vec2 notches) { Push({EvKind::Wheel, TouchPhase::Began, 0, notches, Vec2(0), 0, 0}); }
void Input::TouchEvent(int id, Vec2 position, TouchPhase phase) {
  Push({EvKind::Touch, phase, id, position, Vec2(0), 0, 0});
}
void Input::Axis(std::string_view name, float value) {
  // The name is turned into an index now, so the event needs no copy of the string. The first use
  // of a name registers it, even if the event itself is then dropped by a full queue.
  Push({EvKind::Axis, TouchPhase::Began, 0, Vec2(0), Vec2(0), Mathf::Clamp(value, -1.0f, 1.0f), AxisIndex(name, true)});
}
bool Input::KeyByName(std::string_view name, bool down) {
  int code = Lookup(name);
  if (code < 0) return false;
  Key(code, down);
  return true;
}

// Linear search with an exact, case-sensitive match, unlike key names. Entries are not removed, so
// an index held by a queued event stays good. Names and values grow together and must keep the
// same length.
int Input::AxisIndex(std::string_view name, bool add) {
  for (std::size_t i = 0; i < axisNames_.size(); ++i)
    if (axisNames_[i] == name) return static_cast<int>(i);
  if (!add) return -1;
  axisNames_.emplace_back(name);
  axisValues_.push_back(0.0f);
  return static_cast<int>(axisNames_.size()) - 1;
}

// Takes the -1 that AxisIndex gives for an unknown name and turns it into 0.
float Input::JoystickAxis(int index) const {
  return index >= 0 && index < static_cast<int>(axisValues_.size()) ? axisValues_[static_cast<std::size_t>(index)] : 0.0f;
}

// Once per frame: retire last frame's per-frame values, then apply the queued events.
void Input::Settle() {
  const int64_t frame = Time::frameCount();
  if (settledFrame_ == frame) return;
  // Marked before the work is done, so events pushed later in this frame wait in the queue for the
  // next one.
  settledFrame_ = frame;

  mouseDelta_ = Vec2(0);
  wheel_ = Vec2(0);
  int out = 0;
  // Ages the touches before new events arrive and packs the survivors to the front in order. A
  // touch reported as ended last frame is dropped here, so readers get one frame to see the end. A
  // touch that began and ended in frame 10 reads Began in 10, Ended in 11 and is gone in 12.
  for (int i = 0; i < touchCount_; ++i) {
    TouchState t = touches_[static_cast<std::size_t>(i)];
    if (t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled) continue;
    t.touch.deltaPosition = Vec2(0);
    if (t.endPending) {
      t.touch.phase = t.endPhase;
      t.endPending = false;
    } else {
      t.touch.phase = TouchPhase::Stationary;
    }
    touches_[static_cast<std::size_t>(out++)] = t;
  }
  touchCount_ = out;

  const bool recording = InputRecorder::active();
  for (const Ev& e : queue_) {
    if (recording) Record(e);
    Apply(e, frame);
  }
  queue_.clear();
  // Runs after the queue so that the ramp sees this frame's keys. Unscaled time keeps the axes
  // moving while game time is frozen.
  Smooth(Time::unscaledDeltaTime());
}

// The event as a script line, in the frame it takes effect: a replay feeds it to the same frame.
void Input::Record(const Ev& e) const {
  switch (e.kind) {
    case EvKind::Key: {
      const bool down = e.value > 0.5f;
      // Mouse buttons share the key codes, so they are split off again here: code 98 is recorded
      // as button 1.
      if (e.code >= Keys().mouse0) {
        InputRecorder::Button(e.code - Keys().mouse0, down);
      } else {
        InputRecorder::Key(KeyName(e.code), down);
      }
      break;
    }
    case EvKind::Motion:
      if (e.code == 1) {
        InputRecorder::MouseTo(e.a.x, e.a.y);
      } else if (e.code == 2) {
        InputRecorder::MouseBy(e.b.x, e.b.y);
      } else {
        InputRecorder::MouseAt(e.a.x, e.a.y, e.b.x, e.b.y);
      }
      break;
    case EvKind::Wheel: InputRecorder::Wheel(e.a.x, e.a.y); break;
    case EvKind::Axis:
      if (e.axis >= 0 && e.axis < static_cast<int>(axisNames_.size()))
        InputRecorder::Axis(axisNames_[static_cast<std::size_t>(e.axis)], e.value);
      break;
    case EvKind::Touch: {
      // Stationary is written as "moved" too; Apply handles the two phases alike.
      const char* phase = e.phase == TouchPhase::Began      ? "began"
                          : e.phase == TouchPhase::Ended    ? "ended"
                          : e.phase == TouchPhase::Canceled ? "canceled"
                                                            : "moved";
      InputRecorder::Touch(e.code, e.a.x, e.a.y, phase);
      break;
    }
  }
}

void Input::Apply(const Ev& e, int64_t frame) {
  switch (e.kind) {
    case EvKind::Key: {
      auto k = static_cast<std::size_t>(e.code);
      bool down = e.value > 0.5f;
      // Just a change of state sets a frame number, so repeated downs of a held key do not count
      // as new presses. A press and release in one frame set both numbers, and GetKeyDown and
      // GetKeyUp are then both true.
      if (down && !held_[k]) downFrame_[k] = frame;
      if (!down && held_[k]) upFrame_[k] = frame;
      held_[k] = down;
      break;
    }
    case EvKind::Motion:
      if (e.code == 1) {
        // Deltas add up over the frame's events: moving from x 10 to 15 and then to 20 gives a
        // delta of 10. The old position must be read before it is overwritten.
        mouseDelta_ += e.a - mousePos_;
        mousePos_ = e.a;
      } else if (e.code == 2) {
        mousePos_ += e.b;
        mouseDelta_ += e.b;
      } else {
        // Position and delta are taken separately, so a device that keeps its position fixed can
        // still report movement.
        mousePos_ = e.a;
        mouseDelta_ += e.b;
      }
      break;
    case EvKind::Wheel:
      wheel_ += e.a;
      break;
    case EvKind::Axis:
      if (e.axis >= 0 && e.axis < static_cast<int>(axisValues_.size()))
        axisValues_[static_cast<std::size_t>(e.axis)] = e.value;
      break;
    case EvKind::Touch: {
      int found = -1;
      for (int i = 0; i < touchCount_; ++i)
        if (touches_[static_cast<std::size_t>(i)].touch.fingerId == e.code) found = i;
      if (e.phase == TouchPhase::Began) {
        if (found < 0) {
          // With all touch slots taken the new touch is ignored, and its later events then fall
          // under the unknown id case below.
          if (touchCount_ >= kMaxTouches) return;
          found = touchCount_++;
        }
        TouchState& t = touches_[static_cast<std::size_t>(found)];
        t = TouchState{};
        t.touch.fingerId = e.code;
        // A new touch has no earlier position to keep, so NaN becomes (0, 0).
        t.touch.position = std::isnan(e.a.x) || std::isnan(e.a.y) ? Vec2(0) : e.a;
        t.touch.phase = TouchPhase::Began;
        return;
      }
      if (found < 0) return;
      TouchState& t = touches_[static_cast<std::size_t>(found)];
      // A touch that has ended this frame takes no more moves or ends; a Began with its id
      // restarts it above.
      if (t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled) return;
      if (!std::isnan(e.a.x) && !std::isnan(e.a.y)) {
        t.touch.deltaPosition += e.a - t.touch.position;
        t.touch.position = e.a;
      }
      if (e.phase == TouchPhase::Moved || e.phase == TouchPhase::Stationary) {
        // A touch that moves in the frame it began still reads Began, though its delta and
        // position are updated. A move with no net delta leaves it Stationary.
        if (t.touch.phase != TouchPhase::Began && t.touch.deltaPosition != Vec2(0)) t.touch.phase = TouchPhase::Moved;
      } else if (t.touch.phase == TouchPhase::Began) {
        // Began and ended in one frame: readers still see the begin, the end comes next frame.
        t.endPending = true;
        t.endPhase = e.phase;
      } else {
        t.touch.phase = e.phase;
      }
      break;
    }
  }
}

namespace {
// Rebound movement keys (right, left, forward, back); -1: the default letter.
int g_moveKeys[4] = {-1, -1, -1, -1};
int MoveKey(int i, int fallback) { return g_moveKeys[i] >= 0 ? g_moveKeys[i] : fallback; }
}  // namespace

void Input::SetMovementKeys(int right, int left, int forward, int back) {
  const int codes[4] = {right, left, forward, back};
  // Each entry is set or reset on its own. The keys are shared by the whole process and take
  // effect at the next read of an axis.
  for (int i = 0; i < 4; ++i) g_moveKeys[i] = codes[i] >= 0 && codes[i] < kKeyCount ? codes[i] : -1;
}

// Desktop axis feel: ramp toward the pressed direction, fall back to 0, snap through 0 on reversal.
float Input::RawKeys(int pos1, int pos2, int neg1, int neg2) const {
  auto h = [this](int c) { return held_[static_cast<std::size_t>(c)]; };
  // Two keys for the same direction count once, and opposite directions cancel to 0, which Smooth
  // treats as no key pressed.
  return (h(pos1) || h(pos2) ? 1.0f : 0.0f) - (h(neg1) || h(neg2) ? 1.0f : 0.0f);
}

void Input::Smooth(float dt) {
  const KeyTable& k = Keys();
  auto step = [dt](float cur, float target) {
    if (target != 0) {
      // Dropping to 0 first makes a reversal respond in the same frame. With dt 0.02 a step is
      // 0.06, so from 0.6 with the opposite key down the axis goes to -0.06 and not to 0.54.
      if (cur != 0 && Sign0(cur) != Sign0(target)) cur = 0;
      return Mathf::MoveTowards(cur, target, kAxisSensitivity * dt);
    }
    return Mathf::MoveTowards(cur, 0.0f, kAxisGravity * dt);
  };
  horizontal_ = step(horizontal_, RawKeys(MoveKey(0, k.d), k.right, MoveKey(1, k.a), k.left));
  vertical_ = step(vertical_, RawKeys(MoveKey(2, k.w), k.up, MoveKey(3, k.s), k.down));
}

int Input::KeyCode(std::string_view name) { return Lookup(name); }

std::string_view Input::KeyName(int code) {
  const auto& n = Keys().names;
  return code >= 0 && code < static_cast<int>(n.size()) ? std::string_view(n[static_cast<std::size_t>(code)])
                                                         : std::string_view();
}

int Input::CodeOrWarn(std::string_view name) {
  int c = Lookup(name);
  if (c < 0) {
    // Remembers names for the life of the process, so a query repeated each frame logs once. The
    // -1 returned makes the calling query false.
    static std::set<std::string, std::less<>> warned;
    if (warned.insert(std::string(name)).second) Log::Warning("Input: unknown key name \"" + std::string(name) + "\"");
  }
  return c;
}

bool Input::GetKey(int code) {
  Input* in = g_current;
  if (!in || code < 0 || code >= kKeyCount) return false;
  in->Settle();
  auto k = static_cast<std::size_t>(code);
  // A press and release inside one frame still reads as held for that frame.
  return in->held_[k] || in->downFrame_[k] == in->settledFrame_;
}
bool Input::GetKeyDown(int code) {
  Input* in = g_current;
  if (!in || code < 0 || code >= kKeyCount) return false;
  in->Settle();
  return in->downFrame_[static_cast<std::size_t>(code)] == in->settledFrame_;
}
bool Input::GetKeyUp(int code) {
  Input* in = g_current;
  if (!in || code < 0 || code >= kKeyCount) return false;
  in->Settle();
  return in->upFrame_[static_cast<std::size_t>(code)] == in->settledFrame_;
}
bool Input::GetKey(std::string_view name) { return GetKey(CodeOrWarn(name)); }
bool Input::GetKeyDown(std::string_view name) { return GetKeyDown(CodeOrWarn(name)); }
bool Input::GetKeyUp(std::string_view name) { return GetKeyUp(CodeOrWarn(name)); }
bool Input::GetMouseButton(int b) { return b >= 0 && b <= 6 && GetKey(Keys().mouse0 + b); }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b <= 6 && GetKeyDown(Keys().mouse0 + b); }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b <= 6 && GetKeyUp(Keys().mouse0 + b); }

float Input::GetAxisRaw(std::string_view name) {
  Input* in = g_current;
  if (!in) return 0;
  in->Settle();
  // Picks by magnitude and keeps the sign: keys at -1 beat a joystick at 0.4. On a tie the first
  // argument, the keyboard, wins.
  auto larger = [](float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; };
  const KeyTable& k = Keys();
  // The mouse names are tested before the joystick lookup, so a joystick axis fed under one of
  // them is not seen here.
  if (name == "Mouse X") return in->mouseDelta_.x * kMouseSensitivity;
  if (name == "Mouse Y") return in->mouseDelta_.y * kMouseSensitivity;
  if (name == "Mouse ScrollWheel") return in->wheel_.y * kMouseSensitivity;
  // Looks up without adding, so querying an unknown axis does not register it.
  float joy = in->JoystickAxis(in->AxisIndex(name, false));
  if (name == "Horizontal") return larger(in->RawKeys(MoveKey(0, k.d), k.right, MoveKey(1, k.a), k.left), joy);
  if (name == "Vertical") return larger(in->RawKeys(MoveKey(2, k.w), k.up, MoveKey(3, k.s), k.down), joy);
  return joy;
}

float Input::GetAxis(std::string_view name) {
  Input* in = g_current;
  if (!in) return 0;
  in->Settle();
  auto larger = [](float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; };
  float joy = in->JoystickAxis(in->AxisIndex(name, false));
  if (name == "Horizontal") return larger(in->horizontal_, joy);
  if (name == "Vertical") return larger(in->vertical_, joy);
  // Names without smoothing share the raw path, where the repeated Settle returns at once.
  return GetAxisRaw(name);
}

Vec2 Input::mousePosition() {
  Input* in = g_current;
  if (!in) return Vec2(0);
  in->Settle();
  return in->mousePos_;
}
Vec2 Input::mouseDelta() {
  Input* in = g_current;
  if (!in) return Vec2(0);
  in->Settle();
  return in->mouseDelta_;
}
Vec2 Input::mouseScrollDelta() {
  Input* in = g_current;
  if (!in) return Vec2(0);
  in->Settle();
  return in->wheel_;
}
int Input::touchCount() {
  Input* in = g_current;
  if (!in) return 0;
  in->Settle();
  return in->touchCount_;
}
Touch Input::GetTouch(int index) {
  Input* in = g_current;
  if (!in) return Touch{};
  in->Settle();
  // The index is a position in this frame's list, not an identity: when touch 0 is dropped, touch
  // 1 moves to index 0. Follow a finger across frames by fingerId.
  if (index < 0 || index >= in->touchCount_) return Touch{};
  return in->touches_[static_cast<std::size_t>(index)].touch;
}

void Input::NotifyCursor() {
  for (InputBackend* b : backends_) b->OnCursorChanged(g_lock, g_visible);
}

CursorLockMode Cursor::lockState() { return g_lock; }
void Cursor::SetLockState(CursorLockMode mode) {
  // Backends hear of changes only, so setting the same mode repeatedly does not make them grab the
  // mouse again.
  if (g_lock == mode) return;
  g_lock = mode;
  if (g_current) g_current->NotifyCursor();
}
bool Cursor::visible() { return g_visible; }
void Cursor::SetVisible(bool on) {
  if (g_visible == on) return;
  g_visible = on;
  if (g_current) g_current->NotifyCursor();
}
// Resets the stored state without notifying the backends.
void Cursor::Reset() {
  g_lock = CursorLockMode::None;
  g_visible = true;
}

}  // namespace gh
