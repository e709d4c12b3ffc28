/*
 * Turns save records into compact JSON text and back, then brings loaded values into range. One
 * Fields overload per record names its members to a visitor: Writer appends them to a string,
 * Reader looks them up in a parsed object. Both recurse for the weapon entries of a bundle.
 * BoundLoaded is a separate step for after a successful FromJson, which checks types and the int32
 * range only. It also consults the table sizes in g_limits, so SetSaveTableLimits has to run first
 * for ids to be checked by more than their sign.
 */
#include "persistence/SaveRecords.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

namespace gh {
namespace {

// Floats are parsed straight to float (strtof), so a written float reads back bit for bit
// without a detour through double.
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// One list of members per record, shared by the writer and the reader so the two cannot drift.
template <class R, class V> void Fields(R& r, V& v) requires std::is_same_v<std::remove_const_t<R>, TutorialData> {
  // The string is the key in the stored text. Renaming it makes existing saves look as if the
  // member were missing, and a load then keeps the default without an error.
  v("tutorialCompleted", r.tutorialCompleted);
}
// R is const when Writer visits and plain when Reader does, hence the remove_const before the type
// test. The requires clauses are what keep these otherwise identical templates apart.
template <class R, class V> void Fields(R& r, V& v) requires std::is_same_v<std::remove_const_t<R>, CollectionData> {
  v("collectedPoints", r.collectedPoints);
  v("setDataFirstTime", r.setDataFirstTime);
  v("waveCount", r.waveCount);
}
template <class R, class V> void Fields(R& r, V& v) requires std::is_same_v<std::remove_const_t<R>, BuyData> {
  v("skinID", r.skinID);
}
template <class R, class V> void Fields(R& r, V& v) requires std::is_same_v<std::remove_const_t<R>, PickedWeaponData> {
  v("primaryWeaponID", r.primaryWeaponID);
  v("secondaryWeaponID", r.secondaryWeaponID);
}
template <class R, class V> void Fields(R& r, V& v) requires std::is_same_v<std::remove_const_t<R>, WeaponData> {
  // The order of these calls is the order in the written text. Reader looks members up by name, so
  // reordering them does not stop older text from loading.
  v("weaponID", r.weaponID);
  v("scopeID", r.scopeID);
  v("gripID", r.gripID);
  v("muzzleID", r.muzzleID);
  v("skinID", r.skinID);
  v("laserID", r.laserID);
  v("damage", r.damage);
  v("recoil", r.recoil);
  v("attackSpeed", r.attackSpeed);
  v("reloadTime", r.reloadTime);
  v("weaponXP", r.weaponXP);
  v("weaponLevel", r.weaponLevel);
  v("isWeaponUnlocked", r.isWeaponUnlocked);
  v("level10", r.level10);
  v("level20", r.level20);
  v("level30", r.level30);
  v("level40", r.level40);
  v("level50", r.level50);
  v("scopesSection", r.scopesSection);
  v("gripSection", r.gripSection);
  v("muzzleSection", r.muzzleSection);
  v("laserSection", r.laserSection);
}
template <class R, class V> void Fields(R& r, V& v) requires std::is_same_v<std::remove_const_t<R>, BundleCollection> {
  v("weaponData", r.weaponData);
}

void AppendFloat(std::string& out, float v) {
  if (!std::isfinite(v)) {  // JSON has no such numbers
    out += "null";
    return;
  }
  char buf[64];
  const char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  const std::string_view s(buf, static_cast<std::size_t>(end - buf));
  // The shortest round-trip text may lack a fraction. 0.5 already has its point and is done here.
  if (s.find('.') != std::string_view::npos) {
    out += s;
    return;
  }
  // The ".0" goes in front of an exponent: 1 has none, so the whole text is taken and gives 1.0,
  // while 1e+20 splits into 1 and e+20 and gives 1.0e+20.
  const std::size_t e = s.find('e');
  out += s.substr(0, e);
  out += ".0";
  if (e != std::string_view::npos) out += s.substr(e);
}

// Appends straight into one text (a bundle's entries too): saves run on the frame thread.
class Writer {
 public:
  // Opens the object at once. The destructor does not close it, so each Writer needs exactly one
  // Finish after its last member.
  explicit Writer(std::string& out) : out_(out) { out_ += '{'; }
  void Finish() { out_ += '}'; }
  void operator()(const char* key, const int32_t& v) {
    Key(key);
    Int(v);
  }
  void operator()(const char* key, const bool& v) {
    Key(key);
    out_ += v ? "true" : "false";
  }
  void operator()(const char* key, const float& v) {
    Key(key);
    AppendFloat(out_, v);
  }
  void operator()(const char* key, const std::vector<int32_t>& v) {
    Key(key);
    out_ += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out_ += ',';
      Int(v[i]);
    }
    out_ += ']';
  }
  void operator()(const char* key, const std::optional<std::vector<WeaponDataPtr>>& v) {
    Key(key);
    // null and [] are different states, no list and an empty list, and Reader keeps them apart.
    if (!v) {
      out_ += "null";
      return;
    }
    out_ += '[';
    // A flag rather than the index decides the comma, because a skipped null entry at the front
    // must not leave one behind.
    bool first = true;
    for (const WeaponDataPtr& e : *v) {
      if (!e) continue;  // never stored by SaveDataManager; skipping keeps the file readable
      if (!first) out_ += ',';
      first = false;
      // The nested Writer shares the text but has its own first_, so the entry's first key gets no
      // comma while the outer object's comma state is untouched.
      Writer entry(out_);
      Fields(*e, entry);
      entry.Finish();
    }
    out_ += ']';
  }

