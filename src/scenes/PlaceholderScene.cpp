/*
 * Builds a small scene of five spinning boxes on a floor, with a light, a fixed camera, two lines
 * of text and a button that loads scene 2. The root's Heartbeat runs a timed sequence and a
 * looping tween side by side and reports both to the trace once a second, while each box is turned
 * by its own Spinner.
 */
#include "scenes/PlaceholderScene.h"

#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Sequence.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "scenes/SceneKit.h"

namespace gh {
namespace {

class Spinner : public Component {
 public:
  float degreesPerSecond = 45.0f;
  void OnUpdate() override { transform().Rotate(Vec3(0, degreesPerSecond * Time::deltaTime(), 0)); }
};

// Shares its name with a component in MainMenuScene.cpp; both live in unnamed namespaces, so they
// are separate types and do not clash when linked.
class Heartbeat : public Component {
 public:
  int beats = 0;
  void OnStart() override {
    StartSequence(Beat());
    // Runs for four seconds per round trip, two up and two down. The sequence samples the level
    // once a second, so successive events show it at different points of the swing.
    scene().tweens().Float(0, 1, 2.0f, [this](float v) { level = v; }).SetLoops(-1, LoopType::Yoyo).SetTarget(this);
  }
  float level = 0;

 private:
  Sequence Beat() {
    for (;;) {
      co_await Wait(1.0f);
      ++beats;
      Trace::Emit(TraceEvents::Heartbeat, {{"beat", beats}, {"roll", Random::Range(0, 100)}, {"level", level}});
    }
  }
};

}  // namespace

void BuildPlaceholderScene(Scene& scene) {
  SceneObject* root = scene.CreateObject("Placeholder");
  root->AddComponent<Heartbeat>();
  const Color colours[] = {{0.85f, 0.35f, 0.25f, 1}, {0.95f, 0.7f, 0.25f, 1}, {0.4f, 0.7f, 0.35f, 1},
                           {0.3f, 0.55f, 0.8f, 1}, {0.6f, 0.4f, 0.75f, 1}};
  for (int i = 0; i < 5; ++i) {
    SceneObject* o = scene.CreateObject("Cube" + std::to_string(i), root);
    // Five boxes two units apart and centred on x = 0: -4, -2, 0, 2 and 4.
    o->transform().SetLocalPosition(Vec3(static_cast<float>(i) * 2.0f - 4.0f, 1.0f, 6.0f));
    // From 30 degrees a second for the first box to 90 for the last, in steps of 15.
    o->AddComponent<Spinner>()->degreesPerSecond = 30.0f + 15.0f * static_cast<float>(i);
    o->AddComponent<MeshRenderer>(PrimitiveType::Box, colours[i]);
  }
  // Until the main menu exists: something to look at and a way into the arena.
  SceneObject* floor = scene.CreateObject("Floor");
  floor->transform().SetLocalScale(Vec3(8, 1, 8));
  floor->AddComponent<MeshRenderer>(PrimitiveType::Plane, Color(0.5f, 0.47f, 0.4f, 1));
  SceneObject* sun = scene.CreateObject("Sun");
  sun->transform().SetRotation(Q::Euler(50, -30, 0));
  sun->AddComponent<Light>();
  SceneObject* eye = scene.CreateObject("Camera");
  eye->tag = "MainCamera";
  eye->transform().SetPosition(Vec3(0, 2.5f, -2));
  eye->transform().LookAt(Vec3(0, 1, 6));
  eye->AddComponent<Camera>();

  SceneObject* canvas = kit::CanvasRoot(scene);
  // Captures the scene and canvas by reference, which is fine only because it is called within
  // this function and never stored.
  auto label = [&](const char* name, const char* text, float y, float size) {
    // The box is 1.6 times the font size in height, so 120 gives 192 units.
    kit::Label(scene, name, canvas, kit::Centred(Vec2(0.5f, 1), Vec2(0, y), Vec2(1400, size * 1.6f)), text, {size});
  };
  label("Title", "GATEHOLD", -140, 120);
  label("Hint", "W A S D to move, mouse to look, ` for the console", -280, 40);
  // The listener loads by number, so the button depends on the arena keeping index 2.
  kit::TextButton(scene, "Play", canvas, kit::Centred(Vec2(0.5f, 0), Vec2(0, 180), Vec2(460, 120)),
                  Color(0.2f, 0.55f, 0.25f, 1), "Hold the gate", {52})
      ->onClick.AddListener([] { SceneManager::LoadScene(2); });
}

}  // namespace gh
