#pragma once
// How hurt, low health, death and wave starts feel: one plain set of numbers the scene builder
// hands to the feedback and the HUD.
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

}  // namespace gh
