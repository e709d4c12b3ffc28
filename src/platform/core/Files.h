#pragma once
// The persistent data folder and the config folder. Every call takes a name relative to the
// data folder; names that are absolute or climb out of it ("..") are refused.
// Defaults: $XDG_DATA_HOME/gatehold (~/.local/share/gatehold) and $XDG_CONFIG_HOME/gatehold.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gh {

class Files {
 public:
  static const std::string& DataDir();
  static const std::string& ConfigDir();
  // Both folders are created when first written to.
  static void SetDataDir(std::string dir);
  static void SetConfigDir(std::string dir);

  // Full path of a name in the data folder (no checks).
  static std::string DataPath(std::string_view name);
  // True for a plain relative name that stays inside its folder.
  static bool IsSafeName(std::string_view name);

  static bool Exists(std::string_view name);
  // On failure these return false and put the system's error text in *error.
  // Read has ReadPath's checks and cap.
  static bool Read(std::string_view name, std::string& out, std::string* error = nullptr);
  // Writes the whole text so that the old contents stay until the new ones are complete:
  // a temporary file in the same folder, flushed and synced, renamed over the old one.
  static bool Write(std::string_view name, std::string_view text, std::string* error = nullptr);
  static bool Delete(std::string_view name, std::string* error = nullptr);
  // Plain file names in the data folder, sorted.
  static std::vector<std::string> List();

  // Path-based forms of the same, for the config folder and tools.
  // Reads only regular files of at most maxBytes: a device, pipe or folder is refused before
  // anything is read, so none can block the game or fill memory.
  static constexpr std::size_t kReadCap = 64u << 20;
  static bool ReadPath(const std::string& path, std::string& out, std::string* error = nullptr,
                       std::size_t maxBytes = kReadCap);
  static bool WritePathAtomic(const std::string& path, std::string_view text, std::string* error = nullptr);
  // Sizes the calling thread's buffers of WritePathAtomic, so that its writes take no heap memory.
  static void ReserveWriteBuffers();

  // Creates the folder when missing and checks that it takes a new file; false with *error.
  static bool EnsureWritableFolder(const std::string& dir, std::string* error = nullptr);

  // The data folder's lock, held by a running game so that a second copy on the same folder is
  // refused. An flock on an open descriptor: the system drops it when the process ends, so the
  // lock file a killed run leaves behind does not count. The file is no record (List skips it).
  static constexpr const char* kLockFileName = "gatehold.lock";
  enum class Lock { Taken, Busy, Failed };
  // Creates the data folder and takes its lock until UnlockDataDir (or the process ends).
  // Busy: another process holds it. Failed (with *error): the folder cannot be written.
  static Lock LockDataDir(std::string* error = nullptr);
  static void UnlockDataDir();

  // Test hook: when set, an atomic write fails after its temporary file is complete and
  // before the rename, as a crash there would.
  static void SetFailBeforeRename(bool on);
  // Test hook: called with the temporary file's path once it is complete and synced, just
  // before the rename (from whichever thread writes). nullptr stops.
  using BeforeRenameHook = void (*)(const std::string& temporaryPath);
  static void SetBeforeRenameHook(BeforeRenameHook hook);
};

}  // namespace gh
