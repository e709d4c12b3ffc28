#pragma once
// What the builder asks of the level flow. The level flow sits above this folder and holds the
// builder, so the builder reaches it through this small interface (the level flow implements it).
#include <vector>

namespace gh {

class SceneObject;

class BuilderLevelLink {
 public:
  virtual ~BuilderLevelLink() = default;
  // The covered transition from the build phase to the fight, with the navigation rebuild.
  virtual void DoFadeUDE() = 0;
  // The gate opening; the first wave starts 5 s later.
  virtual void GateAnim() = 0;
  // Hides every block still in the unused list.
  virtual void DisableAllUnusedBuildBlocks() = 0;
  // The level's block lists: blocks hidden when the build phase ends, and blocks the player placed.
  virtual std::vector<SceneObject*>& BuildObjectsToTurnOff() = 0;
  virtual std::vector<SceneObject*>& BuildObjectsUsed() = 0;
  // The darkening quad and the wave counter the countdowns switch (either may be none).
  virtual SceneObject* QuadDark() = 0;
  virtual SceneObject* WaveCounterObject() = 0;
  // The boss countdown's ends: time is up for the boss (its crystal count decides), and the
  // final seconds are over, so the next wave starts.
  virtual void BossTimeUp() = 0;
  virtual void NewWaveAfterBoss() = 0;
};

}  // namespace gh
