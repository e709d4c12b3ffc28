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
#include "platform/render/Light.h"
#include "scenes/ArenaDressing.h"
#include "scenes/GameScene.h"
#include "scenes/GameTables.h"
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

// The dressing: solid props stop shots (and so bake into the navmesh) where they are drawn, turned
// with them; low rubble, paint and earth are drawn only; lamps light; walls get buttresses on
// their inner side except where something else stands; a gate's bars and planks slide with it.
TEST_F(SceneBuildTest, TheDressedArenaIsSolidWhereItBlocksAndLitAtItsLamps) {
  ArenaTable t;
  t.pieces.push_back({"Wall", "block", Vec3(0, 2, 20.5f), Vec3(40, 4, 1), Colors::White, "Wall", "Concrete"});
  t.walls.buttressSpacing = 10;  // buttresses at x = -15, -5, 5, 15
  t.props = {{"Car", "car", Vec3(0, 0, 0), Vec3(4, 1.5f, 2), 90, Colors::White},
             {"Rubble", "debris", Vec3(10, 0, 0), Vec3(3, 0.4f, 3), 0, Colors::White},
             {"Paint", "stripe", Vec3(-10, 0, 0), Vec3(3, 1, 0.05f), 0, Colors::White},
             {"Lamp", "lamp", Vec3(-20, 0, 0), Vec3(1.6f, 4.5f, 0.5f), 0, Color(1, 0.5f, 0.2f, 1)},
             {"Bags", "sandbags", Vec3(5, 0, 19), Vec3(3, 0.9f, 0.7f), 0, Colors::White}};
  SceneObject* map = scene->CreateObject("Map");
  DressArena(*scene, t, map);
  const ArenaPiece leaf{"Leaf", "gate", Vec3(30, 1.75f, 0), Vec3(3, 3.5f, 0.4f), Colors::White, "Gate", "Metal"};
  SceneObject* gate = BuildGate(*scene, leaf, map, GameLayer::Gate);
  Step();

  struct Shot {
    const char* what;
    Vec3 from, dir;
    const char* hits;  // nullptr: nothing
    float distance;
  };
  const Vec3 down(0, -1, 0);
  const Shot shots[] = {
      {"onto the car's roof", Vec3(0, 10, 0), down, "Car", 8.5f},
      {"the turned car is 4 m long along z", Vec3(0, 0.5f, -10), kForward, "Car", 8.0f},
      {"and 2 m wide along x", Vec3(-10, 0.5f, 0), kRight, "Car", 9.0f},
      {"through the rubble", Vec3(10, 10, 0), down, nullptr, 0},
      {"through the paint", Vec3(-10, 0.5f, -5), kForward, nullptr, 0},
      {"past the lamp's head onto nothing", Vec3(-19.4f, 10, 0), down, nullptr, 0},
      {"into the lamp's post", Vec3(-20.64f, 10, 0), down, "Lamp", 5.5f},
      {"a buttress in front of the wall", Vec3(-5, 1, 0), kForward, "WallButtress1", 18.9f},
      {"none where the sandbags stand", Vec3(5, 2, 0), kForward, nullptr, 0},
      {"the gate leaf", Vec3(30, 1, -10), kForward, "Leaf", 9.8f},
  };
  for (const Shot& sh : shots) {
    SCOPED_TRACE(sh.what);
    RaycastHit hit;
    const bool any = scene->physics().Raycast(sh.from, sh.dir, hit, 18.95f);
    if (!sh.hits) {
      EXPECT_FALSE(any) << hit.collider->object()->name;
      continue;
    }
    ASSERT_TRUE(any);
    EXPECT_EQ(hit.collider->object()->name, sh.hits);
    EXPECT_NEAR(hit.distance, sh.distance, 0.02f);
  }
  // Solid props stand on the obstacle layer, buttresses on the wall's, both in the navmesh's mask.
  EXPECT_EQ(scene->FindByName("Car")->layer, GameLayer::Obstacle);
  EXPECT_EQ(scene->FindByName("WallButtress1")->layer, GameLayer::Wall);
  EXPECT_EQ(scene->FindByName("Rubble")->GetComponent<BoxCollider>(), nullptr);

  auto* light = scene->FindByName("Lamp")->transform().Find("Light")->object()->GetComponent<PointLight>();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->color, Color(1, 0.5f, 0.2f, 1));
  EXPECT_NEAR(light->range, 2.2f * 4.5f, 1e-4f);
  EXPECT_EQ(scene->renderWorld().pointLights.size(), 1u);

  gate->transform().SetPosition(Vec3(33.2f, 1.75f, 0));
  for (const char* part : {"Mesh", "Planks"}) {
    Transform* p = gate->transform().Find(part);
    ASSERT_NE(p, nullptr) << part;
    EXPECT_NEAR(p->position().x, 33.2f, 1e-4f) << part << " slides with the leaf";
    EXPECT_NE(p->object()->GetComponent<MeshRenderer>(), nullptr);
  }
}

// The shipped arena: the player starts facing the gate, with nothing solid between him and it
// beside the low beam he crouches under.
TEST_F(SceneBuildTest, ThePlayerStartsFacingTheGateWithAClearView) {
  const GameTables* tables = CurrentGameTables();
  ASSERT_NE(tables, nullptr);
  BuildGameScene(*scene, 0);
  Step();
  const Vec3 eye = tables->arena.spawns.player + Vec3(0, 1.6f, 0);
  SceneObject* left = scene->FindByName("GateLeft");
  ASSERT_NE(left, nullptr);
  const Vec3 gateMiddle = left->transform().position() + Vec3(1.5f, 0, 0);
  const float distance = V3::Distance(eye, gateMiddle);
  EXPECT_GT(distance, 15.0f);
  EXPECT_LT(distance, 55.0f);
  RaycastHit hit;
  // Beside the beam's post, away from the middle where the leaves part as they start sliding.
  ASSERT_TRUE(scene->physics().Raycast(eye + Vec3(2.8f, 0, 0), kForward, hit, 60));
  EXPECT_EQ(hit.collider->object()->layer, GameLayer::Gate) << hit.collider->object()->name;
}

}  // namespace
}  // namespace gh::test
