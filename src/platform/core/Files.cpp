/*
 * Reads, writes, lists and deletes records by name under one data folder. Read, Write, Delete and
 * Exists pass the name through IsSafeName before joining it to the folder; ReadPath and
 * WritePathAtomic take the path as given. A write goes to a temporary file that is then renamed
 * over the record, so a reader finds either the old text or the new. The descriptor in g_lockFd
 * keeps out other processes that take the same lock. Failures come back as return values, with a
 * message if the caller wants one.
 */
#include "platform/core/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace gh {
namespace {
// The variable counts only when it holds an absolute path; unset, empty or relative, it gives way
// to HOME plus the fallback, and without HOME to the working directory. With HOME=/home/u and no
// XDG_DATA_HOME, the data folder lies under /home/u/.local/share.
std::string XdgDir(const char* var, const char* fallback) {
  const char* v = std::getenv(var);
  if (v && *v && v[0] == '/') return std::string(v) + "/gatehold";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/" + fallback + "/gatehold";
}
// The environment is read once, on the first call; after that only SetDataDir changes the folder.
std::string& DataDirRef() {
  static std::string d = XdgDir("XDG_DATA_HOME", ".local/share");
  return d;
}
std::string& ConfigDirRef() {
  static std::string d = XdgDir("XDG_CONFIG_HOME", ".config");
  return d;
}
// Read by the save store's writer thread too.
std::atomic<bool> g_failBeforeRename{false};
std::atomic<Files::BeforeRenameHook> g_beforeRename{nullptr};
// The open descriptor is the lock itself; -1 means none is held.
int g_lockFd = -1;

void SetError(std::string* error, const std::string& what) {
  if (error) *error = what;
}
// Call it before close or unlink on a failure path, since those can overwrite errno.
std::string Errno(const std::string& op) { return op + ": " + std::strerror(errno); }
}  // namespace

const std::string& Files::DataDir() { return DataDirRef(); }
const std::string& Files::ConfigDir() { return ConfigDirRef(); }
void Files::SetDataDir(std::string dir) { DataDirRef() = std::move(dir); }
void Files::SetConfigDir(std::string dir) { ConfigDirRef() = std::move(dir); }
void Files::SetFailBeforeRename(bool on) { g_failBeforeRename = on; }
void Files::SetBeforeRenameHook(BeforeRenameHook hook) { g_beforeRename = hook; }

std::string Files::DataPath(std::string_view name) { return DataDir() + "/" + std::string(name); }

bool Files::IsSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  // The <= gives a trailing slash its own empty last part: for "a/" start reaches 2, the size, and
  // the name is refused. For "a/b" start ends at 4, past the size of 3, and the name passes.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool Files::Exists(std::string_view name) {
  if (!IsSafeName(name)) return false;
  std::error_code ec;
  return fs::is_regular_file(DataPath(name), ec);
}

bool Files::ReadPath(const std::string& path, std::string& out, std::string* error, std::size_t maxBytes) {
  out.clear();
  // Non-blocking: opening a pipe for reading would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    SetError(error, Errno("Could not open file '" + path + "'"));
    return false;
  }
  // Asks the open descriptor, not the path, so the answer holds for the very file being read even
  // if the name is replaced meanwhile.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    SetError(error, Errno("Could not read file '" + path + "'"));
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    SetError(error, "Could not read file '" + path + "': not a regular file");
    ::close(fd);
    return false;
  }
  // Closes the descriptor and empties out, so a caller never sees part of a file that is too
  // large.
  auto tooLarge = [&] {
    SetError(error, "Could not read file '" + path + "': larger than " + std::to_string(maxBytes) + " bytes");
    ::close(fd);
    out.clear();
    return false;
  };
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return tooLarge();
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, Errno("Could not read file '" + path + "'"));
      ::close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) return tooLarge();
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

namespace {
// Per-thread buffers of WritePathAtomic that keep their capacity: a save in the middle of play
// takes no heap memory.
struct WriteBuffers {
  std::string folder, tmp;
  WriteBuffers() {
    folder.reserve(1024);
    tmp.reserve(1024);
  }
};
thread_local WriteBuffers t_writeBuffers;
}  // namespace

// Touching the thread-local builds it with its capacity, but only for the calling thread: call
// this on the thread that will write.
void Files::ReserveWriteBuffers() { (void)t_writeBuffers.folder.capacity(); }

