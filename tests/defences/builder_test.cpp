// The builder on a real scene: real colliders and ray casts for aiming and restricted zones, a
// real navmesh for the rebuild, the real frame loop for the countdowns. The level flow sits
// above this folder, so a small level stands in for it: it keeps the block lists, hides the
// unused blocks as the level manager does and counts the calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneTest.h"
#include "defences/BuilderController.h"
#include "defences/ComplexBuildBlocks.h"
#include "game/GameLayers.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Trace.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"

namespace gh::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class TestLevel : public LevelFlow {
 public:
  int fades = 0, gates = 0;
  void DoFadeUDE() override { ++fades; }
  void GateAnim() override { ++gates; }
  void DoFadeForBoss(bool) override {}
  void SetBossTimeToTen() override {}
  void SetAllUsedBuildBlocks(bool) override {}
  void DisableAllUnusedBuildBlocks() override {
    for (SceneObject* o : MapBuildObjectsToTurnOff) o->SetActive(false);
  }
  void ActivateButtons() override {}
};

class BuilderTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    GameLayer::NameAll();
    Trace::CaptureTo(&trace);
    level = scene->CreateObject("Level")->AddComponent<TestLevel>();
    view = scene->CreateObject("View");
    // UI: the status text's parent is the status panel; the timer text's grandparent the timer panel.
    statusPanel = scene->CreateObject("StatusPanel");
    statusPanel->AddComponent<UiRect>();
    SceneObject* st = scene->CreateObject("Text", statusPanel);
    st->AddComponent<UiRect>();
    status = st->AddComponent<TextLabel>();
    timerPanel = scene->CreateObject("TimerPanel");
    SceneObject* inner = scene->CreateObject("Inner", timerPanel);
    SceneObject* tt = scene->CreateObject("Text", inner);
    timerText = tt->AddComponent<TextLabel>();
    zone = MakeZone("Zone", Vec3(0, 1, 20), Vec3(6, 2, 6));
    simple = MakeSimple("Barrier", Vec3(-6, 0.5f, 10), Vec3(2, 1, 1));
    complex = MakeComplex("CornerWall", Vec3(6, 0, 10));
    level->MapBuildObjectsToTurnOff = {simple, complex};
  }
  void TearDown() override {
    Trace::CaptureTo(nullptr);
    SceneTest::TearDown();
  }

  Collider* MakeZone(const std::string& name, Vec3 c, Vec3 size) {
    SceneObject* o = scene->CreateObject(name);
    o->layer = GameLayer::IgnoreRaycast;
    o->transform().SetPosition(c);
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetTrigger(true);
    return box;
  }
  SceneObject* MakeSimple(const std::string& name, Vec3 at, Vec3 size) {
    SceneObject* o = scene->CreateObject(name);
    o->layer = GameLayer::BuildBlock;
    o->tag = "Concrete";
    o->transform().SetPosition(at);
    o->transform().SetLocalScale(size);
    o->AddComponent<BoxCollider>();
    o->AddComponent<MeshRenderer>(PrimitiveType::Box)->materials = {own};
    return o;
  }
  SceneObject* MakeComplex(const std::string& name, Vec3 at) {
    SceneObject* o = scene->CreateObject(name);
    o->SetActive(false);  // woken once wired
    o->layer = GameLayer::BuildBlock;
    o->transform().SetPosition(at);
    auto* cb = o->AddComponent<ComplexBuildBlocks>();
    for (Vec3 c : {Vec3(0, 0.5f, 0), Vec3(1.5f, 0.5f, 1)}) {
      SceneObject* part = scene->CreateObject("Part", o);
      part->layer = GameLayer::BuildBlock;
      part->transform().SetLocalPosition(c);
      auto* box = part->AddComponent<BoxCollider>();
      box->SetSize(Vec3(2, 1, 0.6f));
      cb->allColliders.push_back(box);
    }
    cb->myMesh = o->AddComponent<MeshRenderer>(PrimitiveType::Box);
    cb->myMesh->materials = {own};
    o->SetActive(true);
    return o;
  }

  BuilderController* AddBuilder(float buildSeconds = 180) {
    SceneObject* o = scene->CreateObject("Builder");
    o->SetActive(false);  // woken once wired
    bc = o->AddComponent<BuilderController>();
    bc->NavSurface = surface ? surface : o->AddComponent<NavMeshSurface>();
    if (!surface) bc->NavSurface->buildOnStart = false;
    bc->viewCamera = &view->transform();
    bc->blockLayers = Layers::Bit(GameLayer::BuildBlock);
    bc->HighlightMaterial = highlight;
    bc->RestrictedMaterial = restricted;
    bc->BlockInfoStatusText = status;
    bc->timerText = timerText;
    bc->CollidersToCheck = {zone};
    bc->LM = level;
    bc->CountAudio = o->AddComponent<AudioSource>();
    bc->CountAudio->SetClip(AudioClips::Get("countdown"));
    bc->timer = buildSeconds;
    bc->onBossTimeUp = [this] { bossTimeUpAt.push_back(clock); };
    bc->onBossNextWave = [this] { nextWaveAt.push_back(clock); };
    o->SetActive(true);
    return bc;
  }

  // Points the view at a world point from a spot 6 m back along -z and a little up.
  void LookAt(Vec3 target, Vec3 from) {
    view->transform().SetPosition(from);
    view->transform().SetForward(target - from);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      Step(1, kDt);
      clock += kDt;
    }
  }
  int Count(std::string_view event) const {
    int n = 0;
    for (const std::string& l : trace)
      if (l.find("\"event\":\"" + std::string(event) + "\"") != std::string::npos) ++n;
    return n;
  }
  static bool Has(const std::vector<SceneObject*>& list, SceneObject* o) {
    return std::find(list.begin(), list.end(), o) != list.end();
  }
  const Material* ShownMaterial(SceneObject* block) const {
    auto* mr = block->GetComponent<MeshRenderer>();
    return mr && !mr->materials.empty() ? mr->materials[0].get() : nullptr;
  }

  std::shared_ptr<Material> own = Material::Create(Color(0.5f, 0.5f, 0.5f, 1));
  std::shared_ptr<Material> highlight = Material::Create(Color(0.4f, 0.8f, 1, 1));
  std::shared_ptr<Material> restricted = Material::Create(Color(1, 0.2f, 0.1f, 1));
  std::vector<std::string> trace;
  TestLevel* level = nullptr;
  SceneObject* view = nullptr;
  SceneObject* statusPanel = nullptr;
  SceneObject* timerPanel = nullptr;
  TextLabel* status = nullptr;
  TextLabel* timerText = nullptr;
  Collider* zone = nullptr;
  SceneObject* simple = nullptr;
  SceneObject* complex = nullptr;
  NavMeshSurface* surface = nullptr;
  BuilderController* bc = nullptr;
  float clock = 0;
  std::vector<float> bossTimeUpAt, nextWaveAt;
};

