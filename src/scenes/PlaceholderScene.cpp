#include "scenes/PlaceholderScene.h"

#include "platform/core/Random.h"
#include "platform/core/Sequence.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"

namespace gh {
namespace {

class Spinner : public Component {
 public:
  float degreesPerSecond = 45.0f;
  void OnUpdate() override { transform().Rotate(Vec3(0, degreesPerSecond * Time::deltaTime(), 0)); }
};

class Heartbeat : public Component {
 public:
  int beats = 0;
  void OnStart() override {
    StartSequence(Beat());
    scene().tweens().Float(0, 1, 2.0f, [this](float v) { level = v; }).SetLoops(-1, LoopType::Yoyo).SetTarget(this);
  }
  float level = 0;

 private:
  Sequence Beat() {
    for (;;) {
      co_await Wait(1.0f);
      ++beats;
      Trace::Emit("heartbeat", {{"beat", beats}, {"roll", Random::Range(0, 100)}, {"level", level}});
    }
  }
};

}  // namespace

void BuildPlaceholderScene(Scene& scene) {
  SceneObject* root = scene.CreateObject("Placeholder");
  root->AddComponent<Heartbeat>();
  for (int i = 0; i < 5; ++i) {
    SceneObject* o = scene.CreateObject("Cube" + std::to_string(i), root);
    o->transform().SetLocalPosition(Vec3(static_cast<float>(i) * 2.0f - 4.0f, 1.0f, 6.0f));
    o->AddComponent<Spinner>()->degreesPerSecond = 30.0f + 15.0f * static_cast<float>(i);
  }
}

}  // namespace gh
