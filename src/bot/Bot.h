#pragma once
// The built-in player of --bot. It plays through the input service the way a person does, as
// one more input device: keys to walk off round the arena (the way the navmesh leaves open) and
// to turn and run when one gets too close, mouse movement to turn toward the nearest
// living zombie (leading it), the fire button while the sights are on it, the aim button for far
// targets, the reload key when the magazine is empty and the wheel to the other weapon when one
// runs dry with zombies close. It never moves the player or deals damage itself. Panels are
// answered with a tap on their button, as a finger would: the death panel's "New game", the
// level-up panel's "More damage" tier or its tap-to-continue layer.
// Everything it reads is game state and the seeded random source, so a seeded run replays.
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/input/Input.h"

namespace gh {

class BossAnimation;
class BuilderController;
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
  SceneObject* levelPanel = nullptr;  // the level-up panel
  std::vector<Button*> tierButtons;   // its tiers 1, 2, 3
  Button* continueButton = nullptr;   // its tap-to-continue layer
  // The build phase (BotBuild.cpp): the builder, and its skip button, tapped when the blocks stand.
  BuilderController* builder = nullptr;
  Button* skipButton = nullptr;
  int blocksToPlace = 2;
  const Transform* car = nullptr;   // the arena's car, kept clear of; none: nothing to avoid
  // The boss creature (BotBoss.cpp): its briefing is continued, its crystals shot, its beams and
  // meteor marks walked away from.
  BossAnimation* boss = nullptr;

  // ---- tuning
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
  float homeRadius = 3;          // metres from where it started that count as home
  // Moving. Zombies run faster than it walks (and slower than it runs), so it walks the freest
  // way off while it fires, circling the middle of the arena instead of backing into a wall, and
  // turns and runs to open a gap when one gets this close with no reload under way.
  float retreatDistance = 22;    // metres: a zombie nearer than this and it walks off
  float approachDistance = 40;   // metres: none nearer than this and it walks toward its target
  float runBelow = 2.6f;         // metres
  float fightAbove = 8;          // metres: the run ends once the nearest is this far...
  float maxRunTime = 2.5f;       // seconds: ...or after this long
  float probeDistance = 6;       // metres of navmesh looked along each way it could walk
  float orbitRadius = 18;        // metres from where it started (open ground) it circles at
  // A zombie is fought until it falls (spread fire kills none); only one this close, with the
  // target at least twice as far, takes over.
  float dangerDistance = 3;      // metres
  float carClearance = 7;        // metres: the car this close is walked away from first
  // Extras: a grenade goes to a target this far off with this many zombies round it.
  float grenadeMin = 6, grenadeMax = 16;  // metres
  int grenadeCrowd = 3;
  float crowdRadius = 5;         // metres round the target
  float terminatorBelow = 60;    // health under which the terminator comes first

  // What the bot wants this frame, for tests and the trace.
  const Enemy* target() const { return target_; }

  // InputBackend: decides from the last frame's state and sends this frame's input.
  void Poll(InputEvents& events) override;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  enum Key { kForward, kBack, kLeft, kRight, kFire, kAim, kReload, kJump, kRun, kGrenade, kKeyCount };
  void Hold(InputEvents& ev, Key k, bool down);
  void Tap(InputEvents& ev, Key k);
  void ReleaseAll(InputEvents& ev);
  void Look(InputEvents& ev, Vec3 at, float dt);
  void Move(InputEvents& ev, float distance, Vec3 target, float dt);
  // The way it would most like to go (world, flat, unit): off from the zombies, nearer ones
  // counting more, and around the arena's middle.
  Vec3 WayOff(Vec3 me);
  // How good walking along `dir` is: toward `want`, over open navmesh, clear of zombies.
  float WayScore(Vec3 me, Vec3 dir, Vec3 want) const;
  enum class Mode { Fight, Run, Home };
  void SetMode(Mode m, Vec3 me, float nearest);
  // The car near: walks straight away from it (true), whatever else it wanted.
  bool KeepClearOfCar(InputEvents& ev);
  void Weapons(InputEvents& ev, float distance);
  bool AnswerPanels(InputEvents& ev);
  bool AnswerLevelPanel(InputEvents& ev);
  // The build phase: claims blocks, carries them onto the zombies' way in, sets them down and
  // taps skip. False once the phase is over (or without a builder): the fight's code runs.
  bool PlayBuildPhase(InputEvents& ev, float dt);
  // The boss phase (BotBoss.cpp): the briefing continued, then the crystals shot while it keeps
  // out of the beams and the meteor marks. False when no boss phase runs or zombies are left.
  bool PlayBoss(InputEvents& ev, float dt);
  // Where to put the sights on the target this frame, led for the held weapon's shot, and the
  // angle around it (degrees) that still hits.
  Vec3 AimPoint(Vec3 eye, float distance, float* cone) const;
  // Nothing but the target on the sight line from the eye along the view within `reach`.
  bool ClearShot(Vec3 eye, float reach) const;
  // The extras (BotExtras.cpp): taps a power-up button it can pay for, and throws a grenade into
  // a crowd round its target.
  void Extras(InputEvents& ev, float distance);
  bool TapPerk(Button* b, bool available, std::string_view name);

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
  Mode mode_ = Mode::Home;
  bool modeTraced_ = false;
  float runClock_ = 0;
  Vec3 runWay_{0, 0, 1};
  int lastKeys_ = -1;      // the key combination walked last frame (index into the eight ways)
  float orbitSign_ = 1;    // which way round the middle it circles
  // A panel seen since (unscaled seconds), and its button's path.
  float panelSeen_ = -1;
  bool panelAnswered_ = false;
  std::string newGamePath_;
  float bossSeen_ = -1;
  float bossStrafe_ = 1;  // which way it steps off a line about to be swept
  Vec3 bossLast_{0};
  bool bossAnswered_ = false;
  float levelSeen_ = -1;
  bool levelAnswered_ = false;
  bool registered_ = false;
  struct BuildPlay {
    enum Stage { kPick, kApproach, kCarry, kHome, kDone } stage = kPick;
    int placed = 0;
    SceneObject* block = nullptr;
    float aimHeight = 0;
    float clock = 0;      // seconds in this stage
    bool lockHeld = false;
    long long lockFrame = -10;
  };
  BuildPlay build_;
  float nextPerk_ = 0;  // unscaled seconds: the next look at the power-ups
  // The boss's attack as the bot reads it (BotBoss.cpp): when it starts, and where the player
  // stood when the boss took its aim (the lines are laid through that spot).
  struct BossRead {
    int attack = 0;
    float attackAt = -1;  // game time the attack began (or will, after its wind-up)
    bool aimed = false;   // `aimedAt` taken
    Vec3 aimedAt{0};
    bool secondAimed = false;  // the sweep's second pass: the player's z 4 s in
    float secondZ = 0;
    static constexpr int kMarks = 16;
    Vec3 markAt[kMarks] = {};
    float markSince[kMarks] = {};  // game time each meteor mark was put where it is
    bool markOn[kMarks] = {};
    Vec3 runWay{0};  // the way it runs off, kept while it stays good
  };
  BossRead bossRead_;
  // Reads the boss's state into bossRead_.
  void ReadBoss();
  // How badly the beams and meteors it can foresee would come at the body over the next seconds
  // (0: never nearer than it wants) if it goes along `dir` at firstSpeed for firstFor seconds,
  // then at thenSpeed, no farther than `open` metres.
  float BossClearance(Vec3 me, Vec3 dir, float firstSpeed, float firstFor, float thenSpeed, float open) const;
};

}  // namespace gh
