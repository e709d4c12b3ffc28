/*
 * Builds the one record of clip lengths, event times and sound hooks for the test rifle. Clip
 * makes a silent clip from a length and its events, and WithSound takes a finished clip by value
 * and hands it back with a sound attached, so the two nest in one expression. The record is built
 * on the first request, and later requests get a reference to that same constant instance.
 */
#include "player/WeaponAnimationData.h"

namespace gh {

namespace {

ArmsClip Clip(float length, std::vector<ArmsClipEvent> events) {
  ArmsClip c;
  c.length = length;
  c.events = std::move(events);
  return c;
}
ArmsClip WithSound(ArmsClip c, SoundType s, float delay = 0) {
  c.hasSound = true;
  c.sound = s;
  c.soundDelay = delay;
  return c;
}

WeaponAnimationData MakeTestRifle() {
  WeaponAnimationData d;
  d.name = "TestRifle";
  d.fire = WithSound(Clip(0.18f, {{0.02f, "EjectCasing"}}), SoundType::Fire);
  d.fireEmpty = WithSound(Clip(0.20f, {}), SoundType::FireEmpty);
  // The magazine comes out, a new one goes in, the rounds count once it is seated.
  d.reload = Clip(1.90f, {{0.45f, "SetActiveMagazine", 0},
                          {0.95f, "SetActiveMagazine", 1},
                          {1.15f, "FillAmmunition", 0},
                          {1.80f, "AnimationEndedReload"}});
  // Empty: the same, and the bolt catch is released at the end.
  d.reloadEmpty = Clip(2.40f, {{0.45f, "SetActiveMagazine", 0},
                               {0.95f, "SetActiveMagazine", 1},
                               {1.15f, "FillAmmunition", 0},
                               {1.70f, "SetSlideBack", 0},
                               {2.30f, "AnimationEndedReload"}});
  d.reloadOpen = Clip(0.4f, {});
  // The insert's event carries 1 where the magazine reloads above carry 0.
  d.reloadInsert = Clip(0.5f, {{0.3f, "FillAmmunition", 1}});
  d.reloadClose = Clip(0.5f, {{0.45f, "AnimationEndedReload"}});
  // The closing event falls a little before the clip's length, here 2.9 of 3.0 seconds, so that it
  // still lies inside the clip.
  d.inspect = Clip(3.0f, {{2.9f, "AnimationEndedInspect"}});
  d.holster = WithSound(Clip(0.45f, {{0.40f, "AnimationEndedHolster"}}), SoundType::Holster);
  d.unholster = WithSound(Clip(0.50f, {}), SoundType::Unholster);
  d.grenadeThrow = WithSound(Clip(1.20f, {{0.55f, "Grenade"}, {1.10f, "AnimationEndedGrenadeThrow"}}),
                             SoundType::GrenadeThrow, 0.35f);
  d.bolt = WithSound(Clip(0.90f, {{0.35f, "EjectCasing"}, {0.80f, "AnimationEndedBolt"}}), SoundType::BoltAction);
  return d;
}

}  // namespace

const WeaponAnimationData& TestRifleAnimation() {
  static const WeaponAnimationData d = MakeTestRifle();
  return d;
}

}  // namespace gh
