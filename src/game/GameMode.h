#pragma once
// What the player's parts need of the game's staging without reaching up to the wave director:
// the input mode it chose, and the notice it shows when a launcher is not ready. The director
// fills and subscribes; the character reads and raises. One per scene.
#include "game/EventList.h"
#include "platform/core/Scene.h"

namespace gh {

class GameMode : public SceneService {
 public:
  explicit GameMode(Scene&) {}
  static GameMode& Of(Scene& s) { return s.Service<GameMode>(); }

  // On-screen controls (true) or keyboard and mouse (false); the director's touchControlls.
  bool touchControlls = true;
  // A bazooka that may not fire was asked to: fade its cooldown notice in and out.
  EventList<void()> bazookaCooldownNotice{"bazookaCooldownNotice"};
  // The held weapon changed half a second ago: refresh the weapon level label.
  EventList<void()> weaponLevelLabel{"weaponLevelLabel"};
};

}  // namespace gh
