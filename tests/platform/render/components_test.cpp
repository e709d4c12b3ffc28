// The render components headless: their state, their registration and the camera's matrices.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SceneInternal.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/TrailRenderer.h"

namespace gh {
namespace {

// Checks cameras, render lists, lines, trails and particles through the state they expose, with
// nothing drawn. Each test starts from a reset engine and a fresh current scene, builds its
// objects in scene_, then reads the components directly or moves time on with Frames. Engine,
// screen and current scene are shared static state, which is why they are set up again around
// every test. Tests that need an object gone without running a frame call Destroy and then flush
// the scene's pending destroys themselves.
class RenderComponents : public ::testing::Test {
 protected:
  // The screen is reset as well as the engine because its resolution is static: the 914 by 514 set
  // by one test would otherwise still be there in the next. The scene has to exist before it can
  // be made current.
  void SetUp() override {
    Engine::Reset();
    Screen::Driver::Reset();
    scene_ = std::make_unique<Scene>(1, "Render");
    Scene::SetCurrent(scene_.get());
  }
  // The current scene is a raw pointer into what scene_ owns, so it is cleared before the scene is
  // destroyed.
  void TearDown() override {
    Scene::SetCurrent(nullptr);
    scene_.reset();
    Engine::Reset();
  }
  // Time here is counted, not measured: 36 frames at the default step are 0.6 s however fast the
  // test runs. Expected particle counts depend on that.
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) Engine::Frame(dt);
  }
  // The object has no parent, so pos and rot are world values. The tag makes this camera a
  // candidate for Camera::main(); fov is the vertical angle in degrees.
  Camera* MakeCamera(Vec3 pos, Quat rot, float fov = 60) {
    SceneObject* o = scene_->CreateObject("Camera");
    o->tag = "MainCamera";
    o->transform().SetPosition(pos);
    o->transform().SetRotation(rot);
    Camera* c = o->AddComponent<Camera>();
    c->fieldOfView = fov;
    return c;
  }
  std::unique_ptr<Scene> scene_;
};

// One camera pose and one world point, with the expected visibility and the half of the viewport
// the point falls in. Points behind the camera and off its axis use -2, so only their visibility
// and the sign of their depth are tested.
struct ProjectionCase {
  const char* name;
  Vec3 camPos;
  Vec3 camEuler;
  Vec3 point;
  bool inView;
  int side;    // -1 left of centre, 0 centre, 1 right, -2 not checked
  int height;  // -1 below centre, 0 centre, 1 above, -2 not checked
};