bool Files::WritePathAtomic(const std::string& path, std::string_view text, std::string* error) {
  std::string& folder = t_writeBuffers.folder;
  std::string& tmp = t_writeBuffers.tmp;
  const std::size_t slash = path.rfind('/');
  const bool hasFolder = slash != std::string::npos;
  if (hasFolder) {
    // A slash at index 0 is kept, so "/save" gives the folder "/" and not an empty name; "/a/save"
    // gives "/a".
    folder.assign(path, 0, slash == 0 ? 1 : slash);
    struct stat st {};
    // The usual case, a folder that is already there, ends at this check. If creating it fails,
    // mkstemp below fails too and reports it.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      std::error_code ec;
      fs::create_directories(folder, ec);
    }
  }
  // A unique temporary name: two writers of one record never share a half-written file.
  tmp.assign(path);
  tmp.append(".tmp.XXXXXX");
  // Replaces the X's in place, so from here on tmp holds the real name that unlink and rename
  // need.
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    SetError(error, Errno("Could not open file '" + tmp + "'"));
    return false;
  }
  ::fchmod(fd, 0600);
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    // One call may take only part of the text: if 4096 of 10000 bytes go out, the loop carries on
    // with the other 5904.
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      SetError(error, Errno("Could not write file '" + tmp + "'"));
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  // The data must reach the disk before the rename, or a crash could leave the record's name on an
  // empty or partial file.
  if (::fsync(fd) != 0) {
    SetError(error, Errno("Could not sync file '" + tmp + "'"));
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  ::close(fd);
  // The hook sees a complete, closed temporary file while the old record is still in place. It is
  // loaded once, so clearing it from another thread cannot slip in between the test and the call.
  if (const BeforeRenameHook hook = g_beforeRename) hook(tmp);
  if (g_failBeforeRename) {
    ::unlink(tmp.c_str());
    SetError(error, "Injected failure before rename of '" + tmp + "'");
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    SetError(error, Errno("Could not replace file '" + path + "'"));
    ::unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable.
  if (hasFolder) {
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
  }
  return true;
}

bool Files::Read(std::string_view name, std::string& out, std::string* error) {
  if (!IsSafeName(name)) {
    out.clear();
    SetError(error, "Refused file name '" + std::string(name) + "'");
    return false;
  }
  return ReadPath(DataPath(name), out, error);
}

bool Files::Write(std::string_view name, std::string_view text, std::string* error) {
  if (!IsSafeName(name)) {
    SetError(error, "Refused file name '" + std::string(name) + "'");
    return false;
  }
  return WritePathAtomic(DataPath(name), text, error);
}

// A record that does not exist counts as a failure.
bool Files::Delete(std::string_view name, std::string* error) {
  if (!IsSafeName(name)) {
    SetError(error, "Refused file name '" + std::string(name) + "'");
    return false;
  }
  std::string path = DataPath(name);
  if (::unlink(path.c_str()) != 0) {
    SetError(error, Errno("Could not delete file '" + path + "'"));
    return false;
  }
  return true;
}

// Looks at the top level only, so a record named "a/b" is not listed. A folder that cannot be
// opened gives an empty list, and sorting hides the unspecified order of directory entries.
std::vector<std::string> Files::List() {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(DataDir(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Leftovers of an interrupted write are not records.
    if (it->is_regular_file(ec) && name.find(".tmp.") == std::string::npos && name != kLockFileName)
      names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Creates and removes a real file, because permission bits alone do not reveal a read-only mount.
bool Files::EnsureWritableFolder(const std::string& dir, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    SetError(error, "cannot create the folder '" + dir + "': " + ec.message());
    return false;
  }
  std::string probe = dir + "/.write-check.XXXXXX";
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, Errno("cannot write in the folder '" + dir + "'"));
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

Files::Lock Files::LockDataDir(std::string* error) {
  // Lets go of any earlier lock first: flock belongs to the open file, so a second open in this
  // same process would find the folder busy.
  UnlockDataDir();
  std::error_code ec;
  fs::create_directories(DataDir(), ec);
  if (ec) {
    SetError(error, "cannot create the data folder '" + DataDir() + "': " + ec.message());
    return Lock::Failed;
  }
  // Opening for writing doubles as the check that the folder takes new files.
  const std::string path = DataPath(kLockFileName);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    SetError(error, Errno("cannot write in the data folder '" + DataDir() + "'"));
    return Lock::Failed;
  }
  // Does not wait: a lock held elsewhere returns at once as Busy, and other errors as Failed. The
  // system drops the lock when the process ends, so a lock file left on disk blocks nobody.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    SetError(error, Errno("cannot lock the data folder '" + DataDir() + "'"));
    ::close(fd);
    return busy ? Lock::Busy : Lock::Failed;
  }
  g_lockFd = fd;
  return Lock::Taken;
}

// Closing the descriptor releases the lock. The file stays, since deleting it could let two
// processes each lock a different file under the same name.
void Files::UnlockDataDir() {
  if (g_lockFd >= 0) ::close(g_lockFd);
  g_lockFd = -1;
}

}  // namespace gh
