#pragma once
// The small components that move the player between scenes behind a fade: the end of the intro
// "Plane" (fade out, then the shop), a trigger volume that covers the screen and loads a scene
// by build index, and a portal that shows a loading screen with the destination's name while a
// scene loads by name. Both volumes act on a collider tagged "Player" entering them.
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace gh {

class CanvasGroup;
class Image;
class TextLabel;

class PlaneLoadNextScene : public Component {
 public:
  static constexpr int kNextScene = 1;
  static constexpr int kDefaultFps = 120;
  Image* fadePlane = nullptr;  // full-screen image faded in before loading

  void OnStart() override;
  // Bound to the intro's timeline: the fade, then scene 1 in the background. Once.
  void LoadScene();
  bool loading() const { return started_; }

 private:
  Sequence WaitForLoad();
  bool started_ = false;
};

class LoadSceneTransition : public Component {
 public:
  static constexpr float kCoverSeconds = 0.3f;
  static constexpr float kHoldSeconds = 1.0f;
  int sceneID = 0;
  CanvasGroup* CG = nullptr;  // the fade cover

  void OnTriggerEnter(Collider* other) override;
  bool triggered() const { return triggered_; }

 private:
  bool triggered_ = false;  // one load, however often the player walks in meanwhile
};

class PortalTeleport : public Component {
 public:
  std::string displayName;
  std::string sceneToLoad;
  SceneObject* loadingScreen = nullptr;
  CanvasGroup* canvasGroup = nullptr;
  TextLabel* sceneText = nullptr;
  float fadeDuration = 1.0f;  // seconds of each fade [Limit: >= 0; 0 sets the alpha at once]

  void OnStart() override;
  void OnTriggerEnter(Collider* other) override;
  bool teleporting() const { return teleporting_; }

 private:
  Sequence Teleport();
  Sequence Fade(float target);
  bool teleporting_ = false;
};

}  // namespace gh
