/*
 * Builds the intro and drives it from a single component. IntroTimeline turns elapsed time into a
 * fraction of the flight, puts the aircraft and the camera on a computed path each frame, and
 * hands over to PlaneLoadNextScene when the time is up, a key is pressed or Skip is clicked. The
 * builder makes the arena, the camera, the aircraft and the fade image first, then gives their
 * pointers to the two components on the Intro object.
 */
#include "scenes/PlaneScene.h"

#include <cmath>

#include "flow/SceneTransitions.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "scenes/GameScene.h"
#include "scenes/SceneKit.h"

namespace gh {

// Defined in MainMenuScene.cpp and in no header, so this declaration must match it by hand, in the
// same namespace and outside the unnamed one.
void FreePointer();

namespace {

using kit::Centred;
using kit::Pinned;

// The intro's timeline: the aircraft crosses the arena on a gentle curve with the camera
// following behind and above; at the end (or on a skip) the intro fades out and the shop loads.
class IntroTimeline : public Component {
 public:
  SceneObject* plane = nullptr;
  SceneObject* eye = nullptr;
  PlaneLoadNextScene* ender = nullptr;
  float duration = 7.0f;  // seconds of the fly-over [Limit: > 0]
  float t = 0;

  void OnStart() override { Place(); }
  void OnUpdate() override {
    // Time keeps running after the flight is over. Place holds the fraction at 1, so the aircraft
    // waits at the end of its path while the fade goes on.
    t += Time::deltaTime();
    Place();
    if (Input::GetKeyDown("escape") || Input::GetKeyDown("return") || Input::GetKeyDown("space"))
      End();
    // Stays true on later frames too, so End is called again on each update until the scene goes.
    if (t >= duration) End();
  }
  void End() {
    if (ender) ender->LoadScene();
  }

