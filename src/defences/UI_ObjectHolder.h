#pragma once
// The on-screen button groups the phases switch: the fight's action buttons, the builder's
// buttons and the countdown panel. One instance per scene (a second destroys its own object).
#include "game/LevelHooks.h"

namespace gh {

class UI_ObjectHolder : public ActionButtonGroups {
 public:
  static inline UI_ObjectHolder* Instance = nullptr;

  // Wired by the scene builder; any may be none (keyboard play has no touch buttons).
  SceneObject* Fire = nullptr;
  SceneObject* Reload = nullptr;
  SceneObject* Zoom = nullptr;
  SceneObject* Inspect = nullptr;
  SceneObject* Grenade = nullptr;
  SceneObject* Jump = nullptr;
  SceneObject* Crouch = nullptr;
  SceneObject* ZoomIn = nullptr;
  SceneObject* ZoomOut = nullptr;
  SceneObject* LockUnclock = nullptr;
  SceneObject* Timer = nullptr;
  SceneObject* SwitchGun = nullptr;
  SceneObject* skipButton = nullptr;
  SceneObject* healthUI = nullptr;
  SceneObject* PerksPanel = nullptr;
  SceneObject* PlantBomb = nullptr;
  SceneObject* PauseButton = nullptr;

  void OnCreate() override;
  void OnStart() override;

  void TurnActionButtons(bool on) override;
  void TurnBuilderButtons(bool on) override;
  void TurnTimer(bool on) override;
};

}  // namespace gh
