// The bake cache: a baked navmesh saved under the hash of what it was baked from, so that the
// next start with the same geometry and settings loads it instead of baking again.
// A file is used only when it passes every check (its checksum, the key, the grid, each tile's
// layout); anything else counts as a miss and the navmesh is baked again and saved over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/nav/NavInternal.h"

namespace gh {
namespace {

constexpr char kMagic[8] = {'G', 'H', 'N', 'A', 'V', 'M', 'C', '1'};
// Raise this when FileHeader, TileRecord or their order changes: Verify refuses files with another
// number, so they are baked again instead of being misread.
constexpr uint32_t kFileVersion = 1;
// 1 GiB. ReadAll tests the file's size against it before sizing the buffer, so an oversized file
// costs no memory.
constexpr long long kMaxFileBytes = 1LL << 30;

// A function-local static is built on first use, so the directory can be set even while other
// static objects are still being constructed.
std::string& CacheDirRef() {
  static std::string dir;
  return dir;
}

// Copied to and from the file as raw bytes, so field order and sizes are the file format, in the
// machine's own byte order.
struct FileHeader {
  char magic[8];
  uint32_t fileVersion;
  uint32_t dtVersion;
  uint64_t key;
  float bmin[3], bmax[3];
  int32_t tw, th;
  int32_t tiles;  // tiles with data that follow
  int32_t reserved;
};
// 8 + 4 + 4 + 8 + 24 + 8 + 4 + 4 = 64: the fields fill the struct without padding, so no undefined
// bytes reach the file or its checksum.
static_assert(sizeof(FileHeader) == 64);

// Stands before each tile's Detour data; size counts the data bytes that follow, without this
// record.
struct TileRecord {
  int32_t index, polys, size, reserved;
};

void Put(std::vector<unsigned char>& out, const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  out.insert(out.end(), b, b + n);
}

// Reads a whole file; false when it cannot be opened or read in full.
bool ReadAll(const std::string& path, std::vector<unsigned char>& out, bool& exists) {
  // Stays false on any failure to open, which the caller takes as a miss without a warning; true
  // with a false result means the file was there but could not be used.
  exists = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  exists = true;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= kMaxFileBytes;
  if (ok) {
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
      ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      // A signal can interrupt the read before any byte arrives; that is no error, so it is tried
      // again.
      if (n < 0 && errno == EINTR) continue;
      // 0 means the file ended earlier than fstat said; got then falls short and the read counts
      // as failed.
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ok = got == out.size();
  }
  ::close(fd);
  return ok;
}

// Checks a cache file against the plan; on success fills tiles (pointers into bytes).
struct TileView {
  int index, polys, size;
  // Points into the buffer given to Verify, which must stay alive and unresized while the view is
  // used.
  const unsigned char* data;
};
// Returns nullptr when the file is good, otherwise the reason for the log. The checksum comes
// before any field is interpreted, and the header before the tile records that depend on it.
const char* Verify(const std::vector<unsigned char>& bytes, const nav::BakePlan& plan, std::vector<TileView>& tiles) {
  if (bytes.size() < sizeof(FileHeader) + sizeof(uint64_t)) return "too short";
  // The part the checksum covers; the last 8 bytes are the checksum itself. The length test above
  // keeps this subtraction from wrapping.
  const std::size_t body = bytes.size() - sizeof(uint64_t);
  uint64_t stored;
  std::memcpy(&stored, bytes.data() + body, sizeof stored);
  nav::Hasher sum;
  sum.Bytes(bytes.data(), body);
  if (sum.Digest() != stored) return "checksum mismatch";
  FileHeader h;
  std::memcpy(&h, bytes.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.fileVersion != kFileVersion ||
      h.dtVersion != static_cast<uint32_t>(DT_NAVMESH_VERSION))
    return "another format";
  const nav::NavGrid& g = plan.grid;
  // Bounds are compared bit for bit, without tolerance: a difference in the last bit is a miss.
  if (h.key != plan.key || std::memcmp(h.bmin, &g.bmin.x, sizeof h.bmin) != 0 ||
      std::memcmp(h.bmax, &g.bmax.x, sizeof h.bmax) != 0 || h.tw != g.tw || h.th != g.th)
    return "baked from other geometry";
  if (h.tiles <= 0 || h.tiles > g.tileCount()) return "bad tile count";  // only bakes with polygons are saved
  std::size_t at = sizeof h;
  int last = -1;
  tiles.clear();
  for (int k = 0; k < h.tiles; ++k) {
    TileRecord r;
    // at never passes body, since each step forward is checked first, so the unsigned subtraction
    // cannot wrap.
    if (body - at < sizeof r) return "truncated";
    std::memcpy(&r, bytes.data() + at, sizeof r);
    at += sizeof r;
    // Indices must rise strictly, which rules out duplicates, and starting from -1 rules out
    // negatives. A hash of 0 marks a tile without triangles, which cannot have data.
    if (r.index <= last || r.index >= g.tileCount() || plan.tileHashes[static_cast<std::size_t>(r.index)] == 0)
      return "bad tile index";
    last = r.index;
    // The lower bound is tested first, so a negative size never reaches the unsigned cast.
    if (r.size < static_cast<int>(sizeof(dtMeshHeader)) || static_cast<std::size_t>(r.size) > body - at)
      return "truncated";
    dtMeshHeader th;
    std::memcpy(&th, bytes.data() + at, sizeof th);
    // The tile's own coordinates must match its index: with tw = 5, index 13 has to be x = 3, y =
    // 2. TileDataSize ties the header's counts to the size, because Detour lays out its arrays
    // from those counts.
    if (th.magic != DT_NAVMESH_MAGIC || th.version != DT_NAVMESH_VERSION || th.x != r.index % g.tw ||
        th.y != r.index / g.tw || th.layer != 0 || th.polyCount != r.polys || r.polys <= 0 ||
        nav::TileDataSize(th) != r.size)
      return "bad tile";
    tiles.push_back({r.index, r.polys, r.size, bytes.data() + at});
    at += static_cast<std::size_t>(r.size);
  }
  if (at != body) return "trailing bytes";
  return nullptr;
}

}  // namespace

void Navigation::SetCacheDirectory(std::string dir) { CacheDirRef() = std::move(dir); }

// The directory set by the program wins, then XDG_CACHE_HOME if it is an absolute path, then HOME,
// and the working directory when HOME is unset or empty.
std::string Navigation::CacheDirectory() {
  if (!CacheDirRef().empty()) return CacheDirRef();
  const char* v = std::getenv("XDG_CACHE_HOME");
  if (v && v[0] == '/') return std::string(v) + "/gatehold";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.cache/gatehold";
}

namespace nav {

std::string CacheFilePath(uint64_t key) {
  char name[40];
  // Padded to 16 hex digits, so key 0x2a gives navmesh-000000000000002a.bin: 28 characters, within
  // the buffer.
  std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
  return Navigation::CacheDirectory() + "/" + name;
}

dtNavMesh* LoadCachedNavMesh(const std::string& path, const BakePlan& plan, std::vector<int>& tilePolys) {
  std::vector<unsigned char> bytes;
  bool exists = false;
  const bool read = ReadAll(path, bytes, exists);
  if (!exists) return nullptr;  // a plain miss
  std::vector<TileView> tiles;
  const char* why = read ? Verify(bytes, plan, tiles) : "unreadable";
  dtNavMesh* mesh = why ? nullptr : NewNavMesh(plan);
  if (mesh) {
    // Tiles absent from the file keep a count of 0.
    tilePolys.assign(static_cast<std::size_t>(plan.grid.tileCount()), 0);
    for (const TileView& t : tiles) {
      // With DT_TILE_FREE_DATA the navmesh frees each tile by itself, so each needs its own
      // dtAlloc block rather than a pointer into bytes.
      auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(t.size), DT_ALLOC_PERM));
      if (!data) {
        why = "out of memory";
        break;
      }
      std::memcpy(data, t.data, static_cast<std::size_t>(t.size));
      if (dtStatusFailed(mesh->addTile(data, t.size, DT_TILE_FREE_DATA, 0, nullptr))) {
        // A refused tile was not taken over by the navmesh, so its block is still ours to free.
        dtFree(data);
        why = "tile refused";
        break;
      }
      tilePolys[static_cast<std::size_t>(t.index)] = t.polys;
    }
    if (why) {
      // One bad tile discards the whole navmesh, along with the tiles already added; a partly
      // filled one is never returned.
      dtFreeNavMesh(mesh);
      mesh = nullptr;
    }
  }
  if (why) Log::Warning("Navigation: ignoring the navmesh cache file '" + path + "' (" + why + "); baking again");
  return mesh;
}

