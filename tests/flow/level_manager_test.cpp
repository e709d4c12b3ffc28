// The level flow on a real game-scene slice: covered transitions, the gates and the first wave,
// the navigation rebuild, pause and leaving the scene.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameFixture.h"
#include "flow/LevelManager.h"
#include "game/GameLayers.h"
#include "platform/audio/Audio.h"
#include "platform/core/Console.h"
#include "platform/core/Trace.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Widgets.h"
#include "player/CameraLook.h"

namespace gh::test {
namespace {

// Stands in for the player's movement component: only its enabled flag matters here.
class Legs : public Component {};

// The builder's side as the level sees it, recording what it was asked. The real builder lives
// on the player; the gates' positions at the rebuild show what the navmesh was baked around.
class RecordingBuilder : public BuildPhaseControl {
 public:
  // One list in call order, so a test can compare what was asked, how often and in which sequence.
  std::vector<std::string> calls;
  // Copied inside the bake call itself, because the gates are moved back later and their
  // transforms would no longer show the bake position.
  Vec3 leftAtBake{0}, rightAtBake{0};
  // BakeNavmeshSurface reads through both pointers without a check, so they must be set before the
  // level asks for a bake; AddBuilder does that.
  Transform* left = nullptr;
  Transform* right = nullptr;
  void LockSelection() override { calls.push_back("LockSelection"); }
  void ResetMaterial() override { calls.push_back("ResetMaterial"); }
  void BakeNavmeshSurface() override {
    calls.push_back("Bake");
    leftAtBake = left->localPosition();
    rightAtBake = right->localPosition();
  }
  void TurnOnCountDownTextBoss() override { calls.push_back("BossCountdown"); }
};

// Writes the three button switches into one list as words, such as "builder off", so a single
// comparison covers both the values and their order.
class RecordingHolder : public ActionButtonGroups {
 public:
  std::vector<std::string> calls;
  void TurnActionButtons(bool on) override { calls.push_back(std::string("action ") + (on ? "on" : "off")); }
  void TurnBuilderButtons(bool on) override { calls.push_back(std::string("builder ") + (on ? "on" : "off")); }
  void TurnTimer(bool on) override { calls.push_back(std::string("timer ") + (on ? "on" : "off")); }
};

// The gates' local positions as SetUp places them; the expected open and baked positions are
// computed as offsets from these.
const Vec3 kLeftClosed(-1.5f, 1.75f, 50.5f), kRightClosed(1.5f, 1.75f, 50.5f);

// Builds a small level by hand: a LevelManager with its gates, overlay, loading cover, player
// parts, pause menu and audio sources wired to plain scene objects. No builder or button holder is
// attached here, so a test that needs one adds it, and the others run the level's path without
// them.
class LevelManagerTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Fresh runs SetUp again on the same fixture object, so the lines of the previous case have to
    // go.
    trace.clear();
    Trace::CaptureTo(&trace);
    // Scenes to leave to: they count their loads.
    SceneManager::Register(0, "Menu", [](Scene&) { ++menuLoads; });
    // Build index 2 is the scene LoadGameOnDead is expected to load.
    SceneManager::Register(2, "Game", [](Scene&) { ++gameLoads; });
    menuLoads = gameLoads = 0;
    AddDirector(2, 0);
    SceneObject* lo = scene->CreateObject("LevelFlow");
    lm = lo->AddComponent<LevelManager>();
    SceneObject* gl = scene->CreateObject("GateLeft");
    SceneObject* gr = scene->CreateObject("GateRight");
    gl->transform().SetLocalPosition(kLeftClosed);
    gr->transform().SetLocalPosition(kRightClosed);
    lm->leftGate = &gl->transform();
    lm->rightGate = &gr->transform();
    // The signs run against the side: the left gate ends at its closed x minus leftX, -1.5 - 3.2 =
    // -4.7, and the right one at 1.5 + 3.2 = 4.7.
    lm->leftX = 3.2f;
    lm->rightX = -3.2f;
    SceneObject* ui = scene->CreateObject("Overlay");
    lm->UDE = ui->AddComponent<UIDissolve>();
    // The overlay and the loading cover start hidden, so a test that finds them active knows that
    // the transition showed them.
    ui->SetActive(false);
    SceneObject* loading = scene->CreateObject("Loading");
    lm->CG_Loading = loading->AddComponent<CanvasGroup>();
    loading->SetActive(false);
    legs = scene->CreateObject("Player")->AddComponent<Legs>();
    lm->mvmntSCript = legs;
    // The camera look sits on the same object as the legs, and AddBuilder puts the builder there
    // too, so all three share the player's transform.
    lm->camLook = legs->object()->AddComponent<CameraLook>();
    lm->PauseMenuObject = scene->CreateObject("PauseMenu");
    lm->PauseMenuObject->SetActive(false);
    lm->joystickOBject = scene->CreateObject("Joystick");
    lm->waveTextPause = scene->CreateObject("WaveText")->AddComponent<TextLabel>();
    lm->As = lo->AddComponent<AudioSource>();
    lm->ZombieSource = lo->AddComponent<AudioSource>();
  }
  void TearDown() override {
    // The capture points at this fixture's own vector, so it is switched off before anything else
    // is taken down.
    Trace::CaptureTo(nullptr);
    SceneManager::ClearRegistry();
    GameFixture::TearDown();
  }
  // A fresh slice for the next case of a table.
  void Fresh() {
    // Runs the overrides by hand, which replaces the scene and every pointer set in SetUp.
    // Anything a case held from the old slice, such as a builder, must be added again.
    TearDown();
    SetUp();
  }
  // Needs the gates from SetUp, as it hands them to the recorder. Tests call it before their first
  // Step.
  RecordingBuilder* AddBuilder() {
    auto* b = legs->object()->AddComponent<RecordingBuilder>();
    b->left = lm->leftGate;
    b->right = lm->rightGate;
    lm->BC = b;
    return b;
  }
  // Parses every captured line as JSON on each call and returns copies of the matching ones,
  // oldest first. A line that isn't valid JSON throws and fails the test.
  std::vector<nlohmann::json> Events(const std::string& name) const {
    std::vector<nlohmann::json> out;
    for (const std::string& line : trace) {
      auto j = nlohmann::json::parse(line);
      if (j["event"] == name) out.push_back(j);
    }
    return out;
  }

