// The built-in player on the real player rig, through the real input service: whom it turns to,
// how it keeps its distance, when it fires, reloads and switches, and the death panel.
#include <cmath>
#include <vector>

#include "PlayerRigFixture.h"
#include "bot/Bot.h"
#include "bot/BotAim.h"
#include "platform/core/Trace.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/ui/UI.h"
#include "platform/ui/Widgets.h"
#include "scenes/SceneKit.h"

namespace gh::test {
namespace {

class BotTest : public PlayerRigTest {
 protected:
  // The rig facing +Z, a director with `zombies` bare zombies (and two bosses), and the bot.
  void BuildWithBot(int zombies, const std::function<void(StandInWeapon&, StandInWeapon&)>& tune = {}) {
    AddDirector(zombies);
    Build(false, Vec3(0, 0.05f, 0), tune);
    detail::SceneAccess::BeginBuild(*scene);
    bot = scene->CreateObject("Bot")->AddComponent<Bot>();
    bot->character = ch;
    bot->look = look;
    bot->director = gm;
    bot->health = pgm;
    detail::SceneAccess::Awaken(*scene);
  }
  // A zombie standing at a place (alive unless told).
  Enemy* Place(Enemy* e, Vec3 at, bool dead = false) {
    e->transform().SetPosition(at);
    e->object()->SetActive(true);
    e->dead = dead;
    return e;
  }
  Vec3 Me() const { return player->transform().position(); }
  float FlatDistance(Vec3 a, Vec3 b) const { return std::hypot(a.x - b.x, a.z - b.z); }
  float YawTo(Vec3 at) const {
    const Vec3 d = at - Me();
    return std::atan2(d.x, d.z) * kRad2Deg;
  }
  float Yaw() const { return player->transform().eulerAngles().y; }

