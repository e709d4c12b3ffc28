/*
 * Carries the game scene from building to fighting and out again: covered transitions, the
 * navigation rebuild with the gates moved aside, the first wave, the boss countdown, pausing and
 * scene changes. Without a builder, RunWithoutBuilder drives the path: DoFadeUDE covers the screen
 * and rebuilds, then GateAnim opens the gates and its timer starts the wave. The dissolve object's
 * active state doubles as the covered() flag, which blocks pausing. When BC is set, it does the
 * rebuild and owns the boss countdown's state; otherwise this class uses its own fields and
 * fallbackSurface.
 */
#include "flow/LevelManager.h"

#include <chrono>
#include <string>

#include "flow/CameraEffects.h"
#include "flow/MyGameManager.h"
#include "flow/PauseOptions.h"
#include "flow/PlayerGameManager.h"
#include "persistence/SaveDataManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Console.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"
#include "platform/input/Input.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/ui/Widgets.h"
#include "player/CameraLook.h"
#include "player/Character.h"

namespace gh {
namespace {
constexpr float kCoverSeconds = 1.0f;      // the dissolve closing over the screen
constexpr float kHoldSeconds = 1.0f;       // held covered while the scene changes under it
constexpr float kLoadingFade = 0.3f;       // the loading cover's fade in and out
constexpr float kRebuildGateHold = 0.75f;  // gates stay pushed aside this long after the rebuild
constexpr float kFirstWaveDelay = 5.0f;    // from the gates' first move to the first wave
// Shorter than kLeaveWait, so the dissolve has been closed for half a second when the scene load
// starts.
constexpr float kLeaveCover = 0.5f;
constexpr float kLeaveWait = 1.0f;  // unscaled: the scene changes even while frozen
constexpr int kMenuScene = 0, kGameScene = 2;
}  // namespace

void LevelManager::OnCreate() {
  Require(leftGate, "leftGate");
  Require(rightGate, "rightGate");
  Require(UDE, "UDE");
  Require(CG_Loading, "CG_Loading");
  Require(playerChar, "playerChar");
  Require(mvmntSCript, "mvmntSCript");
  Require(camLook, "camLook");
  Require(PauseMenuObject, "PauseMenuObject");
  Require(As, "As");
  Require(ZombieSource, "ZombieSource");
  Console::Register("pause", "pause: pause or resume the game, as the pause button (not while the screen is covered)",
                    [this](const Console::Args& a) {
                      if (!a.empty()) {
                        Console::Error("pause: takes no arguments");
                        return false;
                      }
                      // PauseGame reports nothing when it refuses, so the command compares the
                      // state before and after.
                      const bool before = isPaused;
                      PauseGame();
                      if (isPaused == before) {
                        Console::Error(covered() ? "pause: not while the screen is covered" : "pause: not now");
                        return false;
                      }
                      Console::Print(isPaused ? "pause: paused" : "pause: resumed");
                      return true;
                    });
}

void LevelManager::OnStart() {
  Layer = Layers::NameToLayer("BoxColliderDetector");
  if (runWithoutBuilder && !BC) StartSequence(RunWithoutBuilder());
}

void LevelManager::OnDestroy() {
  Console::Unregister("pause");
  // A scene change in the middle of a pause must not leave the next scene frozen.
  if (isPaused) Time::SetTimeScale(1);
}

void LevelManager::NotWired(const char* field, const char* what) {
  Log::Warning("LevelManager: " + std::string(field) + " is not wired: " + what + " skipped");
}

// ---- Covered transitions ----

bool LevelManager::covered() const { return leaving_ || (UDE && UDE->object()->activeInHierarchy()); }

// Location 1 is the clear screen and 0 the closed one. Switching the object on makes covered()
// true at once, so pausing is refused from here until HideOverlay, even while the screen still
// looks clear.
void LevelManager::ShowOverlay(float location) {
  if (!UDE) return;
  UDE->object()->SetActive(true);
  UDE->SetLocation(location);
}

void LevelManager::HideOverlay() {
  if (UDE) UDE->object()->SetActive(false);
}

// Expects ShowOverlay(1) beforehand. Without a dissolve the callback runs at once, so the work
// meant for the covered screen still happens, only in plain sight. The tween follows game time,
// which a pause cannot stop here because PauseGame refuses while covered.
void LevelManager::CoverThen(Callback<void()> coveredNow) {
  if (!UDE) {
    NotWired("UDE", "the covered transition's dissolve");
    coveredNow();
    return;
  }
  UIDissolve* d = UDE;
  scene()
      .tweens()
      .Float(1, 0, kCoverSeconds, [d](float v) { d->SetLocation(v); })
      .SetEase(Ease::Linear)
      .SetTarget(UDE)
      .OnComplete(std::move(coveredNow));
}

void LevelManager::FadeLoading(float to, float duration, bool hideAfter, bool unscaled) {
  if (!CG_Loading) return;
  CanvasGroup* g = CG_Loading;
  // Starts from the present alpha, so a fade that takes over from a half-done one does not jump.
  Tween t = scene().tweens().Float(g->alpha, to, duration, [g](float a) { g->alpha = a; }).SetTarget(g);
  if (unscaled) t.SetUnscaled();
  if (hideAfter) t.OnComplete([g] { g->object()->SetActive(false); });
}

void LevelManager::LockPlayer(bool locked) {
  // Movement is switched off as a component, while the camera script stays enabled and only has
  // its lock flag set.
  if (mvmntSCript) mvmntSCript->SetEnabled(!locked);
  if (camLook) camLook->fixniRotaciu = locked;
}

void LevelManager::ParkBuilder() {
  if (!BC) {
    NotWired("BC", "moving the builder aside");
    return;
  }
  BC->transform().SetPosition(builderParking);
}

// Held covered for a second, then the player gets control back and the screen clears.
void LevelManager::HoldAndUncover() {
  UIDissolve* d = UDE;
  if (!d) {
    LockPlayer(false);
    FadeLoading(0, kLoadingFade, true, false);
    return;
  }
  // A tween from 0 to 0 serves as a timer that also keeps the dissolve closed. Control returns
  // when it ends, but the overlay stays active for the second it takes to clear, so pausing works
  // again only after that. Counted from the start of the cover, the whole transition takes 3
  // seconds.
  scene()
      .tweens()
      .Float(0, 0, kHoldSeconds, [d](float v) { d->SetLocation(v); })
      .SetTarget(UDE)
      .OnComplete([this, d] {
        LockPlayer(false);
        FadeLoading(0, kLoadingFade, true, false);
        scene()
            .tweens()
            .Float(0, 1, kCoverSeconds, [d](float v) { d->SetLocation(v); })
            .SetEase(Ease::Linear)
            .SetTarget(UDE)
            .OnComplete([this] { HideOverlay(); });
      });
}

void LevelManager::DoFadeUDE() {
  ShowOverlay(1);
  CoverThen([this] {
    if (holder) {
      holder->TurnBuilderButtons(false);
      holder->TurnActionButtons(true);
      holder->TurnTimer(true);
    } else {
      NotWired("holder", "switching the HUD to the fight's buttons");
    }
    LockPlayer(true);
    ParkBuilder();
    if (CG_Loading) {
      CG_Loading->alpha = 0;
      CG_Loading->object()->SetActive(true);
      CanvasGroup* g = CG_Loading;
      // The rebuild waits until the loading cover is opaque. This fade of 0.3 s has to stay
      // shorter than the 1 s hold, or it would still be running when HoldAndUncover starts fading
      // the same group out.
      scene().tweens().Float(0, 1, kLoadingFade, [g](float a) { g->alpha = a; }).SetTarget(g).OnComplete([this] {
        GateBakePos();
      });
    } else {
      GateBakePos();
    }
    HoldAndUncover();
  });
}

void LevelManager::DoFadeForBoss(bool turnOnCountDownText) {
  ShowOverlay(1);
  if (playerChar) {
    // LockPlayer does not touch the fire flags, so a button held as the cover starts is released
    // here.
    playerChar->buttonFire = false;
    playerChar->holdingButtonFire = false;
  }
  CoverThen([this, turnOnCountDownText] {
    if (turnOnCountDownText) {
      if (holder) {
        holder->TurnBuilderButtons(false);
        holder->TurnActionButtons(false);
      } else {
        NotWired("holder", "hiding the buttons for the boss");
      }
    }
    LockPlayer(true);
    ParkBuilder();
    if (turnOnCountDownText) {
      // The builder runs the countdown if there is one; otherwise bossCounting makes OnUpdate call
      // CountDownBoss each frame.
      if (BC) {
        BC->TurnOnCountDownTextBoss();
      } else {
        bossCounting = true;
        Trace::Emit(TraceEvents::BossCountdown, {{"stage", "started"}, {"remaining", bossTime}});
      }
    }
    if (CG_Loading) {
      CG_Loading->alpha = 0;
      CG_Loading->object()->SetActive(true);
      FadeLoading(1, kLoadingFade, false, false);
    }
    HoldAndUncover();
  });
}

// ---- The navigation rebuild and the gates ----

void LevelManager::RebuildNavigation() {
  const auto t0 = std::chrono::steady_clock::now();
  if (BC) {
    BC->BakeNavmeshSurface();  // traces navmesh_rebuilt itself (the B key rebuilds there too)
    return;
  } else if (fallbackSurface) {
    // A surface that is already built is updated; only the first call does a full build.
    if (fallbackSurface->built()) fallbackSurface->UpdateNavMesh();
    else fallbackSurface->BuildNavMesh();
  } else {
    NotWired("BC", "the navigation rebuild");
    return;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  Trace::Emit(TraceEvents::NavmeshRebuilt, {{"ms", ms}});
}

// Puts both gates aside in zero-length moves, rebuilds the navigation with them out of the way,
// and brings them back after a hold. The rebuild hangs on the right gate's completion, and the
// left gate's move is queued before it.
void LevelManager::GateBakePos() {
  if (!leftGate || !rightGate) {
    RebuildNavigation();
    return;
  }
  Transform* l = leftGate;
  Transform* r = rightGate;
  const Vec3 lp = l->localPosition(), rp = r->localPosition();
  scene().tweens().LocalMove(*l, lp + Vec3(-leftX, 0, -zVal), 0).SetEase(Ease::Linear);
  scene().tweens().LocalMove(*r, rp + Vec3(-rightX, 0, -zVal), 0).SetEase(Ease::Linear).OnComplete([this, l, r] {
    RebuildNavigation();
    // Used as a timer: the end callback matters here. Once xVal has reached 10, later runs tween
    // from 10 to 10 and still last the full hold.
    scene().tweens().Float(xVal, 10, kRebuildGateHold, [this](float v) { xVal = v; }).OnComplete([this, l, r] {
      // Adds back the same offset to wherever the gate is now: with leftX 3, x goes from 10 to 7
      // and back to 10. GateAnim also aims from the current position, so it should not start until
      // the gates have returned.
      scene().tweens().LocalMove(*l, l->localPosition() + Vec3(leftX, 0, zVal), 0).SetEase(Ease::Linear);
      scene().tweens().LocalMove(*r, r->localPosition() + Vec3(rightX, 0, zVal), 0).SetEase(Ease::Linear);
    });
  });
}

void LevelManager::GateAnim() {
  // A negative Layer means the name was not found in OnStart; the objects then keep their layers.
  if (Layer >= 0)
    for (SceneObject* o : MapStaticObjects)
      if (o) o->layer = Layer;
  if (BC) {
    if (BC->isLockedSelection) BC->LockSelection();
    else BC->ResetMaterial();
  } else {
    NotWired("BC", "letting the aimed block go");
  }
  if (As) As->Play();
  if (CameraEffects::Instance) CameraEffects::Instance->ShakeOnce(8, 7, std::nullopt, nullptr, true, nullptr);
  // Both gates subtract their own offset, so the direction each one slides in comes from the sign
  // of leftX or rightX.
  if (leftGate) scene().tweens().LocalMove(*leftGate, leftGate->localPosition() - Vec3(leftX, 0, 0), animDuration).SetEase(Ease::Linear);
  if (rightGate)
    scene().tweens().LocalMove(*rightGate, rightGate->localPosition() - Vec3(rightX, 0, 0), animDuration).SetEase(Ease::Linear);
  Trace::Emit(TraceEvents::GatesOpened);
  // The wave waits for its own timer, not for the slide: any animDuration gives the same 5 s.
  StartSequence(FirstWaveAfterGates());
}

Sequence LevelManager::FirstWaveAfterGates() {
  timerZombie = 0;
  // Game time, so a pause during these seconds holds the first wave back as well.
  co_await Wait(kFirstWaveDelay);
  timerZombie = 1;
  if (ZombieSource) ZombieSource->Play();
  if (MyGameManager::Instance) MyGameManager::Instance->NewWave(false);
  else Log::Warning("LevelManager: no wave director in the scene: the first wave cannot start");
}

// ---- Boss transitions and blocks ----

void LevelManager::SetBossTimeToTen() {
  // Puts the countdown into its last phase, the state CountDownBoss reaches by itself when time
  // runs out, but without calling onBossTimeUp. The flags go to the builder when there is one,
  // since its countdown is then the one running.
  if (!BC) {
    bossTime = BuildPhaseControl::kBossFinalSeconds;
    bossIsCompleted = bossIsKilledGivingPlayerTimeToHide = canSpawnNewWave = true;
    return;
  }
  BC->bossTime = BuildPhaseControl::kBossFinalSeconds;
  BC->bossIsCompleted = true;
  BC->bossIsKilledGivingPlayerTimeToHide = true;
  BC->canSpawnNewWave = true;
}

void LevelManager::SetAllUsedBuildBlocks(bool turnOn) {
  for (SceneObject* o : MapBuildObjectsUsed)
    if (o) o->SetActive(turnOn);
  for (SceneObject* o : MapStaticBunkers)
    if (o) o->SetActive(turnOn);
  if (PBC) PBC->DisableEnableMines(turnOn);
}

void LevelManager::DisableAllUnusedBuildBlocks() {
  for (SceneObject* o : MapBuildObjectsToTurnOff)
    if (o) o->SetActive(false);
}

void LevelManager::ActivateButtons() {
  if (holder) holder->TurnActionButtons(true);
  else NotWired("holder", "showing the action buttons");
}

// ---- Pause ----

void LevelManager::OnUpdate() {
  if (bossCounting && !BC) CountDownBoss();
  if (!Input::GetKeyDown("escape")) return;
  // An Escape that the options use, for a key being rebound or one they have consumed, must not
  // toggle the pause too.
  if (options && (options->rebinding() || options->ConsumedEscape())) return;
  PauseGame();
}

// The builder's boss countdown, for a scene without one.
void LevelManager::CountDownBoss() {
  // Runs in two phases. When the first reaches zero the flags are still false, so the lower branch
  // sets them, allows kBossFinalSeconds more and calls onBossTimeUp. When that time is used up
  // too, the upper branch ends the countdown and calls onBossNextWave. While the game is paused
  // deltaTime is 0 and the count stands still.
  bossTime -= Time::deltaTime();
  if (bossTime <= 0 && bossIsCompleted && canSpawnNewWave) {
    // State is reset before the callback, so a new countdown started from inside it is not wiped
    // out afterwards.
    bossCounting = bossIsCompleted = bossIsKilledGivingPlayerTimeToHide = canSpawnNewWave = false;
    bossTime = BuildPhaseControl::kBossLaterSeconds;
    Trace::Emit(TraceEvents::BossCountdown, {{"stage", "next_wave"}, {"remaining", bossTime}});
    if (onBossNextWave) onBossNextWave();
    return;
  }
  if (bossTime <= 0 && !bossIsKilledGivingPlayerTimeToHide) {
    bossTime = BuildPhaseControl::kBossFinalSeconds;
    bossIsCompleted = bossIsKilledGivingPlayerTimeToHide = canSpawnNewWave = true;
    Trace::Emit(TraceEvents::BossCountdown, {{"stage", "time_up"}, {"remaining", bossTime}});
    if (onBossTimeUp) onBossTimeUp();
  }
}

void LevelManager::OnAppPause(bool paused) {
  // Going to the background pauses, but coming back does not resume; the player does that.
  // PauseGame may refuse, hence the second look at isPaused before the trace.
  if (paused && !isPaused) {
    PauseGame();
    if (isPaused) Trace::Emit(TraceEvents::Paused, {{"on", true}, {"source", "app"}});
  }
}

void LevelManager::PauseGame() {
  if (covered()) return;
  // Dead, the death panel owns the frozen game: resuming would unfreeze it behind the panel.
  if (PlayerGameManager::Instance && PlayerGameManager::Instance->isDead()) return;
  isPaused = !isPaused;
  if (isPaused) {
    // May already be 0, for example under an open level-up panel; resuming then restores 0.
    scaleBeforePause_ = Time::timeScale();
    Time::SetTimeScale(0);
    if (PauseMenuObject) PauseMenuObject->SetActive(true);
    // Read before the joystick is hidden, so that resuming does not show one that was off.
    joystickBeforePause_ = joystickOBject && joystickOBject->activeSelf();
    if (joystickOBject) joystickOBject->SetActive(false);
    if (waveTextPause) waveTextPause->text = std::to_string(SaveDataManager::WaveCountCurrent);
    // The menu needs the pointer, also in keyboard-and-mouse play.
    cursorLockedBeforePause_ = Cursor::lockState() == CursorLockMode::Locked;
    Cursor::SetLockState(CursorLockMode::None);
    Cursor::SetVisible(true);
  } else {
    // Back to what ran before: a panel that froze the game before the pause keeps it frozen.
    Time::SetTimeScale(scaleBeforePause_);
    if (PauseMenuObject) PauseMenuObject->SetActive(false);
    if (joystickOBject && joystickBeforePause_) joystickOBject->SetActive(true);
    if (cursorLockedBeforePause_) {
      Cursor::SetLockState(CursorLockMode::Locked);
      Cursor::SetVisible(false);
    }
  }
  Trace::Emit(TraceEvents::Paused, {{"on", isPaused}, {"source", "button"}});
}

// ---- Leaving ----

void LevelManager::LoadMainMenu() { StartLeaving(kMenuScene, nullptr); }

void LevelManager::LoadGameOnDead(SceneObject* objToTurnOff) { StartLeaving(kGameScene, objToTurnOff); }

void LevelManager::StartLeaving(int sceneIndex, SceneObject* objToTurnOff) {
  if (leaving_) return;  // a second tap while the cover closes
  // Never reset here, and it keeps covered() true, so the game cannot be paused once leaving has
  // begun.
  leaving_ = true;
  ShowOverlay(1);
  if (CG_Loading) {
    CG_Loading->object()->SetActive(true);
    FadeLoading(1, kLoadingFade, false, true);
  }
  if (objToTurnOff) objToTurnOff->SetActive(false);
  if (UDE) {
    UIDissolve* d = UDE;
    // Unscaled, like the loading fade above, because leaving can start from a frozen game, where a
    // scaled tween would stand still.
    scene().tweens().Float(1, 0, kLeaveCover, [d](float v) { d->SetLocation(v); }).SetTarget(UDE).SetUnscaled();
  }
  Trace::Emit(TraceEvents::SceneLeaving, {{"to", sceneIndex}});
  StartSequence(Leave(sceneIndex));
}

Sequence LevelManager::Leave(int sceneIndex) {
  co_await WaitUnscaled(kLeaveWait);
  // Tweens hold raw pointers into this scene, so they are stopped before it is replaced. The time
  // scale goes back to 1 so that the next scene does not start frozen.
  scene().tweens().KillAll();
  Time::SetTimeScale(1);
  AsyncOperation* op = SceneManager::LoadSceneAsync(sceneIndex);
  if (!op) {
    Log::Error("LevelManager: scene " + std::to_string(sceneIndex) + " cannot be loaded");
    co_return;
  }
  co_await Until([op] { return op->isDone; });
}

// ---- Until the builder exists ----

Sequence LevelManager::RunWithoutBuilder() {
  // DoFadeUDE returns at once and its tweens run on, so startSeconds counts from the start of the
  // cover. With buildSeconds 10 and startSeconds 5, the cover begins at 10 s, the gates open at 15
  // s and the wave comes at 20 s. Without a build time there is no cover, and the rebuild runs
  // with the gates where they stand.
  if (buildSeconds > 0) {
    co_await Wait(buildSeconds);
    DoFadeUDE();
    DisableAllUnusedBuildBlocks();
    co_await Wait(startSeconds);
  } else {
    RebuildNavigation();
  }
  GateAnim();
}

}  // namespace gh
