#include "platform/core/Prefs.h"

#include <climits>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/core/Files.h"
#include "platform/core/Log.h"

namespace gh {
namespace {
// Keys with a sound range; a value outside it is not kept. Other keys take any int.
struct Range {
  std::string_view key;
  int lo, hi;
};
constexpr Range kRanges[] = {
    {"FPS", 10, 1000},
    {"MSAA", 0, 8},  // 0: automatic (4x, none on a software renderer); 1: off; 2..8: samples
    {"MouseSensitivity", 10, 1000},  // percent of the default mouse look speed
    {"InvertLook", 0, 1},             // 1: moving the mouse up looks down
    {"FieldOfView", 60, 120},         // world camera at rest, degrees
    {"Volume", 0, 100},               // percent of everything heard
};
bool InRange(std::string_view key, long long v) {
  for (const Range& r : kRanges)
    if (r.key == key) return v >= r.lo && v <= r.hi;
  return v >= INT_MIN && v <= INT_MAX;
}
std::string RangeText(std::string_view key) {
  for (const Range& r : kRanges)
    if (r.key == key) return std::to_string(r.lo) + " to " + std::to_string(r.hi);
  return "a whole number of 32 bits";
}

// For the log line: never the dump of a nested value, whose depth the file decides.
std::string Shown(const nlohmann::json& v) {
  return v.is_structured() ? std::string("an ") + v.type_name() : v.dump().substr(0, 64);
}

std::map<std::string, int, std::less<>>& Store() {
  static std::map<std::string, int, std::less<>> s;
  return s;
}
void Save() {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [k, v] : Store()) j[k] = v;
  std::string error;
  if (!Files::WritePathAtomic(Prefs::FilePath(), j.dump(2) + "\n", &error))
    Log::Error("Could not save preferences: " + error);
}
}  // namespace

std::string Prefs::FilePath() { return Files::ConfigDir() + "/prefs.json"; }

void Prefs::Load() {
  Store().clear();
  const std::string path = FilePath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;  // first run: nothing stored
  std::string text, error;
  if (!Files::ReadPath(path, text, &error, kMaxFileBytes)) {
    Log::Warning("Preferences file could not be read and was ignored: " + error);
    return;
  }
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) {
    Log::Warning("Preferences file is not valid and was ignored: " + path);
    return;
  }
  for (auto& [k, v] : j.items()) {
    // Unsigned values of 2^63 and more would wrap to negative as signed.
    const bool integer = v.is_number_integer() && !(v.is_number_unsigned() && v.get<unsigned long long>() > INT_MAX);
    if (integer && InRange(k, v.get<long long>())) {
      Store()[k] = static_cast<int>(v.get<long long>());
    } else {
      Log::Warning("Preference \"" + k.substr(0, 64) + "\": " + Shown(v) + " is not " + RangeText(k) +
                   "; its default is used");
    }
  }
}

bool Prefs::HasKey(std::string_view key) { return Store().find(key) != Store().end(); }

int Prefs::GetInt(std::string_view key, int fallback) {
  auto it = Store().find(key);
  return it == Store().end() ? fallback : it->second;
}

void Prefs::SetInt(std::string_view key, int value) {
  if (!InRange(key, value)) {
    Log::Warning("Preference \"" + std::string(key) + "\": " + std::to_string(value) + " is not " + RangeText(key) +
                 "; not stored");
    return;
  }
  auto it = Store().find(key);
  if (it != Store().end()) {
    it->second = value;
  } else {
    Store().emplace(std::string(key), value);
  }
  Save();
}

void Prefs::DeleteKey(std::string_view key) {
  auto it = Store().find(key);
  if (it == Store().end()) return;
  Store().erase(it);
  Save();
}

void Prefs::DeleteAll() {
  Store().clear();
  Save();
}

}  // namespace gh
