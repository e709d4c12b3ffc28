#pragma once
// The game scene's console commands: kill_all (every living zombie takes a lethal hit) and
// hurt N (the player takes N damage). Registered while this component lives.
#include "platform/core/Object.h"

namespace gh {

class MyGameManager;
class PlayerGameManager;

class GameConsoleCommands : public Component {
 public:
  // Wired by the scene builder.
  MyGameManager* director = nullptr;
  PlayerGameManager* player = nullptr;

  void OnCreate() override;
  void OnDestroy() override;

 private:
  bool KillAll();
  bool Hurt(int damage);
};

}  // namespace gh