// Claiming, carrying into a zone, the refused set-down, carrying out and setting down; for a
// simple block and one of several colliders.
TEST_F(BuilderTest, RestrictedZoneRefusesSettingDownAndClaimingForBothKindsOfBlock) {
  AddBuilder();
  for (SceneObject* block : {simple, complex}) {
    SCOPED_TRACE(block->name);
    const Vec3 at = block->transform().position() + Vec3(0, 0.5f, 0);
    LookAt(at, at + Vec3(0, 1, -6));
    Frames(2);
    ASSERT_EQ(bc->AimedBlock(), block);
    EXPECT_EQ(ShownMaterial(block), highlight.get()) << "an aimed block is highlighted";
    EXPECT_EQ(status->text, bc->defaultText);
    bc->LockSelection();
    ASSERT_TRUE(bc->isLockedSelection);
    EXPECT_EQ(block->tag, "PickedObject");
    EXPECT_TRUE(Has(level->MapBuildObjectsUsed, block));
    EXPECT_FALSE(Has(level->MapBuildObjectsToTurnOff, block));
    // Carried into the zone: the view walks so that the block's target lies in it.
    const Vec3 offset = view->transform().position() - block->transform().position();
    view->transform().SetPosition(Vec3(0, 0.5f, 20) + offset);
    Frames(40);
    EXPECT_TRUE(bc->isInRestrictedArea);
    EXPECT_EQ(ShownMaterial(block), restricted.get());
    EXPECT_EQ(status->text, bc->restrictedZoneText);
    bc->LockSelection();
    EXPECT_TRUE(bc->isLockedSelection) << "no setting down inside the zone";
    // Carried out again and set down.
    view->transform().SetPosition(Vec3(block == simple ? -3.0f : 3.0f, 0.5f, 32) + offset);
    Frames(40);
    EXPECT_FALSE(bc->isInRestrictedArea);
    EXPECT_EQ(status->text, bc->mineText);
    bc->LockSelection();
    EXPECT_FALSE(bc->isLockedSelection);
    EXPECT_EQ(ShownMaterial(block), own.get());
    EXPECT_TRUE(Has(level->MapBuildObjectsUsed, block)) << "a set-down block stays claimed";
    bc->ResetMaterial();
  }
  EXPECT_EQ(Count("block_claimed"), 2);
  EXPECT_EQ(Count("block_set_down"), 2);
  EXPECT_EQ(Count("block_refused"), 2);

  // A block standing in a zone (moved there by anything else) cannot be claimed.
  simple->transform().SetPosition(Vec3(0, 0.5f, 20));
  const Vec3 at = simple->transform().position();
  LookAt(at, at + Vec3(0, 1, -6));
  Frames(2);
  ASSERT_EQ(bc->AimedBlock(), simple);
  bc->LockSelection();
  EXPECT_FALSE(bc->isLockedSelection);
  EXPECT_EQ(Count("block_refused"), 3);
}

