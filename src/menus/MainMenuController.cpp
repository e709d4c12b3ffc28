/*
 * Drives the main menu and its keyboard. Creation picks a random background, dissolves the cover
 * away while input is blocked, and applies the stored frame rate; OnStart then reports both
 * choices and switches on tracing of later background changes. Buttons call the public operations,
 * and MenuKeys reaches them by pressing those buttons or calling the controller itself. Fades run
 * as tweens tagged with the object they change, so that a new one can finish or kill the one
 * before it.
 */
#include "menus/MainMenuController.h"

#include <string>

#include "persistence/SaveDataManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Prefs.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"

namespace gh {
namespace {
constexpr const char* kFpsKey = "FPS";
constexpr float kBgButtonSeconds = 0.15f;
constexpr float kBgIdleAlpha = 0.5f, kBgIdleScale = 0.3f, kBgChosenScale = 0.38f;
constexpr float kIntroWait = 4.0f;
}  // namespace

void MainMenuController::OnCreate() {
  Require(bgIMG, "bgIMG");
  Require(blockInput, "blockInput");
  const int count = static_cast<int>(Backgrounds.size());
  // An empty list leaves bgID at 0, and the bounds check in LoadBgButton keeps that from indexing
  // it.
  bgID = count > 0 ? Random::Range(0, count) : 0;
  LoadBgButton();
  DoStartFadeUDE();
  // The block lasts 1.01 s, just longer than the 1 s dissolve started above, so input stays off
  // until that has ended.
  BlockInput(kInputBlockSeconds);
  const bool stored = Prefs::HasKey(kFpsKey);
  if (!stored) Prefs::SetInt(kFpsKey, kDefaultFps);
  const int fps = Prefs::GetInt(kFpsKey, kDefaultFps);
  Time::SetTargetFrameRate(fps);
  LoadSavedFPS();
}

// What the menu opened with goes to the trace on its first frame, after the scene's own line.
void MainMenuController::OnStart() {
  traceChoices_ = true;
  Trace::Emit(TraceEvents::MenuBackground, {{"id", bgID}});
  Trace::Emit(TraceEvents::FrameRateSet, {{"fps", Time::targetFrameRate()}, {"stored", Prefs::HasKey(kFpsKey)}});
}

// ---------------------------------------------------------------- backgrounds

void MainMenuController::LoadBgButton() {
  auto& tw = scene().tweens();
  for (CanvasGroup* g : chooseBgButtons) {
    if (!g) continue;
    // Running tweens are finished before the idle values are set; otherwise a button still growing
    // would overwrite them on its next step. Fade and grow are completed separately because they
    // sit on different targets.
    tw.Complete(g);
    tw.Complete(&g->transform());
    g->alpha = kBgIdleAlpha;
    g->transform().SetLocalScale(Vec3(kBgIdleScale));
  }
  if (bgID >= 0 && bgID < static_cast<int>(chooseBgButtons.size()) && chooseBgButtons[bgID]) {
    CanvasGroup* g = chooseBgButtons[bgID];
    tw.Float(kBgIdleAlpha, 1.0f, kBgButtonSeconds, [g](float a) { g->alpha = a; }).SetTarget(g);
    Tween grow = tw.Scale(g->transform(), Vec3(kBgChosenScale), kBgButtonSeconds);
    if (ease.length() > 0) grow.SetEase(&ease);
  }
  // Buttons and backgrounds are checked against their own lists, so a button missing for a
  // background still lets the picture change.
  if (bgIMG && bgID >= 0 && bgID < static_cast<int>(Backgrounds.size())) bgIMG->sprite = Backgrounds[bgID];
  if (traceChoices_) Trace::Emit(TraceEvents::MenuBackground, {{"id", bgID}});
}

void MainMenuController::PickAnotherBG(int id) {
  if (id < 0 || id >= static_cast<int>(Backgrounds.size())) return;
  bgID = id;
  LoadBgButton();
}

void MainMenuController::DoStartFadeUDE() {
  // Runs only when the effect asks for it through DoStartFade. Location 0 is full cover and 1 is
  // gone, so the object is shown at 0 and hidden once the tween ends.
  if (!UDE || !UDE->DoStartFade) return;
  UIDissolve* eff = UDE;
  eff->object()->SetActive(true);
  eff->SetLocation(0);
  scene().tweens().Kill(eff);
  scene().tweens()
      .Float(0, 1, 1.0f, [eff](float v) { eff->SetLocation(v); })
      .SetTarget(eff)
      .OnComplete([eff] { eff->object()->SetActive(false); });
}

// ---------------------------------------------------------------- frame rate

void MainMenuController::LoadSavedFPS() {
  // A stored value other than 60 or 120 leaves both marks as they were.
  const bool has = Prefs::HasKey(kFpsKey);
  const int fps = Prefs::GetInt(kFpsKey, kDefaultFps);
  if (!has || fps == 120) {
    if (fps120Mark) fps120Mark->SetActive(true);
    if (fps60Mark) fps60Mark->SetActive(false);
  } else if (fps == 60) {
    if (fps60Mark) fps60Mark->SetActive(true);
    if (fps120Mark) fps120Mark->SetActive(false);
  }
}

void MainMenuController::SaveFPS(int value) {
  Prefs::SetInt(kFpsKey, value);
  Time::SetTargetFrameRate(value);
  // Reads the preference back with -1 as the fallback, so a missing key does not pass for a stored
  // 60 or 120.
  Trace::Emit(TraceEvents::FrameRateSet, {{"fps", value}, {"stored", Prefs::GetInt(kFpsKey, -1) == value}});
  LoadSavedFPS();
}

// ---------------------------------------------------------------- scenes

void MainMenuController::LoadAfterDelay(int index) {
  // A dummy value's tween as the timer, as every wait of the menu.
  scene().tweens().DelayedCall(kLoadDelay, [index] { SceneManager::LoadScene(index); });
}

void MainMenuController::LoadPlaySceneBasedOnKey() {
  SaveDataManager::isTutorialCompleted = SaveDataManager::LoadTutorialData();
  // The target is fixed at the press, though the scene loads a second later, so playTarget() can
  // be read during the wait.
  playTarget_ = SaveDataManager::isTutorialCompleted ? kGameScene : kShopScene;
  Trace::Emit(TraceEvents::MenuPlay, {{"tutorial", SaveDataManager::isTutorialCompleted}, {"scene", playTarget_}});
  LoadAfterDelay(playTarget_);
}

void MainMenuController::LoadScene(int SceneIndex) { LoadAfterDelay(SceneIndex); }

void MainMenuController::PlayIntro() { StartSequence(LoadYourAsyncScene()); }

Sequence MainMenuController::LoadYourAsyncScene() {
  co_await Wait(kIntroWait);
  AsyncOperation* op = SceneManager::LoadSceneAsync(kIntroScene);
  while (!op->isDone) co_await NextFrame();
}

void MainMenuController::TurnOffGame() { Engine::RequestQuit(); }

// ---------------------------------------------------------------- small steps

void MainMenuController::BlockInput(float time) {
  if (!blockInput) return;
  blockInput->SetActive(true);
  SceneObject* b = blockInput;
  // Dropping the earlier timer makes the latest call decide. A 1.01 s block repeated after 1 s
  // ends at 2.01 s; with the old timer alive it would end at 1.01 s.
  scene().tweens().Kill(b);
  scene().tweens().DelayedCall(time, [b] { b->SetActive(false); }).SetTarget(b);
}

bool MainMenuController::inputBlocked() const { return blockInput && blockInput->activeInHierarchy(); }

void MainMenuController::PlayClickSound() {
  if (!clickSource) return;
  clickSource->SetPitch(Random::Range(0.85f, 1.15f));
  clickSource->Play();
}

void MainMenuController::FadeCGroupIn(CanvasGroup* grp) {
  if (!grp) return;
  // Finishing a running fade first gives this one a settled starting alpha, which the getter
  // supplies. With the default transitionTime of 0.3 it takes 0.45 s.
  scene().tweens().Complete(grp);
  grp->object()->SetActive(true);
  scene().tweens().FloatFrom([grp] { return grp->alpha; }, 1.0f, transitionTime * 1.5f, [grp](float a) { grp->alpha = a; })
      .SetTarget(grp);
}

void MainMenuController::FadeCGroupOut(CanvasGroup* grp) {
  if (!grp) return;
  scene().tweens().Complete(grp);
  scene().tweens().FloatFrom([grp] { return grp->alpha; }, 0.0f, transitionTime / 1.5f, [grp](float a) { grp->alpha = a; })
      .SetTarget(grp);
}

void MainMenuController::FadeCGroupOutDisable(CanvasGroup* grp) {
  if (!grp) return;
  scene().tweens().Complete(grp);
  scene().tweens()
      .FloatFrom([grp] { return grp->alpha; }, 0.0f, transitionTime, [grp](float a) { grp->alpha = a; })
      .SetTarget(grp)
      .OnComplete([grp] { grp->object()->SetActive(false); });
}

void MainMenuController::DisableObjectInTime(SceneObject* obj) {
  if (!obj) return;
  // This timer carries no target, so the kills and completes of the other steps do not reach it.
  scene().tweens().DelayedCall(transitionTime, [obj] { obj->SetActive(false); });
}

void MainMenuController::CallDissolveIn(UIDissolve* eff) {
  if (!eff) return;
  // Heads for location 0, the covering end, in 0.45 s by default; CallDissolveOut goes back to 1
  // in 0.3 s.
  scene().tweens().Complete(eff);
  eff->object()->SetActive(true);
  scene().tweens().FloatFrom([eff] { return eff->location(); }, 0.0f, transitionTime * 1.5f,
                             [eff](float v) { eff->SetLocation(v); })
      .SetTarget(eff);
}

void MainMenuController::CallDissolveOut(UIDissolve* eff) {
  if (!eff) return;
  scene().tweens().Complete(eff);
  scene().tweens().FloatFrom([eff] { return eff->location(); }, 1.0f, transitionTime,
                             [eff](float v) { eff->SetLocation(v); })
      .SetTarget(eff);
}

void MainMenuController::ShowLoading() {
  if (!CG_Loading) return;
  CanvasGroup* grp = CG_Loading;
  scene().tweens().Complete(grp);
  grp->object()->SetActive(true);
  scene().tweens().FloatFrom([grp] { return grp->alpha; }, 1.0f, transitionTime, [grp](float a) { grp->alpha = a; })
      .SetTarget(grp);
}

void MainMenuController::TurnOnObject(SceneObject* obj) {
  if (obj) obj->SetActive(true);
}
void MainMenuController::TurnOffObject(SceneObject* obj) {
  if (obj) obj->SetActive(false);
}

// ---------------------------------------------------------------- keys

void MenuKeys::OnCreate() {
  Require(menu, "menu");
  Require(play, "play");
}

void MenuKeys::OnUpdate() {
  if (!menu || menu->inputBlocked()) return;
  if ((Input::GetKeyDown("return") || Input::GetKeyDown("space")) && play) {
    play->Press();
    return;
  }
  if (Input::GetKeyDown("escape")) {
    // Escape falls through to quit when the panel is open but has no back button wired.
    if (panel && panel->activeInHierarchy() && panelBack)
      panelBack->Press();
    else if (quit)
      quit->Press();
    return;
  }
  const int count = static_cast<int>(menu->Backgrounds.size());
  if (count > 0 && (Input::GetKeyDown("left") || Input::GetKeyDown("right"))) {
    // Left is a step of count - 1, which keeps the sum from going negative: with 5 backgrounds,
    // from 0 it gives (0 + 4) % 5 = 4.
    const int step = Input::GetKeyDown("right") ? 1 : count - 1;
    menu->PlayClickSound();
    menu->PickAnotherBG((menu->bgID + step) % count);
  }
  if (Input::GetKeyDown("f")) {
    menu->PlayClickSound();
    // A stored 60 becomes 120; anything else, a missing key included, becomes 60.
    menu->SaveFPS(Prefs::GetInt("FPS", MainMenuController::kDefaultFps) == 60 ? 120 : 60);
  }
}

}  // namespace gh