// Visibility and viewport position are checked separately because they can disagree: the point
// 2000 units ahead still projects to the centre, yet is not in view. In the turned cases a yaw of
// 90 makes +X forward, which puts +Z on the left, so (10, 0, 3) must land below 0.5 in x.
TEST_F(RenderComponents, PointsProjectInsideTheScreenOnlyInFrontOfTheCamera) {
  const ProjectionCase cases[] = {
      {"ahead", Vec3(0), Vec3(0), Vec3(0, 0, 10), true, 0, 0},
      {"ahead right", Vec3(0), Vec3(0), Vec3(2, 0, 10), true, 1, 0},
      {"ahead above", Vec3(0), Vec3(0), Vec3(0, 2, 10), true, 0, 1},
      {"ahead left below", Vec3(0), Vec3(0), Vec3(-2, -2, 10), true, -1, -1},
      {"behind", Vec3(0), Vec3(0), Vec3(0, 0, -10), false, 0, 0},
      {"behind right", Vec3(0), Vec3(0), Vec3(2, 0, -10), false, -2, -2},
      {"beyond the far plane", Vec3(0), Vec3(0), Vec3(0, 0, 2000), false, 0, 0},
      {"turned right: +X ahead", Vec3(0), Vec3(0, 90, 0), Vec3(10, 0, 0), true, 0, 0},
      {"turned right: +Z on the left", Vec3(0), Vec3(0, 90, 0), Vec3(10, 0, 3), true, -1, 0},
      {"turned right: -X behind", Vec3(0), Vec3(0, 90, 0), Vec3(-10, 0, 0), false, -2, -2},
      {"looking down", Vec3(0, 10, 0), Vec3(90, 0, 0), Vec3(0, 0, 0), true, 0, 0},
      {"looking down: +Z at the top", Vec3(0, 10, 0), Vec3(90, 0, 0), Vec3(0, 0, 2), true, 0, 1},
      {"moved camera", Vec3(5, 1, 5), Vec3(0), Vec3(5, 1, 8), true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Camera* cam = MakeCamera(c.camPos, Q::Euler(c.camEuler));
    const Vec3 v = cam->WorldToViewportPoint(c.point);
    EXPECT_EQ(cam->IsInView(c.point), c.inView);
    if (c.side == 0) {
      EXPECT_NEAR(v.x, 0.5f, 1e-4f);
    } else if (c.side == 1) {
      EXPECT_GT(v.x, 0.5f);
    } else if (c.side == -1) {
      EXPECT_LT(v.x, 0.5f);
    }
    if (c.height == 0) {
      EXPECT_NEAR(v.y, 0.5f, 1e-4f);
    } else if (c.height == 1) {
      EXPECT_GT(v.y, 0.5f);
    } else if (c.height == -1) {
      EXPECT_LT(v.y, 0.5f);
    }
    // In front means positive distance along forward, behind negative.
    EXPECT_EQ(v.z > 0, glm::dot(c.point - c.camPos, cam->transform().forward()) > 0);
    // Every case makes its own camera, so the last one is removed now; no frame runs here to do
    // it.
    Destroy(cam->object());
    detail::SceneAccess::FlushDestroys(*scene_);
  }
}

// A screen point can be turned back into a world point because its z keeps the distance from the
// camera; x and y alone would only give a ray.
TEST_F(RenderComponents, ScreenPointsRoundTripAndFollowTheResolution) {
  Camera* cam = MakeCamera(Vec3(1, 2, 3), Q::Euler(10, 30, 0), 70);
  const Vec3 world(3, 1, 12);
  Vec3 s = cam->WorldToScreenPoint(world);
  EXPECT_GT(s.x, 0);
  EXPECT_LT(s.x, static_cast<float>(Screen::width()));
  const Vec3 back = cam->ScreenToWorldPoint(s);
  EXPECT_NEAR(glm::distance(back, world), 0, 1e-3f);

  // The camera is not told about the change, yet its aspect must follow. The screen point is
  // computed again afterwards, since pixels from the old resolution would not lead back to the
  // same world point.
  Screen::SetResolution(914, 514, true);
  EXPECT_EQ(Screen::width(), 914);
  EXPECT_EQ(Screen::height(), 514);
  EXPECT_NEAR(cam->aspect(), 914.0f / 514.0f, 1e-5f);
  s = cam->WorldToScreenPoint(world);
  EXPECT_NEAR(glm::distance(cam->ScreenToWorldPoint(s), world), 0, 1e-3f);
  Screen::SetResolution(0, 100, false);  // refused
  EXPECT_EQ(Screen::width(), 914);
}

TEST_F(RenderComponents, EyeSpaceLooksDownMinusZAndTheProjectionFollowsTheFieldOfView) {
  Camera* cam = MakeCamera(Vec3(0), kIdentity, 90);
  const Vec4 eye = cam->worldToCameraMatrix() * Vec4(0, 0, 5, 1);
  EXPECT_NEAR(eye.z, -5, 1e-5f);
  const Vec4 right = cam->worldToCameraMatrix() * Vec4(1, 0, 5, 1);
  EXPECT_NEAR(right.x, 1, 1e-5f);
  // A 90 degree vertical field of view: a point 45 degrees up sits on the top edge.
  EXPECT_NEAR(cam->WorldToViewportPoint(Vec3(0, 5, 5)).y, 1.0f, 1e-4f);
  // The point 45 degrees up is now far outside: half of 30 degrees is 15, so y becomes about 0.5 +
  // 0.5 / tan(15°) = 2.4. The new angle counts from the next query, with no call to apply it.
  cam->fieldOfView = 30;
  EXPECT_GT(cam->WorldToViewportPoint(Vec3(0, 5, 5)).y, 1.0f);
}

// The second camera is untagged and has the higher depth, so depth plays no part in the choice.
// Disabling the tagged camera leaves no main one, although the other is still enabled and listed.
TEST_F(RenderComponents, MainIsTheTaggedEnabledCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* world = MakeCamera(Vec3(0), kIdentity);
  SceneObject* weaponObj = scene_->CreateObject("Weapon Camera", world->object());
  Camera* weapon = weaponObj->AddComponent<Camera>();
  weapon->depth = 1;
  EXPECT_EQ(Camera::main(), world);
  EXPECT_EQ(scene_->renderWorld().cameras.size(), 2u);
  world->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(scene_->renderWorld().cameras.size(), 1u);
  world->SetEnabled(true);
  EXPECT_EQ(Camera::main(), world);
}

TEST_F(RenderComponents, ComponentsJoinAndLeaveTheRenderListsWithTheirObjects) {
  SceneObject* parent = scene_->CreateObject("Parent");
  std::vector<MeshRenderer*> boxes;
  for (int i = 0; i < 5; ++i) {
    SceneObject* o = scene_->CreateObject("Box", parent);
    boxes.push_back(o->AddComponent<MeshRenderer>(PrimitiveType::Box, Colors::Red));
  }
  parent->AddComponent<LineRenderer>();
  parent->AddComponent<TrailRenderer>();
  parent->AddComponent<ParticleSystem>();
  parent->AddComponent<Light>();
  // A reference to the live lists, so each later size check sees the change made just before it,
  // without a frame in between.
  RenderWorld& w = scene_->renderWorld();
  EXPECT_EQ(w.meshes.size(), 5u);
  // Two ways to leave the list: the object is deactivated, or only its component is disabled.
  // Either one is enough, so 5 becomes 3.
  boxes[1]->object()->SetActive(false);
  boxes[3]->SetEnabled(false);
  EXPECT_EQ(w.meshes.size(), 3u);
  for (MeshRenderer* m : w.meshes.items()) EXPECT_TRUE(m->isActiveAndEnabled());
  EXPECT_EQ(w.lines.size() + w.trails.size() + w.particles.size() + w.lights.size(), 4u);
  parent->SetActive(false);
  EXPECT_EQ(w.meshes.size() + w.lines.size() + w.trails.size() + w.particles.size() + w.lights.size(), 0u);
  // Only what the parent switched off comes back. Box 1 is still inactive itself and box 3's
  // renderer still disabled, so the count is 3 and not 5.
  parent->SetActive(true);
  EXPECT_EQ(w.meshes.size(), 3u);
  Destroy(boxes[0]->object());
  detail::SceneAccess::FlushDestroys(*scene_);
  EXPECT_EQ(w.meshes.size(), 2u);
}

TEST_F(RenderComponents, MeshRendererMaterialsAndColours) {
  SceneObject* o = scene_->CreateObject("Thing");
  auto* r = o->AddComponent<MeshRenderer>();
  EXPECT_EQ(r->materialAt(0), nullptr);
  // The renderer was added without a colour and has no material yet, so setting one must create
  // the first slot; the next line relies on it.
  r->SetColor(Colors::Blue);
  EXPECT_EQ(r->material().color, Colors::Blue);
  // A missing slot falls back to the first material; a scope can swap a slot's material.
  EXPECT_EQ(r->materialAt(3), r->materials[0].get());
  auto hidden = Material::Create(Colors::Clear);
  hidden->transparent = true;
  r->materials.push_back(hidden);
  EXPECT_EQ(r->materialAt(1), hidden.get());
  // Slots hold shared materials, so this points slot 1 at the same material as slot 0 instead of
  // copying its colour.
  r->materials[1] = r->materials[0];
  EXPECT_EQ(r->materialAt(1)->color, Colors::Blue);
  Material m;
  EXPECT_FALSE(m.emission);
  EXPECT_FALSE(m.transparent);
  EXPECT_EQ(m.textureOffset, Vec2(0));
}

TEST_F(RenderComponents, LinePointsAreKeptAndBoundsChecked) {
  SceneObject* o = scene_->CreateObject("Beam");
  o->transform().SetPosition(Vec3(10, 0, 0));
  auto* l = o->AddComponent<LineRenderer>();
  EXPECT_EQ(l->positionCount(), 0);
  l->SetPositions({Vec3(0, 1, 0), Vec3(0, 1, 5)});
  EXPECT_EQ(l->positionCount(), 2);
  EXPECT_EQ(l->GetPosition(1), Vec3(0, 1, 5));
  l->SetPosition(1, Vec3(1, 2, 3));
  l->SetPosition(2, Vec3(9));   // out of range: ignored
  l->SetPosition(-1, Vec3(9));
  EXPECT_EQ(l->GetPosition(1), Vec3(1, 2, 3));
  EXPECT_EQ(l->GetPosition(7), Vec3(0));
  // Growing from 2 to 3 keeps the points already set and fills the new one with zero. A negative
  // count, below, is treated as 0.
  l->SetPositionCount(3);
  EXPECT_EQ(l->GetPosition(0), Vec3(0, 1, 0));
  EXPECT_EQ(l->GetPosition(2), Vec3(0));
  l->SetPositionCount(-4);
  EXPECT_EQ(l->positionCount(), 0);
  l->SetPositions({Vec3(0, 1, 0), Vec3(0, 1, 5)});
  EXPECT_EQ(l->WorldPosition(1), Vec3(0, 1, 5));
  // The stored point stays (0, 1, 5); only its reading changes. As a local point it is offset by
  // the object's position, so x becomes 10 + 0.
  l->useWorldSpace = false;
  EXPECT_EQ(l->WorldPosition(1), Vec3(10, 1, 5));
  l->startWidth = 0.5f;
  l->endWidth = 0.1f;
  EXPECT_NEAR(l->WidthAt(0.5f), 0.3f, 1e-6f);
}

TEST_F(RenderComponents, TrailKeepsRecentPointsAndClears) {
  SceneObject* o = scene_->CreateObject("Bullet");
  auto* t = o->AddComponent<TrailRenderer>();
  t->time = 0.45f;
  t->minVertexDistance = 0.1f;
  // Each step moves one unit, well over minVertexDistance, so every sample adds a point. Sample
  // takes the time as an argument, which lets the test set the ages without running frames.
  for (int i = 0; i < 10; ++i) {
    o->transform().SetPosition(Vec3(0, 0, static_cast<float>(i)));
    t->Sample(static_cast<float>(i) * 0.1f);
  }
  // Points older than 0.45 s at t = 0.9 are gone: 0.5 .. 0.9 remain.
  EXPECT_EQ(t->positionCount(), 5);
  EXPECT_EQ(t->GetPosition(0), Vec3(0, 0, 5));
  t->Sample(0.97f);  // has not moved: nothing added, and the point of 0.5 s has gone
  EXPECT_EQ(t->positionCount(), 4);
  t->Clear();
  EXPECT_EQ(t->positionCount(), 0);
  // All points share one time, so none can expire and only the cap removes any. The ten extra ones
  // push out the ten oldest, which leaves point 10 first.
  for (int i = 0; i < TrailRenderer::kMaxPoints + 10; ++i) t->AddPosition(Vec3(static_cast<float>(i)), 1.0f);
  EXPECT_EQ(t->positionCount(), TrailRenderer::kMaxPoints);
  EXPECT_EQ(t->GetPosition(0), Vec3(10));
  t->emitting = false;
  t->Clear();
  t->Sample(2.0f);
  EXPECT_EQ(t->positionCount(), 0);
}

TEST_F(RenderComponents, ParticlesEmitPlayAndStop) {
  SceneObject* o = scene_->CreateObject("Effect");
  auto* ps = o->AddComponent<ParticleSystem>();
  EXPECT_TRUE(ps->isPlaying());  // started with its object
  ps->Stop();
  // Equal limits take the randomness out of the lifetime, so every particle is dead after 0.6 s.
  ps->lifetimeMin = ps->lifetimeMax = 0.5f;
  ps->maxParticles = 20;
  ps->Apply(*ps);  // resize the storage to the new limit
  EXPECT_FALSE(ps->isPlaying());
  // Emit works on a stopped system and does not start it: playing governs emission over time, not
  // particles asked for by hand.
  ps->Emit(5);
  EXPECT_EQ(ps->particleCount(), 5);
  EXPECT_FALSE(ps->isPlaying());
  ps->Emit(100);  // capped by maxParticles
  EXPECT_EQ(ps->particleCount(), 20);
  Frames(36);  // 0.6 s: all have died
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());

  ps->loop = true;
  ps->rateOverTime = 10;
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  Frames(30);  // half a second at 10 a second
  EXPECT_NEAR(ps->particleCount(), 5, 1);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_GT(ps->particleCount(), 0);  // in flight particles live on
  EXPECT_TRUE(ps->IsAlive());
  ps->Play();
  // Passing true also removes the living particles, where the plain Stop above left them to
  // finish.
  ps->Stop(true);
  EXPECT_EQ(ps->particleCount(), 0);
}

