#include "platform/core/Prefs.h"

#include <climits>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/core/Files.h"
#include "platform/core/Log.h"

namespace gh {
namespace {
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
  std::string text, error;
  if (!Files::ReadPath(FilePath(), text, &error)) return;  // first run: nothing stored
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) {
    Log::Warning("Preferences file is not valid and was ignored: " + FilePath());
    return;
  }
  for (auto& [k, v] : j.items()) {
    if (v.is_number_integer()) {
      auto n = v.get<long long>();
      if (n >= INT_MIN && n <= INT_MAX) Store()[k] = static_cast<int>(n);
    }
  }
}

bool Prefs::HasKey(std::string_view key) { return Store().find(key) != Store().end(); }

int Prefs::GetInt(std::string_view key, int fallback) {
  auto it = Store().find(key);
  return it == Store().end() ? fallback : it->second;
}

void Prefs::SetInt(std::string_view key, int value) {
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
