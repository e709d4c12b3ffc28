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
  v("tutorialCompleted", r.tutorialCompleted);
}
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

class Writer {
 public:
  std::string out = "{";
  void operator()(const char* key, const int32_t& v) {
    Key(key);
    out += std::to_string(v);
  }
  void operator()(const char* key, const bool& v) {
    Key(key);
    out += v ? "true" : "false";
  }
  void operator()(const char* key, const float& v) {
    Key(key);
    out += FloatToJson(v);
  }
  void operator()(const char* key, const std::vector<int32_t>& v) {
    Key(key);
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      out += std::to_string(v[i]);
    }
    out += ']';
  }
  void operator()(const char* key, const std::optional<std::vector<WeaponDataPtr>>& v) {
    Key(key);
    if (!v) {
      out += "null";
      return;
    }
    out += '[';
    bool first = true;
    for (const WeaponDataPtr& e : *v) {
      if (!e) continue;  // never stored by SaveDataManager; skipping keeps the file readable
      if (!first) out += ',';
      first = false;
      out += ToJson(*e);
    }
    out += ']';
  }

 private:
  void Key(const char* key) {
    if (out.size() > 1) out += ',';
    out += '"';
    out += key;
    out += "\":";
  }
};

template <class R> std::string Write(const R& r) {
  Writer w;
  Fields(r, w);
  w.out += '}';
  return std::move(w.out);
}

bool ReadInt(const Json& j, int32_t& v) {
  if (j.is_number_unsigned()) {
    const auto u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  if (j.is_number_integer()) {
    const auto i = j.get<std::int64_t>();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
    v = static_cast<int32_t>(i);
    return true;
  }
  return false;
}

template <class R> bool ReadObject(const Json& j, R& r);

class Reader {
 public:
  explicit Reader(const Json& obj) : obj_(obj) {}
  bool ok = true;

  void operator()(const char* key, int32_t& v) {
    if (const Json* j = Find(key)) ok = ok && ReadInt(*j, v);
  }
  void operator()(const char* key, bool& v) {
    const Json* j = Find(key);
    if (!j) return;
    if (!j->is_boolean()) {
      ok = false;
      return;
    }
    v = j->get<bool>();
  }
  void operator()(const char* key, float& v) {
    const Json* j = Find(key);
    if (!j || j->is_null()) return;  // null is how a non-finite float is written
    if (!j->is_number()) {
      ok = false;
      return;
    }
    const float f = j->get<float>();
    if (!std::isfinite(f)) {
      ok = false;
      return;
    }
    v = f;
  }
  void operator()(const char* key, std::vector<int32_t>& v) {
    const Json* j = Find(key);
    if (!j || j->is_null()) return;
    if (!j->is_array()) {
      ok = false;
      return;
    }
    std::vector<int32_t> list;
    list.reserve(j->size());
    for (const Json& e : *j) {
      int32_t x = 0;
      if (!ReadInt(e, x)) {
        ok = false;
        return;
      }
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
    if (!j->is_array()) {
      ok = false;
      return;
    }
    std::vector<WeaponDataPtr> list;
    list.reserve(j->size());
    for (const Json& e : *j) {
      auto w = std::make_shared<WeaponData>();
      if (!ReadObject(e, *w)) {
        ok = false;
        return;
      }
      list.push_back(std::move(w));
    }
    v = std::move(list);
  }

 private:
  const Json* Find(const char* key) const {
    auto it = obj_.find(key);
    return it == obj_.end() ? nullptr : &*it;
  }
  const Json& obj_;
};

template <class R> bool ReadObject(const Json& j, R& r) {
  if (!j.is_object()) return false;
  Reader reader(j);
  Fields(r, reader);
  return reader.ok;
}

template <class R> std::optional<R> Read(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  R r;
  if (j.is_discarded() || !ReadObject(j, r)) return std::nullopt;
  return r;
}

}  // namespace

std::string FloatToJson(float v) {
  if (!std::isfinite(v)) return "null";  // JSON has no such numbers
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  if (s.find('.') == std::string::npos) {
    const auto e = s.find('e');
    if (e == std::string::npos)
      s += ".0";
    else
      s.insert(e, ".0");
  }
  return s;
}

std::string ToJson(const TutorialData& r) { return Write(r); }
std::string ToJson(const CollectionData& r) { return Write(r); }
std::string ToJson(const BuyData& r) { return Write(r); }
std::string ToJson(const PickedWeaponData& r) { return Write(r); }
std::string ToJson(const WeaponData& r) { return Write(r); }
std::string ToJson(const BundleCollection& r) { return Write(r); }

template <> std::optional<TutorialData> FromJson<TutorialData>(std::string_view t) { return Read<TutorialData>(t); }
template <> std::optional<CollectionData> FromJson<CollectionData>(std::string_view t) { return Read<CollectionData>(t); }
template <> std::optional<BuyData> FromJson<BuyData>(std::string_view t) { return Read<BuyData>(t); }
template <> std::optional<PickedWeaponData> FromJson<PickedWeaponData>(std::string_view t) {
  return Read<PickedWeaponData>(t);
}
template <> std::optional<WeaponData> FromJson<WeaponData>(std::string_view t) { return Read<WeaponData>(t); }
template <> std::optional<BundleCollection> FromJson<BundleCollection>(std::string_view t) {
  return Read<BundleCollection>(t);
}

}  // namespace gh
