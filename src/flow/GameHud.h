#pragma once
// The game scene's HUD: the wave and points labels, the hit cross, the damage label and the
// banner at each wave's start. The wave director decides what they show; this draws it.
#include <string>
#include <string_view>

#include "platform/core/Curve.h"
#include "platform/core/Object.h"

namespace gh {

class CanvasGroup;
class Image;
class TextLabel;

class GameHud : public Component {
 public:
  // Wired by the scene builder.
  TextLabel* waveText = nullptr;
  TextLabel* PTS_Text = nullptr;
  Image* HitCrosshair = nullptr;
  TextLabel* hitDamageText = nullptr;
  CanvasGroup* CG = nullptr;
  CanvasGroup* banner = nullptr;  // "WAVE N" over the zombies to kill
  TextLabel* bannerTitle = nullptr;
  TextLabel* bannerCount = nullptr;
  float bannerIn = 0.35f, bannerHold = 2.4f, bannerOut = 0.8f;  // seconds
  // The damage label's fade-out.
  AnimationCurve ease = AnimationCurve::Linear(0, 0, 1, 1);

  // prefix followed by the wave number.
  void ShowWave(std::string_view prefix, int wave);
  // prefix followed by the points, with a bounce of the label.
  void ShowPoints(std::string_view prefix, int points);
  // Flashes the hit cross and fades the damage label out from full.
  void ShowHitCross(int damage);
  // The banner fades in with the wave number and its zombies, stays, and fades out.
  void ShowWaveBanner(int wave, int zombies);
  // The banner's count follows the kills while it shows.
  void ShowZombiesLeft(int left);
  bool bannerShown() const;

  void OnCreate() override;
};

}  // namespace gh
