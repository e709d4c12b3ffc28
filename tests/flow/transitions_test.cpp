// The scene transitions: a player (a real capsule controller in a real Bullet world) walking
// into the trigger volumes, the fades they run and the scene loads they make; the intro's end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "flow/SceneTransitions.h"
#include "game/GameLayers.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/Prefs.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"

namespace gh::test {
namespace {

namespace fs = std::filesystem;
// A hundredth of a second makes frame counts easy to read: 100 frames are one second.
constexpr float kDt = 0.01f;
// Chosen apart from 1 and 2, which the destinations use.
constexpr int kHall = 7;

// Runs the engine's real frame loop on a hall built in code. A test fills in dress, calls Enter to
// load the hall, walks the player into the zone and then counts frames; the loads are read from
// the trace.
class TransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("gh_transitions_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    Files::SetDataDir((dir_ / "data").string());
    Files::SetConfigDir((dir_ / "config").string());
    Prefs::DeleteAll();
    Engine::Reset();
    Time::SetTimeScale(1);
    SceneManager::ClearRegistry();
    // The loader captures the fixture, so TearDown clears the registry before the fixture goes
    // away.
    SceneManager::Register(kHall, "Hall", [this](Scene& s) { BuildHall(s); });
    SceneManager::Register(1, "Shop", [](Scene&) {});
    SceneManager::Register(2, "Arena", [](Scene&) {});
    Trace::CaptureTo(&trace);
  }
  void TearDown() override {
    Trace::CaptureTo(nullptr);
    Engine::Reset();
    SceneManager::ClearRegistry();
    // The intro test changes the target frame rate, which is global.
    Time::SetTargetFrameRate(0);
    fs::remove_all(dir_);
  }

  // A floor, a trigger box 3 m ahead of the player with what the test puts on it, and a UI canvas.
  void BuildHall(Scene& s) {
    SceneObject* floor = s.CreateObject("Floor");
    floor->transform().SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->SetSize(Vec3(20, 1, 20));
    zone = s.CreateObject("Zone");
    zone->layer = GameLayer::IgnoreRaycast;
    zone->transform().SetPosition(Vec3(0, 1, 3));
    auto* box = zone->AddComponent<BoxCollider>();
    box->SetSize(Vec3(3, 2, 1));
    // A trigger reports the player without blocking the way. It spans z from 2.5 to 3.5 and starts
    // at the floor.
    box->SetTrigger(true);
    canvas = s.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<UiRect>()->Stretch();
    SceneObject* cover = s.CreateObject("Cover", canvas);
    cover->AddComponent<UiRect>()->Stretch();
    group = cover->AddComponent<CanvasGroup>();
    group->alpha = 0;
    label = s.CreateObject("Name", cover)->AddComponent<TextLabel>();
    // Hides the name label with it, as that is a child of the cover.
    cover->SetActive(false);
    // Runs once the zone, canvas and cover exist, so a test can put components on them, and before
    // the player is made.
    if (dress) dress(s);
    player = s.CreateObject("Player");
    player->tag = "Player";
    player->layer = GameLayer::Player;
    player->transform().SetPosition(Vec3(0, 0.05f, 0));
    cc = player->AddComponent<CharacterController>();
    cc->SetHeight(1.8f);
    cc->SetRadius(0.35f);
    // Half of the 1.8 m height, which puts the capsule's bottom at the object's origin.
    cc->SetCenter(Vec3(0, 0.9f, 0));
  }
  // Three frames let the hall settle. Clearing the trace afterwards drops earlier loads, so a test
  // that enters twice counts from zero each time.
  void Enter() {
    SceneManager::LoadNow(kHall);
    Step(3);
    trace.clear();
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) Engine::Frame(kDt);
  }
  // Walks the player forward at 3 m/s until `entered` says so (at most 3 s).
  void WalkUntil(const std::function<bool()>& entered) {
    // 300 frames at 0.03 m each allow for 9 m, far more than the way to the zone. The condition is
    // asked before each move, so the walk stops on the frame that sets it off.
    for (int f = 0; f < 300 && !entered(); ++f) {
      cc->Move(Vec3(0, -0.01f, 3 * kDt));
      Step(1);
    }
    ASSERT_TRUE(entered()) << "the player never reached the volume";
  }
  // Matches the raw text of the trace lines, so the name must be the one given at registration.
  int Loaded(const std::string& name) const {
    return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const std::string& l) {
      return l.find("\"scene_loaded\"") != std::string::npos && l.find("\"name\":\"" + name + "\"") != std::string::npos;
    }));
  }

  fs::path dir_;
  std::vector<std::string> trace;
  // Must be set before Enter. It captures the test's locals by reference and is called while the
  // hall is being built.
  std::function<void(Scene&)> dress;
  SceneObject* zone = nullptr;
  SceneObject* canvas = nullptr;
  SceneObject* player = nullptr;
  CharacterController* cc = nullptr;
  CanvasGroup* group = nullptr;
  TextLabel* label = nullptr;
};