 private:
  // Keys go out unescaped, so they must not contain quotes, backslashes or control characters.
  void Key(const char* key) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += key;
    out_ += "\":";
  }
  void Int(int32_t v) {
    // The longest int32, -2147483648, takes 11 characters.
    char buf[16];
    out_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  }
  std::string& out_;
  bool first_ = true;
};

template <class R> std::string Write(const R& r) {
  // Sized like this record's last text: one allocation, no regrowth while appending.
  static thread_local std::size_t lastSize = 512;
  std::string out;
  out.reserve(lastSize);
  Writer w(out);
  Fields(r, w);
  w.Finish();
  // An eighth of slack lets the next text grow a little without reallocating: 800 bytes now
  // reserve 900 next time.
  lastSize = out.size() + out.size() / 8;
  return out;
}

// Why a value is not an int32, or nullptr when it is one.
const char* ReadInt(const Json& j, int32_t& v) {
  // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
  // too, so this test comes first. 3000000000 is refused here; 1.0 is a float and falls through to
  // the last return. On failure v is left untouched.
  if (j.is_number_unsigned()) {
    const auto u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<int32_t>::max())) return "integer out of range";
    v = static_cast<int32_t>(u);
    return nullptr;
  }
  if (j.is_number_integer()) {
    const auto i = j.get<std::int64_t>();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
      return "integer out of range";
    v = static_cast<int32_t>(i);
    return nullptr;
  }
  return "expected an integer";
}

// Declared ahead because the two recurse: Reader calls it for each bundle entry, and it builds a
// Reader for that entry.
template <class R> bool ReadObject(const Json& j, R& r, const std::string& at, std::string* why);

// Reads the members of one object; the first member that does not fit stops the record and
// is named in *why (with its place inside lists: "weaponData[2].reloadTime").
class Reader {
 public:
  Reader(const Json& obj, std::string at, std::string* why) : obj_(obj), at_(std::move(at)), why_(why) {}
  // Once false it stays false, and Find then answers nullptr, so the remaining members are passed
  // over.
  bool ok = true;

