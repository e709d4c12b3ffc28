#pragma once
// The game scene's HUD: the wave and points labels, the hit cross, the damage label and the
// banner at each wave's start. The wave director decides what they show; this draws it.
#include <string>
#include <string_view>
#include <vector>

#include "game/EventList.h"
#include "platform/core/Curve.h"
#include "platform/core/Object.h"

namespace gh {

class Camera;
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
  // "+50" where points are given: labels used in turn, rising and fading over floatTime.
  std::vector<TextLabel*> floatingPoints;
  Camera* worldCamera = nullptr;  // places them over the spot in the world
  float floatTime = 0.9f, floatRise = 90, floatAbove = 1.9f;  // seconds, canvas units, metres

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
  // "+points" rises from where `where` shows on screen (under the points label when behind).
  void ShowFloatingPoints(int points, Vec3 where);

  void OnCreate() override;

 private:
  Subscription onPoints_;
  std::size_t nextFloating_ = 0;
};

}  // namespace gh