  // Static because the scene loaders registered in SetUp capture nothing; SetUp zeroes them so
  // that no test sees another's loads.
  static inline int menuLoads = 0, gameLoads = 0;
  std::vector<std::string> trace;
  LevelManager* lm = nullptr;
  Legs* legs = nullptr;
};

// One frame at 60 per second; the timing checks below stay several frames clear of the moments
// they bracket.
constexpr float kDt = 1.0f / 60.0f;

TEST_F(LevelManagerTest, FirstZombiesComeFiveSecondsAfterTheGatesBeginWhateverTheirSlideTakes) {
  // No slide at all, one shorter than the five seconds and one longer, so a wave tied to the end
  // of the slide would fail at least one case.
  for (float slide : {0.0f, 2.5f, 9.0f}) {
    SCOPED_TRACE(slide);
    // SetUp has already built the slice for the first case, so only the later ones rebuild it.
    if (slide > 0) Fresh();
    lm->animDuration = slide;
    Step();
    lm->GateAnim();
    ASSERT_EQ(Events("gates_opened").size(), 1u);
    // 4.9 s and then 4.9 + 0.15 = 5.05 s bracket the five-second mark from both sides.
    StepSeconds(4.9f, kDt);
    EXPECT_EQ(gm->waveCount, 0) << "not before 5 s";
    StepSeconds(0.15f, kDt);
    EXPECT_EQ(gm->waveCount, 1);
    ASSERT_EQ(Events("wave_started").size(), 1u);
    const double gap = Events("wave_started")[0]["t"].get<double>() - Events("gates_opened")[0]["t"].get<double>();
    // The wave can only start on a frame, so the gap may miss 5 s by up to one frame; the small
    // extra term covers rounding.
    EXPECT_NEAR(gap, 5.0, kDt + 1e-4);
    // Whatever the slide takes, it is over by now: for 9 s the total is 5.05 + 9.1 = 14.15 s.
    StepSeconds(slide + 0.1f, kDt);
    EXPECT_NEAR(lm->leftGate->localPosition().x, kLeftClosed.x - 3.2f, 1e-4) << "the left gate slid to -x";
    EXPECT_NEAR(lm->rightGate->localPosition().x, kRightClosed.x + 3.2f, 1e-4) << "the right gate slid to +x";
  }
}

