#pragma once
// The arena's boss creature as the game builds it (BuildBoss from the shipped boss table) on a
// real floor in a real Bullet world, a player with a real capsule controller, the wave director
// of the game-scene slice and a level flow that records what the boss asks of it.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "boss/BossAnimation.h"
#include "boss/BossHazards.h"
#include "boss/Crystals.h"
#include "game/GameEvents.h"
#include "game/GameLayers.h"
#include "game/LevelHooks.h"
#include "platform/core/SceneInternal.h"
#include "platform/core/Trace.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/ui/UI.h"
#include "platform/ui/Widgets.h"
#include "scenes/BossBuild.h"
#include "scenes/GameTables.h"
#include "scenes/SceneKit.h"

namespace gh::test {

// What the level manager would do for the boss, counted.
class RecordingLevel : public LevelFlow {
 public:
  int fadesIn = 0, fadesOut = 0, timeToTen = 0, blocksOff = 0, blocksOn = 0, buttons = 0;
  float timeToTenAt = -1;
  void DoFadeUDE() override {}
  void GateAnim() override {}
  void DoFadeForBoss(bool on) override { ++(on ? fadesIn : fadesOut); }
  void SetBossTimeToTen() override {
    ++timeToTen;
    timeToTenAt = Time::time();
  }
  void SetAllUsedBuildBlocks(bool on) override { ++(on ? blocksOn : blocksOff); }
  void DisableAllUnusedBuildBlocks() override {}
  void ActivateButtons() override { ++buttons; }
};

class BossFixture : public GameFixture {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;
  void SetUp() override {
    GameFixture::SetUp();
    trace.clear();
    hits.clear();
    damage = 0;
    gm = nullptr;
    Trace::CaptureTo(&trace);
  }
  void TearDown() override {
    Trace::CaptureTo(nullptr);
    hurt.Reset();  // before the scene and its event lists go
    GameFixture::TearDown();
  }

  // The boss with the shipped table; the player stands at `at`. With a director, it can wake the
  // boss after a cleared tenth wave.
  // extra: more of the scene, built before it wakes.
  void Build(Vec3 at = Vec3(0, 0.05f, 10), bool director = false, const std::function<void()>& extra = {}) {
    detail::SceneAccess::BeginBuild(*scene);
    GameLayer::NameAll();
    SceneObject* floor = scene->CreateObject("Floor");
    floor->tag = std::string(Tags::Ground);
    floor->layer = GameLayer::Ground;
    floor->transform().SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->SetSize(Vec3(200, 1, 200));
    player = scene->CreateObject("Player");
    player->tag = std::string(Tags::Player);
    player->layer = GameLayer::Player;
    player->transform().SetPosition(at);
    cc = player->AddComponent<CharacterController>();
    cc->SetHeight(1.8f);
    cc->SetRadius(0.35f);
    cc->SetCenter(Vec3(0, 0.9f, 0));
    level = scene->CreateObject("Level")->AddComponent<RecordingLevel>();
    if (director) AddDirector(1, 0);
    SceneObject* canvas = kit::CanvasRoot(*scene);
    SceneObject* hud = kit::Rect(*scene, "HUD", canvas, kit::Fill())->object();
    const GameTables* tables = CurrentGameTables();
    ASSERT_NE(tables, nullptr);
    parts = BuildBoss(*scene, tables->boss, canvas, hud, player, level);
    boss = parts.boss;
    if (gm) gm->BioMutant = boss;
    hurt = GameEvents::Of(*scene).playerStruckBy.Subscribe([this](int d, std::string_view source) {
      damage += d;
      hits.push_back({Time::time(), d, std::string(source)});
    });
    if (extra) extra();
    detail::SceneAccess::Awaken(*scene);
    Step(2, kDt);
  }

  // Wakes the boss as the wave director does after a cleared wave `wave`.
  void Wake(int wave = 10) {
    boss->object()->SetActive(true);
    boss->waveCount = wave;
    boss->EnableBossNow();
  }
  // Steps until the boss traces that phase step (false after `limit` seconds of game time).
  bool RunTo(const std::string& step, float limit = 30) {
    const std::size_t from = trace.size();
    for (int f = 0; f < static_cast<int>(limit / kDt); ++f) {
      Step(1, kDt);
      for (std::size_t i = from; i < trace.size(); ++i)
        if (trace[i].find("\"event\":\"boss_phase\",\"step\":\"" + step + "\"") != std::string::npos) return true;
    }
    return false;
  }
  // Through the rise, the scream and the briefing (continued by a tap) into the first wind-up.
  void ToFirstWindUp(int wave = 10) {
    Wake(wave);
    ASSERT_TRUE(RunTo("briefing"));
    ASSERT_TRUE(scene->ui().Tap(parts.continueButton->object()->Path()));
    Step(1, kDt);
    ASSERT_FALSE(boss->briefingShown());
  }
  int Count(const std::string& event) const {
    return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const std::string& l) {
      return l.find("\"event\":\"" + event + "\"") != std::string::npos;
    }));
  }
  // Destroys crystals with lethal hits until `keep` stand.
  void LeaveStanding(int keep) {
    int standing = boss->StandingCrystals();
    for (CrystalController* c : boss->Crystals)
      if (standing > keep && c->object()->activeSelf()) {
        c->AddDamage(c->crystalHP + 1);
        --standing;
      }
  }
  // Can a shot from the player reach the boss's body now?
  bool ShotReachesTheBoss() {
    const Vec3 eye = player->transform().position() + Vec3(0, 1.6f, 0);
    const Vec3 body = boss->BDC->transform().position();
    RaycastHit hit;
    return scene->physics().Raycast(eye, body - eye, hit, 200, ~Layers::Bit(GameLayer::Player)) && hit.collider &&
           hit.collider->object()->CompareTag(Tags::Mutant);
  }

  struct Hurt {
    float t;
    int damage;
    std::string source;
  };
  std::vector<std::string> trace;
  SceneObject* player = nullptr;
  CharacterController* cc = nullptr;
  RecordingLevel* level = nullptr;
  BossParts parts;
  BossAnimation* boss = nullptr;
  Subscription hurt;
  int damage = 0;
  std::vector<Hurt> hits;
};

}  // namespace gh::test