  void operator()(const char* key, int32_t& v) {
    if (const Json* j = Find(key))
      if (const char* bad = ReadInt(*j, v)) Fail(key, bad);
  }
  void operator()(const char* key, bool& v) {
    const Json* j = Find(key);
    if (!j) return;
    if (!j->is_boolean()) return Fail(key, "expected true or false");
    v = j->get<bool>();
  }
  void operator()(const char* key, float& v) {
    const Json* j = Find(key);
    if (!j || j->is_null()) return;  // null is how a non-finite float is written
    if (!j->is_number()) return Fail(key, "expected a number");
    const float f = j->get<float>();
    if (!std::isfinite(f)) return Fail(key, "number out of range");
    v = f;
  }
  void operator()(const char* key, std::vector<int32_t>& v) {
    const Json* j = Find(key);
    // A null list counts as a missing member here and leaves v as it was, unlike weaponData below,
    // where null means absent.
    if (!j || j->is_null()) return;
    if (!j->is_array()) return Fail(key, "expected a list");
    // Filled aside and moved in at the end, so a bad element never leaves v half replaced.
    std::vector<int32_t> list;
    list.reserve(j->size());
    for (const Json& e : *j) {
      int32_t x = 0;
      // list.size() is the index of the element being read, as all earlier ones were pushed. A bad
      // fourth id reads: member "skinID": [3]: expected an integer.
      if (const char* bad = ReadInt(e, x)) return Fail(key, "[" + std::to_string(list.size()) + "]: " + bad);
      list.push_back(x);
    }
    v = std::move(list);
  }
  void operator()(const char* key, std::optional<std::vector<WeaponDataPtr>>& v) {
    const Json* j = Find(key);
    if (!j) return;
    if (j->is_null()) {
      v.reset();
      return;
    }
    if (!j->is_array()) return Fail(key, "expected a list");
    std::vector<WeaponDataPtr> list;
    list.reserve(j->size());
    for (const Json& e : *j) {
      auto w = std::make_shared<WeaponData>();
      if (!ReadObject(e, *w, at_ + key + "[" + std::to_string(list.size()) + "]", why_)) {
        // The nested call has already written *why with the full path, so only the flag is set;
        // Fail would overwrite that message.
        ok = false;
        return;
      }
      list.push_back(std::move(w));
    }
    v = std::move(list);
  }

 private:
  const Json* Find(const char* key) const {
    if (!ok) return nullptr;  // keep the first fault
    auto it = obj_.find(key);
    return it == obj_.end() ? nullptr : &*it;
  }
  void Fail(const char* key, const std::string& what) {
    ok = false;
    if (why_) *why_ = "member \"" + at_ + key + "\": " + what;
  }
  const Json& obj_;
  const std::string at_;
  std::string* why_;
};

template <class R> bool ReadObject(const Json& j, R& r, const std::string& at, std::string* why) {
  if (!j.is_object()) {
    if (why) *why = at.empty() ? std::string("expected a JSON object") : "member \"" + at + "\": expected an object";
    return false;
  }
  // The dot joins the entry's place to its members: weaponData[2] becomes the prefix
  // "weaponData[2]." and the top level keeps an empty one.
  Reader reader(j, at.empty() ? at : at + ".", why);
  Fields(r, reader);
  return reader.ok;
}

template <class R> std::optional<R> Read(std::string_view text, std::string* why) {
  const std::string name = RecordName<R>();
  std::string fault;
  // Only the exact text null is caught here. With spaces around it, it parses and is then refused
  // by ReadObject as not being an object.
  if (text.empty() || text == "null") {
    if (why) *why = name + ": no record (" + (text.empty() ? "empty text" : "null") + ")";
    return std::nullopt;
  }
  const Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    if (why) *why = name + ": not valid JSON";
    return std::nullopt;
  }
  R r;
  // The fault is collected separately so that the record's name can go in front. A partly filled r
  // is dropped with the failed read.
  if (!ReadObject(j, r, std::string(), why ? &fault : nullptr)) {
    if (why) *why = name + ": " + fault;
    return std::nullopt;
  }
  return r;
}

}  // namespace

std::string FloatToJson(float v) {
  std::string s;
  AppendFloat(s, v);
  return s;
}

std::string ToJson(const TutorialData& r) { return Write(r); }
std::string ToJson(const CollectionData& r) { return Write(r); }
void ToJson(const CollectionData& r, std::string& out) {
  out.clear();
  Writer w(out);
  Fields(r, w);
  w.Finish();
}
std::string ToJson(const BuyData& r) { return Write(r); }
std::string ToJson(const PickedWeaponData& r) { return Write(r); }
std::string ToJson(const WeaponData& r) { return Write(r); }
std::string ToJson(const BundleCollection& r) { return Write(r); }

