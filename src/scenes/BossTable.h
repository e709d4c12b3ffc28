#pragma once
// boss.json: the boss creature's place and looks in the arena, its crystals, where its beams
// sweep and the tuning of its phase.
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Table.h"

namespace gh {

struct BossCrystalEntry {
  std::string name;
  Vec3 at{0};  // its feet when risen
};

struct BossTable {
  Vec3 position{0, 0, -44};  // its feet, facing +z into the arena
  float scale = 1;           // [Limit: 0.2..5]
  Color bodyColor{0.32f, 0.12f, 0.10f, 1};
  Color colorOn{1.0f, 0.30f, 0.06f, 1};   // the glow while it fights
  Color colorOff{0.06f, 0.0f, 0.0f, 1};   // dormant or stunned
  int maxHealth = 12500;     // [Limit: 1..10000000]
  float baseTime = 10;       // seconds of stun before the crystals are counted [Limit: 0..120]
  float timePerCrystal = 1;  // seconds of stun taken off per standing crystal [Limit: 0..60]
  float lerpSpeed = 1.2f;    // how fast the aimed burn follows the player [Limit: 0..60]
  std::vector<BossCrystalEntry> crystals;  // [Limit: 5]
  float crystalDepth = 4;      // metres below that it waits [Limit: 0.5..50]
  Color crystalDark{0.05f, 0.18f, 0.30f, 1};
  Color crystalShine{0.35f, 0.95f, 1.0f, 1};
  float sweepFromX = -45, sweepToX = 45;  // the left-right sweep's two ends
  Vec3 forwardLineRest{0, 0, -36};        // where the forward line starts and returns
  Vec3 leftBeamStart{-30, 0, -36}, rightBeamStart{30, 0, -36};  // the crossing beams' ends
  int meteors = 8;           // strikes of one sky fall [Limit: 1..32]
  float meteorRadius = 2.5f; // metres of a strike's hit [Limit: 0.2..20]
};

template <class V> void Fields(BossCrystalEntry& r, V& v) {
  v("name", r.name);
  v("at", r.at, {-1000, 1000});
}
template <class V> void Fields(BossTable& r, V& v) {
  v("position", r.position, {-1000, 1000});
  v("scale", r.scale, {0.2, 5});
  v("bodyColor", r.bodyColor);
  v("colorOn", r.colorOn);
  v("colorOff", r.colorOff);
  v("maxHealth", r.maxHealth, {1, 10000000});
  v("baseTime", r.baseTime, {0, 120});
  v("timePerCrystal", r.timePerCrystal, {0, 60});
  v("lerpSpeed", r.lerpSpeed, {0, 60});
  v("crystals", r.crystals, TableCount{5, 5});
  v("crystalDepth", r.crystalDepth, {0.5, 50});
  v("crystalDark", r.crystalDark);
  v("crystalShine", r.crystalShine);
  v("sweepFromX", r.sweepFromX, {-1000, 1000});
  v("sweepToX", r.sweepToX, {-1000, 1000});
  v("forwardLineRest", r.forwardLineRest, {-1000, 1000});
  v("leftBeamStart", r.leftBeamStart, {-1000, 1000});
  v("rightBeamStart", r.rightBeamStart, {-1000, 1000});
  v("meteors", r.meteors, {1, 32});
  v("meteorRadius", r.meteorRadius, {0.2, 20});
}

}  // namespace gh
