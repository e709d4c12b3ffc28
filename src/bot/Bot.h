#pragma once
// The built-in player of --bot. It plays through the input service the way a person does, as
// one more input device: keys to walk and back off, mouse movement to turn toward the nearest
// living zombie (leading it), the fire button while the sights are on it, the aim button for far
// targets, the reload key when the magazine is empty and the wheel to the other weapon when one
// runs dry with zombies close. It never moves the player or deals damage itself. Panels are
// answered with a tap on their button, as a finger would: the death panel's "New game".
// Everything it reads is game state and the seeded random source, so a seeded run replays.
#include <string>

#include "platform/core/Object.h"
#include "platform/input/Input.h"

namespace gh {

class Button;
class CameraLook;
class Character;
class Enemy;
class MyGameManager;
class PlayerGameManager;

class Bot : public Component, public InputBackend {
 public:
  // ---- wiring (the scene builder)
  Character* character = nullptr;
  CameraLook* look = nullptr;
  MyGameManager* director = nullptr;
  PlayerGameManager* health = nullptr;
  Button* newGameButton = nullptr;  // the death panel's
  const Transform* car = nullptr;   // the arena's car, kept clear of; none: nothing to avoid

  // ---- tuning
  float keepDistance = 12;       // metres: closer than this it backs off [Limit: >= 0]
  float approachDistance = 28;   // metres: farther than this it walks toward the target
  float aimDistance = 16;        // metres: aims down the sights beyond this
  float switchDistance = 12;     // metres: a zombie this close makes a dry weapon a switch, not a reload
  float calmDistance = 25;       // metres: none this close: a half-empty magazine is reloaded
  float maxTurnSpeed = 540;      // degrees per second
  float turnGain = 0.6f;         // share of the remaining angle turned per frame [Range: 0..1]
  float fireCone = 0.4f;         // degrees off the aim point it still fires within, at least
  float aimHeight = 1.3f;        // metres above a zombie's feet, times its scale (the chest)
  float headDistance = 30;       // metres: nearer than this it aims for the head (a bigger hit)
  float fallbackProjectileSpeed = 400;  // m/s, for the lead when the held weapon tells none
  float panelDelay = 1.0f;       // seconds (unscaled) a panel is read before its button is tapped
  float stuckTime = 0.6f;        // seconds backing off without getting anywhere before it sidesteps
  float homeRadius = 3;          // metres from where it started that count as home
  // A zombie is fought until it falls (spread fire kills none); only one this close, with the
  // target at least twice as far, takes over.
  float dangerDistance = 3;      // metres
  float carClearance = 7;        // metres: the car this close is walked away from first

  // What the bot wants this frame, for tests and the trace.
  const Enemy* target() const { return target_; }

  // InputBackend: decides from the last frame's state and sends this frame's input.
  void Poll(InputEvents& events) override;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  enum Key { kForward, kBack, kLeft, kRight, kFire, kAim, kReload, kJump, kKeyCount };
  void Hold(InputEvents& ev, Key k, bool down);
  void Tap(InputEvents& ev, Key k);
  void ReleaseAll(InputEvents& ev);
  void Look(InputEvents& ev, Vec3 at, float dt);
  void Move(InputEvents& ev, float distance, Vec3 target, float dt);
  // The car near: walks straight away from it (true), whatever else it wanted.
  bool KeepClearOfCar(InputEvents& ev);
  void Weapons(InputEvents& ev, float distance);
  bool AnswerPanels(InputEvents& ev);
  // Where to put the sights on the target this frame, led for the held weapon's shot, and the
  // angle around it (degrees) that still hits.
  Vec3 AimPoint(Vec3 eye, float distance, float* cone) const;
  // Nothing but the target on the sight line from the eye along the view within `reach`.
  bool ClearShot(Vec3 eye, float reach) const;

  int codes_[kKeyCount] = {};
  bool held_[kKeyCount] = {};
  long long tapFrame_[kKeyCount] = {};
  long long frame_ = 0;
  long long wheelFrame_ = -10;
  Enemy* target_ = nullptr;
  Vec3 targetLast_{0};
  Vec3 targetVelocity_{0};
  Vec2 pendingTurn_{0};  // degrees sent last frame that the view has not shown yet
  Vec3 home_{0};
  bool homeSet_ = false;
  // Backing off: where it stood when the check began, how long, and the side step.
  Vec3 stuckFrom_{0};
  float stuckClock_ = 0;
  float sidestep_ = 0;  // seconds left
  bool sidestepRight_ = false;
  // A panel seen since (unscaled seconds), and its button's path.
  float panelSeen_ = -1;
  bool panelAnswered_ = false;
  std::string newGamePath_;
  bool registered_ = false;
};

}  // namespace gh
