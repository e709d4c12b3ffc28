#pragma once
// How hurt, low health, death and wave starts feel: data/feel.json, read by the scene builder and
// handed to the feedback and the HUD. Members are listed once, in Fields, for the table reader.
namespace gh {

struct FeelTuning {
  // A blow: the red flash at the screen edge it came from.
  float flashTime = 0.35f;      // seconds from full to gone [Limit: > 0]
  float flashAlpha = 0.85f;     // strength of the edge facing the attacker [Limit: 0..1]
  float flashAllAlpha = 0.45f;  // every edge, when no attacker stood near [Limit: 0..1]
  float attackerReach = 2.5f;   // metres: a zombie this close counts as the one that struck
  // The camera kick of a blow: pitched up and rolled away from the side it came from.
  float kickPitch = 2.5f;   // degrees
  float kickRoll = 3.0f;    // degrees
  float kickReturn = 0.22f;  // seconds back to rest [Limit: > 0]
  // Low health: heartbeat, grey picture, red number at or below this.
  int lowHealth = 25;
  float lowDesaturate = 0.65f;  // 0 as drawn .. 1 grey [Limit: 0..1]
  float lowFadeTime = 0.8f;      // seconds into and out of the grey [Limit: > 0]
  // Death: the eye sinks to the ground and tilts over, in real time (the game is frozen).
  float deathDrop = 1.25f;      // metres down [Limit: >= 0]
  float deathRoll = 28.0f;      // degrees
  float deathDropTime = 0.9f;   // seconds [Limit: > 0]
  float deathLookUp = 10.0f;    // degrees: up at whoever stands over the player
  // The wave banner: fades in, stays, fades out.
  float bannerIn = 0.35f, bannerHold = 2.4f, bannerOut = 0.8f;  // seconds
};

template <class V> void Fields(FeelTuning& r, V& v) {
  v("flashTime", r.flashTime, {0.01, 10});
  v("flashAlpha", r.flashAlpha, {0, 1});
  v("flashAllAlpha", r.flashAllAlpha, {0, 1});
  v("attackerReach", r.attackerReach, {0, 50});
  v("kickPitch", r.kickPitch, {-30, 30});
  v("kickRoll", r.kickRoll, {-30, 30});
  v("kickReturn", r.kickReturn, {0.01, 10});
  v("lowHealth", r.lowHealth, {0, 100000});
  v("lowDesaturate", r.lowDesaturate, {0, 1});
  v("lowFadeTime", r.lowFadeTime, {0.01, 10});
  v("deathDrop", r.deathDrop, {0, 1.6});
  v("deathRoll", r.deathRoll, {-90, 90});
  v("deathDropTime", r.deathDropTime, {0.01, 10});
  v("deathLookUp", r.deathLookUp, {-60, 60});
  v("bannerIn", r.bannerIn, {0, 10});
  v("bannerHold", r.bannerHold, {0, 60});
  v("bannerOut", r.bannerOut, {0, 10});
}

}  // namespace gh
