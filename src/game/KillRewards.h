#pragma once
// The kill rewards as the parts below the game flow see them: the ragdoll controller of a zombie
// flashes the kill overlay on every death blow and, while no reward is still being settled,
// starts the XP sequence of the kill on itself. flow/KillEffect implements it and registers here.
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace gh {

class KillRewards : public Component {
 public:
  // The registered kill rewards of the running scene (KillEffect's Instance); none without one.
  static inline KillRewards* Current = nullptr;

  // An XP sequence started by a kill has not finished yet: further kills give nothing.
  bool IsCalledByZombie = false;
  // Where the last rewarded kill fell, for the floating points (set before GetXpOnKill).
  Vec3 killPlace{0};

  virtual void DoKillFade() = 0;
  virtual int CurrentWaveNumber() const = 0;
  // The XP sequence: a kill when xp != 0 (points too), else the settling of left-over XP.
  // The caller starts it on its own component.
  virtual Sequence GetXpOnKill(int xp) = 0;

  static constexpr int kXpPerWave = 375;
};

}  // namespace gh
