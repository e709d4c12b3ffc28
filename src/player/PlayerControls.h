#pragma once
// The player's keyboard, mouse and gamepad actions: one table with the default key of each
// action, its gamepad button and what it does. Rebinding stores the key in the preferences
// ("Key <action>": the key's code); `bind KEY ACTION` on the console does the same; the README's
// controls table is made from this table (scripts/controls-table, checked by a test).
//
// Gamepad buttons reach the game as input axes ("pad a", "pad b", ...; 1 held, 0 released), so
// scripts can press them like the window does.
#include <cstdint>
#include <string>
#include <string_view>

namespace gh {

enum class PlayerAction : uint8_t {
  Forward, Back, Left, Right, Jump, Run, Crouch, Inspect, Reload, Grenade, Fire, Aim, Count
};

struct PlayerActionInfo {
  PlayerAction action;
  std::string_view name;        // as typed in `bind` ("jump")
  std::string_view defaultKey;  // an Input key name
  std::string_view padButton;   // the gamepad axis that also does it; empty: none
  std::string_view description; // for the controls table
};

inline constexpr PlayerActionInfo kPlayerActions[] = {
    {PlayerAction::Forward, "forward", "w", "", "move forward (also the up arrow)"},
    {PlayerAction::Back, "back", "s", "", "move back (also the down arrow)"},
    {PlayerAction::Left, "left", "a", "", "move left (also the left arrow)"},
    {PlayerAction::Right, "right", "d", "", "move right (also the right arrow)"},
    {PlayerAction::Jump, "jump", "space", "pad a", "jump"},
    {PlayerAction::Run, "run", "left shift", "pad left shoulder", "run while held (forward only)"},
    {PlayerAction::Crouch, "crouch", "c", "pad b", "crouch / stand up (stays down under a low ceiling)"},
    {PlayerAction::Inspect, "inspect", "f", "pad right stick", "inspect the weapon"},
    {PlayerAction::Reload, "reload", "r", "pad x", "reload"},
    {PlayerAction::Grenade, "grenade", "g", "pad right shoulder", "throw a grenade"},
    {PlayerAction::Fire, "fire", "mouse 0", "pad right trigger", "fire while held"},
    {PlayerAction::Aim, "aim", "mouse 1", "pad left trigger", "aim (toggle)"},
};
static_assert(std::size(kPlayerActions) == static_cast<std::size_t>(PlayerAction::Count));

class PlayerControls {
 public:
  static const PlayerActionInfo& Info(PlayerAction a) { return kPlayerActions[static_cast<std::size_t>(a)]; }
  // The bound key's code (Input::KeyCode).
  static int Key(PlayerAction a);
  // Held now / pressed this frame / released this frame: the key or the gamepad button.
  static bool Held(PlayerAction a);
  static bool Pressed(PlayerAction a);
  static bool Released(PlayerAction a);
  // The gamepad's weapon-switch button ("pad y", the next weapon) went down this frame.
  static bool PadNextWeapon();

  // Rebinds and stores in the preferences; false with a reason for an unknown key or action.
  // A key taken by another action moves to this one (the other falls back to its default key, or
  // is left unbound when that is the key moved).
  static bool Bind(std::string_view keyName, std::string_view actionName, std::string* error);
  // Back to the defaults, then the stored bindings (bad stored values: one warning, default kept).
  static void Load();
  // The console's `bind` and `bindings` commands.
  static void RegisterConsole();
  // Markdown table of the actions and their current keys.
  static std::string ControlsTable();
  static std::string PrefKey(PlayerAction a) { return "Key " + std::string(Info(a).name); }
};

}  // namespace gh
