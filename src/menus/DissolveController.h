#pragma once
// The menu scenes' full-screen dissolve: the cover dissolves away over 1 s when the scene starts
// and back in over 1 s before another scene is loaded. One per scene: a second removes itself.
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"
#include "platform/core/Tween.h"

namespace gh {

class CanvasGroup;
class UIDissolve;

class DissolveController : public Component {
 public:
  // The covering image's effect; its object (with the image) is shown while it covers.
  UIDissolve* UDE = nullptr;
  // Faded in while the screen is covered before a scene change (optional).
  CanvasGroup* CG = nullptr;
  // Deactivated once the cover is complete (optional).
  SceneObject* objectToTurnOff = nullptr;
  // Easing of the location tweens. Whatever it is, the location stays within 0..1.
  Ease ease = Ease::Default;
  static constexpr float kDissolveSeconds = 1.0f;
  static constexpr float kGroupSeconds = 0.5f;

  static inline DissolveController* Instance = nullptr;

  void OnCreate() override;
  void OnStart() override {
    if (Instance == this) Fade();
  }

  // Reveal the scene: the cover dissolves away, then is hidden.
  void Fade();
  // Cover the screen (just before loading another scene).
  void FadeIn();
  // Cover at once, hold 1 s, then reveal.
  void FadeStart();

  bool covering() const;

 private:
  void TweenLocation(float from, float to, Callback<void()> done);
  Sequence CoverThenReveal();
};

}  // namespace gh
