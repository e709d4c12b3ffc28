#pragma once
// The game scene's staging: the level manager with the gates, the dissolve overlay and the
// loading cover, the camera shake rig, the display fit, the pause button and the pause menu with
// its options.
#include "platform/core/Scene.h"

namespace gh {

class LevelManager;
class NavMeshSurface;
struct ArenaLevel;
struct PlayerRig;
struct PlayerLookTable;

struct LevelFlowParts {
  SceneObject* canvas = nullptr;    // the UI root; the overlays go on top of what it holds
  SceneObject* hud = nullptr;       // the pause button goes here
  SceneObject* joystick = nullptr;  // hidden while paused
  SceneObject* gateLeft = nullptr;
  SceneObject* gateRight = nullptr;
  NavMeshSurface* surface = nullptr;  // rebuilt until the builder does it
  Vec3 screamAt{0};                   // where the first wave's scream comes from
};

LevelManager* BuildLevelFlow(Scene& s, const LevelFlowParts& parts, const PlayerRig& rig, const ArenaLevel& level,
                             const PlayerLookTable& look);

}  // namespace gh
