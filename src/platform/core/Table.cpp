/*
 * Turns JSON text into checked values. The parsed document and the first fault sit in one State
 * that all readers of a table share, and each reader stands on one object inside that document. A
 * typed read goes through Find, which records the key, then checks the value and assigns the
 * output only once all of it has passed. A fault in one reader turns ok() false for the others
 * too, so the remaining reads fall through without effect. Finish has to come after a record's
 * reads, because it compares the object's keys with the recorded ones.
 */
#include "platform/core/Table.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/core/Files.h"

namespace gh {
namespace {

// Floats parse straight to float (strtof), so 0.58 in a table is the same value as 0.58f in code.
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// The cast checks nothing: a pointer passed here must point to a value of this exact Json alias.
const Json& J(const void* p) { return *static_cast<const Json*>(p); }

// Falls back to the working directory when the link cannot be read.
std::string ExecutableDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// Built on first use and returned by reference, so SetDir overwrites the same string that Dir
// hands out.
std::string& DirRef() {
  static std::string d = ExecutableDir() + "/data";
  return d;
}

// std::to_string writes six decimals: 0.01 gives "0.010000" and is cut to "0.01", while 1000 gives
// "1000.000000", then "1000." and at last "1000".
std::string Number(double v) {
  std::string s = std::to_string(v);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

std::string RangeText(TableRange r) { return Number(r.lo) + " to " + Number(r.hi); }

// A number inside the range; nullptr or why not.
const char* ReadNumber(const Json& j, TableRange r, double& out) {
  if (!j.is_number()) return "expected a number";
  // Fractions are read as float and widened, so the range check sees the value the table will
  // really hold; whole numbers go straight to double.
  out = j.is_number_float() ? static_cast<double>(j.get<float>()) : j.get<double>();
  if (!std::isfinite(out)) return "expected a number";
  if (out < r.lo || out > r.hi) return "out of range";
  return nullptr;
}

}  // namespace

const std::string& Tables::Dir() { return DirRef(); }
void Tables::SetDir(std::string dir) { DirRef() = std::move(dir); }

bool Tables::ReadText(const std::string& fileName, std::string& out, std::string* error) {
  std::string why;
  if (Files::ReadPath(Dir() + "/" + fileName, out, &why, kMaxBytes)) return true;
  if (error) *error = fileName + ": " + why;
  return false;
}

bool TableReader::State::Parse(std::string_view text) {
  auto doc = std::make_shared<Json>(Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false));
  // With exceptions off, a syntax error comes back as a discarded value instead of a throw.
  if (doc->is_discarded()) {
    error = file + ": not valid JSON";
    return false;
  }
  // The pointer to const void still deletes a Json, since shared_ptr keeps the deleter it was made
  // with.
  document = std::move(doc);
  return true;
}

TableReader::TableReader(State* state, const void* object, std::string entry)
    : state_(state), object_(object), entry_(std::move(entry)) {}

TableReader TableReader::Root(State* state, const void* json) {
  TableReader r(state, json, "top level");
  if (!J(json).is_object()) {
    state->error = state->file + ": expected a JSON object";
    // A null object makes ok() false, so the caller skips the fields.
    r.object_ = nullptr;
  }
  return r;
}

bool TableReader::RootOk(State* state, std::string* error) {
  if (state->error.empty()) return true;
  if (error) *error = state->error;
  return false;
}

// Both tests count: a failed child has no object, and a parent learns of its child's fault only
// through the shared error.
bool TableReader::ok() const { return object_ && state_->error.empty(); }

void TableReader::Fail(const char* key, const std::string& what) {
  // Only the first fault is kept; later ones are mostly its consequences.
  if (state_->error.empty())
    state_->error = state_->file + ": " + (entry_ == "top level" ? entry_ : "entry " + entry_) + ": member \"" + key +
                    "\": " + what;
  object_ = nullptr;
}

// The result points into the shared document and stays valid as long as the State holds it. Null
// means a fault is already recorded, so callers just return.
const void* TableReader::Find(const char* key) {
  if (!ok()) return nullptr;
  read_.emplace_back(key);
  const Json& o = J(object_);
  auto it = o.find(key);
  if (it == o.end()) {
    Fail(key, "missing");
    return nullptr;
  }
  return &*it;
}

void TableReader::Finish() {
  if (!ok()) return;
  for (auto it = J(object_).begin(); it != J(object_).end(); ++it)
    if (std::find(read_.begin(), read_.end(), it.key()) == read_.end()) {
      // Leaving at once is required: Fail clears object_, which the loop condition would
      // dereference next.
      Fail(it.key().c_str(), "not a member of this table");
      return;
    }
}

namespace {
// Where an entry sits, with its name when it has one: "pieces[4] (WallNorthWest)".
std::string EntryName(const std::string& parent, const std::string& place, const Json& j) {
  // The parent's name is dropped before the path grows: "pieces[4] (WallNorthWest)" with place
  // "size" becomes "pieces[4].size". Without a " (" the whole parent is kept.
  std::string path = parent == "top level" ? place : parent.substr(0, parent.find(" (")) + "." + place;
  if (j.is_object())
    if (auto n = j.find("name"); n != j.end() && n->is_string()) path += " (" + n->get<std::string>().substr(0, 60) + ")";
  return path;
}
}  // namespace

TableReader TableReader::Child(const char* key) {
  const void* p = Find(key);
  if (!p) return TableReader(state_, nullptr, entry_);
  if (!J(p).is_object()) {
    Fail(key, "expected an object");
    return TableReader(state_, nullptr, entry_);
  }
  return TableReader(state_, p, EntryName(entry_, key, J(p)));
}

// Checks the length before the caller allocates anything for the list. On false, n may already
// hold the refused length and must not be used.
bool TableReader::BeginList(const char* key, TableCount count, std::size_t& n) {
  const void* p = Find(key);
  if (!p) return false;
  if (!J(p).is_array()) {
    Fail(key, "expected a list");
    return false;
  }
  n = J(p).size();
  if (n < count.min || n > count.max) {
    Fail(key, "expected " + std::to_string(count.min) + " to " + std::to_string(count.max) + " entries, found " +
                  std::to_string(n));
    return false;
  }
  return true;
}

// Call only after BeginList succeeded for the same key and with index below its n: neither the
// lookup nor the index is checked here. Going around Find also keeps the key from being recorded
// once per element.
TableReader TableReader::Element(const char* key, std::size_t index) {
  const Json& list = *J(object_).find(key);
  const Json& e = list[index];
  const std::string place = std::string(key) + "[" + std::to_string(index) + "]";
  if (!e.is_object()) {
    Fail(key, "[" + std::to_string(index) + "]: expected an object");
    return TableReader(state_, nullptr, entry_);
  }
  return TableReader(state_, &e, EntryName(entry_, place, e));
}

void TableReader::operator()(const char* key, float& v, TableRange range) {
  const void* p = Find(key);
  if (!p) return;
  double d = 0;
  if (const char* bad = ReadNumber(J(p), range, d)) {
    // The allowed range is added only when the value was a number, as it would not explain a wrong
    // type.
    return Fail(key, std::string(bad) + (J(p).is_number() ? " " + RangeText(range) : std::string()));
  }
  v = J(p).is_number_float() ? J(p).get<float>() : static_cast<float>(d);
}

void TableReader::operator()(const char* key, int& v, TableRange range) {
  const void* p = Find(key);
  if (!p) return;
  // 3.0 is refused here, because JSON text with a decimal point parses as a float.
  if (!J(p).is_number_integer()) return Fail(key, "expected a whole number");
  double d = 0;
  if (ReadNumber(J(p), range, d)) return Fail(key, "out of range " + RangeText(range));
  // A double holds every 32-bit int exactly, and the default range keeps the cast from
  // overflowing; a wider range passed in would not.
  v = static_cast<int>(d);
}

void TableReader::operator()(const char* key, std::vector<float>& v, TableCount count, TableRange range) {
  std::size_t n = 0;
  if (!BeginList(key, count, n)) return;
  // Filled aside, so a bad element halfway leaves v as it was.
  std::vector<float> out(n);
  const Json& list = *J(object_).find(key);
  for (std::size_t i = 0; i < n; ++i) {
    double d = 0;
    if (const char* bad = ReadNumber(list[i], range, d))
      return Fail(key, "[" + std::to_string(i) + "]: " + bad + (list[i].is_number() ? " " + RangeText(range) : std::string()));
    out[i] = list[i].is_number_float() ? list[i].get<float>() : static_cast<float>(d);
  }
  v = std::move(out);
}

void TableReader::operator()(const char* key, bool& v) {
  const void* p = Find(key);
  if (!p) return;
  if (!J(p).is_boolean()) return Fail(key, "expected true or false");
  v = J(p).get<bool>();
}

void TableReader::operator()(const char* key, std::string& v) {
  const void* p = Find(key);
  if (!p) return;
  if (!J(p).is_string()) return Fail(key, "expected a text");
  v = J(p).get<std::string>();
}

void TableReader::operator()(const char* key, std::string& v, std::initializer_list<std::string_view> allowed) {
  // Read into a temporary, so a word outside the list never reaches v.
  std::string s;
  (*this)(key, s);
  if (!ok()) return;
  if (std::find(allowed.begin(), allowed.end(), s) == allowed.end()) {
    std::string list;
    for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    return Fail(key, "expected one of " + list);
  }
  v = std::move(s);
}

void TableReader::operator()(const char* key, Vec3& v, TableRange range) {
  const void* p = Find(key);
  if (!p) return;
  const Json& j = J(p);
  if (!j.is_array() || j.size() != 3) return Fail(key, "expected 3 numbers");
  Vec3 out(0);
  for (int i = 0; i < 3; ++i) {
    double d = 0;
    if (const char* bad = ReadNumber(j[static_cast<std::size_t>(i)], range, d))
      return Fail(key, "[" + std::to_string(i) + "]: " + bad + (j[static_cast<std::size_t>(i)].is_number() ? " " + RangeText(range) : ""));
    out[i] = j[static_cast<std::size_t>(i)].is_number_float() ? j[static_cast<std::size_t>(i)].get<float>() : static_cast<float>(d);
  }
  v = out;
}

void TableReader::operator()(const char* key, Color& v) {
  const void* p = Find(key);
  if (!p) return;
  const Json& j = J(p);
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return Fail(key, "expected 3 or 4 numbers (r, g, b, a)");
  // Starts at 1 so that a list of three numbers leaves alpha at 1.
  Color out(1);
  for (std::size_t i = 0; i < j.size(); ++i) {
    double d = 0;
    if (const char* bad = ReadNumber(j[i], TableRange{0, 1}, d))
      return Fail(key, "[" + std::to_string(i) + "]: " + bad + (j[i].is_number() ? " 0 to 1" : ""));
    out[static_cast<int>(i)] = j[i].is_number_float() ? j[i].get<float>() : static_cast<float>(d);
  }
  v = out;
}

}  // namespace gh