TEST_F(LevelManagerTest, GateOpeningLetsTheAimedBlockGoOrSetsDownTheCarriedOne) {
  GameLayer::NameAll();  // as the scene builder does
  RecordingBuilder* b = AddBuilder();
  SceneObject* wall = scene->CreateObject("StaticWall");
  lm->MapStaticObjects.push_back(wall);
  Step();
  lm->GateAnim();
  // The first GateAnim ran with nothing locked and should reset the material; with the flag set,
  // the second should lock the selection instead. The comparison of the full list also shows that
  // neither call did both.
  b->isLockedSelection = true;
  lm->GateAnim();
  EXPECT_EQ(b->calls, (std::vector<std::string>{"ResetMaterial", "LockSelection"}));
  EXPECT_EQ(wall->layer, Layers::NameToLayer("BoxColliderDetector"));
  // Without this check the equality above would also pass if both sides held the same negative
  // number for an unknown layer.
  EXPECT_GE(wall->layer, 0);
}

TEST_F(LevelManagerTest, TheNavmeshIsRebuiltWithTheGatesPushedAsideAndTheyComeBackExactly) {
  RecordingBuilder* b = AddBuilder();
  Step();
  lm->GateBakePos();
  // The request alone is not checked: the bake is expected by the end of the next frame.
  Step();
  ASSERT_EQ(b->calls, std::vector<std::string>{"Bake"});
  // Pushed aside by 3.2 in x and by -0.6 in z, so the left gate is at (-4.7, 1.75, 49.9) while the
  // bake runs.
  EXPECT_EQ(b->leftAtBake, kLeftClosed + Vec3(-3.2f, 0, -0.6f));
  EXPECT_EQ(b->rightAtBake, kRightClosed + Vec3(3.2f, 0, -0.6f));
  EXPECT_TRUE(Events("navmesh_rebuilt").empty()) << "the builder traces its own rebuild";
  // With the frame above this makes about 0.72 s, just short of the 0.75 s hold; the next 0.1 s
  // goes past it.
  StepSeconds(0.7f, kDt);
  EXPECT_NE(lm->leftGate->localPosition(), kLeftClosed) << "held aside for 0.75 s";
  StepSeconds(0.1f, kDt);
  EXPECT_NEAR(glm::length(lm->leftGate->localPosition() - kLeftClosed), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(lm->rightGate->localPosition() - kRightClosed), 0.0f, 1e-5f);
}

TEST_F(LevelManagerTest, WithoutABuilderTheFallbackSurfaceIsBaked) {
  SceneObject* floor = scene->CreateObject("Floor");
  floor->AddComponent<BoxCollider>()->SetSize(Vec3(20, 1, 20));
  // A box one unit high centred at -0.5 has its top at y = 0, which gives the bake a floor to work
  // on.
  floor->transform().SetPosition(Vec3(0, -0.5f, 0));
  auto* surface = scene->CreateObject("NavMesh")->AddComponent<NavMeshSurface>();
  // With the build at start off, only GateBakePos can be the reason that the surface is built
  // below.
  surface->buildOnStart = false;
  lm->fallbackSurface = surface;
  Step();
  lm->GateBakePos();
  Step();
  EXPECT_TRUE(surface->built());
  EXPECT_TRUE(scene->navigation().hasNavMesh());
  ASSERT_EQ(Events("navmesh_rebuilt").size(), 1u);
  EXPECT_GT(Events("navmesh_rebuilt")[0]["ms"].get<double>(), 0.0);
}

