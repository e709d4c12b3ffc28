#pragma once
// Builds the zombies of the game scene: a humanoid skeleton of eleven bones with colliders and
// joints, the drawn body, body variants, a voice, a navigation agent and the shared zombie
// animator controller.
#include <memory>

#include "enemies/ZombieBody.h"
#include "enemies/ZombieClips.h"
#include "platform/core/Scene.h"
#include "scenes/GameTables.h"

namespace gh {

class AnimatorController;
class Enemy;

struct ZombieLayers {
  int enemy = 0;
  LayerMask player = 0;
  LayerMask crouch = 0;
  // The navigation agent's radius: zombies keep this far apart (half a body's width).
  float agentRadius = 0.3f;
};

// variant picks one of three bodies; scale 1 is an ordinary zombie, larger for the boss zombies.
// The wardrobe's look dresses it (the default look without one); its fields and tuning come from
// the table (its defaults when none is given).
Enemy* BuildZombie(Scene& scene, const std::string& name, int variant, float scale, const ZombieLayers& layers,
                   const std::shared_ptr<AnimatorController>& controller,
                   std::shared_ptr<const ZombieWardrobe> wardrobe = nullptr, const ZombieTable& table = {});

}  // namespace gh
