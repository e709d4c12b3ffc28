#pragma once
// What the game's parts announce to each other, one list per event, one set per scene. Zombies,
// weapons and defences raise; the wave director and the player's health subscribe in OnCreate.
// Raising with nobody subscribed does nothing, as a scene without a director should.
#include <string_view>

#include "game/EventList.h"
#include "platform/core/Scene.h"

namespace gh {

class GameEvents : public SceneService {
 public:
  explicit GameEvents(Scene&) {}
  // The scene's event lists, created on first use (at build time: subscribers and raisers
  // both fetch them in OnCreate).
  static GameEvents& Of(Scene& s) { return s.Service<GameEvents>(); }

  // A zombie's blow lands on the player (damage >= 0).
  EventList<void(int damage)> playerStruck{"playerStruck"};
  // Anything else hurts the player (a boss beam, a meteor): source names it for the trace, a
  // string that outlives the call.
  EventList<void(int damage, std::string_view source)> playerStruckBy{"playerStruckBy"};
  // A hit hurt something Damageable, before the damage is taken off (damage >= 0).
  EventList<void(int damage)> damageDealt{"damageDealt"};
  // A shot struck a zombie, the boss, a crystal, a target or a barrel: the hit cross flashes
  // with the last damage dealt.
  EventList<void()> hitConfirmed{"hitConfirmed"};
  // A dead zombie has been restored and hidden: the wave director counts it as killed.
  EventList<void()> zombieReset{"zombieReset"};
  // The player's health took a blow from any source; hp is what is left (0: the blow killed).
  EventList<void(int damage, int hp)> playerHurt{"playerHurt"};
  // A wave began with this many zombies to kill.
  EventList<void(int wave, int zombies)> waveStarted{"waveStarted"};
  // Points were given at a place in the world. Nothing raises it yet: the kill rewards will, and
  // the HUD's floating points subscribe then.
  EventList<void(int points, Vec3 where)> pointsGiven{"pointsGiven"};
  // Something below the wave director spent points (a laser mine): the points label catches up.
  EventList<void()> pointsChanged{"pointsChanged"};
};

}  // namespace gh