TEST_F(LevelManagerTest, TheBuildPhaseCoverHoldsThePlayerRebuildsAndClears) {
  RecordingBuilder* b = AddBuilder();
  auto* holder = scene->CreateObject("Holder")->AddComponent<RecordingHolder>();
  lm->holder = holder;
  // An arbitrary spot away from the origin, so the position check further down can't pass unless
  // the player was really moved.
  lm->builderParking = Vec3(4, 0, 9);
  Step();
  lm->DoFadeUDE();
  EXPECT_TRUE(lm->UDE->object()->activeSelf());
  // Halfway through the one-second closing; until the cover is complete the player keeps control.
  StepSeconds(0.5f, kDt);
  EXPECT_NEAR(lm->UDE->location(), 0.5f, 0.05f) << "closing over 1 s";
  EXPECT_TRUE(legs->enabled());
  StepSeconds(0.55f, kDt);  // covered
  // At 1.05 s the cover has just closed. The order counts too: builder buttons go off before the
  // action buttons and the timer come on.
  EXPECT_EQ(holder->calls, (std::vector<std::string>{"builder off", "action on", "timer on"}));
  EXPECT_FALSE(legs->enabled());
  EXPECT_TRUE(lm->camLook->fixniRotaciu);
  // The builder shares the player's object, so this is the player's own position after parking.
  EXPECT_EQ(b->transform().position(), Vec3(4, 0, 9));
  EXPECT_TRUE(lm->CG_Loading->object()->activeSelf());
  StepSeconds(0.35f, kDt);  // the loading cover is up: the rebuild ran under it
  // About 1.4 s in. Exactly one entry means that the rebuild ran once and that nothing else was
  // asked of the builder.
  EXPECT_EQ(b->calls, (std::vector<std::string>{"Bake"}));
  StepSeconds(0.8f, kDt);  // a second after covering
  // At 2.2 s the second under cover, counted from 1 s, is over: legs and camera are released while
  // the overlay may still be clearing.
  EXPECT_TRUE(legs->enabled());
  EXPECT_FALSE(lm->camLook->fixniRotaciu);
  StepSeconds(1.2f, kDt);
  EXPECT_FALSE(lm->UDE->object()->activeSelf()) << "cleared and hidden";
  EXPECT_FALSE(lm->CG_Loading->object()->activeSelf());
}

TEST_F(LevelManagerTest, PauseIsIgnoredDuringEveryCoveredTransitionAndWorksAfter) {
  // One covered transition and the moments to press pause during it. The start is a plain function
  // pointer, so each lambda captures nothing and gets the level of the current slice as its
  // argument.
  struct Case {
    const char* name;
    void (*start)(LevelManager&);
    float checks[3];  // seconds between the pause presses: while closing, then covered
    float lasts;      // seconds from the start until the overlay is gone; < 0: the scene is left
  };
  // The checks are gaps, not times: 0, 0.5 and 1.2 press at 0, 0.5 and 1.7 s. The main menu's gaps
  // add up to only 0.8 s, so that its presses come before the scene is left.
  const Case cases[] = {
      {"build phase end", [](LevelManager& l) { l.DoFadeUDE(); }, {0, 0.5f, 1.2f}, 3.2f},
      {"boss wakes", [](LevelManager& l) { l.DoFadeForBoss(true); }, {0, 0.5f, 1.2f}, 3.2f},
      {"boss leaves", [](LevelManager& l) { l.DoFadeForBoss(false); }, {0, 0.5f, 1.2f}, 3.2f},
      {"main menu", [](LevelManager& l) { l.LoadMainMenu(); }, {0, 0.4f, 0.4f}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != &cases[0]) Fresh();
    Step();
    c.start(*lm);
    float elapsed = 0;
    for (float at : c.checks) {
      StepSeconds(at, kDt);
      elapsed += at;
      lm->PauseGame();
      EXPECT_FALSE(lm->isPaused);
      EXPECT_EQ(Time::timeScale(), 1.0f);
      EXPECT_FALSE(lm->PauseMenuObject->activeSelf());
    }
    EXPECT_FALSE(Console::Execute("pause")) << "the console says no too";
    if (c.lasts > 0) {
      // Waits out the remainder, 3.2 - 1.7 = 1.5 s for the first three cases, before the press
      // that should work.
      StepSeconds(c.lasts - elapsed, kDt);
      lm->PauseGame();
      EXPECT_TRUE(lm->isPaused) << "once the overlay is gone";
    }
    // Refused presses must leave no trace line, so only the one that worked counts, and none when
    // the scene is left.
    EXPECT_EQ(Events("paused").size(), c.lasts > 0 ? 1u : 0u);
  }
}

