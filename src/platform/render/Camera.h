#pragma once
// A camera with a vertical field of view. Cameras draw in order of `depth`; one that clears only
// depth draws over the ones before it (the weapon camera over the world camera, so the arms and
// the weapon never clip into walls). Works headless: the matrices only need Screen's size.
#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/render/RenderWorld.h"

namespace gh {

enum class CameraClearFlags {
  Skybox,      // sky gradient and depth
  SolidColor,  // backgroundColor and depth
  Depth,       // depth only: draws on top of the cameras before it
  Nothing,
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;   // vertical, degrees [Limit: 1..179]
  float nearClipPlane = 0.3f;  // [Limit: > 0]
  float farClipPlane = 1000.0f;  // [Limit: > nearClipPlane]
  float depth = 0;  // lower draws first
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  LayerMask cullingMask = kAllLayers;
  // Part of the screen drawn into, in 0..1 of its width and height (x, y, w, h; origin bottom-left).
  Vec4 rect{0, 0, 1, 1};

  // The first enabled camera of the current scene whose object is tagged "MainCamera"; nullptr
  // when there is none.
  static Camera* main();

  // Width over height of the part of the screen this camera draws.
  float aspect() const;
  // World to eye space. The eye looks along -Z as GL expects: the mirror of our +Z forward.
  Mat4 worldToCameraMatrix() const;
  Mat4 projectionMatrix() const;
  Mat4 projectionMatrix(float aspectRatio) const;

  // x, y in 0..1 across the camera's rect (origin bottom-left); z is the distance in front of
  // the camera along its forward axis (negative behind it).
  Vec3 WorldToViewportPoint(Vec3 world) const;
  // As above in screen pixels.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  // Inverse of WorldToViewportPoint (z: distance in front of the camera).
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  // True when the point is in front of the camera and inside its rect.
  bool IsInView(Vec3 world) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class> friend class RenderList;
  int renderSlot_ = -1;
};

}  // namespace gh
