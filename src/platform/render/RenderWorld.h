#pragma once
// The render components of one scene, listed as they are enabled and disabled so that the
// renderer never walks the hierarchy, and the scene's environment (ambient, sky, fog).
// Headless nothing reads these lists; keeping them costs a push and a swap-remove.
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/render/Decals.h"

namespace gh {

class MeshRenderer;
class Camera;
class Light;
class PointLight;
class LineRenderer;
class TrailRenderer;
class ParticleSystem;

// Unordered list of enabled components; each component keeps its own slot (renderSlot_).
template <class T>
class RenderList {
 public:
  void Reserve(std::size_t n) { items_.reserve(n); }
  void Add(T* c) {
    if (c->renderSlot_ >= 0) return;
    c->renderSlot_ = static_cast<int>(items_.size());
    items_.push_back(c);
  }
  void Remove(T* c) {
    const int i = c->renderSlot_;
    if (i < 0) return;
    T* last = items_.back();
    items_[static_cast<std::size_t>(i)] = last;
    last->renderSlot_ = i;
    items_.pop_back();
    c->renderSlot_ = -1;
  }
  const std::vector<T*>& items() const { return items_; }
  std::size_t size() const { return items_.size(); }

 private:
  std::vector<T*> items_;
};

// Sky, ambient light and distance fog of a scene. A new scene starts with these defaults. While
// `useLook` is on (the default) the colours come from the window's RenderLook and only the fog's
// switch and distances from here.
struct RenderEnvironment {
  bool useLook = true;
  Color skyColor{0.42f, 0.63f, 0.88f, 1};      // zenith
  Color horizonColor{0.78f, 0.85f, 0.90f, 1};  // horizon; the fog fades toward it
  Color groundColor{0.45f, 0.43f, 0.40f, 1};   // below the horizon, and the ambient from below
  Color ambientLight{0.56f, 0.6f, 0.68f, 1};  // ambient from above
  bool fog = true;
  Color fogColor{0.78f, 0.85f, 0.90f, 1};
  float fogStartDistance = 25.0f;  // [Limit: >= 0]
  float fogEndDistance = 140.0f;   // [Limit: > fogStartDistance]
  // Takes colour out of the look's grade for this scene: 0 as graded .. 1 grey (the game's low
  // health). [Limit: 0..1]
  float desaturate = 0;
};

class RenderWorld : public SceneService {
 public:
  static constexpr bool kPlatformService = true;
  // Made once the scene is built (the first renderer enabled), it sizes its lists at once.
  explicit RenderWorld(Scene& scene);
  // Room for every renderer of the scene: pooled ones are enabled mid-play.
  void OnSceneBuilt() override;

  RenderEnvironment environment;
  // Blood and bullet holes, a fixed pool made with the scene.
  DecalPool decals;

  RenderList<MeshRenderer> meshes;
  RenderList<Camera> cameras;
  RenderList<Light> lights;
  RenderList<PointLight> pointLights;
  RenderList<LineRenderer> lines;
  RenderList<TrailRenderer> trails;
  RenderList<ParticleSystem> particles;

  Scene& scene() const { return *scene_; }

 private:
  Scene* scene_;
};

}  // namespace gh
