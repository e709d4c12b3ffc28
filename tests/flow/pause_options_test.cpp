// The pause menu's options: each change applies, is kept in the preferences and read back by the
// next scene; a key rebind takes the next key, and its Escape does not also resume the game.
#include <memory>

#include "GameFixture.h"
#include "flow/LevelManager.h"
#include "flow/PauseOptions.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/Prefs.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"

namespace gh::test {
namespace {

// Runs the options against real preferences, key bindings and an input service. Those outlive a
// single scene, so SetUp and TearDown both bring them back to a known state.
class PauseOptionsTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // The config directory has to be set before the preferences load, so that they are read from
    // and saved to the test's own folder. The bindings load after them, since a rebound key is
    // kept there.
    Files::SetConfigDir(dir_ + "/config");
    Prefs::Load();
    PlayerControls::Load();
    input = std::make_unique<Input>();
    Engine::AddService(input.get());
    AudioListener::SetVolume(1);
    options = Make();
  }
  void TearDown() override {
    GameFixture::TearDown();
    // The engine was given a raw pointer to the input, so the object is destroyed only after the
    // fixture has been taken down.
    input.reset();
    AudioListener::SetVolume(1);
    // With the preferences emptied first, the reload puts the default keys back; otherwise the
    // rebound jump key would carry over to the next test.
    Prefs::DeleteAll();
    PlayerControls::Load();
  }
  // Adds a new component on a new object to the same scene, standing for the next game scene's
  // options, and runs one frame before it is used. Earlier ones stay in the scene.
  PauseOptions* Make() {
    auto* o = scene->CreateObject("Options")->AddComponent<PauseOptions>();
    o->volumeText = o->object()->AddComponent<TextLabel>();
    // Only the jump action gets a label, as it is the only one the tests rebind.
    o->bindingTexts[static_cast<std::size_t>(PlayerAction::Jump)] =
        scene->CreateObject("JumpKey")->AddComponent<TextLabel>();
    Step();
    return o;
  }
  std::unique_ptr<Input> input;
  PauseOptions* options = nullptr;
};

TEST_F(PauseOptionsTest, ChangesApplyStayInRangeAndComeBackNextScene) {
  // A change, the getter that shows it and the preference key that keeps it. Booleans are read as
  // 0 or 1 so that one integer comparison serves all rows.
  struct Case {
    const char* what;
    void (*change)(PauseOptions&);
    int (*read)(const PauseOptions&);
    const char* key;
    int expected;
  };
  // The rows mix plain steps with limits: two steps take the look speed from 100 to 120, three
  // notches take the volume from 100 to 70, and the large steps must stop at the end of the range.
  const Case cases[] = {
      {"look speed up twice", [](PauseOptions& o) { o.ChangeSensitivity(2); }, [](const PauseOptions& o) { return o.sensitivity(); },
       PauseOptions::kSensitivity, 120},
      {"look speed far down stops at 10%", [](PauseOptions& o) { o.ChangeSensitivity(-50); },
       [](const PauseOptions& o) { return o.sensitivity(); }, PauseOptions::kSensitivity, 10},
      {"inverted", [](PauseOptions& o) { o.ToggleInvert(); }, [](const PauseOptions& o) { return int(o.inverted()); },
       PauseOptions::kInvert, 1},
      {"field of view to its top", [](PauseOptions& o) { o.ChangeFieldOfView(100); },
       [](const PauseOptions& o) { return o.fieldOfView(); }, PauseOptions::kFieldOfView, 120},
      {"volume down three notches", [](PauseOptions& o) { o.ChangeVolume(-3); }, [](const PauseOptions& o) { return o.volume(); },
       PauseOptions::kVolume, 70},
      {"frame rate one step up from 120", [](PauseOptions& o) { o.ChangeFrameRate(1); },
       [](const PauseOptions& o) { return o.frameRate(); }, "FPS", 144},
      {"frame rate far down stops at 30", [](PauseOptions& o) { o.ChangeFrameRate(-9); },
       [](const PauseOptions& o) { return o.frameRate(); }, "FPS", 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from the defaults, so the options must be made after the wipe and not before
    // it.
    Prefs::DeleteAll();
    options = Make();
    c.change(*options);
    EXPECT_EQ(c.read(*options), c.expected);
    // The fallback of -1 matches no expected value, so a change that was never stored fails here.
    EXPECT_EQ(Prefs::GetInt(c.key, -1), c.expected);
    PauseOptions* next = Make();  // the next game scene reads them back
    EXPECT_EQ(c.read(*next), c.expected);
  }
  // Left by the last row, which shows that the frame rate reaches the clock and not only the
  // preferences.
  EXPECT_EQ(Time::targetFrameRate(), 30);
  // These options were made after the wipe for the last row, so the volume falls from 100 again
  // and ends at 70.
  options->ChangeVolume(-3);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.7f);
  EXPECT_EQ(options->volumeText->text, "70%");
}

TEST_F(PauseOptionsTest, ARebindTakesTheNextKeyAndItsEscapeDoesNotResume) {
  auto* lm = scene->CreateObject("Level")->AddComponent<LevelManager>();
  // The level has to know the options, because both react to Escape and a waiting rebind comes
  // first.
  lm->options = options;
  lm->PauseMenuObject = scene->CreateObject("PauseMenu");
  Step();
  lm->PauseGame();
  ASSERT_TRUE(lm->isPaused);
  TextLabel* jump = options->bindingTexts[static_cast<std::size_t>(PlayerAction::Jump)];
  options->BeginRebind(PlayerAction::Jump);
  EXPECT_EQ(jump->text, "jump: press a key");
  // Press and release each get a frame, so the level has had its chance to react to the same
  // Escape before the check.
  input->KeyByName("escape", true);
  Step();
  input->KeyByName("escape", false);
  Step();
  EXPECT_TRUE(lm->isPaused) << "the Escape gave up the rebind only";
  EXPECT_FALSE(options->rebinding());
  // Giving up puts the old key's name back on the label.
  EXPECT_EQ(jump->text, "jump: space");
  options->BeginRebind(PlayerAction::Jump);
  input->KeyByName("j", true);
  Step();
  input->KeyByName("j", false);
  Step();
  EXPECT_EQ(PlayerControls::Key(PlayerAction::Jump), Input::KeyCode("j"));
  EXPECT_EQ(jump->text, "jump: j");
  // The rebind is stored at once, under the action's own key.
  EXPECT_EQ(Prefs::GetInt(PlayerControls::PrefKey(PlayerAction::Jump), -1), Input::KeyCode("j"));
  input->KeyByName("escape", true);
  Step();
  EXPECT_FALSE(lm->isPaused) << "Escape resumes once no rebind waits";
}

}  // namespace
}  // namespace gh::test