// The header declares FromJson without a general body, so a new record type needs its own
// specialization here as well as a Fields overload.
template <> std::optional<TutorialData> FromJson<TutorialData>(std::string_view t, std::string* why) {
  return Read<TutorialData>(t, why);
}
template <> std::optional<CollectionData> FromJson<CollectionData>(std::string_view t, std::string* why) {
  return Read<CollectionData>(t, why);
}
template <> std::optional<BuyData> FromJson<BuyData>(std::string_view t, std::string* why) {
  return Read<BuyData>(t, why);
}
template <> std::optional<PickedWeaponData> FromJson<PickedWeaponData>(std::string_view t, std::string* why) {
  return Read<PickedWeaponData>(t, why);
}
template <> std::optional<WeaponData> FromJson<WeaponData>(std::string_view t, std::string* why) {
  return Read<WeaponData>(t, why);
}
template <> std::optional<BundleCollection> FromJson<BundleCollection>(std::string_view t, std::string* why) {
  return Read<BundleCollection>(t, why);
}

namespace {

// Corrects values in place and collects a readable account of each correction. An empty changes
// string means nothing was touched.
class Bounder {
 public:
  std::string changes;
  void Range(const char* name, int32_t& v, int32_t lo, int32_t hi) {
    if (v < lo) Set(name, v, lo);
    else if (v > hi) Set(name, v, hi);
  }
  void IdOrNone(const char* name, int32_t& v) {
    if (v != kNoneId && v < 0) Set(name, v, kNoneId);
  }
  void Tier(const char* name, int32_t& v) {
    // Accepts -99 and 0 to 3; 4 or -1 becomes -99.
    if (v != kNoneId && (v < 0 || v > 3)) Set(name, v, kNoneId);
  }
  void Note(const std::string& what) {
    if (!changes.empty()) changes += ", ";
    changes += what;
  }

 private:
  void Set(const char* name, int32_t& v, int32_t to) {
    // The note is built before the assignment because it quotes the old value.
    Note(std::string(name) + " " + std::to_string(v) + " -> " + std::to_string(to));
    v = to;
  }
};

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

// Starts without weapons, so known() and IsWeapon are false until limits are set. It has no lock:
// setting it must not overlap a BoundLoaded on another thread.
SaveTableLimits g_limits;

// An id the record names that its table does not have reads as none.
void WithinTable(Bounder& b, const char* name, int32_t& v, int32_t count) {
  // count is a size, so with 5 scopes the ids 0 to 4 stay and 5 becomes -99. Negative ids are not
  // handled here; IdOrNone has to run first.
  if (v != kNoneId && v >= count) {
    b.Note(std::string(name) + " " + std::to_string(v) + " -> " + std::to_string(kNoneId) + " (" +
           std::to_string(count) + " in the table)");
    v = kNoneId;
  }
}

void Bound(WeaponData& r, Bounder& b) {
  // An upper limit of kMaxInt means that only negative values change.
  b.Range("weaponID", r.weaponID, 0, kMaxInt);
  b.IdOrNone("scopeID", r.scopeID);
  b.IdOrNone("gripID", r.gripID);
  b.IdOrNone("muzzleID", r.muzzleID);
  b.IdOrNone("skinID", r.skinID);
  b.IdOrNone("laserID", r.laserID);
  b.Range("damage", r.damage, 0, kMaxInt);
  b.Range("weaponXP", r.weaponXP, 0, kMaxInt);
  b.Range("weaponLevel", r.weaponLevel, 0, kMaxInt);
  b.Tier("level10", r.level10);
  b.Tier("level20", r.level20);
  b.Tier("level30", r.level30);
  b.Tier("level40", r.level40);
  b.Tier("level50", r.level50);
  // Guards the index below. Without tables, or for a weapon id beyond them, the checks end here
  // and the skin id too is bounded by sign only.
  if (!g_limits.IsWeapon(r.weaponID)) return;
  const SaveTableLimits::Weapon& w = g_limits.weapons[static_cast<std::size_t>(r.weaponID)];
  WithinTable(b, "scopeID", r.scopeID, w.scopes);
  WithinTable(b, "gripID", r.gripID, w.grips);
  WithinTable(b, "muzzleID", r.muzzleID, w.muzzles);
  WithinTable(b, "laserID", r.laserID, w.lasers);
  WithinTable(b, "skinID", r.skinID, g_limits.skins);
}

}  // namespace

