#include "scenes/Scenes.h"

#include <filesystem>
#include <string>

#include "SceneBuildFixture.h"
#include "flow/GameHud.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Screen.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UI.h"
#include "platform/ui/UiRect.h"
#include "scenes/GameScene.h"
#include "scenes/SceneKit.h"

namespace gh::test {
namespace {


// Every builder wires what its components require: no error line from building a scene or from
// its first frames.
TEST_F(SceneBuildTest, EveryRegisteredSceneBuildsAndStartsWithoutAnError) {
  const auto scenes = SceneManager::List();
  ASSERT_GE(scenes.size(), 3u);
  for (const auto& [index, name] : scenes) {
    SCOPED_TRACE(name);
    Log::Capture log;
    SceneManager::LoadNow(index);
    Step(3);
    for (const LogLine& l : log.lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
  }
}

// The fault the check is there for: a builder that forgets one field gets one error naming it.
TEST_F(SceneBuildTest, ABuilderThatForgetsAFieldIsToldWhichAndWhere) {
  SceneManager::Register(50, "ForgetfulGame", [](Scene& s) {
    BuildStressGameScene(s, 1);
    s.FindByName("GameManager")->GetComponent<GameHud>()->CG = nullptr;
  });
  Log::Capture log;
  SceneManager::LoadNow(50);
  ASSERT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains("GameManager: CG is not wired"));
}

// Where the kit's placements put an element on a 1920 x 1080 canvas (screen corners, origin
// bottom-left).
TEST_F(SceneBuildTest, PinnedElementsKeepTheirOffsetFromTheirCornerCentredOnesSitOnTheirPoint) {
  Screen::Driver::SetSize(1920, 1080);
  struct Row {
    const char* name;
    kit::UiPlace place;
    Vec2 min, max;
  };
  const Row rows[] = {
      {"top left", kit::Pinned(Vec2(0, 1), Vec2(40, -30), Vec2(500, 80)), {40, 970}, {540, 1050}},
      {"top right", kit::Pinned(Vec2(1, 1), Vec2(-40, -30), Vec2(500, 80)), {1380, 970}, {1880, 1050}},
      {"bottom left", kit::Pinned(Vec2(0, 0), Vec2(40, 40), Vec2(70, 70)), {40, 40}, {110, 110}},
      {"centre", kit::Centred(Vec2(0.5f), Vec2(90, 60), Vec2(200, 60)), {950, 570}, {1150, 630}},
      {"bottom edge", kit::Centred(Vec2(0.5f, 0), Vec2(0, 180), Vec2(460, 120)), {730, 120}, {1190, 240}},
      {"fill", kit::Fill(), {0, 0}, {1920, 1080}},
  };
  SceneObject* canvas = kit::CanvasRoot(*scene);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    UiRect* rect = kit::Rect(*scene, r.name, canvas, r.place);
    Vec2 c[4];
    rect->GetScreenCorners(c);
    EXPECT_NEAR(c[0].x, r.min.x, 0.01f);
    EXPECT_NEAR(c[0].y, r.min.y, 0.01f);
    EXPECT_NEAR(c[2].x, r.max.x, 0.01f);
    EXPECT_NEAR(c[2].y, r.max.y, 0.01f);
  }
}

TEST_F(SceneBuildTest, ATextButtonIsARoundedImageWithItsCaptionInside) {
  UI::SetScreenSize(Vec2(1920, 1080));
  Input input;
  Engine::AddService(&input);
  SceneObject* canvas = kit::CanvasRoot(*scene);
  int clicks = 0;
  Button* b = kit::TextButton(*scene, "Play", canvas, kit::Centred(Vec2(0.5f), Vec2(0), Vec2(460, 120)),
                              Color(0.2f, 0.55f, 0.25f, 1), "Hold the gate", {52});
  b->onClick.AddListener([&clicks] { ++clicks; });
  auto* img = b->object()->GetComponent<Image>();
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->sprite, Sprites::Get("rounded_rect"));
  SceneObject* caption = scene->Find("Canvas/Play/Text");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetComponent<TextLabel>()->text, "Hold the gate");
  EXPECT_FLOAT_EQ(caption->GetComponent<TextLabel>()->fontSize, 52);
  Step();
  EXPECT_TRUE(scene->ui().Tap("Canvas/Play"));
  Step();
  EXPECT_EQ(clicks, 1);
  Engine::Reset();
}

// The world pieces: a block is solid where it is drawn, a bunker is cover the navmesh goes around,
// a zone reports what walks in and stops neither bodies nor shots.
TEST_F(SceneBuildTest, BlocksAndBunkersAreSolidWhereDrawnZonesOnlyReport) {
  SceneObject* map = scene->CreateObject("Map");
  SceneObject* block = kit::Block(*scene, "Wall", map, Vec3(0, 2, 10), Vec3(4, 4, 1), Colors::White,
                                  GameLayer::Wall, Tags::Concrete);
  SceneObject* bunker = kit::Bunker(*scene, "Bunker", map, Vec3(10, 1.25f, 0));
  BoxCollider* zone = kit::Zone(*scene, "Restricted", map, Vec3(-10, 1, 0), Vec3(4, 2, 4));
  struct Row {
    const char* name;
    SceneObject* o;
    int layer;
    std::string_view tag;
    Vec3 size;
  };
  for (const Row& r : {Row{"block", block, GameLayer::Wall, Tags::Concrete, Vec3(4, 4, 1)},
                       Row{"bunker", bunker, GameLayer::Obstacle, Tags::Concrete, kit::kBunkerSize}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.o->layer, r.layer);
    EXPECT_EQ(r.o->tag, r.tag);
    EXPECT_FALSE(r.o->GetComponent<BoxCollider>()->isTrigger());
    EXPECT_EQ(r.o->GetComponent<BoxCollider>()->size(), r.size);
    Transform* meshT = r.o->transform().Find("Mesh");
    ASSERT_NE(meshT, nullptr);
    SceneObject* mesh = meshT->object();
    EXPECT_EQ(mesh->layer, r.layer) << "the drawn box is on its block's layer too";
    EXPECT_EQ(mesh->transform().localScale(), r.size);
    EXPECT_NE(mesh->GetComponent<MeshRenderer>(), nullptr);
  }
  EXPECT_TRUE(zone->isTrigger());
  EXPECT_EQ(zone->object()->GetComponent<MeshRenderer>(), nullptr);
  EXPECT_TRUE(zone->object()->children().empty()) << "a zone is not drawn";
  Step();

  RaycastHit hit;
  ASSERT_TRUE(scene->physics().Raycast(Vec3(0, 2, 0), kForward, hit, 50));
  EXPECT_EQ(hit.collider->object(), block);
  EXPECT_NEAR(hit.distance, 9.5f, 0.01f);
  ASSERT_TRUE(scene->physics().Raycast(Vec3(10, 10, 0), Vec3(0, -1, 0), hit, 20));
  EXPECT_EQ(hit.collider->object(), bunker);
  EXPECT_NEAR(hit.point.y, 2.5f, 0.01f);
  EXPECT_FALSE(scene->physics().Raycast(Vec3(-10, 10, 0), Vec3(0, -1, 0), hit, 20)) << "a shot passes through a zone";
  EXPECT_TRUE(scene->physics().CheckSphere(Vec3(-10, 1, 0), 0.5f, Layers::Bit(GameLayer::IgnoreRaycast), QueryTriggerInteraction::Collide))
      << "yet the zone is there for what asks about triggers";
}

}  // namespace
}  // namespace gh::test
