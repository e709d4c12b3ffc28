/*
 * Reads, writes and deletes encrypted records in the data folder, and keeps a file that could not
 * be read from being overwritten or deleted. A failed load marks the name for this run; the next
 * write or delete of it first moves the old file aside, and the mark stays while the outcome says
 * that this is still owed. While SaveStore runs, writes and deletes are queued and loads ask the
 * queue before the disk; otherwise the store_ops functions do the work on the spot. Those put
 * their result in an Outcome, which Report turns into log lines and traces. Load, write and delete
 * begin with OpenDataFolder, so that the marks belong to the current folder.
 */
#include "persistence/FileManager.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <vector>

#include "persistence/ProductionEncryption.h"
#include "persistence/SaveStore.h"
#include "persistence/StoreOps.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"

namespace gh {
namespace {

namespace fs = std::filesystem;

std::string Refused(std::string_view name) { return "Refused file name '" + std::string(name) + "'"; }

void LogFailure(const char* before, const std::string& path, const char* between, const std::string& what) {
  std::string line = before;
  line += path;
  line += between;
  line += what;
  Log::Error(line);
}

// Reads errno when called, so it has to run before ::close or any other call that may change it.
std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// What this run knows about the data folder it last opened.
struct Folder {
  bool opened = false;
  std::string dir;
  std::vector<std::string> unreadable;  // names that failed to read and are still unread
};
// Nothing locks the marks, so they have to be used from one thread. The store_ops functions do not
// touch them and hand back asideOwed instead.
Folder& TheFolder() {
  static Folder f;
  return f;
}

void Mark(std::string_view name) {
  auto& u = TheFolder().unreadable;
  if (std::find(u.begin(), u.end(), name) == u.end()) u.emplace_back(name);
}
void Unmark(std::string_view name) {
  auto& u = TheFolder().unreadable;
  u.erase(std::remove(u.begin(), u.end(), name), u.end());
}

// A rename survives a power cut only once the folder itself is synced. Failure is ignored, because
// the rename has already taken effect by then.
void SyncFolder(const std::string& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

const char* TypeName(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

enum class RawRead { Ok, Missing, Failed };

// The whole file, refused before reading when it is not a regular file or is too large.
// Non-blocking open: a pipe in place of a record must not stall the frame.
RawRead ReadCapped(const std::string& path, std::string& out, std::string& why) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return RawRead::Missing;  // also a dangling link
    why = ErrnoText("Could not open file '" + path + "'");
    return RawRead::Failed;
  }
  struct stat st {};
  // Asks the open descriptor, not the path, so the type and size checked belong to the very file
  // read below even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    why = ErrnoText("Could not examine file '" + path + "'");
    ::close(fd);
    return RawRead::Failed;
  }
  if (S_ISDIR(st.st_mode)) {  // a folder is no record either
    ::close(fd);
    return RawRead::Missing;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "Refused to read '" + path + "': " + TypeName(st.st_mode);
    ::close(fd);
    return RawRead::Failed;
  }
  const auto cap = FileManager::kMaxFileSize;
  // Closes the descriptor itself, so a caller returns its result directly and must not close
  // again.
  auto tooLarge = [&](unsigned long long size) {
    why = "Refused to read '" + path + "': " + std::to_string(size) + " bytes, more than the limit of " +
          std::to_string(cap);
    ::close(fd);
    return RawRead::Failed;
  };
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > cap)
    return tooLarge(static_cast<unsigned long long>(st.st_size));
  out.resize(static_cast<std::size_t>(st.st_size) + 1);  // one byte more shows a file that grew
  std::size_t got = 0;
  // Reads until end of file, since one read may bring less than asked. A steady 100-byte file has
  // a 101-byte buffer: 100 bytes arrive, the next read gives 0 and the loop ends. An empty file
  // ends at once and counts as Ok.
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      // A signal interrupted the read before any data came; it is simply tried again.
      if (errno == EINTR) continue;
      why = ErrnoText("Could not read file '" + path + "'");
      ::close(fd);
      out.clear();
      return RawRead::Failed;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got > cap) {
      out.clear();
      return tooLarge(got);
    }
    // A full buffer means the file grew past its stated size. Doubling stops at cap + 1, since
    // that one extra byte is enough for the check above to refuse the file.
    if (got == out.size()) out.resize(std::min(out.size() * 2, cap + 1));
  }
  ::close(fd);
  out.resize(got);
  return RawRead::Ok;
}

