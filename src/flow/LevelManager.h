#pragma once
// Stages the game scene around the waves: the covered transition that ends the build phase
// (with the navigation rebuild, gates pushed aside), the gate opening that starts the first
// wave, the covered transitions around the boss, block switching, pause, and leaving the scene
// on unscaled time so that it works while the game is frozen.
#include <functional>
#include <vector>

#include "game/LevelHooks.h"
#include "platform/core/Callback.h"
#include "platform/core/Sequence.h"

namespace gh {

class AudioSource;
class CameraLook;
class CanvasGroup;
class Character;
class Component;
class NavMeshSurface;
class PauseOptions;
class TextLabel;
class Transform;
class UIDissolve;

class LevelManager : public LevelFlow {
 public:
  // Wired by the scene builder unless a default is given.
  Transform* leftGate = nullptr;
  Transform* rightGate = nullptr;
  float leftX = 0, rightX = 0;  // how far each gate slides along x (subtracted from its x)
  float zVal = 0.6f;            // how far the gates are pushed along z for the navigation rebuild
  float xVal = 0;               // driven as the 0.75 s timer of the rebuild
  float animDuration = 2.5f;    // seconds of the gate slide [Limit: >= 0]
  float timerZombie = 0;        // 0 while the 5 s before the first wave run, then 1
  AudioSource* As = nullptr;           // the earthquake
  AudioSource* ZombieSource = nullptr;  // the zombies' scream as the first wave starts
  int Layer = -1;  // "BoxColliderDetector", looked up on the first frame
  std::vector<SceneObject*> MapStaticObjects;
  BuildPhaseControl* BC = nullptr;       // the builder; null until it exists (then "not wired")
  ActionButtonGroups* holder = nullptr;  // the HUD holder's button groups; may be null likewise
  MineControl* PBC = nullptr;            // laser mines; may be null
  UIDissolve* UDE = nullptr;
  CanvasGroup* CG_Loading = nullptr;
  Character* playerChar = nullptr;
  Component* mvmntSCript = nullptr;
  CameraLook* camLook = nullptr;
  SceneObject* PauseMenuObject = nullptr;
  SceneObject* joystickOBject = nullptr;
  bool isPaused = false;
  TextLabel* waveTextPause = nullptr;
  // Where the builder is put while the screen is covered.
  Vec3 builderParking{64, -1.5f, 15};
  // Without a builder the rebuild falls back to this surface.
  NavMeshSurface* fallbackSurface = nullptr;
  // The options panel: an Escape that ends its key rebind does not also resume.
  PauseOptions* options = nullptr;
  // Until the scene has a builder, the level runs its countdown itself: after buildSeconds the
  // covered transition (skipped when 0: the navmesh is simply built), startSeconds later the
  // gates. Off when a builder is wired.
  bool runWithoutBuilder = false;
  float buildSeconds = 0, startSeconds = 0;
  // Without a builder the level runs the boss countdown itself, by the builder's rule and with its
  // boss_countdown trace, so the boss phase still ends. Its two ends, wired by the scene builder:
  // time is up for the boss (its crystal count decides), and the final 20 s are over (next wave).
  std::function<void()> onBossTimeUp;
  std::function<void()> onBossNextWave;
  float bossTime = BuildPhaseControl::kBossFirstSeconds;
  bool bossCounting = false;
  bool bossIsCompleted = false;
  bool bossIsKilledGivingPlayerTimeToHide = false;
  bool canSpawnNewWave = false;

  void DoFadeUDE() override;
  void GateAnim() override;
  void DoFadeForBoss(bool turnOnCountDownText) override;
  void SetBossTimeToTen() override;
  void SetAllUsedBuildBlocks(bool turnOn) override;
  void DisableAllUnusedBuildBlocks() override;
  void ActivateButtons() override;
  // The pause button and Escape: toggles pause; ignored while the screen is covered.
  void PauseGame();
  void LoadMainMenu();
  void LoadGameOnDead(SceneObject* objToTurnOff);
  // The navigation rebuild with the gates pushed aside.
  void GateBakePos();
  // A covered transition or a leave is under way.
  bool covered() const;

  // The level is leaving for another scene.
  bool leaving() const { return leaving_; }

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnAppPause(bool paused) override;
  void OnDestroy() override;

 private:
  void ShowOverlay(float location);
  void HideOverlay();
  void CoverThen(Callback<void()> covered);
  void HoldAndUncover();
  void LockPlayer(bool locked);
  void ParkBuilder();
  void FadeLoading(float to, float duration, bool hideAfter, bool unscaled);
  void RebuildNavigation();
  void StartLeaving(int sceneIndex, SceneObject* objToTurnOff);
  void NotWired(const char* field, const char* what);
  Sequence Leave(int sceneIndex);
  Sequence RunWithoutBuilder();
  Sequence FirstWaveAfterGates();
  void CountDownBoss();

  bool leaving_ = false;
  float scaleBeforePause_ = 1;
  bool joystickBeforePause_ = false;
  bool cursorLockedBeforePause_ = false;
};

}  // namespace gh