TEST_F(LevelManagerTest, PauseFreezesShowsTheMenuAndResumesToWhatRanBefore) {
  SaveDataManager::WaveCountCurrent = 7;
  Step();
  // A scale other than 1, so that resuming to a fixed normal speed would be caught below.
  Time::SetTimeScale(1.5f);  // the console's fast play
  lm->PauseGame();
  EXPECT_TRUE(lm->isPaused);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_TRUE(lm->PauseMenuObject->activeSelf());
  EXPECT_FALSE(lm->joystickOBject->activeSelf());
  EXPECT_EQ(lm->waveTextPause->text, "7");
  // The console command toggles: given while paused, it resumes.
  ASSERT_TRUE(Console::Execute("pause"));
  EXPECT_FALSE(lm->isPaused);
  EXPECT_EQ(Time::timeScale(), 1.5f);
  EXPECT_FALSE(lm->PauseMenuObject->activeSelf());
  EXPECT_TRUE(lm->joystickOBject->activeSelf());
  // Leaving the app pauses; coming back leaves the menu up.
  lm->OnAppPause(true);
  EXPECT_TRUE(lm->isPaused);
  lm->OnAppPause(false);
  EXPECT_TRUE(lm->isPaused);
  auto paused = Events("paused");
  // The pause, the console's toggle and the app's pause together account for at least three lines.
  ASSERT_GE(paused.size(), 3u);
  EXPECT_EQ(paused.back()["source"], "app");
  // Dead, the death panel keeps the game frozen: no pause over it.
  lm->PauseGame();
  pgm->AddDamage(1000);
  lm->PauseGame();
  EXPECT_FALSE(lm->isPaused);
  // Still zero, although no pause is on: the freeze now belongs to the death.
  EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(LevelManagerTest, LoadGameOnDeadRunsOnRealTimeWhileFrozenAndRestoresTheTimeScale) {
  SceneObject* panel = scene->CreateObject("DeathPanel");
  Step();
  pgm->AddDamage(1000);  // death freezes the game
  ASSERT_EQ(Time::timeScale(), 0.0f);
  lm->LoadGameOnDead(panel);
  EXPECT_FALSE(panel->activeSelf());
  ASSERT_EQ(Events("scene_leaving").size(), 1u);
  EXPECT_EQ(Events("scene_leaving")[0]["to"], 2);
  StepSeconds(0.25f, kDt);
  // The location falls as the cover closes, so a value under 0.6 after a quarter of a second shows
  // progress at a time scale of zero.
  EXPECT_LT(lm->UDE->location(), 0.6f) << "the cover closes while frozen";
  EXPECT_GT(lm->CG_Loading->alpha, 0.5f);
  lm->LoadGameOnDead(panel);  // a second tap changes nothing
  // 0.25 + 0.6 = 0.85 s since the first tap, and 1.15 s after the next step. Had the second tap
  // restarted the second, the time scale would still be zero at that point.
  StepSeconds(0.6f, kDt);
  EXPECT_EQ(gameLoads, 0) << "not before 1 s of real time";
  EXPECT_EQ(Time::timeScale(), 0.0f);
  StepSeconds(0.3f, kDt);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  // A few more frames let the requested load take place before the counters are read.
  Step(3, kDt);
  EXPECT_EQ(gameLoads, 1);
  EXPECT_EQ(menuLoads, 0);
  ASSERT_NE(SceneManager::current(), nullptr);
  EXPECT_EQ(SceneManager::current()->buildIndex(), 2);
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(LevelManagerTest, BlocksSwitchByList) {
  auto block = [&](const char* n) { return scene->CreateObject(n); };
  SceneObject *used = block("Used"), *unused = block("Unused"), *bunker = block("Bunker");
  // Each object goes into one list only, so a switch that reaches the wrong list shows on the
  // wrong object.
  lm->MapBuildObjectsUsed.push_back(used);
  lm->MapBuildObjectsToTurnOff.push_back(unused);
  lm->MapStaticBunkers.push_back(bunker);
  RecordingBuilder* b = AddBuilder();
  Step();
  lm->DisableAllUnusedBuildBlocks();
  EXPECT_FALSE(unused->activeSelf());
  EXPECT_TRUE(used->activeSelf());
  // Covers the used blocks and the static bunkers together; the unused list is not part of it,
  // which is why that block stays off when the others come back.
  lm->SetAllUsedBuildBlocks(false);
  EXPECT_FALSE(used->activeSelf());
  EXPECT_FALSE(bunker->activeSelf());
  lm->SetAllUsedBuildBlocks(true);
  EXPECT_TRUE(used->activeSelf() && bunker->activeSelf());
  EXPECT_FALSE(unused->activeSelf());
  lm->SetBossTimeToTen();
  // The value set is 20, whatever the method's name says: the length of the final stretch before
  // the next wave.
  EXPECT_EQ(b->bossTime, 20.0f);
  EXPECT_TRUE(b->bossIsCompleted && b->bossIsKilledGivingPlayerTimeToHide && b->canSpawnNewWave);
}

// Without a builder the level runs the boss countdown by the builder's rule: 120 s the first
// time, 135 s later, each run out or cut short by a cleared phase followed by a final 20 s.
TEST_F(LevelManagerTest, WithoutABuilderTheLevelRunsTheBossCountdown) {
  // Counted rather than flagged, so a callback that fires twice is caught.
  int timeUp = 0, nextWave = 0;
  lm->onBossTimeUp = [&timeUp] { ++timeUp; };
  lm->onBossNextWave = [&nextWave] { ++nextWave; };
  // Reads the whole trace each time. It isn't cleared between the two phases, so the stages of
  // both add up.
  auto stages = [this] {
    std::vector<std::string> out;
    for (const auto& e : Events("boss_countdown")) out.push_back(e["stage"]);
    return out;
  };
  // The first phase runs out: 120 s, then 20 s.
  lm->DoFadeForBoss(true);
  StepSeconds(1.5f, kDt);  // covered: the countdown starts
  ASSERT_EQ(stages(), std::vector<std::string>{"started"});
  // The countdown began when the cover closed at about 1 s, so 119.5 s have run here and 120.5 s
  // after the next step.
  StepSeconds(119.0f, kDt);  // 0.5 s before the 120 s are out
  EXPECT_EQ(timeUp, 0);
  StepSeconds(1.0f, kDt);
  EXPECT_EQ(timeUp, 1);
  // Brings the total to 139.5 s, half a second short of 120 + 20; the step after it crosses that
  // mark.
  StepSeconds(19.0f, kDt);
  EXPECT_EQ(nextWave, 0);
  StepSeconds(1.0f, kDt);
  EXPECT_EQ(nextWave, 1);
  EXPECT_EQ(stages(), (std::vector<std::string>{"started", "time_up", "next_wave"}));
  // The longer time is already in place for the next phase once the first has ended.
  EXPECT_FLOAT_EQ(lm->bossTime, BuildPhaseControl::kBossLaterSeconds);
  EXPECT_FALSE(lm->bossCounting);

  // The next phase is cleared 30 s in: its final 20 s begin at once, no time-up.
  lm->DoFadeForBoss(true);
  // One second of closing and about 30.5 s of countdown, far from the 135 s this phase would
  // otherwise run.
  StepSeconds(31.5f, kDt);
  lm->SetBossTimeToTen();
  // 19 s is still inside the final 20 and 20.5 s is past it, counted from the call that cut the
  // phase short.
  StepSeconds(19.0f, kDt);
  EXPECT_EQ(nextWave, 1);
  StepSeconds(1.5f, kDt);
  EXPECT_EQ(nextWave, 2);
  EXPECT_EQ(timeUp, 1);
  const auto all = Events("boss_countdown");
  // Three lines from the first phase and two from this one, with no time-up between them; index 3
  // is therefore the second start.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[3]["stage"], "started");
  EXPECT_FLOAT_EQ(all[3]["remaining"].get<float>(), BuildPhaseControl::kBossLaterSeconds);
  EXPECT_EQ(all[4]["stage"], "next_wave");
}


}  // namespace
}  // namespace gh::test