// The burst is emitted as the component starts, so the count is right before any frame runs.
// Deactivating the object clears the particles too, unlike a plain Stop.
TEST_F(RenderComponents, ParticleSystemsStopWithTheirObjectAndRestartWhenActivated) {
  SceneObject* o = scene_->CreateObject("Impact");
  auto* ps = o->AddComponent<ParticleSystem>(ParticlePreset::Sparks);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), ps->burstCount);
  o->SetActive(false);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
  o->SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
}

struct PresetCase {
  ParticlePreset preset;
  bool loops;
  bool additive;
};

TEST_F(RenderComponents, PresetsPlayAsTheirKindExpects) {
  const PresetCase cases[] = {
      {ParticlePreset::Sparks, false, true}, {ParticlePreset::Smoke, true, false},
      {ParticlePreset::Fire, true, true},    {ParticlePreset::Debris, false, false},
      {ParticlePreset::Explosion, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.preset));
    SceneObject* o = scene_->CreateObject("Fx");
    auto* ps = o->AddComponent<ParticleSystem>(c.preset);
    EXPECT_EQ(ps->loop, c.loops);
    EXPECT_EQ(ps->additive, c.additive);
    EXPECT_TRUE(ps->isPlaying());
    // A tenth of a second gives the looping presets time to emit and the particles time to leave
    // the origin, where the object sits.
    Frames(6);
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_LE(ps->particleCount(), ps->maxParticles);
    int moved = 0;
    ps->ForEachAlive([&](const ParticleSystem::View& v) { moved += glm::length(v.position) > 1e-3f ? 1 : 0; });
    EXPECT_GT(moved, 0);
    // Runs past one full duration; the two extra frames make up for the fraction lost in the cast.
    // By then a one-shot preset must have stopped and a looping one must still play.
    Frames(static_cast<int>(ps->duration * 60) + 2);
    EXPECT_EQ(ps->isPlaying(), c.loops);
    Destroy(o);
    detail::SceneAccess::FlushDestroys(*scene_);
  }
}

