#pragma once
// What a weapon brings to the arms' animator: the length of each action clip, the moments its
// events fall on, the sound hook of each state, and how the gun is built for the eye. The arms
// controller is made from it (MakeArmsController), so each weapon's timings live in one record.
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "player/ActionSounds.h"

namespace gh {

struct ArmsClipEvent {
  float time = 0;            // seconds into the clip
  std::string functionName;  // one of kCharacterAnimationEventNames
  int intParameter = 0;
};

struct ArmsClip {
  float length = 1;  // seconds [Limit: > 0]
  std::vector<ArmsClipEvent> events;
  bool hasSound = false;
  SoundType sound = SoundType::Fire;
  float soundDelay = 0;
};

// How the test guns are drawn; the later weapons bring their own.
struct WeaponLook {
  float barrelLength = 0.42f;
  float stockLength = 0.18f;
  float magazineDepth = 0.16f;
  bool scope = true;
  Color body{0.13f, 0.13f, 0.14f, 1};
  Color furniture{0.30f, 0.24f, 0.17f, 1};
  Color metal{0.42f, 0.43f, 0.45f, 1};
};

struct WeaponAnimationData {
  std::string name;
  ArmsClip fire, fireEmpty;
  ArmsClip reload, reloadEmpty;
  // Shell by shell: open, one insert per shell (looped while "Reloading" holds), close.
  bool cycledReload = false;
  ArmsClip reloadOpen, reloadInsert, reloadClose;
  ArmsClip inspect;
  ArmsClip holster, unholster;
  ArmsClip grenadeThrow;
  // The bolt or pump cycle after a shot ("Bolt Action"); unused by weapons without one.
  ArmsClip bolt;
  WeaponLook look;
};

// The rifle the player holds until the weapons land: a magazine-fed automatic.
const WeaponAnimationData& TestRifleAnimation();

}  // namespace gh
