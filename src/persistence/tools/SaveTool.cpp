#include "persistence/tools/SaveTool.h"

#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "persistence/FileManager.h"
#include "persistence/SaveDataManager.h"
#include "persistence/SaveRecords.h"
#include "platform/core/Files.h"

namespace gh {
namespace {

constexpr const char* kUsage =
    "usage: gatehold-save [--data-dir DIR] list | get NAME | put NAME (JSON on stdin) | delete NAME";

// Names come from the command line: show them with control characters escaped.
std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool IsWeaponFileName(const std::string& name) {
  const std::string prefix = SaveDataManager::kWeaponFilePrefix;
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  std::size_t i = prefix.size();
  if (name[i] == '-') ++i;
  if (i == name.size()) return false;
  for (; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

template <class Record>
std::optional<std::string> Canonical(const std::string& text) {
  if (auto r = FromJson<Record>(text)) return ToJson(*r);
  return std::nullopt;
}

// The game's own text for a known record name, so the game reads back what was put;
// nullopt when the text is not that record. Other names keep the text as given.
std::optional<std::string> RecordText(const std::string& name, const std::string& text) {
  if (name == SaveDataManager::kTutorialFile) return Canonical<TutorialData>(text);
  if (name == SaveDataManager::kCollectionFile) return Canonical<CollectionData>(text);
  if (name == SaveDataManager::kBuyFile) return Canonical<BuyData>(text);
  if (name == SaveDataManager::kBundleFile) return Canonical<BundleCollection>(text);
  if (name == SaveDataManager::kPrimaryFile || name == SaveDataManager::kSecondaryFile ||
      name == SaveDataManager::kSelectionFile)
    return Canonical<PickedWeaponData>(text);
  if (IsWeaponFileName(name)) return Canonical<WeaponData>(text);
  return text;
}

}  // namespace

int RunSaveTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  std::size_t i = 0;
  if (i < args.size() && args[i] == "--data-dir") {
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      err << "gatehold-save: --data-dir needs a folder\n";
      return 2;
    }
    std::error_code ec;
    auto dir = std::filesystem::absolute(args[i + 1], ec);
    Files::SetDataDir(ec ? args[i + 1] : dir.lexically_normal().string());
    i += 2;
  }
  if (i >= args.size()) {
    err << kUsage << "\n";
    return 2;
  }
  const std::string& command = args[i++];
  const std::size_t operands = args.size() - i;

  if (command == "list") {
    if (operands != 0) {
      err << kUsage << "\n";
      return 2;
    }
    for (const std::string& name : Files::List()) out << name << "\n";
    return 0;
  }
  if (command != "get" && command != "put" && command != "delete") {
    err << "gatehold-save: unknown command '" << Printable(command) << "'\n";
    return 2;
  }
  if (operands != 1) {
    err << kUsage << "\n";
    return 2;
  }
  const std::string& name = args[i];
  if (!FileManager::IsValidFileName(name)) {
    err << "gatehold-save: refused file name '" << Printable(name) << "'\n";
    return 2;
  }

  if (command == "get") {
    std::string text;
    if (!FileManager::LoadFromFile(name, text)) {
      // An unreadable file has been reported by the log line; a missing one is said here.
      if (text == "null") err << "gatehold-save: no file " << Printable(FileManager::PathOf(name)) << "\n";
      return 1;
    }
    out << text << "\n";
    return 0;
  }
  if (command == "put") {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      err << "gatehold-save: could not read the record from stdin\n";
      return 1;
    }
    // Take back the line break that "get" adds.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const std::optional<std::string> record = RecordText(name, text);
    if (!record) {
      err << "gatehold-save: stdin is not a valid " << name << " record\n";
      return 1;
    }
    return FileManager::WriteToFile(name, *record) ? 0 : 1;
  }
  return FileManager::DeleteFile(name) ? 0 : 1;
}

}  // namespace gh
