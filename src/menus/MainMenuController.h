#pragma once
// The main menu (scene 0): a random background the player may change, the 60 / 120 frames a
// second choice kept in the preferences ("FPS"), quit, the intro, and play: to the shop (scene 1)
// while the "Tutorial" save file is missing, straight into the game (scene 2) once it exists.
// Its operations are bound to the menu's buttons by the scene builder.
#include <vector>

#include "platform/core/Curve.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"
#include "platform/ui/Sprite.h"

namespace gh {

class AudioSource;
class CanvasGroup;
class Image;
class UIDissolve;

class MainMenuController : public Component {
 public:
  static constexpr int kShopScene = 1;
  static constexpr int kGameScene = 2;
  static constexpr const char* kIntroScene = "Plane";
  static constexpr int kDefaultFps = 120;
  static constexpr float kInputBlockSeconds = 1.01f;
  static constexpr float kLoadDelay = 1.0f;

  // ---- wiring (the scene builder)
  std::vector<const Sprite*> Backgrounds;
  std::vector<CanvasGroup*> chooseBgButtons;  // one per background, same order
  Image* bgIMG = nullptr;
  AudioSource* clickSource = nullptr;
  AnimationCurve ease;  // the chosen background button's grow; empty: the tween default
  SceneObject* blockInput = nullptr;
  UIDissolve* UDE = nullptr;
  CanvasGroup* CG_Loading = nullptr;
  float transitionTime = 0.3f;  // seconds [Limit: >= 0]
  SceneObject* fps60Mark = nullptr;
  SceneObject* fps120Mark = nullptr;

  int bgID = 0;

  void OnCreate() override;
  void OnStart() override;

  // ---- bound to buttons
  void LoadPlaySceneBasedOnKey();
  void LoadScene(int SceneIndex);
  void SaveFPS(int value);
  // An index outside the backgrounds is ignored.
  void PickAnotherBG(int id);
  void TurnOffGame();
  void PlayClickSound();
  void FadeCGroupIn(CanvasGroup* grp);
  void FadeCGroupOut(CanvasGroup* grp);
  void FadeCGroupOutDisable(CanvasGroup* grp);
  void DisableObjectInTime(SceneObject* obj);
  void CallDissolveIn(UIDissolve* eff);
  void CallDissolveOut(UIDissolve* eff);
  void ShowLoading();
  void TurnOnObject(SceneObject* obj);
  void TurnOffObject(SceneObject* obj);
  void BlockInput(float time);
  // Starts the intro: after 4 s the scene "Plane" loads in the background.
  void PlayIntro();

  // Is the full-screen blocker up (taps and the menu keys do nothing)?
  bool inputBlocked() const;
  // The scene a play press leads to (decided when pressed); -1 before.
  int playTarget() const { return playTarget_; }

 private:
  void LoadBgButton();
  void DoStartFadeUDE();
  void LoadSavedFPS();
  Sequence LoadYourAsyncScene();
  void LoadAfterDelay(int index);
  int playTarget_ = -1;
  bool traceChoices_ = false;
};

// The menu's keyboard: Enter or Space presses play, Left and Right step through the backgrounds,
// F switches between 60 and 120 frames a second, Escape closes the open panel or else quits.
// Nothing while input is blocked.
class MenuKeys : public Component {
 public:
  MainMenuController* menu = nullptr;
  class Button* play = nullptr;
  class Button* quit = nullptr;
  SceneObject* panel = nullptr;        // the frame-rate panel (optional)
  class Button* panelBack = nullptr;   // its close button

  void OnCreate() override;
  void OnUpdate() override;
};

}  // namespace gh