TEST_F(BuilderTest, AimedBlockLosesItsHighlightWhenTheViewLeavesIt) {
  AddBuilder();
  LookAt(simple->transform().position(), simple->transform().position() + Vec3(0, 1, -6));
  Frames(2);
  EXPECT_EQ(ShownMaterial(simple), highlight.get());
  EXPECT_TRUE(statusPanel->activeSelf());
  view->transform().SetForward(Vec3(0, 1, 0));  // the sky
  Frames(2);
  EXPECT_EQ(ShownMaterial(simple), own.get());
  EXPECT_EQ(bc->AimedBlock(), nullptr);
  EXPECT_FALSE(statusPanel->activeSelf());
}

// The phase ends while a block is carried in a zone: it counts as unclaimed and vanishes with
// the never-claimed ones; a block set down outside stays. The fade, then 1.5 s, then 30 s, then
// the gates, once.
TEST_F(BuilderTest, PhaseEndRemovesBlocksCarriedInAZoneAndRunsTheStartCountdown) {
  AddBuilder(8);
  // The complex block is claimed and set down outside; the simple one carried into the zone.
  const Vec3 c = complex->transform().position() + Vec3(0, 0.5f, 0);
  LookAt(c, c + Vec3(0, 1, -6));
  Frames(2);
  bc->LockSelection();
  bc->LockSelection();
  ASSERT_TRUE(Has(level->MapBuildObjectsUsed, complex));
  const Vec3 s = simple->transform().position();
  LookAt(s, s + Vec3(0, 1, -5));  // another direction: the same one would leave the aim as it is
  Frames(2);
  bc->LockSelection();
  const Vec3 offset = view->transform().position() - simple->transform().position();
  view->transform().SetPosition(Vec3(0, 0.5f, 20) + offset);
  Frames(30);
  ASSERT_TRUE(bc->isInRestrictedArea);
  // To the end of the build countdown.
  while (level->fades == 0 && clock < 10) Frames(1);
  EXPECT_NEAR(clock, 8.0f, 0.05f);
  EXPECT_FALSE(simple->activeSelf()) << "carried in a zone at the end: gone";
  EXPECT_FALSE(Has(level->MapBuildObjectsUsed, simple));
  EXPECT_TRUE(complex->activeSelf());
  Frames(1);
  EXPECT_TRUE(bc->resetMatCntd);
  EXPECT_FALSE(statusPanel->activeSelf());
  const float fadeAt = clock;
  while (!bc->gameStarted) Frames(1);
  EXPECT_NEAR(clock - fadeAt, 1.5f, 0.05f);
  EXPECT_EQ(timerText->text, "00:30s");
  while (level->gates == 0 && clock < 60) Frames(1);
  EXPECT_NEAR(clock - fadeAt, 31.5f, 0.05f);
  EXPECT_TRUE(bc->turnOffCountdown);
  EXPECT_FALSE(timerPanel->activeSelf());
  Frames(120);
  EXPECT_EQ(level->fades, 1);
  EXPECT_EQ(level->gates, 1);
  EXPECT_EQ(Count("count_sound"), 2) << "once at 6 s of each countdown";
}

