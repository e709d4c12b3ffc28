#include "scenes/Scenes.h"

#include <filesystem>
#include <string>

#include "SceneTest.h"
#include "flow/GameHud.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UI.h"
#include "platform/ui/UiRect.h"
#include "scenes/GameScene.h"
#include "scenes/UiKit.h"

namespace gh::test {
namespace {

namespace fs = std::filesystem;

// Scenes built headless with their saves in a temporary folder.
class SceneBuildTest : public SceneTest {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gh_scenes_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    Files::SetDataDir((dir_ / "data").string());
    Files::SetConfigDir((dir_ / "config").string());
    SceneTest::SetUp();
    SceneManager::ClearRegistry();
    RegisterGameScenes();
  }
  void TearDown() override {
    SceneTest::TearDown();
    SceneManager::ClearRegistry();
    Time::SetTimeScale(1);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// Every builder wires what its components require: no error line from building a scene or from
// its first frames.
TEST_F(SceneBuildTest, EveryRegisteredSceneBuildsAndStartsWithoutAnError) {
  const std::vector<int> scenes = SceneManager::BuildIndices();
  ASSERT_GE(scenes.size(), 3u);
  for (int index : scenes) {
    SCOPED_TRACE("scene " + std::to_string(index));
    Log::Capture log;
    SceneManager::LoadNow(index);
    Step(3);
    for (const LogLine& l : log.lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
  }
}

// The fault the check is there for: a builder that forgets one field gets one error naming it.
TEST_F(SceneBuildTest, ABuilderThatForgetsAFieldIsToldWhichAndWhere) {
  SceneManager::Register(50, "ForgetfulGame", [](Scene& s) {
    BuildGameScene(s, 1);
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
  EXPECT_TRUE(UI::Of(*scene)->Tap("Canvas/Play"));
  Step();
  EXPECT_EQ(clicks, 1);
  Engine::Reset();
}

}  // namespace
}  // namespace gh::test
