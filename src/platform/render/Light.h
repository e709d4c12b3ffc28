#pragma once
// The directional light (the sun): its forward is the direction light travels. The first
// enabled one casts the shadow map; the ambient light, sky and fog are the scene's
// RenderEnvironment (scene.renderWorld().environment).
#include "platform/core/Object.h"
#include "platform/render/RenderWorld.h"

namespace gh {

enum class LightShadows { None, Hard, Soft };

class Light : public Component {
 public:
  Color color{1.0f, 0.96f, 0.88f, 1};
  float intensity = 1.0f;  // [Limit: >= 0]
  LightShadows shadows = LightShadows::Soft;
  float shadowStrength = 0.75f;  // 0: no darkening in shadow, 1: only ambient [Limit: 0..1]
  float shadowDistance = 60.0f;  // shadows are drawn this far from the main camera [Limit: > 0]
  float shadowBias = 0.002f;

  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class> friend class RenderList;
  int renderSlot_ = -1;
};

// A lamp: light from a point that fades to nothing at `range`, with no shadow. The renderer
// lights each frame with the kMaxPointLights enabled ones nearest the camera.
class PointLight : public Component {
 public:
  static constexpr int kMaxPointLights = 8;
  Color color{1.0f, 0.8f, 0.55f, 1};
  float intensity = 1.5f;  // [Limit: >= 0]
  float range = 10.0f;     // metres [Limit: > 0]

  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class> friend class RenderList;
  int renderSlot_ = -1;
};

}  // namespace gh