TEST_F(BuilderTest, CountdownTextIsMinutesAndSecondsWithItsSuffix) {
  struct Row {
    float seconds;
    const char* text;
  };
  std::string out;
  for (Row r : {Row{180, "03:00s"}, Row{179.99f, "02:59s"}, Row{65.9f, "01:05s"}, Row{6.49f, "00:06s"},
                Row{0.4f, "00:00s"}, Row{0, "00:00s"}, Row{-3, "00:00s"}, Row{3599.5f, "59:59s"}}) {
    SCOPED_TRACE(r.seconds);
    BuilderController::FormatTime(r.seconds, "s", out);
    EXPECT_EQ(out, r.text);
  }
}

// From 8 s: the sound plays once when the time rounds to 6 (halves to even: below 6.5), the
// text holds "00:06s" for as long as it rounds to 6, and skipping then changes nothing.
TEST_F(BuilderTest, CountSoundOnceAtSixSecondsAndSkipAfterItDoesNothing) {
  AddBuilder(8);
  Frames(1);
  while (Count("count_sound") == 0) Frames(1);
  EXPECT_LT(bc->timer, 6.5f);
  EXPECT_GT(bc->timer, 6.5f - 2 * kDt);
  EXPECT_TRUE(bc->CountAudio->isPlaying());
  while (bc->timer > 5.55f) Frames(1);
  EXPECT_EQ(timerText->text, "00:06s") << "held while the time rounds to 6";
  const float before = bc->timer;
  bc->SkipBTN();
  EXPECT_FLOAT_EQ(bc->timer, before);
  while (bc->timer > 5.3f) Frames(1);
  EXPECT_EQ(timerText->text, "00:05s");
  EXPECT_EQ(Count("count_sound"), 1);
}

TEST_F(BuilderTest, SkipJumpsToSixSecondsOnceWithTheSound) {
  AddBuilder(180);
  Frames(30);
  bc->SkipBTN();
  EXPECT_FLOAT_EQ(bc->timer, 6.0f);
  EXPECT_EQ(timerText->text, "00:06s");
  EXPECT_EQ(Count("count_sound"), 1);
  Frames(30);
  bc->SkipBTN();
  EXPECT_LT(bc->timer, 6.0f) << "a second skip changes nothing";
  while (level->fades == 0 && clock < 20) Frames(1);
  EXPECT_NEAR(clock, 0.5f + 6.0f, 0.05f);
  EXPECT_EQ(Count("count_sound"), 1);
}

