#pragma once
// The build phase on the player: aiming at, claiming, carrying and setting down build blocks
// (never inside a restricted zone), the build countdown (180 s, skippable to its last 6 s),
// the 1.5 s fade, the 30 s start countdown that opens the gates, the boss countdown (120 s the
// first time, 135 s later, each followed by 20 s), the navmesh rebuild after blocks moved, and
// the reload animation speed of the equipped weapon. Console: skip_build, place_block.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/LevelHooks.h"
#include "persistence/SaveRecords.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace gh {

class Animator;
class AudioSource;
class Collider;
class ComplexBuildBlocks;
class FixedButton;
class Image;
class Inventory;
class Material;
class MeshRenderer;
class NavMeshSurface;
class TextLabel;
struct Sprite;

class BuilderController : public BuildPhaseControl {
 public:
  // The ray that aims at blocks reaches this far, on the blocks' layer only.
  static constexpr float kAimRange = 200.0f;
  static constexpr float kZoomStep = 0.05f;
  static constexpr float kCarrySmoothTime = 0.05f;
  static constexpr float kStartCountdown = 30.0f;
  static constexpr float kSkipTo = 6.0f;

  // ---- wired by the scene builder
  NavMeshSurface* NavSurface = nullptr;
  Transform* viewCamera = nullptr;
  LayerMask blockLayers = 0;  // the build blocks' layer(s)
  std::shared_ptr<Material> HighlightMaterial, RestrictedMaterial;
  const Sprite* lockSprite = nullptr;
  const Sprite* unlockSprite = nullptr;
  Image* lockImage = nullptr;
  Image* lockImageOnInfoStatusText = nullptr;
  FixedButton* zoomIn = nullptr;
  FixedButton* zoomOut = nullptr;
  TextLabel* BlockInfoStatusText = nullptr;  // its parent is the status panel
  TextLabel* timerText = nullptr;            // its grandparent is the timer panel
  std::vector<Collider*> CollidersToCheck;   // the restricted zones
  LevelFlow* LM = nullptr;
  // The boss countdown's two ends, wired by the scene builder (the wave director and the boss
  // sit above this folder): time is up for the boss (its crystal count decides), and the final
  // seconds are over, so the next wave starts.
  std::function<void()> onBossTimeUp;
  std::function<void()> onBossNextWave;
  AudioSource* CountAudio = nullptr;
  Animator* characterAnimator = nullptr;
  Inventory* inventory = nullptr;

  // ---- tuning
  std::string defaultText = "LOCK THIS OBJECT TO MOVE IT";
  std::string mineText = "OWNER : ME";
  std::string restrictedZoneText = "RESTRICTED AREA MOVE OBJECT";
  Color RedColor{0.92f, 0.22f, 0.18f, 1};
  Color GreenColor{0.35f, 0.9f, 0.4f, 1};
  Vec2 deltaSizeLarge{450, 50};
  Vec2 deltaSizeSmall{230, 50};
  Vec2 deltaSizeLargeXL{480, 50};
  float timer = 180;
  float innerTimeDelay = 1.5f;
  std::string Stext = "s";

  // ---- state
  std::shared_ptr<Material> pickedMaterial;
  MeshRenderer* lastPickedObject = nullptr;
  Collider* lastPickedCollider = nullptr;
  ComplexBuildBlocks* ComplexBlock = nullptr;
  bool isComplexBlockPicked = false;
  bool isPickedObjectComplex = false;
  bool resetMatCntd = false;
  bool isInRestrictedArea = false;
  float distance = 0;
  Vec3 refVel{0};
  Vec3 hitPointOffset{0};
  Vec3 lastRaycastedPosition{0};
  std::string timerFormatted;
  bool gameStarted = false;
  bool canTurnOnGateAnim = false;
  bool turnOffCountdown = false;
  bool innerTimerCounted = false;
  bool canFadeWhileDelay = false;
  bool alreadySkipped = false;
  bool canCountDownBoss = false;
  bool playCountWhileHiding = false;
  Animator* weaponAnimator = nullptr;
  WeaponDataPtr WData;

  void OnCreate() override;
  void OnEnable() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

  // Claim or set down the aimed block (the lock button and the L key).
  void LockSelection() override;
  // The skip button: the build phase ends 6 s later; nothing once the count sound has played.
  void SkipBTN();
  void ZoomInObject();
  void ZoomOutObject();
  // Adds the blocks' layer to the surface and rebuilds the changed navmesh tiles (traced with
  // its time in milliseconds).
  void BakeNavmeshSurface() override;
  // Lets the aimed block go: its own look back and its colliders solid.
  void ResetMaterial() override;
  void TurnOnCountDownTextBoss() override;
  void DoTimeSkipWhenDestroyedCrystalsEarlier();
  void UpdateAnimatorValuesOnWeaponChange();

  // Bounding-box tests against the restricted zones.
  bool isColliderInsideRestrictedArea(const Collider* c) const;
  bool DoesCollidersIntersectAny(const std::vector<Collider*>& colliders) const;
  static bool DoesColliderIntersectAny(const Collider* c, const std::vector<Collider*>& zones);
  static bool IsPositionInsideCollider(Vec3 pos, const Collider* c);

  // The block now aimed at or carried: its root object (none when nothing is aimed).
  SceneObject* AimedBlock() const;
  // Whether the aimed block touches a restricted zone now.
  bool AimedBlockRestricted() const;
  // "MM:SS" + suffix for a time in seconds (negative reads as 0).
  static void FormatTime(float seconds, std::string_view suffix, std::string& out);

 private:
  void CountDown();
  void CountDownBoss();
  void DetectObjectForMove();
  void CarryBlock();
  void ShowStatus(const std::string& text, Color color, Vec2 size);
  void ShowStatusPanel(bool on);
  void ShowTimerPanel(bool on);
  void SetBlockMaterial(const std::shared_ptr<Material>& m);
  void SetLockIcons(const Sprite* s);
  void SetBlockTriggers(bool trigger);
  void PlayCount();
  void RefreshTimerText(float t);
  Sequence ChangeReloadSpeed(float delay);
  bool PlaceBlock(std::string_view name, float x, float z);

  bool commandsRegistered_ = false;
  const void* watchedWeapon_ = nullptr;
};

}  // namespace gh
