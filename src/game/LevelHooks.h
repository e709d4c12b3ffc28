#pragma once
// The level flow and the builder call each other, and the builder and the boss sit below the
// flow: these bases are how they meet without a cycle. LevelManager (flow) is a LevelFlow; the
// builder (defences) is a BuildPhaseControl and its HUD holder an ActionButtonGroups. Their
// public fields live here so every side reads and writes them directly.
#include <vector>

#include "platform/core/Object.h"

namespace gh {

// What the builder and the boss see of the level manager.
class LevelFlow : public Component {
 public:
  // Blocks hidden when the build phase ends (the unclaimed ones); the builder moves a block
  // from here to MapBuildObjectsUsed when it is claimed, and back when it is let go in a
  // restricted zone at the phase's end.
  std::vector<SceneObject*> MapBuildObjectsToTurnOff;
  // Blocks the player placed; switched off while the boss fights.
  std::vector<SceneObject*> MapBuildObjectsUsed;
  // Fixed bunkers, switched together with the placed blocks.
  std::vector<SceneObject*> MapStaticBunkers;
  // Shown by the builder when the start countdown ends.
  SceneObject* quadDark = nullptr;
  SceneObject* waveCounterObject = nullptr;

  // Covered transition from the build phase to the fight, with the navigation rebuild.
  virtual void DoFadeUDE() = 0;
  // The gates slide open; the first wave starts 5 s after they begin.
  virtual void GateAnim() = 0;
  // Covered transition around the boss fight: true when it wakes, false when it leaves.
  virtual void DoFadeForBoss(bool turnOnCountDownText) = 0;
  // The boss phase ends on the builder's boss timer: its final 20 s begin.
  virtual void SetBossTimeToTen() = 0;
  // Placed blocks and bunkers on or off (and the laser mines with them).
  virtual void SetAllUsedBuildBlocks(bool turnOn) = 0;
  // Every block of MapBuildObjectsToTurnOff is deactivated.
  virtual void DisableAllUnusedBuildBlocks() = 0;
  // The HUD's action buttons are shown.
  virtual void ActivateButtons() = 0;
};

// What the level manager needs of the builder.
class BuildPhaseControl : public Component {
 public:
  // The aimed block is claimed and carried.
  bool isLockedSelection = false;
  // The boss countdown's rule: 120 s the first time, 135 s later, each time-up or cleared phase
  // followed by a final 20 s before the next wave. The level runs the same rule without a builder.
  static constexpr float kBossFirstSeconds = 120.0f;
  static constexpr float kBossLaterSeconds = 135.0f;
  static constexpr float kBossFinalSeconds = 20.0f;
  // The boss countdown (seconds) and the flags of its final 20 s.
  float bossTime = kBossFirstSeconds;
  bool bossIsCompleted = false;
  bool bossIsKilledGivingPlayerTimeToHide = false;
  bool canSpawnNewWave = false;

  // Claim or set down the aimed block.
  virtual void LockSelection() = 0;
  // Let the aimed block go (its own material back, colliders solid).
  virtual void ResetMaterial() = 0;
  // Rebuild the navigation mesh from the blocks where they stand now, and trace navmesh_rebuilt
  // with the time it took.
  virtual void BakeNavmeshSurface() = 0;
  // Start the boss countdown: timer shown, wave counter hidden.
  virtual void TurnOnCountDownTextBoss() = 0;
};

// The HUD's button groups that the phases switch.
class ActionButtonGroups : public Component {
 public:
  // Fire, reload, zoom, inspect, grenade, mines, crouch, timer, weapon switch, perks.
  virtual void TurnActionButtons(bool on) = 0;
  // Carry distance, lock, timer, crouch, skip.
  virtual void TurnBuilderButtons(bool on) = 0;
  virtual void TurnTimer(bool on) = 0;
};

}  // namespace gh

namespace gh {

// The laser mines' switch, turned with the placed blocks around the boss fight.
class MineControl : public Component {
 public:
  virtual void DisableEnableMines(bool on) = 0;
};

}  // namespace gh
