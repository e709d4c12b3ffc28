#pragma once
// The game scene's HUD: the wave and points labels, the hit cross and the damage label. The wave
// director decides what they show; this draws it.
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
  // The damage label's fade-out.
  AnimationCurve ease = AnimationCurve::Linear(0, 0, 1, 1);

  // prefix followed by the wave number.
  void ShowWave(std::string_view prefix, int wave);
  // prefix followed by the points, with a bounce of the label.
  void ShowPoints(std::string_view prefix, int points);
  // Flashes the hit cross and fades the damage label out from full.
  void ShowHitCross(int damage);

  void OnCreate() override;
};

}  // namespace gh
