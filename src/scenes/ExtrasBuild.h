#pragma once
// The arena's combat extras: the explosives' pools (rockets, launcher shells, hand grenades,
// big explosions), the power-up buttons with their draining counters, the bazooka notice and the
// terminator's vignette, the laser mines' button and pool, and the drone.
#include "platform/core/Object.h"

namespace gh {

class Button;
class DroneController;
class MyGameManager;
class MyPooler;
class PlantBombController;
struct PlayerRig;
struct PowerUpsTable;

struct ExtrasParts {
  MyPooler* pooler = nullptr;
  MyGameManager* director = nullptr;
  SceneObject* hud = nullptr;  // shown in both input modes
  const PlayerRig* rig = nullptr;
  class PlayerGameManager* health = nullptr;
  bool touch = false;
  class Image* vignette = nullptr;  // the terminator's screen edge, behind the HUD
};

struct ExtrasSet {
  SceneObject* perks = nullptr;      // the power-up buttons
  SceneObject* plantButton = nullptr;
  PlantBombController* mines = nullptr;
  DroneController* drone = nullptr;
};

// Before the pools fill (the first frame).
void SetExplosivePools(MyPooler& pooler, const PowerUpsTable& table, int playerLayer);
ExtrasSet BuildExtras(Scene& s, const ExtrasParts& parts, const PowerUpsTable& table);

}  // namespace gh
