#pragma once
// Small components the menu and shop scenes put on their objects: a flipbook for UI images, two
// endless scale pulses, and the pair that places screen-space buttons over points of the 3D scene.
// Each starts itself when its object is created or enabled; nothing else calls them.
#include <array>
#include <vector>

#include "platform/core/Curve.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"
#include "platform/ui/Sprite.h"

namespace gh {

class Camera;
class Canvas;
class Image;

// Shows allSprites one after another in myImage, one every speedVal seconds, wrapping around.
class UIAnimator : public Component {
 public:
  std::vector<const Sprite*> allSprites;
  Image* myImage = nullptr;
  float speedVal = 0.03f;  // seconds per frame [Limit: >= 0; 0 shows one frame per game frame]
  int m_IndexSprite = 0;   // the next frame to show
  bool IsDone = false;     // asks every running chain to stop after its current frame
  SequenceHandle m_CorotineAnim{};

  void OnCreate() override;
  void OnStart() override;
  // Each call begins a chain of its own; chains already running go on until IsDone.
  void PlayUIAnim();
  void StopUIAnim() { IsDone = true; }

 private:
  Sequence FrameSteps();
};

// Pulses its uniform scale to `scale` and back to 1, again and again, on unscaled time (it keeps
// going while the game is frozen). Enabling it again completes the running pulse and starts anew.
class BounceScaleAnim : public Component {
 public:
  float scale = 1.1f;
  float time = 0.5f;  // seconds per half pulse
  // Easing of both halves; an empty curve eases with the tween default.
  AnimationCurve ease;

  void OnEnable() override;

 private:
  void Restart();
  void Half(float to, bool back, unsigned generation);
  unsigned generation_ = 0;
};

// Breathes between 0.03 and 0.025 uniform scale, 0.3 s each way, forever (scaled time).
class PulsingScript : public Component {
 public:
  void OnStart() override;

 private:
  void Step(bool up);
};

// One screen-space button placed over a scene object by CanvasAlignWith3D.
class Convert3DPosToCanvas : public Component {
 public:
  SceneObject* RealWorldObject = nullptr;
  // Subtracted from the viewport position: (0.5, 0.5) makes the view's centre the canvas centre.
  Vec3 offset{0.5f, 0.5f, 0};
};

// 0.1 s after its first frame, once: puts each button's anchored position where its anchor
// object appears through `cam`, on canvas `cnvs` (`cnvs2` for switchPos).
class CanvasAlignWith3D : public Component {
 public:
  Camera* cam = nullptr;
  Canvas* cnvs = nullptr;
  Canvas* cnvs2 = nullptr;
  Convert3DPosToCanvas* customizeBTN = nullptr;
  Convert3DPosToCanvas* skinsBTN = nullptr;
  Convert3DPosToCanvas* statsBTN = nullptr;
  Convert3DPosToCanvas* statsBackBTN = nullptr;
  Convert3DPosToCanvas* buyBTN = nullptr;
  Convert3DPosToCanvas* weaponsBtn = nullptr;
  Convert3DPosToCanvas* backSkinsBTN = nullptr;
  Convert3DPosToCanvas* switchPos = nullptr;
  Convert3DPosToCanvas* buyPos = nullptr;
  Convert3DPosToCanvas* buyBtnSkins = nullptr;

  void OnCreate() override;
  void OnStart() override;

  // Places every wired button now (what the delayed pass does). Buttons left unwired are skipped.
  void AlignAll();
  // The anchored position on `canvas` of a world point seen through cam, with holder's offset.
  Vec3 WorldToCanvasPosition(const Canvas& canvas, Vec3 worldPosition, const Convert3DPosToCanvas& objectValueHolder) const;
  static Vec3 ViewportToCanvasPosition(const Canvas& canvas, Vec3 viewportPosition, Vec3 offset);

 private:
  Sequence AlignSoon();
  void Align(Convert3DPosToCanvas* button, const Canvas* canvas);
};

}  // namespace gh