  Bot* bot = nullptr;
};

// Whom it turns to: the nearest zombie that is active and alive, bosses included.
TEST_F(BotTest, TurnsTowardTheNearestLivingZombieAndFiresOnceOnIt) {
  struct Case {
    const char* what;
    std::vector<Vec3> at;     // zombies 0.., then boss 0 last
    std::vector<bool> dead;
    int expected;  // index into `at`
  };
  const Case cases[] = {
      {"the nearest of three", {{-8, 0, 3}, {20, 0, 0}, {0, 0, -25}}, {false, false, false}, 0},
      {"a dead one nearer is passed over", {{3, 0, 3}, {-14, 0, -6}, {18, 0, 12}}, {true, false, false}, 1},
      {"a boss nearer than the rest", {{0, 0, 30}, {26, 0, 0}, {-5, 0, -9}}, {false, false, false}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    BuildWithBot(2);
    std::vector<Enemy*> zs = {gm->zombieT[0], gm->zombieT[1], gm->bossZombies[0]};
    for (std::size_t i = 0; i < c.at.size(); ++i) Place(zs[i], c.at[i], c.dead[i]);
    const int before = rifle->ammunitionCurrent;
    StepSeconds(1.5f);
    EXPECT_EQ(bot->target(), zs[static_cast<std::size_t>(c.expected)]);
    const Vec3 target = zs[static_cast<std::size_t>(c.expected)]->transform().position();
    EXPECT_NEAR(Mathf::DeltaAngle(Yaw(), YawTo(target)), 0.0f, 2.0f);
    // The chest of a zombie on the same floor lies below the eye.
    EXPECT_LT(look->Pitch(), 0.5f);
    EXPECT_LT(rifle->ammunitionCurrent, before) << "it fires once the sights are on";
  }
}

// It holds fire while turning: nothing leaves the barrel before the view is on the zombie.
TEST_F(BotTest, HoldsFireUntilTheViewIsOnTheZombie) {
  BuildWithBot(1);
  Place(gm->zombieT[0], Vec3(0, 0, -20));  // straight behind
  const int full = rifle->ammunitionCurrent;
  float firstShotOff = -1;
  for (int i = 0; i < 120 && firstShotOff < 0; ++i) {
    const float off = std::fabs(Mathf::DeltaAngle(Yaw(), YawTo(Vec3(0, 0, -20))));
    Step();
    if (rifle->ammunitionCurrent < full) firstShotOff = off;
  }
  ASSERT_GE(firstShotOff, 0) << "never fired";
  EXPECT_LT(firstShotOff, 5.0f) << "fired while still turning";
}

// Walks off from a zombie within reach of a chase, toward one far away, stands at a middle
// distance; all with the movement keys (the character and the capsule do the moving).
TEST_F(BotTest, KeepsItsDistance) {
  struct Case {
    float distance;
    int direction;  // -1 closer, 0 about the same, 1 farther
  };
  const Case cases[] = {{4, 1}, {18, 1}, {30, 0}, {45, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    TearDown();
    SetUp();
    BuildWithBot(1);
    const Vec3 z(0, 0, c.distance);
    Place(gm->zombieT[0], z);
    StepSeconds(1.5f);
    const float moved = FlatDistance(Me(), z) - c.distance;
    if (c.direction > 0) {
      EXPECT_GT(moved, 1.0f);
    } else if (c.direction < 0) {
      EXPECT_LT(moved, -1.0f);
    } else {
      EXPECT_NEAR(moved, 0.0f, 0.3f);
    }
  }
}

// Which way it walks off, over a real navmesh: straight away on open ground, along a wall rather
// than into it; and one within reach makes it turn its back and run (no shots meanwhile).
TEST_F(BotTest, WalksTheFreeWayOffAndTurnsToRunFromOneWithinReach) {
  struct Case {
    const char* what;
    float zombieAt;  // metres ahead (+z)
    bool wallBehind;
    float minAway, maxSideways;  // metres walked off (-z) and sideways (|x|) in 1.5 s
    float minSideways;
    bool runs;
  };
  const Case cases[] = {
      {"open ground: straight back", 10, false, 3.0f, 1.5f, 0, false},
      {"a wall a step behind: along it", 10, true, -0.5f, 99, 3.0f, false},
      {"within reach: turns and runs", 2, false, 3.0f, 99, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.wallBehind) Box("Wall", Vec3(0, 1, -1.5f), Vec3(20, 2, 0.5f), GameLayer::Wall);
    BuildWithBot(1);
    auto* surface = floor->AddComponent<NavMeshSurface>();
    surface->layerMask = Layers::Bit(GameLayer::Ground) | Layers::Bit(GameLayer::Wall);
    ASSERT_TRUE(surface->BuildNavMesh());
    const Vec3 start = Me();
    Place(gm->zombieT[0], start + Vec3(0, 0, c.zombieAt));
    std::vector<std::string> lines;
    Trace::CaptureTo(&lines);
    bool ran = false, facedAway = false;
    for (int i = 0; i < 90; ++i) {
      Step(1);
      ran = ran || ch->running;
      facedAway = facedAway || std::fabs(Mathf::DeltaAngle(Yaw(), 180)) < 20;
    }
    Trace::CaptureTo(nullptr);
    int shots = 0;
    for (const std::string& l : lines) shots += l.find("\"event\":\"shot\"") != std::string::npos ? 1 : 0;
    const Vec3 moved = Me() - start;
    EXPECT_GT(-moved.z, c.minAway) << moved.x << ", " << moved.z;
    EXPECT_LT(std::fabs(moved.x), c.maxSideways) << moved.x << ", " << moved.z;
    EXPECT_GE(std::fabs(moved.x), c.minSideways) << moved.x << ", " << moved.z;
    EXPECT_EQ(ran, c.runs);
    EXPECT_EQ(facedAway, c.runs);
    if (c.runs) {
      EXPECT_EQ(shots, 0) << "no shots over its shoulder";
    }
  }
}

// A magazine out: the other weapon when a zombie is close and it has rounds, else the reload key.
TEST_F(BotTest, ReloadsWhenEmptyAndSwitchesWhenDry) {
  struct Case {
    const char* what;
    float distance;
    int pistolRounds;
    bool switches;
  };
  const Case cases[] = {
      {"close, the pistol loaded: switch", 6, 12, true},
      {"far: reload", 20, 12, false},
      {"close, the pistol dry too: reload", 6, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    BuildWithBot(1);
    rifle->ammunitionCurrent = 0;
    pistol->ammunitionCurrent = c.pistolRounds;
    Place(gm->zombieT[0], Vec3(0, 0, c.distance));
    bool reloaded = false;
    for (int i = 0; i < 60 && !reloaded; ++i) {
      Step();
      reloaded = ch->reloading;
    }
    StepSeconds(1.0f);
    if (c.switches) {
      EXPECT_EQ(inventory->GetEquippedIndex(), 1);
      EXPECT_FALSE(reloaded);
    } else {
      EXPECT_EQ(inventory->GetEquippedIndex(), 0);
      EXPECT_TRUE(reloaded);
    }
  }
}

// The death panel: read for the bot's delay in frozen time, then its "New game" tapped once.
TEST_F(BotTest, PressesNewGameOnTheDeathPanel) {
  AddDirector(1);
  Build();
  detail::SceneAccess::BeginBuild(*scene);
  SceneObject* canvas = kit::CanvasRoot(*scene);
  SceneObject* panel = kit::Rect(*scene, "DeathPanel", canvas, kit::Fill())->object();
  Button* again = kit::TextButton(*scene, "NewGame", panel, kit::Centred(Vec2(0.5f), Vec2(0), Vec2(400, 100)),
                                  Color(0.2f, 0.5f, 0.2f, 1), "New game", {40, TextAlignment::MiddleCenter});
  int clicks = 0;
  again->onClick.AddListener([&] { ++clicks; });
  panel->SetActive(false);
  pgm->YouDiedPanel = panel;
  bot = scene->CreateObject("Bot")->AddComponent<Bot>();
  bot->character = ch;
  bot->look = look;
  bot->director = gm;
  bot->health = pgm;
  bot->newGameButton = again;
  detail::SceneAccess::Awaken(*scene);
  Step(5);
  EXPECT_EQ(clicks, 0) << "no panel, no tap";

  pgm->AddDamage(1000);
  ASSERT_TRUE(pgm->isDead());
  StepSeconds(bot->panelDelay * 0.5f);
  EXPECT_EQ(clicks, 0) << "still reading the panel";
  StepSeconds(bot->panelDelay);
  EXPECT_EQ(clicks, 1);
  StepSeconds(1.0f);
  EXPECT_EQ(clicks, 1) << "one tap";
  EXPECT_FALSE(input->GetMouseButton(0)) << "fire let go";
}

// The level-up panel: read for the bot's delay, then "More damage" when the tiers show, else the
// tap-to-continue layer; one tap per panel, and the death panel's answer is left alone.
TEST_F(BotTest, AnswersTheLevelUpPanelWithTheDamageTierOrCarriesOn) {
  for (bool tiers : {true, false}) {
    SCOPED_TRACE(tiers ? "tier choice" : "notice");
    TearDown();
    SetUp();
    AddDirector(1);
    Build();
    detail::SceneAccess::BeginBuild(*scene);
    SceneObject* canvas = kit::CanvasRoot(*scene);
    SceneObject* panel = kit::Rect(*scene, "LevelPanel", canvas, kit::Fill())->object();
    SceneObject* choice = kit::Rect(*scene, "BigUpgrades", panel, kit::Fill())->object();
    std::vector<Button*> buttons;
    int picked = 0, carriedOn = 0, taps = 0;
    for (int i = 0; i < 3; ++i) {
      buttons.push_back(kit::TextButton(*scene, "Tier" + std::to_string(i + 1), choice,
                                        kit::Centred(Vec2(0.5f), Vec2(static_cast<float>(i - 1) * 400, 0), Vec2(300, 100)),
                                        Color(0.2f, 0.5f, 0.2f, 1), "Tier", {40, TextAlignment::MiddleCenter}));
      buttons.back()->onClick.AddListener([&picked, &taps, i] { picked = i + 1, ++taps; });
    }
    Button* carryOn = kit::TextButton(*scene, "TapToPlay", panel, kit::Fill(), Color(0, 0, 0, 0.01f), "Tap to continue",
                                      {40, TextAlignment::MiddleCenter});
    carryOn->onClick.AddListener([&] { ++carriedOn, ++taps; });
    panel->SetActive(false);
    bot = scene->CreateObject("Bot")->AddComponent<Bot>();
    bot->character = ch;
    bot->look = look;
    bot->director = gm;
    bot->health = pgm;
    bot->levelPanel = panel;
    bot->tierButtons = buttons;
    bot->continueButton = carryOn;
    detail::SceneAccess::Awaken(*scene);
    Step(5);

    choice->SetActive(tiers);
    carryOn->object()->SetActive(!tiers);
    panel->SetActive(true);
    Time::SetTimeScale(0);
    StepSeconds(bot->panelDelay * 0.5f);
    EXPECT_EQ(taps, 0) << "still reading the panel";
    StepSeconds(bot->panelDelay);
    EXPECT_EQ(picked, tiers ? 3 : 0);
    EXPECT_EQ(carriedOn, tiers ? 0 : 1);
    StepSeconds(1.0f);
    EXPECT_EQ(taps, 1) << "one tap while the panel stays";
    EXPECT_FALSE(input->GetMouseButton(0)) << "fire let go";
    Time::SetTimeScale(1);
  }
}

}  // namespace
}  // namespace gh::test
