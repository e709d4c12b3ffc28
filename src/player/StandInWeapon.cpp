/*
 * Builds a weapon's arms animation by stretching the clips of a base record, and keeps count of
 * its rounds. GetAnimatorController makes the controller on the first call and returns the same
 * one afterwards.
 */
#include "player/StandInWeapon.h"

#include <algorithm>

#include "platform/anim/AnimatorController.h"
#include "player/ArmsController.h"

namespace gh {
namespace {
ArmsClip Stretched(ArmsClip c, float length) {
  // Taken before the length is overwritten; c.length must not be zero. Stretching 2 s to 3 s gives
  // 1.5, which moves an event at 0.5 s to 0.75 s.
  const float k = length / c.length;
  c.length = length;
  for (ArmsClipEvent& e : c.events) e.time *= k;
  c.soundDelay *= k;
  return c;
}
}  // namespace

WeaponAnimationData AnimationWithClipTimes(const WeaponAnimationData& base, const WeaponClipTimes& t) {
  WeaponAnimationData d = base;
  d.fire = Stretched(base.fire, t.fire);
  d.fireEmpty = Stretched(base.fireEmpty, t.fireEmpty);
  d.reload = Stretched(base.reload, t.reload);
  d.reloadEmpty = Stretched(base.reloadEmpty, t.reloadEmpty);
  d.reloadOpen = Stretched(base.reloadOpen, t.reloadOpen);
  d.reloadInsert = Stretched(base.reloadInsert, t.reloadInsert);
  d.reloadClose = Stretched(base.reloadClose, t.reloadClose);
  d.inspect = Stretched(base.inspect, t.inspect);
  d.holster = Stretched(base.holster, t.holster);
  d.unholster = Stretched(base.unholster, t.unholster);
  d.grenadeThrow = Stretched(base.grenadeThrow, t.grenadeThrow);
  d.bolt = Stretched(base.bolt, t.bolt);
  return d;
}

std::shared_ptr<AnimatorController> StandInWeapon::GetAnimatorController() const {
  // Later changes to clips, weaponName or cycledReload do not reach a controller already built.
  if (!controller_) {
    WeaponAnimationData d = AnimationWithClipTimes(TestRifleAnimation(), clips);
    d.name = weaponName;
    d.cycledReload = cycledReload;
    controller_ = MakeArmsController(d);
  }
  return controller_;
}

void StandInWeapon::Fire(float) {
  if (ammunitionCurrent > 0) --ammunitionCurrent;
  // Counts the call even when the magazine is empty.
  ++shotsSpent;
}

void StandInWeapon::FillAmmunition(int amount) {
  // Zero means fill up; otherwise 28 of 30 plus 5 stops at 30.
  ammunitionCurrent = amount == 0 ? ammunitionTotal : std::min(ammunitionTotal, ammunitionCurrent + amount);
}

}  // namespace gh
