#include "persistence/tools/SaveTool.h"

#include <algorithm>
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
std::optional<std::string> Canonical(const std::string& text, std::string* why) {
  if (auto r = FromJson<Record>(text, why)) return ToJson(*r);
  return std::nullopt;
}

// The game's own text for a known record name, so the game reads back what was put;
// nullopt (with why) when the text is not that record. Other names keep the text as given.
std::optional<std::string> RecordText(const std::string& name, const std::string& text, std::string* why = nullptr) {
  if (name == SaveDataManager::kTutorialFile) return Canonical<TutorialData>(text, why);
  if (name == SaveDataManager::kCollectionFile) return Canonical<CollectionData>(text, why);
  if (name == SaveDataManager::kBuyFile) return Canonical<BuyData>(text, why);
  if (name == SaveDataManager::kBundleFile) return Canonical<BundleCollection>(text, why);
  if (name == SaveDataManager::kPrimaryFile || name == SaveDataManager::kSecondaryFile ||
      name == SaveDataManager::kSelectionFile)
    return Canonical<PickedWeaponData>(text, why);
  if (IsWeaponFileName(name)) return Canonical<WeaponData>(text, why);
  return text;
}

// Why the game could not use this file as its record; empty when it can. The tutorial's
// contents are never examined by the game, so only its decryption counts.
std::string WhyUnreadable(const std::string& name) {
  std::string text, why;
  if (FileManager::Examine(name, text, why) != FileManager::ReadStatus::Ok) return why;
  if (name != SaveDataManager::kTutorialFile && !RecordText(name, text, &why)) return why;
  return {};
}

// Every entry of the data folder but folders and the temporary files of writes, sorted.
std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(Files::DataDir(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code tec;
    if (std::filesystem::is_directory(it->path(), tec) || FileManager::IsTemporaryName(name) ||
        name == Files::kLockFileName)
      continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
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
    // One line per file; a tab and a status for a file the game cannot use.
    FileManager::OpenDataFolder();
    for (const std::string& name : FolderEntries()) {
      out << Printable(name);
      if (FileManager::IsSetAsideName(name)) {
        out << "\tset aside";
      } else if (!FileManager::IsValidFileName(name)) {
        out << "\tnot a save name";
      } else if (const std::string why = WhyUnreadable(name); !why.empty()) {
        out << "\tunreadable: " << Printable(why);
      }
      out << "\n";
    }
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
  if (!FileManager::IsValidFileName(name) || name == Files::kLockFileName) {
    err << "gatehold-save: refused file name '" << Printable(name) << "'\n";
    return 2;
  }

  if (command == "get") {
    std::string text, why;
    switch (FileManager::Examine(name, text, why)) {
      case FileManager::ReadStatus::Missing:
        err << "gatehold-save: no file " << Printable(FileManager::PathOf(name)) << "\n";
        return 1;
      case FileManager::ReadStatus::Unreadable:
        err << "gatehold-save: " << Printable(name) << " is unreadable: " << Printable(why) << "\n";
        return 1;
      case FileManager::ReadStatus::Ok:
        break;
    }
    // A text that decrypts but is not its record is shown, so that it can be mended and put back.
    out << text << "\n";
    if (name != SaveDataManager::kTutorialFile && !RecordText(name, text, &why)) {
      err << "gatehold-save: " << Printable(name) << " is unreadable: " << Printable(why) << "\n";
      return 1;
    }
    return 0;
  }
  // Reading is safe while the game runs; writing is not, as the game would write over it.
  struct Unlock {
    ~Unlock() { Files::UnlockDataDir(); }
  } unlock;
  std::string why;
  switch (Files::LockDataDir(&why)) {
    case Files::Lock::Taken: break;
    case Files::Lock::Busy:
      err << "gatehold-save: the game is running on " << Printable(Files::DataDir()) << "; close it before "
          << command << "\n";
      return 1;
    case Files::Lock::Failed:
      err << "gatehold-save: " << Printable(why) << "\n";
      return 1;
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