// Eight digits, a T and six digits, 15 characters in all, which is the form IsSetAsideName looks
// for. gmtime_r fills a local struct, so threads do not share a result.
std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
  return buf;
}

// Moves an unreadable file to a free "<path>.unreadable-<stamp>[-N]" name; never replaces
// anything there. True also when the file has gone meanwhile (aside stays empty then).
// File system only: no log, no trace, no marks.
bool MoveAside(const std::string& path, std::string& aside, std::string& error) {
  aside.clear();
  const std::string base = path + ".unreadable-" + UtcStamp();
  // Tries the plain name, then -1 to -99, for files set aside within the same second.
  for (int k = 0; k < 100; ++k) {
    const std::string to = k == 0 ? base : base + "-" + std::to_string(k);
    // The kernel checks and renames in one step, so a file that appears at the target in between
    // is not replaced.
    int rc = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
      // A file system without no-replace renames: check, then rename.
      std::error_code ec;
      // The link itself is examined, so even a dangling link counts as taken. A status that cannot
      // be read does too, and setting EEXIST sends the loop on to the next number.
      if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) {
        errno = EEXIST;
      } else {
        rc = ::rename(path.c_str(), to.c_str());
      }
    }
    if (rc == 0) {
      SyncFolder(fs::path(path).parent_path().string());
      aside = to;
      return true;
    }
    if (errno == ENOENT) return true;
    // Only a taken name is worth another try; other errors would come back for each number.
    if (errno != EEXIST) break;
  }
  error = ErrnoText("Could not move the unreadable file aside to '" + base + "'");
  return false;
}

// Any doubt keeps the file: a failed query, a link or a write time in the future all give false.
bool IsStale(const fs::directory_entry& e) {
  std::error_code ec;
  if (e.symlink_status(ec).type() != fs::file_type::regular || ec) return false;
  const auto written = e.last_write_time(ec);
  if (ec) return false;
  return fs::file_time_type::clock::now() - written > std::chrono::seconds(FileManager::kStaleTemporarySeconds);
}

// Leftovers of writes killed before their rename. Recent ones may belong to a write running
// in another process (the save tool next to the game) and are left alone.
void RemoveStaleTemporaries(const std::string& dir) {
  std::error_code ec;
  int removed = 0;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!FileManager::IsTemporaryName(it->path().filename().string()) || !IsStale(*it)) continue;
    std::error_code rec;
    if (fs::remove(it->path(), rec)) ++removed;
  }
  if (removed > 0) Log::Info("Removed " + std::to_string(removed) + " stale temporary files in " + dir);
}

}  // namespace