TEST_F(RenderComponents, NamedPresetsAreTheGameFoldersOwn) {
  ParticleSettings mist = PresetSettings(ParticlePreset::Smoke);
  mist.loop = false;
  mist.burstCount = 7;
  ASSERT_TRUE(ParticlePresets::Add("test_mist", mist));
  SceneObject* o = scene_->CreateObject("Fx");
  auto* ps = o->AddComponent<ParticleSystem>();
  ASSERT_TRUE(ps->ApplyPreset("test_mist"));
  EXPECT_FALSE(ps->loop);
  EXPECT_EQ(ps->burstCount, 7);
  // Capture starts after the valid calls, so the three warnings counted at the end belong to the
  // three refusals, one each. Each refused Add has a single fault: the first has good settings
  // under a used name, the second a new name with no capacity.
  Log::Capture log;
  ParticleSettings broken = mist;
  broken.maxParticles = 0;
  EXPECT_FALSE(ParticlePresets::Add("test_mist", mist)) << "a taken name";
  EXPECT_FALSE(ParticlePresets::Add("test_broken", broken)) << "no room for a particle";
  EXPECT_FALSE(ps->ApplyPreset("no_such_preset"));
  EXPECT_EQ(ps->burstCount, 7) << "an unknown name changes nothing";
  EXPECT_EQ(log.Count(LogLevel::Warning), 3u);
}

// Takes the first number after seed 7, seeds again, plays an explosion and draws once more. Had
// the particles drawn from Random, the second number would come from later in the sequence, and
// showing an effect would change game results.
TEST_F(RenderComponents, ParticlesLeaveTheGameRandomSequenceAlone) {
  Random::InitState(7);
  const int before = Random::Range(0, 1000000);
  Random::InitState(7);
  SceneObject* o = scene_->CreateObject("Fx");
  o->AddComponent<ParticleSystem>(ParticlePreset::Explosion)->particleCount();
  EXPECT_EQ(Random::Range(0, 1000000), before);
}

}  // namespace
}  // namespace gh