TEST_F(TransitionTest, LoadSceneTransitionCoversInAThirdOfASecondAndLoadsASecondLater) {
  LoadSceneTransition* t = nullptr;
  dress = [&](Scene&) {
    t = zone->AddComponent<LoadSceneTransition>();
    t->sceneID = 2;
    t->CG = group;
  };
  Enter();
  WalkUntil([&] { return t->triggered(); });
  EXPECT_TRUE(group->object()->activeSelf()) << "the cover is shown as the player enters";
  // 0.15 s of the 0.3 s cover; the limits are wide because only the movement matters here, not its
  // curve.
  Step(15);
  EXPECT_GT(group->alpha, 0.3f);
  EXPECT_LT(group->alpha, 0.95f) << "on its way, halfway through the 0.3 s cover";
  Step(15);
  EXPECT_NEAR(group->alpha, 1.0f, 1e-4f) << "fully covered after 0.3 s";
  // Walking about inside (or in again) starts nothing new.
  Step(95);
  // 125 frames, 1.25 s after entering, are just short of 0.3 + 1 s; ten more make 1.35 s.
  EXPECT_EQ(Loaded("Arena"), 0) << "the hold lasts a full second";
  Step(10);
  EXPECT_EQ(Loaded("Arena"), 1) << "loaded 1.3 s after the player came in";
}

TEST_F(TransitionTest, OnlyThePlayerSetsAVolumeOff) {
  LoadSceneTransition* t = nullptr;
  PortalTeleport* p = nullptr;
  dress = [&](Scene& s) {
    t = zone->AddComponent<LoadSceneTransition>();
    t->sceneID = 2;
    t->CG = group;
    p = zone->AddComponent<PortalTeleport>();
    p->sceneToLoad = "Arena";
    p->canvasGroup = group;
    // A crate pushed through the volume.
    SceneObject* crate = s.CreateObject("Crate");
    // Starts in the middle of the zone without the player's tag, so it overlaps the trigger from
    // the first frame.
    crate->transform().SetPosition(Vec3(0, 1, 3));
    crate->AddComponent<BoxCollider>()->SetSize(Vec3(0.5f));
  };
  Enter();
  // Two seconds, longer than the 1.3 s in which a transition set off by the crate would have
  // loaded the arena.
  Step(200);
  EXPECT_FALSE(t->triggered());
  EXPECT_FALSE(p->teleporting());
  EXPECT_EQ(Loaded("Arena"), 0);
}

// The portal fades in over fadeDuration (0: at once), loads the scene by name, then would fade out.
TEST_F(TransitionTest, PortalTeleportShowsTheDestinationFadesAndLoadsByName) {
  // Zero is a case of its own: the alpha must jump to 1 in the frame of entry, with no division by
  // the duration to go wrong.
  for (const float duration : {0.0f, 0.5f}) {
    SCOPED_TRACE(duration);
    PortalTeleport* p = nullptr;
    SceneObject* screen = nullptr;
    dress = [&](Scene&) {
      p = zone->AddComponent<PortalTeleport>();
      p->displayName = "The Arena";
      p->sceneToLoad = "Arena";
      // The screen and the canvas group are one object here, so showing the screen is what makes
      // the fade visible.
      screen = p->loadingScreen = group->object();
      p->canvasGroup = group;
      p->sceneText = label;
      p->fadeDuration = duration;
      group->alpha = 0.4f;  // what its first frame sets back to 0
    };
    Enter();
    EXPECT_EQ(group->alpha, 0.0f);
    WalkUntil([&] { return p->teleporting(); });
    EXPECT_TRUE(screen->activeSelf());
    EXPECT_EQ(label->text, "The Arena");
    if (duration == 0) {
      EXPECT_EQ(group->alpha, 1.0f) << "no fade: straight to the target";
    } else {
      // 25 frames are 0.25 s of 0.5 s; 27 more bring it to 0.52 s, just past the end.
      Step(25);
      EXPECT_NEAR(group->alpha, 0.5f, 0.03f) << "linear, halfway";
      EXPECT_GT(group->alpha, 0.0f);
      EXPECT_EQ(Loaded("Arena"), 0) << "the load waits for the fade";
      Step(27);
      EXPECT_EQ(group->alpha, 1.0f) << "exactly the target at the end";
    }
    Step(5);
    EXPECT_EQ(Loaded("Arena"), 1);
  }
}

TEST_F(TransitionTest, TheIntroSetsTheFrameRateThenFadesForASecondAndLoadsTheShop) {
  // Zero stands for nothing stored and expects the default of 120. It has to come first, because
  // the stored 60 stays in the preferences for the rest of the test.
  for (const int stored : {0, 60}) {
    SCOPED_TRACE(stored);
    if (stored) Prefs::SetInt("FPS", stored);
    PlaneLoadNextScene* end = nullptr;
    Image* fade = nullptr;
    dress = [&](Scene& s) {
      SceneObject* f = s.CreateObject("Fade", canvas);
      f->AddComponent<UiRect>()->Stretch();
      fade = f->AddComponent<Image>();
      fade->color = Color(0, 0, 0, 0);
      end = s.CreateObject("Intro")->AddComponent<PlaneLoadNextScene>();
      end->fadePlane = fade;
    };
    Enter();
    EXPECT_EQ(Time::targetFrameRate(), stored ? stored : 120);
    end->LoadScene();
    end->LoadScene();  // a second call (a skip during the fade) changes nothing
    Step(50);
    EXPECT_NEAR(fade->color.a, 0.5f, 0.02f);
    // 95 frames are still inside the one-second fade and 105 are past it.
    Step(45);
    EXPECT_EQ(Loaded("Shop"), 0) << "not before the fade is done";
    Step(10);
    EXPECT_EQ(Loaded("Shop"), 1);
    // More time for a second load to show up, should the repeated call have queued one.
    Step(20);
    EXPECT_EQ(Loaded("Shop"), 1);
  }
}

}  // namespace
}  // namespace gh::test
