#pragma once
// The zombie's tuning that has no field of its own on Enemy: how its navigation agent is set for
// the chase and when planted at the player, the strike, the crouch under low obstacles and the
// head's look. The defaults are the values the arena plays with; the scene builder sets them from
// data/zombies.json. Members are listed once, in Fields, for the table reader.
#include "platform/core/Math.h"

namespace gh {

struct ZombieTuning {
  struct Chase {
    float speed = 5;                   // m/s at each wave's start and after a crouch
    float startAcceleration = 20;      // until the first chase step sets `acceleration`
    float startStoppingDistance = 0.5f;
    float acceleration = 10;
    float stoppingDistance = 0.5f;
    int avoidancePriority = 50;
    float nearRepathSeconds = 1;       // re-aim at the player this often when close
    float crouchCreepSpeed = 1;        // a crouching zombie that was planted moves again at this
  } chase;
  struct Planted {                     // next to the player: stand and strike
    float distance = 1.5f;
    int avoidancePriority = 99;        // others walk round it
    float acceleration = 10000;        // stops at once
    float stoppingDistance = 1;
    // No zombie's centre comes nearer the player's than this, however the crowd presses (the
    // player is an obstacle the crowd is pushed out of): its reaching hands stay out of the
    // camera. Below `distance`, so that zombies still plant as they arrive.
    float nearest = 1.45f;
  } planted;
  struct Attack {
    int damage = 5;
    float interval = 1;                // seconds between strikes
    float blendSeconds = 0.3f;         // attack layer fade in and out
  } attack;
  struct Crouch {
    Vec3 probeHalfExtents{0.2f, 0.6f, 0.2f};
    float speed = 1;
    float shieldSpeed = 0.8f;          // carrying a raised shield
  } crouch;
  struct Look {
    float headHitSeconds = 0.8f;       // looks at the jerked head target this long after a head hit
    float limit = 0.63f;               // |local rotation y| of the head pivot inside which it looks
    float turnIn = 8, turnOut = 5;     // look weight rates, per second
    float pitchMin = 0.8f, pitchMax = 1.25f;  // voice pitch range
  } look;
};

template <class V> void Fields(ZombieTuning::Chase& r, V& v) {
  v("speed", r.speed, {0, 50});
  v("startAcceleration", r.startAcceleration, {0, 1e5});
  v("startStoppingDistance", r.startStoppingDistance, {0, 10});
  v("acceleration", r.acceleration, {0, 1e5});
  v("stoppingDistance", r.stoppingDistance, {0, 10});
  v("avoidancePriority", r.avoidancePriority, {0, 99});
  v("nearRepathSeconds", r.nearRepathSeconds, {0.01, 60});
  v("crouchCreepSpeed", r.crouchCreepSpeed, {0, 50});
}
template <class V> void Fields(ZombieTuning::Planted& r, V& v) {
  v("distance", r.distance, {0, 20});
  v("avoidancePriority", r.avoidancePriority, {0, 99});
  v("acceleration", r.acceleration, {0, 1e5});
  v("stoppingDistance", r.stoppingDistance, {0, 10});
  v("nearest", r.nearest, {0, 20});
}
template <class V> void Fields(ZombieTuning::Attack& r, V& v) {
  v("damage", r.damage, {0, 10000});
  v("interval", r.interval, {0.01, 60});
  v("blendSeconds", r.blendSeconds, {0, 10});
}
template <class V> void Fields(ZombieTuning::Crouch& r, V& v) {
  v("probeHalfExtents", r.probeHalfExtents, {0.01, 10});
  v("speed", r.speed, {0, 50});
  v("shieldSpeed", r.shieldSpeed, {0, 50});
}
template <class V> void Fields(ZombieTuning::Look& r, V& v) {
  v("headHitSeconds", r.headHitSeconds, {0, 60});
  v("limit", r.limit, {0, 1});
  v("turnIn", r.turnIn, {0, 1000});
  v("turnOut", r.turnOut, {0, 1000});
  v("pitchMin", r.pitchMin, {0.1, 4});
  v("pitchMax", r.pitchMax, {0.1, 4});
}
template <class V> void Fields(ZombieTuning& r, V& v) {
  v("chase", r.chase);
  v("planted", r.planted);
  v("attack", r.attack);
  v("crouch", r.crouch);
  v("look", r.look);
}

}  // namespace gh
