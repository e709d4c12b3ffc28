/*
 * Lists the members of the motions table with their limits, checks what the limits cannot express,
 * and turns curve set names into the records the motions use. The MotionsTable overload of Fields
 * runs it in order: read the members, check the curve sets, build a Resolver from them, fill
 * preset and itemData, then check the weapon links. Later steps rely on earlier ones, since
 * resolving needs unique set names and well-formed keys. The first failure is reported through the
 * TableReader and ends the work, so the resolved records may then be partly filled. ForWeapon
 * looks up the finished result.
 */
#include "player/MotionTable.h"

#include <map>

namespace gh {
namespace {
const TableRange kAny{-1000, 1000};
// A spring list holds exactly the four numbers that SpringFrom reads by position.
const TableCount kSpring{4, 4};
// Counts numbers, not keys: 64 numbers make 32 time and value pairs.
const TableCount kKeys{0, 64};
}  // namespace

// Found by the reader through the records' namespace, so not in the unnamed one.

template <class V> void Fields(CurveSetEntry& r, V& v) {
  // The strings are the member names in the data, so renaming one changes the data format, while
  // renaming the C++ field does not.
  v("name", r.name);
  // Multipliers may be negative, which mirrors a curve; spring values may not.
  v("locationMultiplier", r.locationMultiplier, kAny);
  v("locationSpring", r.locationSpring, kSpring, {0, 10000});
  v("locationX", r.locationX, kKeys, kAny);
  v("locationY", r.locationY, kKeys, kAny);
  v("locationZ", r.locationZ, kKeys, kAny);
  v("rotationMultiplier", r.rotationMultiplier, kAny);
  v("rotationSpring", r.rotationSpring, kSpring, {0, 10000});
  v("rotationX", r.rotationX, kKeys, kAny);
  v("rotationY", r.rotationY, kKeys, kAny);
  v("rotationZ", r.rotationZ, kKeys, kAny);
}
template <class V> void Fields(StanceEntry& r, V& v) {
  // Limits for a stance's own offset; the item offsets below use the same ranges.
  v("offsetLocation", r.offsetLocation, {-5, 5});
  v("offsetRotation", r.offsetRotation, {-180, 180});
  v("offsetLocationSpring", r.offsetLocationSpring, kSpring, {0, 10000});
  v("offsetRotationSpring", r.offsetRotationSpring, kSpring, {0, 10000});
  // This and the other sway, jumping, falling and landing members hold curve set names. They are
  // read as plain text here and looked up by Resolver::Stance afterwards.
  v("swayLookHorizontal", r.swayLookHorizontal);
  v("swayLookVertical", r.swayLookVertical);
  v("swayMovementHorizontal", r.swayMovementHorizontal);
  v("swayMovementVertical", r.swayMovementVertical);
  v("swaySpring", r.swaySpring, kSpring, {0, 10000});
  v("jumping", r.jumping);
  v("falling", r.falling);
  v("landing", r.landing);
}
template <class V> void Fields(FeelEntry& r, V& v) {
  // Each member is a whole stance record, with its members listed in the StanceEntry overload.
  v("standing", r.standing);
  v("crouching", r.crouching);
  v("aiming", r.aiming);
  v("running", r.running);
}
template <class V> void Fields(RecoilEntry& r, V& v) {
  // Not negative, unlike a curve set's multiplier, so the direction of a kick is set by the curves
  // or their own multiplier.
  v("standingStateMultiplier", r.standingStateMultiplier, {0, 100});
  v("standingState", r.standingState);
  v("aimingStateMultiplier", r.aimingStateMultiplier, {0, 100});
  v("aimingState", r.aimingState);
}
template <class V> void Fields(ItemEntry& r, V& v) {
  const TableRange loc{-5, 5}, rot{-180, 180};
  v("name", r.name);
  v("standingLocation", r.standingLocation, loc);
  v("standingRotation", r.standingRotation, rot);
  v("aimingLocation", r.aimingLocation, loc);
  v("aimingRotation", r.aimingRotation, rot);
  v("runningLocation", r.runningLocation, loc);
  v("runningRotation", r.runningRotation, rot);
  v("crouchingLocation", r.crouchingLocation, loc);
  v("crouchingRotation", r.crouchingRotation, rot);
  v("actionLocation", r.actionLocation, loc);
  v("actionRotation", r.actionRotation, rot);
  // Decides whether the lower members below are used; when false, Resolver::Item drops whatever
  // they hold.
  v("lowered", r.lowered);
  v("lowerSpring", r.lowerSpring, kSpring, {0, 10000});
  v("lowerLocation", r.lowerLocation, loc);
  v("lowerRotation", r.lowerRotation, rot);
  v("leaningItemStanding", r.leaningItemStanding);
  v("leaningItemAiming", r.leaningItemAiming);
  v("leaningCameraStanding", r.leaningCameraStanding);
  v("leaningCameraAiming", r.leaningCameraAiming);
  v("cameraRecoil", r.cameraRecoil);
  v("weaponRecoil", r.weaponRecoil);
}
template <class V> void Fields(WeaponItemEntry& r, V& v) {
  v("name", r.name);
  // Refers to an item by name, so several weapons can share one item.
  v("item", r.item);
}

namespace {

SpringSettings SpringFrom(const std::vector<float>& s) {
  SpringSettings r;
  // A list of any other length, such as an empty one, gives the default spring settings.
  if (s.size() != 4) return r;
  r.damping = s[0];
  r.stiffness = s[1];
  r.mass = s[2];
  r.speed = s[3];
  return r;
}

// Resolves names against the curve sets; the first unknown name fails the read.
class Resolver {
 public:
  // Converts every set once, so the lookups just copy. Keys must already be checked, and names
  // must be unique, as a later set would replace an earlier one of the same name. The reader is
  // held by reference and must outlive the resolver.
  Resolver(const std::vector<CurveSetEntry>& sets, TableReader& v) : v_(v) {
    for (const CurveSetEntry& e : sets) {
      ACurves c;
      c.locationMultiplier = e.locationMultiplier;
      c.locationSpring = SpringFrom(e.locationSpring);
      c.locationCurves = {CurveFromKeys(e.locationX), CurveFromKeys(e.locationY), CurveFromKeys(e.locationZ)};
      c.rotationMultiplier = e.rotationMultiplier;
      c.rotationSpring = SpringFrom(e.rotationSpring);
      c.rotationCurves = {CurveFromKeys(e.rotationX), CurveFromKeys(e.rotationY), CurveFromKeys(e.rotationZ)};
      sets_[e.name] = std::move(c);
    }
  }
  // "" is no set: empty curves.
  bool Get(const char* member, const std::string& name, ACurves& out) {
    // Overwrites the output, so curves from an earlier read do not remain.
    if (name.empty()) {
      out = ACurves{};
      return true;
    }
    auto it = sets_.find(name);
    if (it == sets_.end()) {
      // The name is cut to 60 characters to keep the message short. The member is the one passed
      // down by the caller, such as "camera", not the exact stance field.
      v_.Fail(member, "no curve set is named \"" + name.substr(0, 60) + "\"");
      return false;
    }
    out = it->second;
    return true;
  }
  // Differs from Get on an empty name: the result is absent rather than a set of empty curves.
  // LeaningMotion depends on this, as it clears its springs when there is no set.
  bool Optional(const char* member, const std::string& name, std::optional<ACurves>& out) {
    if (name.empty()) {
      out.reset();
      return true;
    }
    // Resolved into a local first, so a failed lookup leaves the output as it was.
    ACurves c;
    if (!Get(member, name, c)) return false;
    out = std::move(c);
    return true;
  }
  bool Stance(const char* member, const StanceEntry& e, FeelState& out) {
    out.offset.offsetLocation = e.offsetLocation;
    out.offset.offsetRotation = e.offsetRotation;
    out.offset.locationSpring = SpringFrom(e.offsetLocationSpring);
    out.offset.rotationSpring = SpringFrom(e.offsetRotationSpring);
    out.swayData.springSettings = SpringFrom(e.swaySpring);
    // The chain stops at the first unknown name, so one failure is reported and the remaining
    // curves stay unset.
    return Get(member, e.swayLookHorizontal, out.swayData.look.horizontal) &&
           Get(member, e.swayLookVertical, out.swayData.look.vertical) &&
           Get(member, e.swayMovementHorizontal, out.swayData.movement.horizontal) &&
           Get(member, e.swayMovementVertical, out.swayData.movement.vertical) &&
           Get(member, e.jumping, out.jumpingCurves) && Get(member, e.falling, out.fallingCurves) &&
           Get(member, e.landing, out.landingCurves);
  }
  // The type is written gh::Feel because this method's name hides it inside the class.
  bool Feel(const char* member, const FeelEntry& e, gh::Feel& out) {
    return Stance(member, e.standing, out.standing) && Stance(member, e.crouching, out.crouching) &&
           Stance(member, e.aiming, out.aiming) && Stance(member, e.running, out.running);
  }
  bool Recoil(const char* member, const RecoilEntry& e, std::optional<RecoilData>& out) {
    // Only two empty names mean no recoil. With one name given, the record exists and the other
    // state gets empty curves, so recoil in that state targets zero.
    if (e.standingState.empty() && e.aimingState.empty()) {
      out.reset();
      return true;
    }
    RecoilData r;
    r.standingStateMultiplier = e.standingStateMultiplier;
    r.aimingStateMultiplier = e.aimingStateMultiplier;
    if (!Get(member, e.standingState, r.standingState) || !Get(member, e.aimingState, r.aimingState)) return false;
    out = std::move(r);
    return true;
  }
  bool Item(const ItemEntry& e, ItemAnimationData& out) {
    ItemOffsets& o = out.itemOffsets;
    o.standingLocation = e.standingLocation, o.standingRotation = e.standingRotation;
    o.aimingLocation = e.aimingLocation, o.aimingRotation = e.aimingRotation;
    o.runningLocation = e.runningLocation, o.runningRotation = e.runningRotation;
    o.crouchingLocation = e.crouchingLocation, o.crouchingRotation = e.crouchingRotation;
    o.actionLocation = e.actionLocation, o.actionRotation = e.actionRotation;
    // Without lower data LoweredMotion rests, so false here differs from a record with zero
    // offsets.
    if (e.lowered)
      out.lowerData = LowerData{SpringFrom(e.lowerSpring), e.lowerLocation, e.lowerRotation};
    else
      out.lowerData.reset();
    LeaningData& l = out.leaningData;
    return Optional("items", e.leaningItemStanding, l.itemStanding) &&
           Optional("items", e.leaningItemAiming, l.itemAiming) &&
           Optional("items", e.leaningCameraStanding, l.cameraStanding) &&
           Optional("items", e.leaningCameraAiming, l.cameraAiming) &&
           Recoil("items", e.cameraRecoil, out.cameraRecoilData) && Recoil("items", e.weaponRecoil, out.weaponRecoilData);
  }

