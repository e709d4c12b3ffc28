#pragma once
// The preferences store: named integers in $XDG_CONFIG_HOME/gatehold/prefs.json,
// written at once on every change. Some keys have a range ("FPS": 10 to 1000); a value out of
// its range, or one that is not a 32-bit integer, is not kept (one log line), so readers get
// their fallback.
#include <cstddef>
#include <string>
#include <string_view>

namespace gh {

class Prefs {
 public:
  static bool HasKey(std::string_view key);
  static int GetInt(std::string_view key, int fallback = 0);
  static void SetInt(std::string_view key, int value);  // out of range: not stored, one log line
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Reads the file of the current config folder (after --config-dir is known).
  // A missing or unreadable file gives an empty store (unreadable: one warning line).
  static void Load();
  static std::string FilePath();
  static constexpr std::size_t kMaxFileBytes = 1u << 20;
};

}  // namespace gh
