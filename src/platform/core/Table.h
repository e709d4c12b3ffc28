#pragma once
// Tuning tables: JSON files in the game's data folder (shipped next to the executable; not the
// save folder), read into plain structs. A struct lists its members once, in an overload of
// Fields found in the struct's own namespace, the way the save records do:
//
//   template <class V> void Fields(BlockEntry& r, V& v) {
//     v("name", r.name);
//     v("size", r.size, TableRange{0.01, 1000});
//   }
//
// Every member is required and unknown members are refused, so a typo cannot leave a value at
// its default. The first fault stops the read with one line naming the file, the entry and the
// member:   arena.json: entry pieces[4] (WallNorthWest): member "size": expected 3 numbers
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace gh {

// Closed range of a number member.
struct TableRange {
  double lo = -1e30, hi = 1e30;
};

// Limits on a list member's length.
struct TableCount {
  std::size_t min = 0, max = 4096;
};

class TableReader {
 public:
  // Numbers must be finite and inside the range; integers must be whole JSON integers.
  void operator()(const char* key, float& v, TableRange range = {});
  void operator()(const char* key, int& v, TableRange range = {-2147483648.0, 2147483647.0});
  void operator()(const char* key, bool& v);
  void operator()(const char* key, std::string& v);
  // One of the given words.
  void operator()(const char* key, std::string& v, std::initializer_list<std::string_view> allowed);
  // [x, y, z]
  void operator()(const char* key, Vec3& v, TableRange range = {});
  // [r, g, b] or [r, g, b, a], each 0..1; alpha 1 when left out.
  void operator()(const char* key, Color& v);
  // A flat list of numbers, each inside the range (curve keys, spring settings).
  void operator()(const char* key, std::vector<float>& v, TableCount count, TableRange range = {});
  // A nested record.
  template <class T>
    requires requires(T& t, TableReader& r) { Fields(t, r); }
  void operator()(const char* key, T& record) {
    TableReader child = Child(key);
    if (!child.ok()) return;
    Fields(record, child);
    child.Finish();
  }
  // A list of records.
  template <class T>
    requires requires(T& t, TableReader& r) { Fields(t, r); }
  void operator()(const char* key, std::vector<T>& list, TableCount count = {}) {
    std::size_t n = 0;
    if (!BeginList(key, count, n)) return;
    std::vector<T> out(n);
    for (std::size_t i = 0; i < n; ++i) {
      TableReader child = Element(key, i);
      if (!child.ok()) return;
      Fields(out[i], child);
      child.Finish();
      if (!child.ok()) return;
    }
    list = std::move(out);
  }

  bool ok() const;
  // Reports a fault found after reading (a rule across members): named like a member fault.
  void Fail(const char* key, const std::string& what);

  struct State;
  TableReader(State* state, const void* object, std::string entry);

 private:
  const void* Find(const char* key);  // marks the member as read; reports it when missing
  TableReader Child(const char* key);
  TableReader Element(const char* key, std::size_t index);
  bool BeginList(const char* key, TableCount count, std::size_t& n);
  void Finish();  // refuses members the record does not have
  template <class T> friend bool ReadTableText(const std::string&, std::string_view, T&, std::string*);
  static TableReader Root(State* state, const void* json);
  static bool RootOk(State* state, std::string* error);

  State* state_;
  const void* object_;  // the JSON object being read; null after a fault
  std::string entry_;   // "pieces[4] (WallNorthWest)", or "top level"
  std::vector<std::string> read_;
};

class Tables {
 public:
  // The folder tables are read from: "data" next to the executable unless set.
  static const std::string& Dir();
  static void SetDir(std::string dir);
  // Tables are small; a larger file is refused before it is read.
  static constexpr std::size_t kMaxBytes = 1u << 20;
  // The whole text of a table file in Dir(), with Files::ReadPath's checks.
  static bool ReadText(const std::string& fileName, std::string& out, std::string* error);
};

// Parses `text` as the table `fileName` into `out` (left unchanged on failure, with *error set).
template <class T> bool ReadTableText(const std::string& fileName, std::string_view text, T& out, std::string* error);

// Reads Dir()/fileName.
template <class T> bool LoadTable(const std::string& fileName, T& out, std::string* error) {
  std::string text;
  if (!Tables::ReadText(fileName, text, error)) return false;
  return ReadTableText(fileName, text, out, error);
}

// --- implementation

struct TableReader::State {
  std::string file;
  std::string error;
  std::shared_ptr<const void> document;  // the parsed JSON
  bool Parse(std::string_view text);     // false with `error` set
};

template <class T> bool ReadTableText(const std::string& fileName, std::string_view text, T& out, std::string* error) {
  TableReader::State state;
  state.file = fileName;
  T record{};
  if (state.Parse(text)) {
    TableReader root = TableReader::Root(&state, state.document.get());
    if (root.ok()) {
      Fields(record, root);
      root.Finish();
    }
  }
  if (!TableReader::RootOk(&state, error)) return false;
  out = std::move(record);
  return true;
}

}  // namespace gh
