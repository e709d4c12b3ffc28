#pragma once
// The game scene's build phase: the movable blocks and the restricted zones of builder.json, the
// builder (on an object of its own, so the level flow can park it while the screen is covered)
// and its HUD: the block status panel, the countdown panel, the lock, carry distance and skip
// buttons, and the HUD holder that switches them.
#include <vector>

#include "platform/core/Scene.h"

namespace gh {

class BuilderController;
class Button;
class Collider;
class LevelFlow;
class NavMeshSurface;
class UI_ObjectHolder;
struct BuilderTable;
struct PlayerRig;

struct BuilderSet {
  BuilderController* builder = nullptr;
  UI_ObjectHolder* holder = nullptr;
  Button* skip = nullptr;  // the skip button
  std::vector<SceneObject*> blocks;  // in the table's order
  std::vector<Collider*> zones;
};

// The blocks go into level->MapBuildObjectsToTurnOff and the arena's bunkers (objects named
// "Bunker*") into level->MapStaticBunkers. `touchControls` is the touch HUD's root (its buttons
// are the holder's action buttons).
BuilderSet BuildBuilderSet(Scene& s, const BuilderTable& table, SceneObject* canvas, SceneObject* touchControls,
                           const PlayerRig& rig, NavMeshSurface* surface, LevelFlow* level);

}  // namespace gh
