/*
 * Drives the build phase from one update per frame. Boss time is counted first, then the build
 * countdown, and until the fade a ray from the view picks a block or the carried one follows the
 * view. The aim state (lastPickedObject, ComplexBlock, lastPickedCollider, pickedMaterial) is
 * shared by aiming, claiming, carrying and the place_block command, so its parts must change
 * together. LockSelection switches between claiming and setting down, and a claim moves the block
 * from one list of LM to the other. The countdown passes zero twice, first to end the building and
 * then to open the gates.
 */
#include "defences/BuilderController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "defences/ComplexBuildBlocks.h"
#include "game/GameLayers.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/core/Console.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "player/Inventory.h"
#include "player/TouchControls.h"
#include "weapons/Attachments.h"
#include "weapons/Weapon.h"

namespace gh {
namespace {

// Rounded to the nearest whole second, halves to even (the default rounding mode).
int RoundHalfEven(float t) { return static_cast<int>(std::nearbyint(t)); }

// Null when the label is unset or has no parent, so callers test the result.
SceneObject* StatusPanelOf(const TextLabel* t) {
  Transform* p = t ? t->transform().parent() : nullptr;
  return p ? p->object() : nullptr;
}

SceneObject* TimerPanelOf(const TextLabel* t) {
  Transform* p = t ? t->transform().parent() : nullptr;
  p = p ? p->parent() : nullptr;
  return p ? p->object() : nullptr;
}

// Removes the first match and keeps the order of the rest; false means o was not in the list.
bool Erase(std::vector<SceneObject*>& list, SceneObject* o) {
  auto it = std::find(list.begin(), list.end(), o);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// Keeps the list free of duplicates, so a block claimed, set down and claimed again is listed
// once.
void AddOnce(std::vector<SceneObject*>& list, SceneObject* o) {
  if (std::find(list.begin(), list.end(), o) == list.end()) list.push_back(o);
}

// What a hit collider belongs to: a simple block (its own mesh renderer) or a complex block
// (the parent's ComplexBuildBlocks). Neither for anything else on the blocks' layer.
struct AimedBlockParts {
  MeshRenderer* mesh = nullptr;
  // Set only together with mesh, so a null mesh is enough to tell that no block was hit.
  ComplexBuildBlocks* complex = nullptr;
};

AimedBlockParts PartsOf(const Collider* c) {
  AimedBlockParts parts;
  if (!c) return parts;
  // A renderer on the collider's own object wins, and the parent is then not looked at.
  if (auto* mr = c->GetComponent<MeshRenderer>()) {
    parts.mesh = mr;
    return parts;
  }
  Transform* parent = c->transform().parent();
  if (!parent) return parts;
  // A complex block without its mesh is treated as no block, since the aim is remembered by mesh
  // renderer.
  if (auto* cb = parent->object()->GetComponent<ComplexBuildBlocks>(); cb && cb->myMesh) {
    parts.complex = cb;
    parts.mesh = cb->myMesh;
  }
  return parts;
}

}  // namespace

void BuilderController::OnCreate() {
  Require(NavSurface, "NavSurface");
  Require(viewCamera, "viewCamera");
  Require(LM, "LM");
  Require(BlockInfoStatusText, "BlockInfoStatusText");
  Require(timerText, "timerText");
  Require(CountAudio, "CountAudio");
  Console::Register("skip_build", "skip_build: the build phase ends 6 s from now (as the skip button)",
                    [this](const Console::Args& a) {
                      if (!a.empty()) {
                        Console::Error("skip_build: takes no arguments");
                        return false;
                      }
                      if (alreadySkipped) Console::Print("skip_build: the count has started already");
                      SkipBTN();
                      return true;
                    });
  Console::Register("place_block", "place_block NAME X Z: claims the build block, carries it to (X, Z) and sets it down",
                    [this](const Console::Args& a) {
                      float x = 0, z = 0;
                      // The count is tested first, so a[1] and a[2] are read only when there are
                      // three arguments.
                      if (a.size() != 3 || !Console::ParseFloat(a[1], x, -1000, 1000) ||
                          !Console::ParseFloat(a[2], z, -1000, 1000)) {
                        Console::Error("place_block: expected a block name and two numbers");
                        return false;
                      }
                      return PlaceBlock(a[0], x, z);
                    });
  // OnDestroy unregisters only when this is set, so a component that never got this far does not
  // remove commands it did not add.
  commandsRegistered_ = true;
}

void BuilderController::OnDestroy() {
  if (!commandsRegistered_) return;
  Console::Unregister("skip_build");
  Console::Unregister("place_block");
}

// Enabling alone leaves watchedWeapon_ as it was, so the watch in OnUpdate would not notice it;
// the speeds are sent again here.
void BuilderController::OnEnable() { UpdateAnimatorValuesOnWeaponChange(); }

void BuilderController::OnStart() {
  // Room for the longest status and the countdown text, so the frames that change them only copy.
  timerFormatted.reserve(16);
  ShowStatusPanel(false);
  RefreshTimerText(timer);
  Trace::Emit(TraceEvents::BuildPhase, {{"stage", "building"}, {"remaining", timer}});
}

// The early returns decide what still runs: the weapon watch and the boss countdown go on after
// the gates have opened, while the keys, zoom and aiming stop as soon as the fade begins.
void BuilderController::OnUpdate() {
  // A weapon change refreshes the reload speeds (the inventory tells nobody, so it is watched).
  if (inventory && inventory->GetEquipped() != watchedWeapon_) {
    watchedWeapon_ = inventory->GetEquipped();
    UpdateAnimatorValuesOnWeaponChange();
  }
  if (canCountDownBoss) CountDownBoss();
  if (turnOffCountdown) return;
  CountDown();
  if (canFadeWhileDelay) {
    // ResetMaterial must run before the flag is set, because the flag turns it into a no-op.
    ResetMaterial();
    resetMatCntd = true;
    ShowStatusPanel(false);
    return;
  }
  if (Input::GetKeyDown("l")) LockSelection();
  const bool inHeld = zoomIn && zoomIn->Pressed;
  const bool outHeld = zoomOut && zoomOut->Pressed;
  // The step is per frame, not per second. Key o together with the held zoom-in button comes on
  // top of ZoomInObject, so distance grows by 0.1 a frame instead of 0.05.
  if (Input::GetKey("o") && inHeld) distance += kZoomStep;
  if (Input::GetKey("p") && outHeld) distance -= kZoomStep;
  if (inHeld) ZoomInObject();
  if (outHeld) ZoomOutObject();
  if (Input::GetKeyDown("b")) BakeNavmeshSurface();
  DetectObjectForMove();
}

// ---- countdowns

void BuilderController::CountDown() {
  // At the first zero the building ends and the timer is held at 0 while innerTimeDelay runs for
  // 1.5 s. The timer then restarts at 30 with gameStarted set, and its second zero opens the gates
  // and ends the counting.
  const float dt = Time::deltaTime();
  timer -= dt;
  // True from 5.5 to 6.5 s. The first such frame plays the count and sets alreadySkipped; the
  // others return at once, so the text stands still for about a second. After SkipBTN the flag is
  // already set, which prevents a second sound.
  if (RoundHalfEven(timer) == 6) {
    if (alreadySkipped) return;
    alreadySkipped = true;
    PlayCount();
  }
  if (timer <= 0) {
    timer = 0;
    innerTimeDelay -= dt;
    // innerTimeDelay keeps falling below zero, so innerTimerCounted is what stops the 30 s
    // countdown from starting again at its own end.
    if (innerTimeDelay <= 0 && !innerTimerCounted) {
      innerTimerCounted = true;
      timer = kStartCountdown;
      gameStarted = true;
      // Cleared so that the count sounds again near the end of this countdown, and so that SkipBTN
      // works on it too.
      alreadySkipped = false;
      Trace::Emit(TraceEvents::BuildPhase, {{"stage", "start_countdown"}, {"remaining", timer}});
    }
    if (gameStarted) {
      // Still false on the frame that starts the 30 s countdown, so that pass only sets it; the
      // gates wait for the next zero.
      if (canTurnOnGateAnim) {
        if (LM) {
          if (SceneObject* q = LM->quadDark) q->SetActive(true);
          if (SceneObject* w = LM->waveCounterObject) w->SetActive(true);
        }
        Trace::Emit(TraceEvents::BuildPhase, {{"stage", "gates"}, {"remaining", 0.0f}});
        if (LM) LM->GateAnim();
        turnOffCountdown = true;
        ShowTimerPanel(false);
      } else {
        canTurnOnGateAnim = true;
      }
    } else if (!canTurnOnGateAnim && !canFadeWhileDelay) {
      // Stays set, so this branch runs once, and OnUpdate lets the block go in the same frame,
      // after the lists have been settled here.
      canFadeWhileDelay = true;
      Trace::Emit(TraceEvents::BuildPhase, {{"stage", "ended"}, {"remaining", 0.0f}});
      if (LM) {
        LM->DoFadeUDE();
        // A block carried inside a restricted zone counts as never claimed.
        SceneObject* carried = isLockedSelection ? AimedBlock() : nullptr;
        if (carried && (isInRestrictedArea || AimedBlockRestricted())) {
          Erase(LM->MapBuildObjectsUsed, carried);
          AddOnce(LM->MapBuildObjectsToTurnOff, carried);
        }
        LM->DisableAllUnusedBuildBlocks();
      }
      return;
    }
  }
  RefreshTimerText(timer);
}

void BuilderController::CountDownBoss() {
  bossTime -= Time::deltaTime();
  // The time-up branch below or DoTimeSkipWhenDestroyedCrystalsEarlier sets the two flags, so this
  // runs when the final 20 s have passed and not when the boss's own time runs out.
  if (bossTime <= 0 && bossIsCompleted && canSpawnNewWave) {
    canSpawnNewWave = canCountDownBoss = bossIsCompleted = bossIsKilledGivingPlayerTimeToHide = playCountWhileHiding = false;
    ShowTimerPanel(false);
    if (LM)
      if (SceneObject* w = LM->waveCounterObject) w->SetActive(true);
    // Refilled now, because TurnOnCountDownTextBoss starts the count without setting a time.
    bossTime = kBossLaterSeconds;
    Trace::Emit(TraceEvents::BossCountdown, {{"stage", "next_wave"}, {"remaining", bossTime}});
    if (onBossNextWave) onBossNextWave();
    return;
  }
  if (bossTime <= 0 && !bossIsKilledGivingPlayerTimeToHide) {
    bossTime = kBossFinalSeconds;
    bossIsCompleted = bossIsKilledGivingPlayerTimeToHide = canSpawnNewWave = true;
    Trace::Emit(TraceEvents::BossCountdown, {{"stage", "time_up"}, {"remaining", bossTime}});
    if (onBossTimeUp) onBossTimeUp();
  }
  // The next-wave branch clears playCountWhileHiding, so the count sounds once per boss countdown
  // although the time can pass 6 s twice, before and after time-up.
  if (RoundHalfEven(bossTime) == 6 && !playCountWhileHiding) {
    PlayCount();
    playCountWhileHiding = true;
  }
  RefreshTimerText(bossTime);
}

void BuilderController::SkipBTN() {
  if (alreadySkipped) return;
  // Set before CountDown next sees a timer near 6, which would otherwise play the count a second
  // time.
  alreadySkipped = true;
  timer = kSkipTo;
  PlayCount();
  // Shown at once: the frames that round to 6 do not refresh the text.
  RefreshTimerText(timer);
  Trace::Emit(TraceEvents::BuildPhase, {{"stage", "skipped"}, {"remaining", timer}});
}

void BuilderController::TurnOnCountDownTextBoss() {
  canCountDownBoss = true;
  ShowTimerPanel(true);
  if (LM)
    if (SceneObject* w = LM->waveCounterObject) w->SetActive(false);
  Trace::Emit(TraceEvents::BossCountdown, {{"stage", "started"}, {"remaining", bossTime}});
}

// Puts the countdown in the same state as time-up, but without calling onBossTimeUp. While
// canCountDownBoss is set, the next wave follows when these 20 s run out.
void BuilderController::DoTimeSkipWhenDestroyedCrystalsEarlier() {
  bossTime = kBossFinalSeconds;
  bossIsCompleted = bossIsKilledGivingPlayerTimeToHide = canSpawnNewWave = true;
}

void BuilderController::PlayCount() {
  if (CountAudio && CountAudio->clip()) CountAudio->PlayOneShot(CountAudio->clip());
  Trace::Emit(TraceEvents::CountSound, {{"boss", canCountDownBoss}});
}

void BuilderController::FormatTime(float seconds, std::string_view suffix, std::string& out) {
  // Fractions are cut off, not rounded: 65.9 with the suffix s gives 01:05s.
  const int total = seconds > 0 ? static_cast<int>(seconds) : 0;
  char buf[32];
  // The suffix is passed with an explicit length, because a string_view need not end in a zero
  // byte; at most 8 characters of it are used.
  const int n = std::snprintf(buf, sizeof buf, "%02d:%02d%.*s", total / 60, total % 60,
                              static_cast<int>(std::min<std::size_t>(suffix.size(), 8)), suffix.data());
  // snprintf returns the length it wanted to write, or a negative number on error, so n is clamped
  // to what buf can hold.
  out.assign(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

void BuilderController::RefreshTimerText(float t) {
  FormatTime(t, Stext, timerFormatted);
  // The label is written only when the shown text changes, not on each frame.
  if (timerText && timerText->text != timerFormatted) timerText->text = timerFormatted;
}

// ---- blocks

SceneObject* BuilderController::AimedBlock() const {
  // isPickedObjectComplex would not do here: DetectObjectForMove clears it while the same complex
  // block is still aimed at.
  if (isComplexBlockPicked && ComplexBlock) return ComplexBlock->object();
  return lastPickedObject ? lastPickedObject->object() : nullptr;
}

bool BuilderController::AimedBlockRestricted() const {
  if (isComplexBlockPicked && ComplexBlock) return DoesCollidersIntersectAny(ComplexBlock->allColliders);
  return lastPickedCollider && isColliderInsideRestrictedArea(lastPickedCollider);
}

bool BuilderController::isColliderInsideRestrictedArea(const Collider* c) const {
  return DoesColliderIntersectAny(c, CollidersToCheck);
}

bool BuilderController::DoesCollidersIntersectAny(const std::vector<Collider*>& colliders) const {
  for (const Collider* c : colliders)
    if (DoesColliderIntersectAny(c, CollidersToCheck)) return true;
  return false;
}

bool BuilderController::DoesColliderIntersectAny(const Collider* c, const std::vector<Collider*>& zones) {
  if (!c) return false;
  const Bounds b = c->bounds();
  // A null or inactive zone blocks nothing. Only the boxes are compared, so a block can be refused
  // before the shapes themselves touch.
  for (const Collider* z : zones)
    if (z && z->object()->activeInHierarchy() && b.Intersects(z->bounds())) return true;
  return false;
}

bool BuilderController::IsPositionInsideCollider(Vec3 pos, const Collider* c) { return c && c->bounds().Contains(pos); }

void BuilderController::SetBlockMaterial(const std::shared_ptr<Material>& m) {
  if (!lastPickedObject || !m) return;
  // Only slot 0 changes, so pickedMaterial has just that one material to remember. A null m was
  // turned away above and leaves the block as it is.
  if (lastPickedObject->materials.empty()) lastPickedObject->materials.push_back(m);
  else lastPickedObject->materials[0] = m;
}

void BuilderController::SetLockIcons(const Sprite* s) {
  if (lockImage) lockImage->sprite = s;
  if (lockImageOnInfoStatusText) lockImageOnInfoStatusText->sprite = s;
}

// A complex block has no lastPickedCollider, so its own collider list is switched instead.
void BuilderController::SetBlockTriggers(bool trigger) {
  if (isComplexBlockPicked && ComplexBlock) ComplexBlock->DisableColliders(trigger);
  else if (lastPickedCollider) lastPickedCollider->SetTrigger(trigger);
}

void BuilderController::ShowStatusPanel(bool on) {
  if (SceneObject* p = StatusPanelOf(BlockInfoStatusText); p && p->activeSelf() != on) p->SetActive(on);
}

void BuilderController::ShowTimerPanel(bool on) {
  if (SceneObject* p = TimerPanelOf(timerText)) p->SetActive(on);
}

void BuilderController::ShowStatus(const std::string& text, Color color, Vec2 size) {
  if (!BlockInfoStatusText) return;
  if (BlockInfoStatusText->text != text) BlockInfoStatusText->text = text;
  BlockInfoStatusText->color = color;
  if (lockImageOnInfoStatusText) lockImageOnInfoStatusText->color = color;
  if (auto* r = BlockInfoStatusText->GetComponent<UiRect>()) r->sizeDelta = size;
}

void BuilderController::ResetMaterial() {
  // Nothing to do once building is over or while nothing is aimed at, so it may be called on each
  // frame without a hit.
  if (resetMatCntd || !lastPickedObject) return;
  // The look and the colliders go back while the aim pointers still stand; with these cleared
  // first there would be nothing to restore.
  SetBlockMaterial(pickedMaterial);
  SetBlockTriggers(false);
  ComplexBlock = nullptr;
  isComplexBlockPicked = isPickedObjectComplex = false;
  lastPickedObject = nullptr;
  lastPickedCollider = nullptr;
  // The block is let go: nothing is carried any more, and the next aim is tested afresh even
  // along the same direction.
  isLockedSelection = false;
  isInRestrictedArea = false;
  // The view direction has length 1, so its squared difference from zero is 1 and passes the 1e-10
  // test in DetectObjectForMove.
  lastRaycastedPosition = Vec3(0);
}

// Inside a restricted zone both directions are refused: an unclaimed block stays unclaimed, and a
// carried one stays in hand until it is moved out.
void BuilderController::LockSelection() {
  SceneObject* block = AimedBlock();
  if (!block) return;
  if (isInRestrictedArea || AimedBlockRestricted()) {
    Trace::Emit(TraceEvents::BlockRefused,
                {{"block", block->name}, {"action", isLockedSelection ? "set_down" : "claim"}});
    return;
  }
  isLockedSelection = !isLockedSelection;
  if (isLockedSelection) {
    SetBlockTriggers(true);
    ShowStatus(mineText, GreenColor, deltaSizeSmall);
    // The tag stays after setting down, as does the entry in MapBuildObjectsUsed, so aiming at the
    // block later shows mineText.
    block->tag = std::string(Tags::PickedObject);
    if (LM) {
      Erase(LM->MapBuildObjectsToTurnOff, block);
      AddOnce(LM->MapBuildObjectsUsed, block);
    }
    SetLockIcons(lockSprite);
    SetBlockMaterial(HighlightMaterial);
    // SmoothDamp keeps its speed in refVel, and what is left from the previous carry must not push
    // this block.
    refVel = Vec3(0);
    Trace::Emit(TraceEvents::BlockClaimed, {{"block", block->name}, {"pos", block->transform().position()}});
  } else {
    SetBlockTriggers(false);
    SetBlockMaterial(pickedMaterial);
    SetLockIcons(unlockSprite);
    Trace::Emit(TraceEvents::BlockSetDown, {{"block", block->name}, {"pos", block->transform().position()}});
  }
}

void BuilderController::ZoomInObject() { distance += kZoomStep; }
void BuilderController::ZoomOutObject() { distance -= kZoomStep; }

void BuilderController::CarryBlock() {
  SceneObject* block = AimedBlock();
  if (!block || !viewCamera) return;
  Transform& t = block->transform();
  // Keeps the point that was hit, not the block's origin, on the view line. With a hit 4 away and
  // 0.5 above the origin, the origin goes 0.5 below the point 4 ahead. Right after a claim with a
  // still view it already stands there, so it does not jump.
  const Vec3 target = viewCamera->position() + viewCamera->forward() * distance - hitPointOffset;
  t.SetPosition(V3::SmoothDamp(t.position(), target, refVel, kCarrySmoothTime, Time::deltaTime()));
  // Tested after the move, so the colour, the text and the next LockSelection go by the new place.
  isInRestrictedArea = AimedBlockRestricted();
  if (isInRestrictedArea) {
    SetBlockMaterial(RestrictedMaterial);
    ShowStatus(restrictedZoneText, RedColor, deltaSizeLargeXL);
  } else {
    SetBlockMaterial(HighlightMaterial);
    ShowStatus(mineText, GreenColor, deltaSizeSmall);
  }
}

void BuilderController::DetectObjectForMove() {
  if (resetMatCntd) return;
  // No ray is cast while a block is carried, so another block crossing the view cannot take its
  // place.
  if (isLockedSelection) {
    CarryBlock();
    return;
  }
  if (!viewCamera) return;
  const Vec3 origin = viewCamera->position();
  const Vec3 forward = viewCamera->forward();
  RaycastHit hit;
  if (!scene().physics().Raycast(origin, forward, hit, kAimRange, blockLayers)) {
    ResetMaterial();
    ShowStatusPanel(false);
    return;
  }
  const Vec3 d = forward - lastRaycastedPosition;
  // This is a squared length: directions less than 0.00001 apart count as the same, and the
  // earlier aim is kept.
  if (glm::dot(d, d) < 1e-10f) return;
  lastRaycastedPosition = forward;
  isPickedObjectComplex = false;
  const AimedBlockParts parts = PartsOf(hit.collider);
  if (lastPickedObject) {
    // Still the same block. Slot 0 may hold the highlight by now, so pickedMaterial must not be
    // read again; only the grab point and its distance follow the view.
    if (parts.mesh == lastPickedObject) {
      hitPointOffset = hit.point - AimedBlock()->transform().position();
      distance = glm::length(hit.point - origin);
      return;
    }
    // The old block gets its look back while lastPickedObject still points to it.
    SetBlockMaterial(pickedMaterial);
  }
  if (!parts.mesh) {
    // Something on the blocks' layer that is no block: as if nothing was aimed at.
    ResetMaterial();
    ShowStatusPanel(false);
    return;
  }
  lastPickedObject = parts.mesh;
  ComplexBlock = parts.complex;
  isPickedObjectComplex = isComplexBlockPicked = parts.complex != nullptr;
  lastPickedCollider = parts.complex ? nullptr : hit.collider;
  // Simple blocks too: claiming at once must not pull the block onto the view.
  distance = glm::length(hit.point - origin);
  hitPointOffset = hit.point - AimedBlock()->transform().position();
  if (AimedBlock()->CompareTag(Tags::PickedObject)) ShowStatus(mineText, GreenColor, deltaSizeSmall);
  else ShowStatus(defaultText, GreenColor, deltaSizeLarge);
  ShowStatusPanel(true);
  // Read before highlighting, or the highlight would be stored as the block's own look.
  pickedMaterial = lastPickedObject->materials.empty() ? nullptr : lastPickedObject->materials[0];
  SetBlockMaterial(HighlightMaterial);
}

// Goes through the same aim state and LockSelection as the player does, so lists, tag and traces
// change alike. The height is kept: a block at (2, 1, 3) sent to 10 20 ends at (10, 1, 20).
bool BuilderController::PlaceBlock(std::string_view name, float x, float z) {
  if (resetMatCntd || canFadeWhileDelay || !LM) {
    Console::Error("place_block: the build phase is over");
    return false;
  }
  SceneObject* block = nullptr;
  // There is no early exit, so among equal names the last match wins, and one in
  // MapBuildObjectsUsed comes before one still to be turned off.
  for (auto* list : {&LM->MapBuildObjectsToTurnOff, &LM->MapBuildObjectsUsed})
    for (SceneObject* o : *list)
      if (o && o->name == name) block = o;
  if (!block) {
    Console::Error("place_block: no build block of that name");
    return false;
  }
  // Let go of whatever is aimed or carried, then aim at the block as the view would.
  if (isLockedSelection && AimedBlock() != block) LockSelection();
  if (isLockedSelection) {
    Console::Error("place_block: the carried block stands in a restricted zone");
    return false;
  }
  if (AimedBlock() != block) {
    // The earlier block is restored first, because the assignments below overwrite what that
    // needs.
    ResetMaterial();
    auto* cb = block->GetComponent<ComplexBuildBlocks>();
    lastPickedObject = cb ? cb->myMesh : block->GetComponent<MeshRenderer>();
    ComplexBlock = cb;
    isComplexBlockPicked = isPickedObjectComplex = cb != nullptr;
    lastPickedCollider = cb ? nullptr : block->GetComponent<Collider>();
    if (!lastPickedObject) {
      ResetMaterial();
      Console::Error("place_block: that block has nothing to show");
      return false;
    }
    pickedMaterial = lastPickedObject->materials.empty() ? nullptr : lastPickedObject->materials[0];
    SetBlockMaterial(HighlightMaterial);
  }
  const Vec3 from = block->transform().position();
  // The place is tested first, so a refused place leaves the block as it was.
  block->transform().SetPosition(Vec3(x, from.y, z));
  const bool restrictedThere = AimedBlockRestricted();
  block->transform().SetPosition(from);
  if (restrictedThere) {
    ResetMaterial();
    Console::Error("place_block: that place is in a restricted zone");
    return false;
  }
  // This tests the block where it stands now, so one that is already in a restricted zone is
  // refused even though the target is free.
  LockSelection();
  if (!isLockedSelection) {
    ResetMaterial();
    Console::Error("place_block: the block stands in a restricted zone");
    return false;
  }
  block->transform().SetPosition(Vec3(x, from.y, z));
  // The flag may not refuse the set-down, as the target was tested above; LockSelection still
  // tests the zones once more through AimedBlockRestricted.
  isInRestrictedArea = false;
  LockSelection();
  Console::Print("place_block: " + block->name + " set down");
  return true;
}

void BuilderController::BakeNavmeshSurface() {
  if (!NavSurface) return;
  const auto t0 = std::chrono::steady_clock::now();
  // The blocks stand where they were set down now: from here on they are navmesh geometry.
  NavSurface->layerMask |= blockLayers;
  const bool ok = NavSurface->UpdateNavMesh();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (!ok) Log::Warning("navmesh rebuild found nothing walkable");
  // Emitted after a failed rebuild too, so ms is the time spent and no sign of success.
  Trace::Emit(TraceEvents::NavmeshRebuilt, {{"ms", ms}});
}

// ---- reload speed

void BuilderController::UpdateAnimatorValuesOnWeaponChange() {
  if (!object() || !inventory) return;
  // Quick weapon changes start several sequences, but each reads the equipped weapon after its
  // delay, so a late one does not bring back the speed of an earlier weapon.
  StartSequence(ChangeReloadSpeed(0.5f));
}

Sequence BuilderController::ChangeReloadSpeed(float delay) {
  co_await Wait(delay);
  // Anything equipped that is no Weapon leaves the speeds as they were.
  auto* weapon = inventory ? dynamic_cast<Weapon*>(inventory->GetEquipped()) : nullptr;
  if (!weapon) co_return;
  weaponAnimator = weapon->GetAnimator();
  auto* manager = weapon->attachmentManager;
  WData = manager ? manager->GetSavedData() : nullptr;
  // A saved 1.1 and an upgrade of 0.2 give 1.3; without saved data the base is 1. The test that
  // follows is written as not greater than zero, so that NaN stops there as well.
  const float t = (manager ? manager->GetEquippedUprades_ReloadTime() : 0.0f) + (WData ? WData->reloadTime : 1.0f);
  // A damaged record must not stop the reload animation.
  if (!(t > 0)) co_return;
  static constexpr int aHashSpeed = Animator::StringToHash("AnimationReloadSpeed");
  static constexpr int aHashInsertSpeed = Animator::StringToHash("AnimationInsertSpeed");
  static constexpr int aWeaponHashSpeed = Animator::StringToHash("AnimationReload");
  static constexpr int aWeaponHashInsertSpeed = Animator::StringToHash("AnimationInsert");
  weapon->AnimationSpeedValue = t;
  if (characterAnimator) characterAnimator->SetFloat(aHashSpeed, t);
  if (weapon->HasCycledReload()) {
    if (characterAnimator) characterAnimator->SetFloat(aHashInsertSpeed, t);
    if (weaponAnimator) weaponAnimator->SetFloat(aWeaponHashInsertSpeed, t);
  } else {
    if (weaponAnimator) weaponAnimator->SetFloat(aWeaponHashSpeed, t);
    // This is 15 percent of t: 1.3 gives 0.195.
    if (characterAnimator) characterAnimator->SetFloat(aHashInsertSpeed, t / 100.0f * 15.0f);
  }
  // Must follow the branch above: for a sniper without a cycled reload, the full t replaces the 15
  // percent.
  if (weapon->isSniper) {
    if (characterAnimator) characterAnimator->SetFloat(aHashInsertSpeed, t);
    if (weaponAnimator) weaponAnimator->SetFloat(aWeaponHashInsertSpeed, t);
  }
}

}  // namespace gh