 private:
  TableReader& v_;
  std::map<std::string, ACurves, std::less<>> sets_;
};

}  // namespace

AnimationCurve CurveFromKeys(const std::vector<float>& k) {
  AnimationCurve c;
  // Integer division leaves out an odd number at the end.
  const std::size_t n = k.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    float slope = 0;
    // An inner key takes the slope between its two neighbours. For [0, 0, 1, 2, 3, 3] the middle
    // key gets (3 - 0) / (3 - 0) = 1, and the outer keys stay at 0. With two keys or fewer, all
    // are flat.
    if (i > 0 && i + 1 < n) {
      const float dt = k[2 * (i + 1)] - k[2 * (i - 1)];
      // Guards the division when this is called with times that do not increase; the slope then
      // stays 0.
      if (dt > 0) slope = (k[2 * (i + 1) + 1] - k[2 * (i - 1) + 1]) / dt;
    }
    c.AddKey(Keyframe{k[2 * i], k[2 * i + 1], slope, slope});
  }
  return c;
}

void Fields(MotionsTable& r, TableReader& v) {
  v("curveSets", r.curveSets, TableCount{0, 512});
  v("camera", r.camera);
  v("item", r.item);
  v("items", r.items, TableCount{1, 64});
  v("weapons", r.weapons, TableCount{0, 64});
  // The checks below assume complete records, so they are skipped once reading has failed.
  if (!v.ok()) return;
  std::map<std::string, int, std::less<>> seen;
  for (const CurveSetEntry& e : r.curveSets) {
    // The map serves as a set: emplace reports false for a name already present.
    if (e.name.empty() || !seen.emplace(e.name, 0).second)
      return v.Fail("curveSets", "a set without a name, or two named \"" + e.name.substr(0, 60) + "\"");
    for (const std::vector<float>* keys :
         {&e.locationX, &e.locationY, &e.locationZ, &e.rotationX, &e.rotationY, &e.rotationZ}) {
      if (keys->size() % 2) return v.Fail("curveSets", "set \"" + e.name.substr(0, 60) + "\": a curve needs time, value pairs");
      // Compares each time with the one a pair earlier. Equal times fail too: [0, 1, 0, 2] is
      // refused, as two values at one time leave the curve undefined there.
      for (std::size_t i = 2; i < keys->size(); i += 2)
        if ((*keys)[i] <= (*keys)[i - 2])
          return v.Fail("curveSets", "set \"" + e.name.substr(0, 60) + "\": key times must increase");
    }
  }
  // Built after the checks above, because it pairs up the keys and indexes the sets by name.
  Resolver res(r.curveSets, v);
  if (!res.Feel("camera", r.camera, r.preset.camera) || !res.Feel("item", r.item, r.preset.item)) return;
  std::map<std::string, int, std::less<>> items;
  // One fresh record per item, so index i means the same item in both lists; ForWeapon relies on
  // this.
  r.itemData.assign(r.items.size(), ItemAnimationData{});
  for (std::size_t i = 0; i < r.items.size(); ++i) {
    const ItemEntry& e = r.items[i];
    if (!items.emplace(e.name, static_cast<int>(i)).second)
      return v.Fail("items", "two items are named \"" + e.name.substr(0, 60) + "\"");
    if (!res.Item(e, r.itemData[i])) return;
  }
  std::map<std::string, int, std::less<>> weapons;
  for (const WeaponItemEntry& w : r.weapons) {
    // Items are complete by now, so an unknown name here is an error and not a matter of order.
    if (!items.count(w.item)) return v.Fail("weapons", "no item is named \"" + w.item.substr(0, 60) + "\"");
    // ForWeapon takes the first match, so a second entry for the same weapon would have no effect.
    if (!weapons.emplace(w.name, 0).second)
      return v.Fail("weapons", "weapon \"" + w.name.substr(0, 60) + "\" is listed twice");
  }
}

// Follows weapon name to item name to index. The double bound covers itemData being shorter than
// items, as before resolving. The pointer leads into itemData and is valid as long as that list is
// not refilled.
const ItemAnimationData* MotionsTable::ForWeapon(std::string_view weaponName) const {
  for (const WeaponItemEntry& w : weapons)
    if (w.name == weaponName)
      for (std::size_t i = 0; i < items.size() && i < itemData.size(); ++i)
        if (items[i].name == w.item) return &itemData[i];
  return nullptr;
}

}  // namespace gh