// Only reads the tiles; their data stays with the caller, so this has to run before AddTiles takes
// it. They must come in rising index order, or Verify will refuse the file.
bool SaveCachedNavMesh(const std::string& path, const BakePlan& plan, const std::vector<BuiltTile>& tiles) {
  std::vector<unsigned char> out;
  FileHeader h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.fileVersion = kFileVersion;
  h.dtVersion = static_cast<uint32_t>(DT_NAVMESH_VERSION);
  h.key = plan.key;
  std::memcpy(h.bmin, &plan.grid.bmin.x, sizeof h.bmin);
  std::memcpy(h.bmax, &plan.grid.bmax.x, sizeof h.bmax);
  h.tw = plan.grid.tw;
  h.th = plan.grid.th;
  // Adds up the exact file size, so out grows to its end without reallocating.
  std::size_t bytes = sizeof h + sizeof(uint64_t);
  for (const BuiltTile& t : tiles)
    if (t.data) {
      ++h.tiles;
      bytes += sizeof(TileRecord) + static_cast<std::size_t>(t.size);
    }
  out.reserve(bytes);
  Put(out, &h, sizeof h);
  for (const BuiltTile& t : tiles) {
    if (!t.data) continue;
    TileRecord r{t.index, t.polys, t.size, 0};
    Put(out, &r, sizeof r);
    Put(out, t.data, static_cast<std::size_t>(t.size));
  }
  // One call over everything written so far, matching the single call in Verify.
  nav::Hasher sum;
  sum.Bytes(out.data(), out.size());
  const uint64_t digest = sum.Digest();
  Put(out, &digest, sizeof digest);

  // Written whole under a name of its own, then renamed over the old file: readers see the old
  // file or the new one, never a part. No fsync: a file torn by a crash fails its checksum.
  const std::filesystem::path target(path);
  std::error_code ec;
  // The error is not looked at here: if the folder is missing, the open below fails and reports
  // it.
  std::filesystem::create_directories(target.parent_path(), ec);
  static std::atomic<unsigned> counter{0};
  // The process id keeps processes apart and the counter keeps saves within one process apart, so
  // two savers never write to the same temporary file.
  const std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  std::string error;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) error = std::string("create: ") + std::strerror(errno);
  for (std::size_t done = 0; fd >= 0 && error.empty() && done < out.size();) {
    // May write less than asked; done moves on by what was taken and the loop sends the rest.
    ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      error = std::string("write: ") + std::strerror(n < 0 ? errno : ENOSPC);
    else
      done += static_cast<std::size_t>(n);
  }
  // Closes even after a failed write, so the descriptor is not leaked. An error that only shows at
  // close also stops the rename, and the first error is the one kept.
  if (fd >= 0 && ::close(fd) != 0 && error.empty()) error = std::string("close: ") + std::strerror(errno);
  if (error.empty() && std::rename(tmp.c_str(), path.c_str()) != 0)
    error = std::string("rename: ") + std::strerror(errno);
  const bool ok = error.empty();
  if (!ok) {
    ::unlink(tmp.c_str());
    Log::Warning("Navigation: could not write the navmesh cache file '" + path + "' (" + error + ")");
  }
  return ok;
}

}  // namespace nav
}  // namespace gh
