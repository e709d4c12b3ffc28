/*
 * Registers names for layers 8 to 18 through the header's constants, so each number stays paired
 * with its name; layer 2, IgnoreRaycast, is not named here.
 */
#include "game/GameLayers.h"

namespace gh::GameLayer {

void NameAll() {
  Layers::SetName(Ground, "Ground");
  Layers::SetName(Wall, "Wall");
  Layers::SetName(Player, "Player");
  Layers::SetName(Enemy, "Enemy");
  Layers::SetName(Gate, "Gate");
  Layers::SetName(LowObstacle, "LowObstacle");
  Layers::SetName(Obstacle, "Obstacle");
  Layers::SetName(Weapon, "Weapon");
  Layers::SetName(BoxColliderDetector, "BoxColliderDetector");
  Layers::SetName(BuildBlock, "BuildBlock");
  Layers::SetName(Projectile, "Projectile");
}

}  // namespace gh::GameLayer
