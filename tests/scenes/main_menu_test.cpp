// The main menu as the game builds it: the frame-rate choice kept in the preferences, the input
// block of its first second, play leading to the shop or the game by the "Tutorial" save file,
// the background choice, and the keyboard; taps go through the real UI service.
#include <memory>

#include "SceneBuildFixture.h"
#include "menus/MainMenuController.h"
#include "scenes/MainMenuScene.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Prefs.h"
#include "platform/input/Input.h"
#include "platform/ui/UI.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"

namespace gh::test {
namespace {

class MainMenuTest : public SceneBuildTest {
 protected:
  void SetUp() override {
    SceneBuildTest::SetUp();
    Prefs::Load();  // the fresh config folder: nothing stored
    SaveDataManager::isTutorialCompleted = false;
    input = std::make_unique<Input>();
    Engine::AddService(input.get());
  }
  void TearDown() override {
    SceneBuildTest::TearDown();
    input.reset();
  }
  MainMenuController* Open() {
    Scene& s = SceneManager::LoadNow(kMainMenuScene);
    scene = &s;
    return s.Find("MainMenu")->GetComponent<MainMenuController>();
  }
  bool Tap(const char* path) { return SceneManager::current()->ui().Tap(path); }
  void Press(const char* key) {
    input->KeyByName(key, true);
    Step(1, kDt);
    input->KeyByName(key, false);
    Step(1, kDt);
  }
  // Past the menu's input block.
  void Settle() { StepSeconds(1.1f, kDt); }
  static constexpr float kDt = 0.01f;
  std::unique_ptr<Input> input;
};

// What a launch makes of the stored "FPS": the rate set, what is stored after, and the ticks.
TEST_F(MainMenuTest, TheStoredFrameRateIsUsedAndTicked) {
  struct Case {
    const char* name;
    int stored;  // 0: absent
    int rate;
    bool mark60, mark120;
  };
  const Case cases[] = {
      {"first launch", 0, 120, false, true},
      {"60 kept", 60, 60, true, false},
      {"120 kept", 120, 120, false, true},
      {"another rate: used, neither tick", 90, 90, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs::DeleteAll();
    if (c.stored) Prefs::SetInt("FPS", c.stored);
    Time::SetTargetFrameRate(-1);
    MainMenuController* menu = Open();
    Step(1, kDt);
    EXPECT_EQ(Time::targetFrameRate(), c.rate);
    EXPECT_EQ(Prefs::GetInt("FPS", -1), c.rate) << "stored after the launch";
    EXPECT_EQ(menu->fps60Mark->activeSelf(), c.mark60);
    EXPECT_EQ(menu->fps120Mark->activeSelf(), c.mark120);
  }
}

// Choosing 60 on the panel is kept for the next launch, and 120 again after that.
TEST_F(MainMenuTest, TheFrameRateChoiceIsKeptForTheNextLaunch) {
  Open();
  Settle();
  ASSERT_TRUE(Tap("Canvas/FrameRate"));
  StepSeconds(0.5f, kDt);
  ASSERT_TRUE(Tap("Canvas/FrameRatePanel/Fps60"));
  Step(1, kDt);
  EXPECT_EQ(Time::targetFrameRate(), 60);
  ASSERT_TRUE(Tap("Canvas/FrameRatePanel/Back"));
  StepSeconds(0.5f, kDt);
  EXPECT_FALSE(SceneManager::current()->Find("Canvas/FrameRatePanel")->activeSelf());

  Prefs::Load();  // as a new run reads the file
  Time::SetTargetFrameRate(-1);
  MainMenuController* menu = Open();
  Step(1, kDt);
  EXPECT_EQ(Time::targetFrameRate(), 60);
  EXPECT_TRUE(menu->fps60Mark->activeSelf());
  EXPECT_FALSE(menu->fps120Mark->activeSelf());
  menu->SaveFPS(120);
  EXPECT_EQ(Time::targetFrameRate(), 120);
  EXPECT_EQ(Prefs::GetInt("FPS"), 120);
  EXPECT_TRUE(menu->fps120Mark->activeSelf());
  EXPECT_FALSE(menu->fps60Mark->activeSelf());
}

// For 1.01 s after the menu is made every tap and key is swallowed; then they work.
TEST_F(MainMenuTest, InputIsBlockedForTheFirstSecond) {
  MainMenuController* menu = Open();
  StepSeconds(1.0f, kDt);
  EXPECT_TRUE(menu->inputBlocked());
  EXPECT_FALSE(Tap("Canvas/Play"));
  Press("return");
  EXPECT_EQ(menu->playTarget(), -1) << "nothing pressed play";
  StepSeconds(0.02f, kDt);
  EXPECT_FALSE(menu->inputBlocked());
  EXPECT_TRUE(Tap("Canvas/Play"));
  EXPECT_EQ(menu->playTarget(), kShopScene);
  EXPECT_TRUE(menu->inputBlocked()) << "one press is enough: blocked again until the scene changes";
}

// Play waits a second, then loads the shop without a "Tutorial" save file and the game with one.
TEST_F(MainMenuTest, PlayLeadsToTheShopUntilTheTutorialIsDone) {
  for (const bool tutorial : {false, true}) {
    SCOPED_TRACE(tutorial ? "tutorial done" : "first run");
    if (tutorial) SaveDataManager::SaveTutorialData();
    MainMenuController* menu = Open();
    Settle();
    ASSERT_TRUE(Tap("Canvas/Play"));
    EXPECT_EQ(SaveDataManager::isTutorialCompleted, tutorial);
    StepSeconds(0.9f, kDt);
    EXPECT_EQ(SceneManager::current()->buildIndex(), kMainMenuScene) << "the cover first";
    EXPECT_TRUE(menu->UDE->object()->activeSelf()) << "covered while waiting";
    EXPECT_FLOAT_EQ(menu->UDE->location(), 0.0f);
    StepSeconds(0.2f, kDt);
    EXPECT_EQ(SceneManager::current()->buildIndex(), tutorial ? kGameScene : kShopScene);
  }
}

// A background button shows its picture and grows; the others shrink and fade; the keys step.
TEST_F(MainMenuTest, ChoosingABackgroundShowsItAndHighlightsItsButton) {
  MainMenuController* menu = Open();
  ASSERT_EQ(menu->Backgrounds.size(), 3u);
  const int first = menu->bgID;
  EXPECT_EQ(menu->bgIMG->sprite, menu->Backgrounds[first]);
  Settle();
  auto check = [&](int id) {
    EXPECT_EQ(menu->bgID, id);
    EXPECT_EQ(menu->bgIMG->sprite, menu->Backgrounds[id]);
    for (int i = 0; i < 3; ++i) {
      CanvasGroup* g = menu->chooseBgButtons[i];
      EXPECT_NEAR(g->alpha, i == id ? 1.0f : 0.5f, 1e-4f) << i;
      EXPECT_NEAR(g->transform().localScale().x, i == id ? 0.38f : 0.3f, 1e-4f) << i;
    }
  };
  check(first);
  const int other = (first + 1) % 3;
  ASSERT_TRUE(Tap(("Canvas/Backgrounds/Bg" + std::to_string(other)).c_str()));
  StepSeconds(0.2f, kDt);
  check(other);
  menu->PickAnotherBG(7);
  StepSeconds(0.2f, kDt);
  check(other);
  Press("right");
  StepSeconds(0.2f, kDt);
  check((other + 1) % 3);
  Press("left");
  Press("left");
  StepSeconds(0.2f, kDt);
  check((other + 2) % 3);
}

// The keyboard alone: F switches the rate, Enter plays, Escape closes the panel, then quits.
TEST_F(MainMenuTest, TheKeyboardDrivesTheMenu) {
  MainMenuController* menu = Open();
  Settle();
  Press("f");
  EXPECT_EQ(Prefs::GetInt("FPS"), 60);
  Press("f");
  EXPECT_EQ(Prefs::GetInt("FPS"), 120);
  Press("return");
  EXPECT_EQ(menu->playTarget(), kShopScene);
  StepSeconds(1.1f, kDt);
  EXPECT_EQ(SceneManager::current()->buildIndex(), kShopScene);

  Open();
  Settle();
  ASSERT_TRUE(Tap("Canvas/FrameRate"));
  StepSeconds(0.5f, kDt);
  Press("escape");
  StepSeconds(0.5f, kDt);
  EXPECT_FALSE(SceneManager::current()->Find("Canvas/FrameRatePanel")->activeSelf()) << "Escape closes the panel";
  EXPECT_FALSE(Engine::quitRequested());
  Press("escape");
  EXPECT_TRUE(Engine::quitRequested());
}

// The intro button is there only when the build has the scene "Plane"; it loads it 4 s later.
TEST_F(MainMenuTest, TheIntroLoadsPlaneInTheBackgroundFourSecondsAfterThePress) {
  // A build without the intro scene offers no button.
  SceneManager::ClearRegistry();
  SceneManager::Register(kMainMenuScene, "MainMenu", BuildMainMenuScene);
  Open();
  EXPECT_EQ(SceneManager::current()->Find("Canvas/Intro"), nullptr) << "no intro scene, no button";
  SceneManager::ClearRegistry();
  RegisterGameScenes();
  Open();
  Settle();
  ASSERT_TRUE(Tap("Canvas/Intro"));
  StepSeconds(3.9f, kDt);
  EXPECT_EQ(SceneManager::current()->buildIndex(), kMainMenuScene);
  StepSeconds(0.3f, kDt);
  EXPECT_EQ(SceneManager::current()->name(), "Plane");
  EXPECT_NE(SceneManager::current()->Find("Intro"), nullptr) << "the intro's timeline";
}

// Play by a mouse click, a finger's tap or the Enter key; the pointer is free even when the game
// left it locked.
TEST_F(MainMenuTest, PlayTakesAClickATouchOrAKey) {
  enum class Way { Mouse, Touch, Key };
  for (const Way way : {Way::Mouse, Way::Touch, Way::Key}) {
    SCOPED_TRACE(static_cast<int>(way));
    Cursor::SetLockState(CursorLockMode::Locked);
    MainMenuController* menu = Open();
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
    Settle();
    const Vec2 at = SceneManager::current()->Find("Canvas/Play")->GetComponent<UiRect>()->ScreenCenter();
    switch (way) {
      case Way::Mouse:
        input->MouseMoveTo(at);
        input->MouseButton(0, true);
        Step(1, kDt);
        input->MouseButton(0, false);
        Step(1, kDt);
        break;
      case Way::Touch:
        input->TouchEvent(3, at, TouchPhase::Began);
        Step(1, kDt);
        input->TouchEvent(3, at, TouchPhase::Ended);
        Step(1, kDt);
        break;
      case Way::Key:
        Press("return");
        break;
    }
    EXPECT_EQ(menu->playTarget(), kShopScene);
  }
}

}  // namespace
}  // namespace gh::test