void SetSaveTableLimits(SaveTableLimits limits) { g_limits = std::move(limits); }
// Refers to the live limits, so a later SetSaveTableLimits changes what a kept reference shows.
const SaveTableLimits& CurrentSaveTableLimits() { return g_limits; }

std::string BoundLoaded(TutorialData&) { return {}; }

std::string BoundLoaded(CollectionData& r) {
  Bounder b;
  b.Range("collectedPoints", r.collectedPoints, 0, kMaxInt);
  b.Range("waveCount", r.waveCount, 0, kMaxWave);
  return b.changes;
}

std::string BoundLoaded(BuyData& r) {
  Bounder b;
  const std::size_t before = r.skinID.size();
  // Buying order survives, as erase_if keeps the order of what remains. With 10 skins, [-1, 3,
  // 900] becomes [3], and the two passes report one dropped id each.
  std::erase_if(r.skinID, [](int32_t id) { return id < 0; });
  if (r.skinID.size() != before) b.Note("skinID: dropped " + std::to_string(before - r.skinID.size()) + " negative ids");
  if (g_limits.known()) {
    const std::size_t sound = r.skinID.size();
    std::erase_if(r.skinID, [](int32_t id) { return id >= g_limits.skins; });
    if (r.skinID.size() != sound)
      b.Note("skinID: dropped " + std::to_string(sound - r.skinID.size()) + " ids not in the table of " +
             std::to_string(g_limits.skins) + " skins");
  }
  return b.changes;
}

std::string BoundLoaded(PickedWeaponData& r) {
  Bounder b;
  // The none marker is not accepted for a selection: -99 becomes 0.
  b.Range("primaryWeaponID", r.primaryWeaponID, 0, kMaxInt);
  b.Range("secondaryWeaponID", r.secondaryWeaponID, 0, kMaxInt);
  return b.changes;
}

std::string BoundLoaded(WeaponData& r) {
  Bounder b;
  Bound(r, b);
  return b.changes;
}

std::string BoundLoaded(BundleCollection& r) {
  Bounder b;
  // An absent list stays absent rather than turning into an empty one.
  if (!r.weaponData) return b.changes;
  auto& list = *r.weaponData;
  std::vector<WeaponDataPtr> kept;
  kept.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const WeaponDataPtr& e = list[i];
    // i is the position in the list as loaded, so notes still point at the right entry after
    // earlier ones were dropped.
    const std::string at = "weaponData[" + std::to_string(i) + "]";
    if (!e) continue;
    // Must come before Bound, which would turn a negative id into 0 and make the entry pass for
    // weapon 0.
    if (e->weaponID < 0) {
      b.Note(at + ": dropped, weaponID " + std::to_string(e->weaponID));
      continue;
    }
    if (g_limits.known() && !g_limits.IsWeapon(e->weaponID)) {
      b.Note(at + ": dropped, weaponID " + std::to_string(e->weaponID) + " is not in the table of " +
             std::to_string(g_limits.weapons.size()) + " weapons");
      continue;
    }
    bool duplicate = false;
    // Compares with kept entries only, so the first acceptable entry of an id wins and a dropped
    // one does not block a later one.
    for (const WeaponDataPtr& k : kept) duplicate = duplicate || k->weaponID == e->weaponID;
    if (duplicate) {
      b.Note(at + ": dropped, second entry of weaponID " + std::to_string(e->weaponID));
      continue;
    }
    // A Bounder of its own lets the place be named once for all of an entry's changes, as in:
    // weaponData[1]: damage -3 -> 0, level10 5 -> -99. Bound edits the shared object itself, so
    // other holders of the pointer see the new values.
    Bounder inner;
    Bound(*e, inner);
    if (!inner.changes.empty()) b.Note(at + ": " + inner.changes);
    kept.push_back(e);
  }
  list = std::move(kept);
  return b.changes;
}

}  // namespace gh
