#pragma once
// The preferences store: named integers in $XDG_CONFIG_HOME/gatehold/prefs.json,
// written at once on every change.
#include <string>
#include <string_view>

namespace gh {

class Prefs {
 public:
  static bool HasKey(std::string_view key);
  static int GetInt(std::string_view key, int fallback = 0);
  static void SetInt(std::string_view key, int value);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Reads the file of the current config folder (after --config-dir is known).
  // A missing or unreadable file gives an empty store (unreadable: one warning line).
  static void Load();
  static std::string FilePath();
};

}  // namespace gh