bool FileManager::IsValidFileName(std::string_view fileName) {
  if (!Files::IsSafeName(fileName) || fileName.find('/') != std::string_view::npos) return false;
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there, fall
  // below 0x20 and get the name refused. Only control characters and DEL are meant.
  for (const char c : fileName)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

bool FileManager::IsTemporaryName(std::string_view n) {
  constexpr std::string_view kTmp = ".tmp.";
  // Asks for at least one character before the mark and six after it, which also keeps the
  // subtraction below from wrapping. "a.tmp.Ab12Cd" has 12 characters and passes with at = 1;
  // without the "a" it is refused.
  if (n.size() < kTmp.size() + 7) return false;
  const std::size_t at = n.size() - 6 - kTmp.size();
  if (n.substr(at, kTmp.size()) != kTmp) return false;
  for (const char c : n.substr(n.size() - 6))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

bool FileManager::IsSetAsideName(std::string_view n) {
  constexpr std::string_view kMark = ".unreadable-";
  // The last mark counts, so a name that was set aside twice is judged by its newest stamp.
  const std::size_t at = n.rfind(kMark);
  if (at == std::string_view::npos || at == 0) return false;
  std::string_view rest = n.substr(at + kMark.size());
  if (rest.size() < 15 || rest[8] != 'T') return false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (i == 8) continue;
    // The dash of a "-N" suffix is accepted only with something after it, and that must be digits:
    // a stamp followed by "-7" passes, one followed by a bare "-" does not.
    if (i == 15 && rest[i] == '-' && rest.size() > 16) continue;
    if (rest[i] < '0' || rest[i] > '9') return false;
  }
  return true;
}

std::string FileManager::PathOf(std::string_view fileName) { return Files::DataPath(fileName); }

// Returns at once while the folder stays the same. For a new one the marks are dropped, since they
// are bare names that would otherwise apply to files of another folder, and old temporaries are
// cleared once.
void FileManager::OpenDataFolder() {
  Folder& f = TheFolder();
  if (f.opened && f.dir == Files::DataDir()) return;
  f.opened = true;
  f.dir = Files::DataDir();
  f.unreadable.clear();
  RemoveStaleTemporaries(f.dir);
}

bool FileManager::IsMarkedUnreadable(std::string_view fileName) {
  OpenDataFolder();
  const auto& u = TheFolder().unreadable;
  return std::find(u.begin(), u.end(), fileName) != u.end();
}

// Lets a caller mark a record it found unusable, with the same effect as a failed load: the next
// write or delete sets the file aside. An invalid name is logged but not marked, as writes and
// deletes refuse it anyway.
void FileManager::ReportUnreadable(std::string_view fileName, std::string_view why) {
  OpenDataFolder();
  LogFailure("Failed to read from ", PathOf(fileName), " with exception: ", std::string(why));
  if (IsValidFileName(fileName)) Mark(fileName);
}

namespace {

// Turns exceptions from decryption into Unreadable with a reason. It neither logs nor marks, which
// lets Delete use it just to find out whether a file can be read.
FileManager::ReadStatus ExamineAt(const std::string& path, std::string& text, std::string& why) {
  text.clear();
  why.clear();
  try {
    std::string raw;
    switch (ReadCapped(path, raw, why)) {
      case RawRead::Missing:
        return FileManager::ReadStatus::Missing;
      case RawRead::Failed:
        return FileManager::ReadStatus::Unreadable;
      case RawRead::Ok:
        break;
    }
    text = ProductionEncryption::DecryptString(raw, ProductionEncryption::key());
    return FileManager::ReadStatus::Ok;
  } catch (const std::exception& e) {
    why = e.what();
  } catch (...) {
    why = "unknown error";
  }
  text.clear();
  return FileManager::ReadStatus::Unreadable;
}

}  // namespace

namespace store_ops {

// Finds out, without encrypting, whether a text can be stored; an empty result means yes.
std::string CheckText(std::string_view text) {
  if (!cipher_detail::IsValidUtf8(text)) return "Text is not valid UTF-8";
  // Base64 of the IV and the padded ciphertext.
  const std::size_t bytes = ProductionEncryption::kIvSize + (text.size() / 16 + 1) * 16;
  // Base64 writes 4 characters for each 3 bytes begun, so 48 bytes become 64 characters and 49
  // become 68.
  const std::size_t size = 4 * ((bytes + 2) / 3);
  if (size > FileManager::kMaxFileSize)
    return "The record is " + std::to_string(size) + " bytes encrypted, more than the limit of " +
           std::to_string(FileManager::kMaxFileSize);
  return {};
}

}  // namespace store_ops

namespace {
// What a write on this thread reuses from save to save.
struct WriteBuffers {
  std::string file;        // the encrypted text
  std::string path;        // FileManager::WriteToFile's full path
  store_ops::Outcome outcome;
  WriteBuffers() {
    file.reserve(8192);
    path.reserve(1024);
    outcome.name.reserve(256);
    outcome.path.reserve(1024);
  }
};
// One set for each thread, so threads that write at the same time need no lock. Within a thread
// the next write replaces the contents.
thread_local WriteBuffers t_write;
}  // namespace

// Touching t_write is enough to construct it with its reserved storage. That works for the calling
// thread alone, so this has to run on the one that will save.
void FileManager::ReserveWriteBuffers() {
  (void)t_write.file.capacity();
  Files::ReserveWriteBuffers();
  ProductionEncryption::Warm();
  // The folder the game locks at start-up anyway; made now, the first save does not make it.
  std::error_code ec;
  fs::create_directories(Files::DataDir(), ec);
}

namespace store_ops {

void Write(Outcome& o, std::string_view name, std::string_view path, std::string_view text, bool setAsideFirst) {
  o.op = Op::Write;
  o.ok = false;
  // A reused Outcome still holds the previous save, so each field is set anew; assign and clear
  // normally keep the storage already there.
  o.name.assign(name);
  o.path.assign(path);
  o.error.clear();
  o.asideTo.clear();
  o.asideOwed = false;
  std::string& file = t_write.file;
  try {
    // Encryption and the size check come before the disk is touched, so a text that fails either
    // leaves the old file where it was.
    ProductionEncryption::EncryptInto(text, ProductionEncryption::key(), file);
    if (file.size() > FileManager::kMaxFileSize) {
      o.error = "The record is " + std::to_string(file.size()) + " bytes encrypted, more than the limit of " +
                std::to_string(FileManager::kMaxFileSize);
      o.asideOwed = setAsideFirst;
      return;
    }
    // If the unreadable file cannot be moved, the write is given up, because it would replace the
    // only copy. asideOwed makes the caller keep the mark for the next attempt.
    if (setAsideFirst && !MoveAside(o.path, o.asideTo, o.error)) {
      o.asideOwed = true;
      return;
    }
    o.ok = Files::WritePathAtomic(o.path, file, &o.error);
  } catch (const std::exception& e) {
    o.error = e.what();
  } catch (...) {
    o.error = "unknown error";
  }
}

Outcome Write(const std::string& name, const std::string& path, std::string_view text, bool setAsideFirst) {
  Outcome o;
  Write(o, name, path, text, setAsideFirst);
  return o;
}

Outcome Delete(const std::string& name, const std::string& path, bool setAsideFirst) {
  Outcome o;
  o.op = Op::Delete;
  o.name = name;
  o.path = path;
  try {
    // Nothing at all at the path (not even a dangling link): already deleted.
    std::error_code ec;
    const auto st = fs::symlink_status(path, ec);
    if (st.type() == fs::file_type::not_found) {
      o.ok = true;
      return o;
    }
    // A record this run could not read (or cannot read now, say under another build's key)
    // is kept aside rather than deleted unread.
    std::string text, why;
    // A marked file is set aside without another read. Only regular files are examined; a link or
    // a pipe goes straight to unlink, which removes the link and not its target.
    const bool unreadable = setAsideFirst || (st.type() == fs::file_type::regular &&
                                              ExamineAt(path, text, why) == FileManager::ReadStatus::Unreadable);
    if (unreadable) {
      o.ok = MoveAside(path, o.asideTo, o.error);
      o.asideOwed = !o.ok;
    } else if (::unlink(path.c_str()) == 0) {
      o.ok = true;
    } else {
      o.error = ErrnoText("Could not delete file '" + path + "'");
    }
  } catch (const std::exception& e) {
    o.error = e.what();
  } catch (...) {
    o.error = "unknown error";
  }
  return o;
}

// The move is reported on its own and first, as it can have succeeded even when the write after it
// failed. A delete that worked without a move leaves no message.
void Report(const Outcome& o) {
  if (!o.asideTo.empty()) {
    Log::Warning("Moved unreadable " + o.path + " to " + o.asideTo + " " +
                 (o.op == Op::Write ? "before writing over it" : "instead of deleting it"));
    Trace::Emit(TraceEvents::SaveSetAside, {{"file", o.name}, {"to", fs::path(o.asideTo).filename().string()}});
  }
  if (o.op == Op::Write) {
    if (o.ok) {
      Trace::Emit(TraceEvents::SaveWritten, {{"file", o.name}});
    } else {
      LogFailure("Failed to write to ", o.path, " with exception: ", o.error);
      Trace::Emit(TraceEvents::SaveFailed, {{"file", o.name}, {"error", o.error}});
    }
  } else if (!o.ok) {
    LogFailure("Failed to Delete ", o.path, " with exception ", o.error);
  }
}

}  // namespace store_ops

// Looks at the disk alone: pending writes in the store are not consulted, and no mark is set or
// cleared. LoadFromFile adds both.
FileManager::ReadStatus FileManager::Examine(std::string_view fileName, std::string& text, std::string& why) {
  if (!IsValidFileName(fileName)) {
    text.clear();
    why = Refused(fileName);
    return ReadStatus::Unreadable;
  }
  return ExamineAt(PathOf(fileName), text, why);
}

bool FileManager::WriteToFile(std::string_view fileName, std::string_view fileContents) {
  OpenDataFolder();
  auto refuse = [&](std::string why) {
    store_ops::Outcome refused;
    refused.name = std::string(fileName);
    refused.path = PathOf(fileName);
    refused.error = std::move(why);
    store_ops::Report(refused);
    return false;
  };
  if (!IsValidFileName(fileName)) return refuse(Refused(fileName));
  // Taken before either branch clears the mark, since the write has to be told whether to move the
  // old file first.
  const bool setAside = IsMarkedUnreadable(fileName);
  if (SaveStore::running()) {
    // Checked here so that a read of the pending write only ever sees a text that will be stored.
    if (std::string why = store_ops::CheckText(fileContents); !why.empty()) return refuse(std::move(why));
    // True from here on means accepted, not yet on disk. The set-aside duty travels with the
    // queued write.
    SaveStore::QueueWrite(fileName, PathOf(fileName), fileContents, setAside);
    Unmark(fileName);  // the store moves it aside now
    return true;
  }
  // Written here: the path and the outcome reuse their storage from save to save, so a save
  // in the middle of play takes no heap memory.
  std::string& path = t_write.path;
  store_ops::Outcome& o = t_write.outcome;
  path.assign(Files::DataDir());
  path += '/';
  path += fileName;
  store_ops::Write(o, fileName, path, fileContents, setAside);
  // The mark survives only if the old file still sits unread at the path. When the move worked and
  // the write then failed, there is nothing left to protect.
  if (!o.asideOwed) Unmark(fileName);
  store_ops::Report(o);
  return o.ok;
}

// Both failures return false but differ in result: "null" for a missing or deleted record, an
// empty string for one that could not be read.
bool FileManager::LoadFromFile(std::string_view fileName, std::string& result) {
  OpenDataFolder();
  if (SaveStore::running() && IsValidFileName(fileName)) {
    // A queued write or delete is newer than the file, so it decides the answer. Reading the disk
    // here could bring back a record already replaced or deleted.
    switch (SaveStore::Find(PathOf(fileName), &result)) {
      case SaveStore::Pending::Write:
        return true;
      case SaveStore::Pending::Delete:
        result = "null";
        return false;
      case SaveStore::Pending::None:
        break;
    }
  }
  std::string text, why;
  switch (Examine(fileName, text, why)) {
    case ReadStatus::Ok:
      // The file can be read again, so the next write may replace it without setting it aside.
      Unmark(fileName);
      result = std::move(text);
      return true;
    case ReadStatus::Missing:
      Unmark(fileName);
      result = "null";
      return false;
    case ReadStatus::Unreadable:
      break;
  }
  LogFailure("Failed to read from ", PathOf(fileName), " with exception: ", why);
  if (IsValidFileName(fileName)) Mark(fileName);
  result.clear();
  return false;
}

bool FileManager::DeleteFile(std::string_view a_FileName) {
  OpenDataFolder();
  const std::string name(a_FileName);
  std::string path = PathOf(a_FileName);
  if (!IsValidFileName(a_FileName)) {
    store_ops::Outcome refused;
    // Set so that Report words this as a failed delete and not as a failed write.
    refused.op = store_ops::Op::Delete;
    refused.name = name;
    refused.path = path;
    refused.error = Refused(a_FileName);
    store_ops::Report(refused);
    return false;
  }
  const bool setAside = IsMarkedUnreadable(a_FileName);
  if (SaveStore::running()) {
    // path is moved from here and must not be used after this call. As with a queued write, true
    // means accepted and the store takes over the set-aside duty.
    SaveStore::QueueDelete(a_FileName, std::move(path), setAside);
    Unmark(a_FileName);
    return true;
  }
  const store_ops::Outcome o = store_ops::Delete(name, path, setAside);
  // If the unreadable file could not be moved, it is still in place and stays marked for the next
  // write or delete.
  if (!o.asideOwed) Unmark(a_FileName);
  store_ops::Report(o);
  return o.ok;
}

}  // namespace gh
