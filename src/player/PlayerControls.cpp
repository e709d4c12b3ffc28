/*
 * Answers whether a player action is held, pressed or released, joining its bound key with its
 * gamepad button. The state sits in one function-local static: the key codes and two frames of
 * gamepad samples. Ready fills in the default keys if Load has not run, and the held, pressed and
 * released queries first call SamplePad, which reads the gamepad at most once per frame. Bind and
 * Load change the key table and then pass the four movement keys on to Input.
 */
#include "player/PlayerControls.h"

#include <array>

#include "platform/core/Console.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"

namespace gh {
namespace {
constexpr std::size_t kCount = static_cast<std::size_t>(PlayerAction::Count);
constexpr int kUnbound = -1;

struct State {
  bool loaded = false;
  std::array<int, kCount> keys{};
  // Gamepad buttons, sampled once per frame.
  int64_t sampledFrame = -1;
  std::array<bool, kCount> padNow{}, padBefore{};
  bool yNow = false, yBefore = false;
};
State& S() {
  static State s;
  return s;
}

// Info indexes the action table by enum value, so the table's rows must stay in enum order.
int DefaultCode(PlayerAction a) { return Input::KeyCode(PlayerControls::Info(a).defaultKey); }

void Defaults() {
  State& s = S();
  for (const PlayerActionInfo& i : kPlayerActions) s.keys[static_cast<std::size_t>(i.action)] = DefaultCode(i.action);
  s.loaded = true;
}

void PushMovementKeys() {
  const auto& k = S().keys;
  auto at = [&k](PlayerAction a) { return k[static_cast<std::size_t>(a)]; };
  Input::SetMovementKeys(at(PlayerAction::Right), at(PlayerAction::Left), at(PlayerAction::Forward),
                         at(PlayerAction::Back));
}

State& Ready() {
  if (!S().loaded) Defaults();
  return S();
}

bool PadHeld(std::string_view axis) { return !axis.empty() && Input::GetAxisRaw(axis) > 0.5f; }

void SamplePad() {
  State& s = Ready();
  const int64_t f = Time::frameCount();
  // A second sample in the same frame would copy padNow into padBefore and lose the edge for later
  // callers.
  if (s.sampledFrame == f) return;
  const bool consecutive = s.sampledFrame == f - 1;
  s.sampledFrame = f;
  for (const PlayerActionInfo& i : kPlayerActions) {
    const std::size_t n = static_cast<std::size_t>(i.action);
    const bool now = PadHeld(i.padButton);
    // An edge needs a sample from the frame directly before; after a gap, before is set equal to
    // now. With samples at frames 10 and 15, a button that went down in between reads as held but
    // not as pressed.
    s.padBefore[n] = consecutive ? s.padNow[n] : now;
    s.padNow[n] = now;
  }
  const bool y = PadHeld("pad y");
  s.yBefore = consecutive ? s.yNow : y;
  s.yNow = y;
}

std::string KeyText(int code) {
  if (code == kUnbound) return "(none)";
  std::string_view n = Input::KeyName(code);
  if (n == "mouse 0") return "left mouse button";
  if (n == "mouse 1") return "right mouse button";
  if (n == "mouse 2") return "middle mouse button";
  std::string out(n);
  // Capitalises the first letter of each word: "left shift" becomes "Left Shift".
  for (std::size_t i = 0; i < out.size(); ++i)
    if ((i == 0 || out[i - 1] == ' ') && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
  return out;
}
}  // namespace

int PlayerControls::Key(PlayerAction a) { return Ready().keys[static_cast<std::size_t>(a)]; }

bool PlayerControls::Held(PlayerAction a) {
  SamplePad();
  const int k = Key(a);
  return (k != kUnbound && Input::GetKey(k)) || S().padNow[static_cast<std::size_t>(a)];
}

bool PlayerControls::Pressed(PlayerAction a) {
  SamplePad();
  const std::size_t n = static_cast<std::size_t>(a);
  const int k = Key(a);
  // Key and button edges count separately, so pressing the gamepad button while the key is already
  // held still reports a press.
  return (k != kUnbound && Input::GetKeyDown(k)) || (S().padNow[n] && !S().padBefore[n]);
}

bool PlayerControls::Released(PlayerAction a) {
  SamplePad();
  const std::size_t n = static_cast<std::size_t>(a);
  const int k = Key(a);
  return (k != kUnbound && Input::GetKeyUp(k)) || (!S().padNow[n] && S().padBefore[n]);
}

bool PlayerControls::PadNextWeapon() {
  SamplePad();
  return S().yNow && !S().yBefore;
}

// Both names are checked before anything changes, so a false result leaves the bindings and
// preferences as they were. The error pointer may be null.
bool PlayerControls::Bind(std::string_view keyName, std::string_view actionName, std::string* error) {
  State& s = Ready();
  const PlayerActionInfo* info = nullptr;
  for (const PlayerActionInfo& i : kPlayerActions)
    if (i.name == actionName) info = &i;
  if (!info) {
    if (error) {
      *error = "unknown action '" + std::string(actionName.substr(0, 40)) + "'; actions:";
      for (const PlayerActionInfo& i : kPlayerActions) *error += " " + std::string(i.name);
    }
    return false;
  }
  const int code = Input::KeyCode(keyName);
  if (code < 0) {
    if (error) *error = "unknown key '" + std::string(keyName.substr(0, 40)) + "'";
    return false;
  }
  const std::size_t n = static_cast<std::size_t>(info->action);
  for (const PlayerActionInfo& other : kPlayerActions) {
    const std::size_t o = static_cast<std::size_t>(other.action);
    if (o == n || s.keys[o] != code) continue;
    // The other action gives the key up: its own default when that is free, else nothing.
    int fallback = DefaultCode(other.action);
    if (fallback == code) fallback = kUnbound;
    // The target action's own key is ignored because it is about to be given up. With jump on j
    // and crouch on space, binding j to crouch hands space back to jump; if reload held space
    // instead, jump would end up unbound.
    for (std::size_t j = 0; j < kCount; ++j)
      if (j != o && j != n && s.keys[j] == fallback) fallback = kUnbound;
    s.keys[o] = fallback;
    // An unbound action is stored as -1, which Load accepts, so it stays unbound the next time the
    // bindings are loaded.
    Prefs::SetInt(PrefKey(other.action), fallback);
  }
  s.keys[n] = code;
  Prefs::SetInt(PrefKey(info->action), code);
  // Input is told the movement keys separately, so a rebind of forward would not reach it without
  // this call.
  PushMovementKeys();
  return true;
}

void PlayerControls::Load() {
  Defaults();
  State& s = S();
  for (const PlayerActionInfo& i : kPlayerActions) {
    const std::string key = PrefKey(i.action);
    if (!Prefs::HasKey(key)) continue;
    const int v = Prefs::GetInt(key);
    if (v == kUnbound || !Input::KeyName(v).empty()) {
      s.keys[static_cast<std::size_t>(i.action)] = v;
    } else {
      Log::Warning("Preference \"" + key + "\": " + std::to_string(v) + " is no key; the default is used");
    }
  }
  PushMovementKeys();
}

void PlayerControls::RegisterConsole() {
  // Key names may have a space ("left shift"): the action is the last word.
  Console::Register("bind", "bind KEY ACTION: the key does the action from now on (kept in the preferences)",
                    [](const Console::Args& a) {
                      if (a.size() < 2) {
                        Console::Error("bind: expected a key name and an action, e.g. bind j jump");
                        return false;
                      }
                      std::string key(a[0]);
                      // For "bind left shift run" the loop joins the first two words into "left
                      // shift" and stops before the action; with just two words it does not run.
                      for (std::size_t i = 1; i + 1 < a.size(); ++i) key += " " + std::string(a[i]);
                      std::string error;
                      if (!Bind(key, a.back(), &error)) {
                        Console::Error("bind: " + error);
                        return false;
                      }
                      Console::Print("bind: " + key + " -> " + std::string(a.back()));
                      return true;
                    });
  Console::Register("bindings", "bindings: the keys of every action", [](const Console::Args& a) {
    if (!a.empty()) {
      Console::Error("bindings: takes no arguments");
      return false;
    }
    for (const PlayerActionInfo& i : kPlayerActions)
      Console::Print(std::string(i.name) + ": " + std::string(Input::KeyName(Key(i.action))));
    return true;
  });
}

std::string PlayerControls::ControlsTable() {
  std::string t = "| input | gamepad | action |\n|---|---|---|\n";
  auto row = [&t](std::string_view input, std::string_view pad, std::string_view what) {
    t += "| " + std::string(input) + " | " + std::string(pad) + " | " + std::string(what) + " |\n";
  };
  for (const PlayerActionInfo& i : kPlayerActions) {
    std::string pad(i.padButton);
    // "pad right stick" ends up as "right stick (press)", which keeps it apart from the look row
    // for the same stick.
    if (pad.rfind("pad ", 0) == 0) pad = pad.substr(4);
    if (pad.ends_with("stick")) pad += " (press)";
    row(KeyText(Key(i.action)), pad.empty() ? "" : pad, i.description);
  }
  // These inputs have no entry in the action table, so their rows are written by hand.
  row("mouse", "right stick", "look");
  row("mouse wheel", "y (next)", "next / previous weapon");
  row("", "left stick", "move");
  return t;
}

}  // namespace gh
