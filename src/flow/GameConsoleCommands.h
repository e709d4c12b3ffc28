#pragma once
// The game scene's console commands: kill_all (every living zombie takes a lethal hit) and
// hurt N (the player takes N damage), god on|off (the player takes no damage), status (a trace
// line and a console line with where the player is and what it is doing), give_weapon ID (adds
// the weapon to the inventory and takes it out), ammo (fills every weapon's magazine), zombies
// (a trace line per zombie in the arena with where it stands), wake_boss (the boss creature wakes),
// crystals N (all boss crystals but N take a lethal hit), continue (taps the boss briefing's
// continue button). Registered while this component lives.
#include "platform/core/Object.h"

namespace gh {

class Character;
class MyGameManager;
class PlayerGameManager;

class GameConsoleCommands : public Component {
 public:
  // Wired by the scene builder.
  MyGameManager* director = nullptr;
  PlayerGameManager* player = nullptr;
  Character* character = nullptr;  // optional: status needs it

  void OnCreate() override;
  void OnDestroy() override;

 private:
  bool KillAll();
  bool Hurt(int damage);
  bool Status();
  bool GiveWeapon(int id);
  bool FillAmmo();
  bool TraceZombies();
  bool LeaveCrystals(int keep);
};

}  // namespace gh
