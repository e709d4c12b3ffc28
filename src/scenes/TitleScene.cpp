/*
 * Builds the title screen: an arena set, a circling camera, looping music, two labels and a button
 * that loads scene 2. BuildTitleScene runs once to create the objects; after that the components
 * work by themselves. TitleCamera moves the eye each frame, while Heartbeat counts seconds and
 * writes them to the trace. The two share no state.
 */
#include "scenes/TitleScene.h"

#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Sequence.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"
#include "platform/render/Camera.h"
#include "scenes/GameScene.h"
#include "scenes/SceneKit.h"

namespace gh {
namespace {

// Circles a point of the arena slowly, looking at it from above the walls.
class TitleCamera : public Component {
 public:
  Vec3 centre{0, 1.5f, 22};
  float radius = 34.0f;
  float height = 9.0f;
  float degreesPerSecond = 2.5f;
  // In degrees, turned to radians in Place. At 200 the camera stands about 11.6 to the minus x
  // side and 31.9 to the minus z side of the centre. A full lap at 2.5 degrees a second takes 144
  // seconds.
  float angle = 200.0f;  // start on the south side, the gate in view beyond the arena

  // Placing the camera here gives it a valid pose before the first update moves the angle.
  void OnStart() override { Place(); }
  void OnUpdate() override {
    angle += degreesPerSecond * Time::deltaTime();
    Place();
  }

 private:
  void Place() {
    const float a = angle * kDeg2Rad;
    transform().SetPosition(centre + Vec3(std::sin(a) * radius, height, std::cos(a) * radius));
    transform().LookAt(centre + Vec3(0, 2.5f, 0));
  }
};

class Heartbeat : public Component {
 public:
  int beats = 0;
  void OnStart() override {
    StartSequence(Beat());
    // Swings level from 0 to 1 and back over four seconds, without end. The lambda writes through
    // this, so the tween must not outlive the component.
    scene().tweens().Float(0, 1, 2.0f, [this](float v) { level = v; }).SetLoops(-1, LoopType::Yoyo).SetTarget(this);
  }
  float level = 0;

 private:
  Sequence Beat() {
    for (;;) {
      // The wait comes first, so beat 1 is traced about a second after the start, not at once.
      co_await Wait(1.0f);
      ++beats;
      Trace::Emit(TraceEvents::Heartbeat, {{"beat", beats}, {"roll", Random::Range(0, 100)}, {"level", level}});
    }
  }
};

}  // namespace

void BuildTitleScene(Scene& scene) {
  SceneObject* root = scene.CreateObject("Title");
  root->AddComponent<Heartbeat>();
  BuildArenaSet(scene);

  SceneObject* eye = scene.CreateObject("Camera");
  eye->tag = "MainCamera";
  eye->AddComponent<Camera>()->farClipPlane = 600.0f;
  eye->AddComponent<TitleCamera>();
  eye->AddComponent<AudioListener>();
  // The music: flat, first in line for a voice.
  auto* music = root->AddComponent<AudioSource>();
  music->SetClip(AudioClips::Get("music_title"));
  music->SetLoop(true);
  music->SetVolume(0.7f);
  music->SetPriority(0);
  music->playOnAwake = true;

  SceneObject* canvas = kit::CanvasRoot(scene);
  // The y offset counts from the top edge, so negative values go down. The box is 1.6 times the
  // text size: 150 gives a height of 240.
  auto label = [&](const char* name, const char* text, float y, float size, Color c) {
    kit::Label(scene, name, canvas, kit::Centred(Vec2(0.5f, 1), Vec2(0, y), Vec2(1400, size * 1.6f)), text,
               {size, TextAlignment::MiddleCenter, c});
  };
  label("Name", "GATEHOLD", -170, 150, Color(0.96f, 0.86f, 0.70f, 1));
  label("Hint", "W A S D to move, mouse to look, left button to fire, ` for the console", -320, 40, Color(0.85f, 0.80f, 0.75f, 1));
  kit::TextButton(scene, "Play", canvas, kit::Centred(Vec2(0.5f, 0), Vec2(0, 180), Vec2(460, 120)),
                  Color(0.2f, 0.55f, 0.25f, 1), "Hold the gate", {52})
      ->onClick.AddListener([] { SceneManager::LoadScene(2); });
}

}  // namespace gh
