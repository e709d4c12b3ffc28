#pragma once
// Builds the zombies of the game scene: a humanoid skeleton of eleven bones with colliders and
// joints, body variants, a voice, a navigation agent and the shared zombie animator controller.
#include <memory>

#include "platform/core/Scene.h"
#include "scenes/GameTables.h"

namespace gh {

class AnimatorController;
class Enemy;

struct ZombieLayers {
  int enemy = 0;
  LayerMask player = 0;
  LayerMask crouch = 0;
};

// The controller every zombie shares: "State" 0 idle, 1 chase (walk or run by "MoveType"),
// 2 crouch; the attack on layer 1.
std::shared_ptr<AnimatorController> MakeZombieController();

// variant picks one of three bodies; scale 1 is an ordinary zombie, larger for the boss zombies.
// The zombie's fields and tuning come from the table (its defaults when none is given).
Enemy* BuildZombie(Scene& scene, const std::string& name, int variant, float scale, const ZombieLayers& layers,
                   const std::shared_ptr<AnimatorController>& controller, const ZombieTable& table = {});

}  // namespace gh