// 120 s, then 20 s before the next wave; later phases 135 s, then 20 s. Destroyed crystals jump
// to the final 20 s.
TEST_F(BuilderTest, BossCountdownIs120ThenLater135EachFollowedBy20) {
  AddBuilder();
  bc->turnOffCountdown = true;  // the fight: no build countdown
  Frames(1);
  for (float expected : {120.0f, 135.0f, 135.0f}) {
    SCOPED_TRACE(expected);
    const float start = clock;
    const std::size_t ups = bossTimeUpAt.size(), waves = nextWaveAt.size();
    bc->TurnOnCountDownTextBoss();
    EXPECT_TRUE(timerPanel->activeSelf());
    while (nextWaveAt.size() == waves && clock - start < 400) Frames(1);
    ASSERT_EQ(bossTimeUpAt.size(), ups + 1);
    ASSERT_EQ(nextWaveAt.size(), waves + 1);
    EXPECT_NEAR(bossTimeUpAt.back() - start, expected, 0.05f);
    EXPECT_NEAR(nextWaveAt.back() - bossTimeUpAt.back(), 20.0f, 0.05f);
    EXPECT_FALSE(bc->canCountDownBoss);
    EXPECT_FALSE(timerPanel->activeSelf());
  }
  // Crystals down 10 s in: the final 20 s start at once and time never runs out for the boss.
  const float start = clock;
  bc->TurnOnCountDownTextBoss();
  Frames(600);
  bc->DoTimeSkipWhenDestroyedCrystalsEarlier();
  const std::size_t ups = bossTimeUpAt.size(), waves = nextWaveAt.size();
  while (nextWaveAt.size() == waves && clock - start < 400) Frames(1);
  EXPECT_EQ(bossTimeUpAt.size(), ups);
  EXPECT_NEAR(nextWaveAt.back() - start, 10.0f + 20.0f, 0.05f);
}

// The rebuild after blocks moved: a wall of blocks set down across the straight line makes the
// path go around it.
TEST_F(BuilderTest, RebuildAfterBlocksMoveMakesPathsGoAround) {
  SceneObject* floor = scene->CreateObject("Floor");
  floor->layer = GameLayer::Ground;
  floor->transform().SetPosition(Vec3(0, -0.5f, 10));
  floor->AddComponent<BoxCollider>()->SetSize(Vec3(40, 1, 40));
  SceneObject* navObj = scene->CreateObject("Nav");
  surface = navObj->AddComponent<NavMeshSurface>();
  surface->layerMask = Layers::Bit(GameLayer::Ground) | Layers::Bit(GameLayer::BuildBlock);
  surface->buildOnStart = false;
  ASSERT_TRUE(surface->BuildNavMesh());
  SceneObject* wall = MakeSimple("Wall", Vec3(-14, 1, 0), Vec3(12, 2, 1));
  level->MapBuildObjectsToTurnOff.push_back(wall);
  AddBuilder();
  ASSERT_TRUE(surface->BuildNavMesh());
  const Vec3 from(0, 0, 22), to(0, 0, 0);
  NavMeshPath path;
  ASSERT_TRUE(scene->navigation().CalculatePath(from, to, kAllAreas, path));
  EXPECT_EQ(path.corners.size(), 2u) << "straight before the wall is moved";
  // Claimed, carried to stand across the line, set down.
  const Vec3 w = wall->transform().position();
  LookAt(w, w + Vec3(0, 1, -6));
  Frames(2);
  bc->LockSelection();
  const Vec3 offset = view->transform().position() - wall->transform().position();
  view->transform().SetPosition(Vec3(0, 1, 11) + offset);
  Frames(40);
  bc->LockSelection();
  ASSERT_FALSE(bc->isLockedSelection);
  ASSERT_NEAR(wall->transform().position().x, 0.0f, 0.05f);
  bc->ResetMaterial();
  bc->BakeNavmeshSurface();
  EXPECT_EQ(Count("navmesh_rebuilt"), 1);
  ASSERT_TRUE(scene->navigation().CalculatePath(from, to, kAllAreas, path));
  ASSERT_GT(path.corners.size(), 2u) << "the path bends around the wall";
  float widest = 0;
  for (Vec3 c : path.corners) widest = std::max(widest, std::abs(c.x));
  EXPECT_GT(widest, 6.0f) << "past the wall's end, 6 m from the line";
}

}  // namespace
}  // namespace gh::test