 private:
  // At u = 0 the point is (0, 16, -40), halfway it is about (8, 14, 15) and at u = 1 about (1.1,
  // 12, 70): one swing to the right and back while sinking by four units.
  Vec3 PathAt(float u) const {
    // From beyond the south wall over the arena to the gate in the north, banking a little.
    return Vec3(std::sin(u * 3.0f) * 8.0f, 16.0f - 4.0f * u, -40.0f + 110.0f * u);
  }
  void Place() {
    const float u = std::fmin(t / duration, 1.0f);
    const Vec3 p = PathAt(u);
    // Not clamped like u, so even at the end of the flight there is a point ahead to look at. Were
    // it held at 1, it would coincide with the position and give no direction.
    const Vec3 ahead = PathAt(u + 0.02f);
    if (plane) {
      plane->transform().SetPosition(p);
      plane->transform().LookAt(ahead);
      // Follows the sideways speed, which goes with the same cosine: -18 degrees at the start,
      // level at about u = 0.52 where the swing turns, and nearly +18 at the end.
      const float bank = -std::cos(u * 3.0f) * 18.0f;
      // Multiplied on the right, so the roll is about the aircraft's own long axis. LookAt has
      // just replaced the rotation, which keeps the bank from adding up over the frames.
      plane->transform().SetRotation(plane->transform().rotation() * Q::Euler(0, 0, bank));
    }
    if (eye) {
      // The offset is along the world's axes, not the aircraft's, so the view neither rolls nor
      // swings with the bank.
      eye->transform().SetPosition(p + Vec3(0, 3.5f, -11.0f));
      eye->transform().LookAt(p + Vec3(0, 0, 6.0f));
    }
  }
};

MeshRenderer* Part(Scene& s, SceneObject* parent, const char* name, PrimitiveType type, Vec3 pos, Vec3 size, Color c) {
  SceneObject* o = s.CreateObject(name, parent);
  o->transform().SetLocalPosition(pos);
  o->transform().SetLocalScale(size);
  auto* r = o->AddComponent<MeshRenderer>(type);
  // Each part gets a material of its own, so recolouring one leaves the others alone.
  r->materials = {Material::Create(c)};
  return r;
}

// A small high-wing aircraft of boxes: fuselage, wings, tail, a spinning-disc propeller.
SceneObject* BuildAircraft(Scene& s) {
  // The nose points along +z, the direction LookAt turns forward. The fuselage is 5 long and ends
  // at 2.5, with the propeller just before it at 2.6.
  SceneObject* plane = s.CreateObject("Aircraft");
  const Color body{0.78f, 0.74f, 0.62f, 1}, trim{0.65f, 0.22f, 0.16f, 1}, dark{0.15f, 0.15f, 0.17f, 1};
  Part(s, plane, "Fuselage", PrimitiveType::Box, Vec3(0, 0, 0), Vec3(0.9f, 0.9f, 5.0f), body);
  Part(s, plane, "Wing", PrimitiveType::Box, Vec3(0, 0.5f, 0.6f), Vec3(9.0f, 0.12f, 1.3f), trim);
  Part(s, plane, "Tailplane", PrimitiveType::Box, Vec3(0, 0.2f, -2.3f), Vec3(3.2f, 0.1f, 0.7f), trim);
  Part(s, plane, "Fin", PrimitiveType::Box, Vec3(0, 0.8f, -2.3f), Vec3(0.1f, 1.2f, 0.8f), trim);
  Part(s, plane, "Cockpit", PrimitiveType::Box, Vec3(0, 0.55f, 1.2f), Vec3(0.7f, 0.35f, 0.9f), Color(0.35f, 0.5f, 0.6f, 1));
  // A cylinder stands along y, so a quarter turn about x lays its flat side across the nose.
  Part(s, plane, "Propeller", PrimitiveType::Cylinder, Vec3(0, 0, 2.6f), Vec3(1.6f, 0.02f, 1.6f), dark)
      ->object()->transform().SetLocalRotation(Q::Euler(90, 0, 0));
  return plane;
}

}  // namespace

void BuildPlaneScene(Scene& scene) {
  // The Skip button needs a visible, unlocked pointer, whatever state the scene before left it in.
  FreePointer();
  BuildArenaSet(scene);
  SceneObject* eye = scene.CreateObject("Camera");
  eye->tag = "MainCamera";
  eye->AddComponent<Camera>()->farClipPlane = 600.0f;
  eye->AddComponent<AudioListener>();
  SceneObject* plane = BuildAircraft(scene);
  auto* engine = plane->AddComponent<AudioSource>();
  engine->SetClip(AudioClips::Get("ambience_wind"));
  engine->SetLoop(true);
  engine->SetVolume(0.8f);
  engine->playOnAwake = true;

  SceneObject* canvas = kit::CanvasRoot(scene);
  kit::Label(scene, "Title", canvas, Centred(Vec2(0.5f, 1), Vec2(0, -140), Vec2(1400, 160)), "GATEHOLD",
             {120, TextAlignment::MiddleCenter, Color(0.96f, 0.86f, 0.70f, 1)});
  kit::Label(scene, "Caption", canvas, Centred(Vec2(0.5f, 1), Vec2(0, -250), Vec2(1400, 60)),
             "The last walls standing. Hold them.", {40, TextAlignment::MiddleCenter, Color(0.9f, 0.85f, 0.8f, 1)});
  Button* skip = kit::TextButton(scene, "Skip", canvas, Pinned(Vec2(1, 0), Vec2(-60, 60), Vec2(240, 90)),
                                 Color(0.22f, 0.24f, 0.28f, 0.92f), "Skip", {38});
  // Created last, so it covers the titles and the button when it darkens. It starts fully
  // transparent and takes no taps, which leaves Skip usable beneath it.
  Image* fade = kit::ImageRect(scene, "Fade", canvas, kit::Fill(), "", Color(0, 0, 0, 0), false);

  SceneObject* root = scene.CreateObject("Intro");
  auto* ender = root->AddComponent<PlaneLoadNextScene>();
  ender->fadePlane = fade;
  auto* timeline = root->AddComponent<IntroTimeline>();
  timeline->plane = plane;
  timeline->eye = eye;
  timeline->ender = ender;
  auto* click = root->AddComponent<AudioSource>();
  click->SetClip(AudioClips::Get("click"));
  // Goes through the same End as the keys and the timer, so all three ways out behave alike.
  skip->onClick.AddListener([timeline, click] {
    click->Play();
    timeline->End();
  });
}

}  // namespace gh
