#pragma once
// What the screen shows: CameraFOV fits a camera's vertical field of view to the screen's aspect
// and lowers the rendering resolution once per app run; ResolutionSetter offers full, reduced and
// half resolution to settings buttons. Both set the frame-rate target from the "FPS" preference.
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace gh {

class Camera;

namespace DisplayMath {
// The reduced side: side / 1.4 rounded to the nearest integer, halves to the even neighbour
// (2400 -> 1714, 1080 -> 771).
int Reduced(int side);
// Vertical field of view for a screen of this width over height (39 degrees at 16:9).
float FitFieldOfView(int width, int height);
}  // namespace DisplayMath

class CameraFOV : public Component {
 public:
  Camera* camera = nullptr;  // fitted on the first frame; none: only the resolution and frame rate
  int deviceWidth = 0, deviceHeight = 0;  // the screen size at the first frame
  float reduceDelay = 0.5f;               // seconds before the reduction

  // The reduced resolution after reduceDelay; once per app run.
  void Percent80();
  void OnStart() override;

 private:
  Sequence Reduce();
};

class ResolutionSetter : public Component {
 public:
  int deviceWidth = 0, deviceHeight = 0;

  void Percent100();
  void Percent80();
  void Percent50();
  void OnStart() override;
};

}  // namespace gh
