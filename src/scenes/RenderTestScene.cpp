/*
 * Sets up a fixed showcase that puts many drawing features into one view: fog, two stacked
 * cameras, named surfaces, decals, shadows, transparency, glow, beams, a trail, particles and a
 * HUD. Small components at the top keep parts of it moving, while the rest stands still. Shape
 * creates the solid objects and returns the renderer, so each call can go on to change the
 * material or the transform. RegisterRenderTestScene makes the builder known to the scene manager.
 */
#include "scenes/RenderTestScene.h"

#include <cmath>

#include "game/GameLayers.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "scenes/SceneKit.h"

namespace gh {
namespace {

// Splits the drawing between the cameras: the main one leaves this layer out, the weapon camera
// draws nothing else.
constexpr int kWeaponLayer = GameLayer::Weapon;

// The position is worked out afresh from the clock, so it can't drift with the frame rate. At 90
// degrees a second one round takes four seconds. It sets the world position, overriding whatever
// was placed before.
class Orbit : public Component {
 public:
  Vec3 center{0};
  float radius = 1, speed = 90, height = 1;
  void OnUpdate() override {
    const float a = Time::time() * speed * kDeg2Rad;
    transform().SetPosition(center + Vec3(std::sin(a) * radius, height, std::cos(a) * radius));
  }
};

class Spin : public Component {
 public:
  float degreesPerSecond = 40;
  void OnUpdate() override { transform().Rotate(Vec3(0, degreesPerSecond * Time::deltaTime(), 0)); }
};

// Moves the texture, not the line. Repeat wraps the offset into 0 to 1, so it stays small however
// long the scene runs: at 0.2 seconds and speed -2 the raw -0.4 becomes 0.6. The line pointer has
// to be set before the first update.
class ScrollBeam : public Component {
 public:
  LineRenderer* line = nullptr;
  float speed = -2;
  void OnUpdate() override { line->material.textureOffset.x = Mathf::Repeat(Time::time() * speed, 1.0f); }
};

// Re-fires a burst system now and then, as impacts would.
class Repeater : public Component {
 public:
  // Must be set before the first update, as it is used without a check.
  ParticleSystem* system = nullptr;
  float every = 0.6f;
  float next_ = 0;
  void OnUpdate() override {
    if (Time::time() < next_) return;
    // Counted from the actual time of firing, so a slow frame delays the next burst instead of
    // causing several in a row. With next_ at 0, the first burst comes on the first update.
    next_ = Time::time() + every;
    system->Play();
  }
};

// A small HUD: points, a health bar, a radial cooldown, icons and a button.
void BuildHud(Scene& s) {
  using kit::Pinned;
  SceneObject* canvasObj = kit::CanvasRoot(s);
  // Corners run from (0, 0) at the bottom left to (1, 1) at the top right with y upwards, so
  // offsets from the top or the right edge are negative to move inwards.
  const Vec2 topLeft(0, 1), topRight(1, 1), bottomLeft(0, 0), bottomRight(1, 0), top(0.5f, 1);
  kit::ImageRect(s, "PointsBack", canvasObj, Pinned(topLeft, Vec2(30, -30), Vec2(420, 110)), "rounded_rect",
                 {0, 0, 0, 0.45f});
  kit::ImageRect(s, "Coin", canvasObj, Pinned(topLeft, Vec2(50, -50), Vec2(70, 70)), "coin", {1, 0.82f, 0.2f, 1});
  kit::Label(s, "Points", canvasObj, Pinned(topLeft, Vec2(140, -38), Vec2(300, 90)), "12 450",
             {64, TextAlignment::MiddleLeft});
  kit::Label(s, "Wave", canvasObj, Pinned(top, Vec2(0, -30), Vec2(600, 90)), "WAVE 7",
             {72, TextAlignment::MiddleCenter, {1, 0.92f, 0.75f, 1}});

  kit::ImageRect(s, "HealthBack", canvasObj, Pinned(bottomLeft, Vec2(40, 40), Vec2(520, 44)), "rounded_rect",
                 {0, 0, 0, 0.5f});
  // Inset by 6 units on every side of its 520 by 44 back: 508 by 32, starting at (46, 46).
  Image* health = kit::ImageRect(s, "Health", canvasObj, Pinned(bottomLeft, Vec2(46, 46), Vec2(508, 32)), "",
                                 {0.85f, 0.15f, 0.12f, 1});
  health->fillMethod = FillMethod::Horizontal;
  // Matches the fixed text 680 / 1000 by hand; nothing updates either of them.
  health->fillAmount = 0.68f;
  kit::ImageRect(s, "Heart", canvasObj, Pinned(bottomLeft, Vec2(40, 96), Vec2(56, 56)), "heart",
                 {0.95f, 0.2f, 0.2f, 1});
  kit::Label(s, "HealthText", canvasObj, Pinned(bottomLeft, Vec2(110, 96), Vec2(300, 56)), "680 / 1000",
             {40, TextAlignment::MiddleLeft});

  kit::ImageRect(s, "GrenadeBack", canvasObj, Pinned(bottomRight, Vec2(-40, 40), Vec2(150, 150)), "circle",
                 {0, 0, 0, 0.45f});
  // Uses the same rectangle as the dark circle behind it, so the ring runs round the circle's rim.
  Image* cooldown = kit::ImageRect(s, "Cooldown", canvasObj, Pinned(bottomRight, Vec2(-40, 40), Vec2(150, 150)), "ring",
                                   {0.3f, 0.85f, 1, 1});
  cooldown->fillMethod = FillMethod::Radial360;
  cooldown->fillOrigin = 2;
  cooldown->fillAmount = 0.7f;
  // Both have their middle 115 units in from the corner: 75 + 40 for the icon, 40 + 75 for the
  // circle.
  kit::ImageRect(s, "Grenade", canvasObj, Pinned(bottomRight, Vec2(-75, 75), Vec2(80, 80)), "grenade", Colors::White);

  Image* button = kit::ImageRect(s, "Pause", canvasObj, Pinned(topRight, Vec2(-30, -30), Vec2(110, 110)),
                                 "rounded_rect", {0.95f, 0.6f, 0.15f, 1});
  // No listener is attached, so a click only shows the button's own response.
  button->object()->AddComponent<Button>();
  kit::ImageRect(s, "PauseIcon", button->object(), Pinned(Vec2(0.5f), Vec2(0), Vec2(60, 60)), "pause", Colors::White);
  kit::ImageRect(s, "Crosshair", canvasObj, Pinned(Vec2(0.5f), Vec2(0), Vec2(48, 48)), "crosshair", {1, 1, 1, 0.85f},
                 false);
}

// The position and scale are local, which makes them relative to the parent if one is given and to
// the world otherwise.
MeshRenderer* Shape(Scene& s, const char* name, PrimitiveType type, Color c, Vec3 pos, Vec3 scale,
                    SceneObject* parent = nullptr) {
  SceneObject* o = s.CreateObject(name, parent);
  o->transform().SetLocalPosition(pos);
  o->transform().SetLocalScale(scale);
  return o->AddComponent<MeshRenderer>(type, c);
}

}  // namespace

void BuildRenderTestScene(Scene& s) {
  RenderEnvironment& env = s.renderWorld().environment;
  // Objects start to fade into the fog at 20 units from the viewer and are lost in it at 90.
  env.fogStartDistance = 20;
  env.fogEndDistance = 90;

  SceneObject* sun = s.CreateObject("Sun");
  sun->transform().SetRotation(Q::Euler(45, 60, 0));
  sun->AddComponent<Light>();

  SceneObject* camObj = s.CreateObject("Main Camera");
  camObj->tag = "MainCamera";
  camObj->transform().SetPosition(Vec3(0, 3.2f, -7));
  camObj->transform().LookAt(Vec3(0, 0.8f, 5));
  Camera* cam = camObj->AddComponent<Camera>();
  cam->fieldOfView = 60;
  // Leaves the gun to the second camera; without this it would be drawn twice, with two different
  // fields of view.
  cam->cullingMask = kAllLayers & ~Layers::Bit(kWeaponLayer);

  // The weapon camera: its own field of view, depth cleared, so the gun stays on top.
  SceneObject* weaponCamObj = s.CreateObject("Weapon Camera", camObj);
  // A child of the main camera with no offset of its own, so the two always look from the same
  // place.
  Camera* weaponCam = weaponCamObj->AddComponent<Camera>();
  weaponCam->fieldOfView = 55;
  weaponCam->nearClipPlane = 0.01f;
  weaponCam->farClipPlane = 10;
  // Drawn after the main camera. Clearing only the depth keeps the world's picture but lets the
  // gun cover walls that are nearer than it.
  weaponCam->depth = 1;
  weaponCam->clearFlags = CameraClearFlags::Depth;
  weaponCam->cullingMask = Layers::Bit(kWeaponLayer);
  SceneObject* gun = s.CreateObject("Gun", weaponCamObj);
  gun->transform().SetLocalPosition(Vec3(0.2f, -0.2f, 0.55f));
  gun->transform().SetLocalRotation(Q::Euler(0, -4, 0));
  Shape(s, "Body", PrimitiveType::Box, {0.18f, 0.19f, 0.21f, 1}, Vec3(0, 0, 0), Vec3(0.07f, 0.1f, 0.36f), gun);
  // Turned a quarter about x, because a cylinder stands along y and the barrel has to point
  // forward.
  Shape(s, "Barrel", PrimitiveType::Cylinder, {0.1f, 0.1f, 0.11f, 1}, Vec3(0, 0.025f, 0.3f), Vec3(0.035f, 0.12f, 0.035f), gun)
      ->transform()
      .SetLocalRotation(Q::Euler(90, 0, 0));
  Shape(s, "Grip", PrimitiveType::Box, {0.35f, 0.24f, 0.14f, 1}, Vec3(0, -0.1f, -0.08f), Vec3(0.07f, 0.16f, 0.08f), gun)
      ->transform()
      .SetLocalRotation(Q::Euler(-15, 0, 0));
  Shape(s, "Sight", PrimitiveType::Box, {0.9f, 0.3f, 0.1f, 1}, Vec3(0, 0.075f, 0.05f), Vec3(0.02f, 0.03f, 0.05f), gun)
      ->material().emission = true;
  // Comes after all parts have been added, since it reaches only the children present now; a part
  // added later would be missed.
  gun->SetLayerRecursively(kWeaponLayer);
  // Assumes that each child has a MeshRenderer, which holds because all of them come from Shape.
  for (SceneObject* part : gun->children()) part->GetComponent<MeshRenderer>()->castShadows = false;

  // Surfaces chosen by name show their own colours, tinted by the material's.
  auto surface = [](MeshRenderer* r, Surface kind, Color tint) {
    r->material().surface = kind;
    // Takes the place of the colour given to Shape, so for these objects the tint is the one to
    // adjust. Values above 1, as on the ground, brighten the surface.
    r->material().color = tint;
    return r;
  };
  surface(Shape(s, "Ground", PrimitiveType::Plane, {0.46f, 0.55f, 0.36f, 1}, Vec3(0, 0, 8), Vec3(20, 1, 20)),
          Surface::PackedEarth, {0.95f, 1.05f, 0.85f, 1});
  // A slab 0.02 thick centred at 0.01, so its top lies just above the ground plane and the two do
  // not flicker through each other.
  surface(Shape(s, "Path", PrimitiveType::Box, {0.62f, 0.56f, 0.46f, 1}, Vec3(2.5f, 0.01f, 6), Vec3(2.2f, 0.02f, 30)),
          Surface::Sand, {0.85f, 0.82f, 0.78f, 1});

  // A wall whose shadow falls to its right in view; the probes sit in that shadow and in the sun.
  surface(Shape(s, "Wall", PrimitiveType::Box, {0.72f, 0.7f, 0.66f, 1}, Vec3(-3, 1.5f, 6), Vec3(0.5f, 3, 3)),
          Surface::Brick, Colors::White);
  // Marks the weapons leave: bullet holes in the wall's lit side, blood on the wall and the ground.
  DecalPool& decals = s.renderWorld().decals;
  // The wall fills x from -3.25 to -2.75 and z from 4.5 to 7.5. Three holes lie 0.01 in front of
  // the face at z = 4.5, the fourth 0.01 off the side at x = -2.75, so that the marks don't sink
  // into the wall.
  const Vec3 holes[] = {{-3.1f, 1.2f, 4.49f}, {-2.92f, 1.7f, 4.49f}, {-3.05f, 2.2f, 4.49f}, {-2.74f, 1.35f, 5.1f}};
  // A hole with z below 4.5 is on the front and faces -z; otherwise it is on the side and faces
  // +x. Moving the wall means changing this limit and the positions with it.
  for (Vec3 p : holes) decals.Place(DecalKind::BulletHole, p, p.z < 4.5f ? Vec3(0, 0, -1) : Vec3(1, 0, 0), 0.14f);
  decals.Place(DecalKind::Blood, Vec3(-2.74f, 0.9f, 5.6f), Vec3(1, 0, 0), 0.7f);
  decals.Place(DecalKind::Blood, Vec3(-0.3f, 0.0f, -0.5f), Vec3(0, 1, 0), 1.2f);
  SceneObject* probes = s.CreateObject("Probes");
  // Stands 1.15 to the right of the wall's side and within its length. Lit, at z = 3.6, lies
  // before the wall begins at 4.5, so the slanting sunlight passes it by. Moving the wall or the
  // sun can swap or spoil the two.
  s.CreateObject("Shadow", probes)->transform().SetPosition(Vec3(-1.6f, 0, 6.6f));
  s.CreateObject("Lit", probes)->transform().SetPosition(Vec3(-2.2f, 0, 3.6f));

  surface(Shape(s, "Crate", PrimitiveType::Box, {0.62f, 0.42f, 0.22f, 1}, Vec3(1.2f, 0.5f, 3), Vec3(1)), Surface::Wood,
          Colors::White)
      ->transform()
      .SetRotation(Q::Euler(0, 25, 0));
  // The lower crate's top is at 0.5 + 0.5 = 1, and this one, 0.6 high and centred at 1.3, has its
  // underside at 1 as well, so it rests on it.
  surface(Shape(s, "Crate2", PrimitiveType::Box, {0.55f, 0.36f, 0.2f, 1}, Vec3(1.5f, 1.3f, 3.1f), Vec3(0.6f)),
          Surface::Wood, {0.9f, 0.85f, 0.8f, 1})
      ->transform()
      .SetRotation(Q::Euler(0, 50, 0));
  // Its radius is 0.6, the same as its height above the ground, so it just touches.
  Shape(s, "Ball", PrimitiveType::Sphere, {0.85f, 0.2f, 0.18f, 1}, Vec3(-0.6f, 0.6f, 2.2f), Vec3(1.2f));
  surface(Shape(s, "Pillar", PrimitiveType::Cylinder, {0.5f, 0.52f, 0.6f, 1}, Vec3(4.5f, 2, 8), Vec3(0.9f, 2, 0.9f)),
          Surface::RustedMetal, Colors::White);
  // The colour's alpha of 0.35 goes together with the transparent flag set on the material.
  Shape(s, "Glass", PrimitiveType::Box, {0.55f, 0.8f, 1.0f, 0.35f}, Vec3(3.4f, 0.75f, 4.2f), Vec3(0.8f, 1.5f, 0.1f))
      ->material()
      .transparent = true;

  // A figure: capsule body, sphere head.
  SceneObject* figure = s.CreateObject("Figure");
  // Only the parent is placed in the world; body and head use positions relative to its feet.
  figure->transform().SetPosition(Vec3(0.6f, 0, 7.5f));
  MeshRenderer* body =
      Shape(s, "Body", PrimitiveType::Capsule, {0.33f, 0.45f, 0.3f, 1}, Vec3(0, 0.9f, 0), Vec3(0.6f, 0.6f, 0.45f), figure);
  body->material().surface = Surface::Cloth;
  body->material().color = {0.7f, 0.85f, 0.62f, 1};
  body->material().surfaceMapping = SurfaceMapping::Uv;
  Shape(s, "Head", PrimitiveType::Sphere, {0.52f, 0.62f, 0.45f, 1}, Vec3(0, 1.8f, 0), Vec3(0.38f), figure);

  MeshRenderer* crystal =
      Shape(s, "Crystal", PrimitiveType::Sphere, {0.2f, 0.7f, 0.9f, 1}, Vec3(5.5f, 1.1f, 12), Vec3(0.7f, 1.6f, 0.7f));
  crystal->material().emission = true;
  crystal->material().emissionColor = {0.1f, 0.45f, 0.6f, 1};
  crystal->object()->AddComponent<Spin>();

  // A beam with a scrolling striped texture, and a thin laser between two posts.
  SceneObject* beamObj = s.CreateObject("Beam");
  LineRenderer* beam = beamObj->AddComponent<LineRenderer>();
  // Starts at the crystal's tip: centre 1.1 plus half its height of 1.6 gives 1.9.
  beam->SetPositions({Vec3(5.5f, 1.9f, 12), Vec3(5.5f, 9, 12)});
  beam->startWidth = 0.5f;
  beam->endWidth = 0.2f;
  beam->startColor = {0.6f, 0.9f, 1, 0.9f};
  beam->endColor = {0.3f, 0.6f, 1, 0.1f};
  beam->material.mainTexture = Texture::Builtin(TexturePattern::Stripes);
  beam->material.textureScale = {3, 1};
  beamObj->AddComponent<ScrollBeam>()->line = beam;

  Shape(s, "PostA", PrimitiveType::Box, {0.3f, 0.3f, 0.32f, 1}, Vec3(-4.5f, 0.3f, 2.5f), Vec3(0.15f, 0.6f, 0.15f));
  Shape(s, "PostB", PrimitiveType::Box, {0.3f, 0.3f, 0.32f, 1}, Vec3(-1.8f, 0.3f, 1.5f), Vec3(0.15f, 0.6f, 0.15f));
  SceneObject* laserObj = s.CreateObject("Laser");
  LineRenderer* laser = laserObj->AddComponent<LineRenderer>();
  // The ends share x and z with the two posts and lie at 0.5, a little below their tops at 0.6.
  laser->SetPositions({Vec3(-4.5f, 0.5f, 2.5f), Vec3(-1.8f, 0.5f, 1.5f)});
  laser->startWidth = laser->endWidth = 0.03f;
  laser->startColor = laser->endColor = {1, 0.15f, 0.1f, 1};

  SceneObject* runner = s.CreateObject("Runner");
  // Sets the runner's position on every update, so none is given here.
  Orbit* orbit = runner->AddComponent<Orbit>();
  orbit->center = Vec3(1.5f, 0, 12);
  orbit->radius = 2.2f;
  orbit->height = 1.6f;
  runner->AddComponent<MeshRenderer>(PrimitiveType::Sphere, Color(1, 0.85f, 0.4f, 1))->material().emission = true;
  runner->transform().SetLocalScale(Vec3(0.15f));
  TrailRenderer* trail = runner->AddComponent<TrailRenderer>();
  // At a quarter turn per second, 0.8 seconds of trail cover about 72 degrees of the circle.
  trail->time = 0.8f;
  trail->startWidth = 0.2f;

  // A fire with smoke above it, and sparks off the crate now and then.
  SceneObject* fire = s.CreateObject("Fire");
  fire->transform().SetPosition(Vec3(3.2f, 0.1f, 9.5f));
  fire->AddComponent<ParticleSystem>(ParticlePreset::Fire);
  SceneObject* smoke = s.CreateObject("Smoke", fire);
  // Relative to the fire, so the smoke moves with it and starts at a height of 0.9 in the world.
  smoke->transform().SetLocalPosition(Vec3(0, 0.8f, 0));
  smoke->AddComponent<ParticleSystem>(ParticlePreset::Smoke);
  Shape(s, "Logs", PrimitiveType::Cylinder, {0.35f, 0.22f, 0.12f, 1}, Vec3(3.2f, 0.1f, 9.5f), Vec3(0.9f, 0.1f, 0.9f));

  SceneObject* sparks = s.CreateObject("Sparks");
  sparks->transform().SetPosition(Vec3(0.8f, 1.0f, 2.6f));
  sparks->transform().SetRotation(Q::Euler(-60, 200, 0));
  ParticleSystem* sp = sparks->AddComponent<ParticleSystem>(ParticlePreset::Sparks);
  // Restarts the sparks every 0.6 seconds or on the first frame after that; the other particle
  // systems have no Repeater.
  sparks->AddComponent<Repeater>()->system = sp;

  BuildHud(s);
}

// Passes the builder function itself, not a finished scene, under the index that other code uses
// to ask for it.
void RegisterRenderTestScene() { SceneManager::Register(kRenderTestSceneIndex, "RenderTest", BuildRenderTestScene); }

}  // namespace gh
