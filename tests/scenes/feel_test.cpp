// How the arena answers the player: blows, low health, death, wave starts and the fight's sounds,
// in the real game scene built headless.
#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "SceneBuildFixture.h"
#include "enemies/Enemy.h"
#include "flow/GameHud.h"
#include "flow/GameSounds.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerFeedback.h"
#include "flow/PlayerGameManager.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Console.h"
#include "platform/core/Trace.h"
#include "platform/render/RenderWorld.h"
#include "platform/ui/Widgets.h"
#include "platform/core/Table.h"
#include "scenes/GameScene.h"
#include "scenes/GameTables.h"

namespace gh::test {
namespace {

// Plays blows, waves and deaths in a real two-zombie arena and checks what the player would see
// and hear. SetUp loads the arena, captures the trace and keeps pointers to the managers, the
// feedback and the sounds. Tests then act through the managers, step frames, and compare the trace
// events with the live state of edges, eye, banner and audio sources. Waits and expected strengths
// mostly come from the tuning record, so retuning it does not break them. The last test needs no
// arena: it compares the shipped tuning table with the defaults in code.
class FeelTest : public SceneBuildTest {
 protected:
  void SetUp() override {
    SceneBuildTest::SetUp();
    // Registered after the base SetUp, which clears the registry. The 2 is the number of zombies:
    // tests use zombieT[0] and zombieT[1] and expect "2 zombies" on the banner.
    SceneManager::Register(60, "FeelArena", [](Scene& s) { BuildGameScene(s, 2); });
    scene = &SceneManager::LoadNow(60);
    Trace::CaptureTo(&trace);
    // The capture is already on, so events of this first frame are in the trace too. A test that
    // counts from a later moment clears it first.
    Step();
    gm = MyGameManager::Instance;
    pgm = PlayerGameManager::Instance;
    ASSERT_NE(gm, nullptr);
    ASSERT_NE(pgm, nullptr);
    feel = pgm->object()->GetComponent<PlayerFeedback>();
    sounds = gm->object()->GetComponent<GameSounds>();
    player = scene->Find("Player");
    SceneObject* eyeObj = scene->Find("Player/Head/CameraMotion/CameraShake/Eye");
    ASSERT_TRUE(feel && sounds && player && eyeObj);
    eye = &eyeObj->transform();
  }
  void TearDown() override {
    // The capture writes into a member of this fixture, so it has to end before the fixture is
    // destroyed.
    Trace::CaptureTo(nullptr);
    SceneBuildTest::TearDown();
  }
  // Parses the whole capture again on each call and keeps the order of events, so a result is a
  // snapshot that later events do not change.
  std::vector<nlohmann::json> Events(const std::string& name) const {
    std::vector<nlohmann::json> out;
    for (const std::string& l : trace) {
      auto j = nlohmann::json::parse(l);
      if (j["event"] == name) out.push_back(j);
    }
    return out;
  }
  // Puts a zombie in the arena at an offset from the player, as if it had walked there and just
  // struck (its blow flag up, so it strikes no more while the test looks).
  Enemy* ZombieAt(int i, Vec3 offset) {
    Enemy* e = gm->zombieT[static_cast<std::size_t>(i)];
    e->object()->SetActive(true);
    // The offset is in world axes and is not turned with the player.
    e->transform().SetPosition(player->transform().position() + offset);
    e->alreadyAttacked = true;
    return e;
  }
  float Desaturation() { return scene->renderWorld().environment.desaturate; }

  std::vector<std::string> trace;
  MyGameManager* gm = nullptr;
  PlayerGameManager* pgm = nullptr;
  PlayerFeedback* feel = nullptr;
  GameSounds* sounds = nullptr;
  SceneObject* player = nullptr;
  Transform* eye = nullptr;
};

TEST_F(FeelTest, EdgesFollowTheBearingOfTheBlowWhicheverWayTheBodyFaces) {
  struct Row {
    Vec3 forward, from;
    PlayerFeedback::Edge edge;
  };
  // The edges meet at 45 degrees: with the body facing +z, a blow from (2, 2.1) is just inside the
  // front and one from (2.1, 2) just inside the right. Facing +x, a blow from +z comes from the
  // left. The last row has a height of 5, which must not matter.
  const Row rows[] = {
      {{0, 0, 1}, {0, 0, 3}, PlayerFeedback::kFront},   {{0, 0, 1}, {3, 0, 0}, PlayerFeedback::kRight},
      {{0, 0, 1}, {0, 0, -3}, PlayerFeedback::kBack},   {{0, 0, 1}, {-3, 0, 0}, PlayerFeedback::kLeft},
      {{0, 0, 1}, {2, 0, 2.1f}, PlayerFeedback::kFront}, {{0, 0, 1}, {2.1f, 0, 2}, PlayerFeedback::kRight},
      {{1, 0, 0}, {3, 0, 0}, PlayerFeedback::kFront},   {{1, 0, 0}, {0, 0, 3}, PlayerFeedback::kLeft},
      {{-1, 0, 0}, {0, 0, 3}, PlayerFeedback::kRight},  {{0, 0, -1}, {0, 5, 3}, PlayerFeedback::kBack},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "facing " << r.forward.x << "," << r.forward.z << " from " << r.from.x << ","
                                    << r.from.z);
    EXPECT_EQ(PlayerFeedback::EdgeToward(Vec3(0), r.forward, r.from), r.edge);
    EXPECT_EQ(PlayerFeedback::EdgeToward(Vec3(10, 0, -7), r.forward, r.from + Vec3(10, 0, -7)), r.edge)
        << "only where the blow is from counts, not where the player stands";
  }
}

TEST_F(FeelTest, ABlowFlashesTheEdgeOfTheZombieThatStruckKicksTheCameraAndGrunts) {
  struct Row {
    Vec3 offset;  // where zombie 0 stands; the player faces +z
    const char* side;
    PlayerFeedback::Edge lit, dark;
  };
  const Row rows[] = {
      {{1.5f, 0, 0}, "right", PlayerFeedback::kRight, PlayerFeedback::kLeft},
      {{-1.5f, 0, 0}, "left", PlayerFeedback::kLeft, PlayerFeedback::kRight},
      {{0, 0, 1.5f}, "front", PlayerFeedback::kFront, PlayerFeedback::kBack},
      {{0, 0, -1.5f}, "back", PlayerFeedback::kBack, PlayerFeedback::kFront},
  };
  // Taken before any blow, as the pose the camera must return to. The checks use the absolute dot
  // product because q and -q are the same rotation; it is 1 when the poses match and smaller when
  // they differ.
  const Quat rest = eye->localRotation();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.side);
    trace.clear();
    Enemy* z = ZombieAt(0, r.offset);
    ZombieAt(1, Vec3(30, 0, 30));  // struck too, but too far to be the one
    // Only an amount is passed, so the feedback has to find the striker itself among the zombies
    // standing near.
    pgm->AddDamage(5);
    auto flashes = Events("hurt_flash");
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0]["side"], r.side);
    EXPECT_EQ(flashes[0]["from"], z->object()->name);
    // Checked before any frame runs, while the flash is still at full strength.
    EXPECT_NEAR(feel->edgeAlpha(r.lit), feel->tuning.flashAlpha, 1e-4f);
    EXPECT_NEAR(feel->edgeAlpha(r.dark), 0.0f, 1e-4f);
    Step();
    EXPECT_GT(1.0f - std::fabs(glm::dot(eye->localRotation(), rest)), 1e-6f) << "the camera is kicked";
    EXPECT_TRUE(pgm->object()->FindChild("Voice")->GetComponent<AudioSource>()->isPlaying()) << "a grunt";
    // Waits for the longer of the two effects, so both must be over.
    StepSeconds(std::max(feel->tuning.flashTime, feel->tuning.kickReturn) + 0.05f);
    EXPECT_EQ(feel->edgeAlpha(r.lit), 0.0f) << "the flash is short";
    EXPECT_NEAR(std::fabs(glm::dot(eye->localRotation(), rest)), 1.0f, 1e-6f) << "the camera is back";
    z->object()->SetActive(false);
  }
  // Nobody near (the hurt command, a hazard): every edge, less strongly.
  trace.clear();
  // Zombie 0 was switched off at the end of the last row, so this leaves no active zombie to
  // blame.
  gm->zombieT[1]->object()->SetActive(false);
  pgm->AddDamage(5);
  auto flashes = Events("hurt_flash");
  ASSERT_EQ(flashes.size(), 1u);
  EXPECT_EQ(flashes[0]["side"], "all");
  EXPECT_EQ(flashes[0]["from"], "");
  for (int e = 0; e < PlayerFeedback::kEdges; ++e)
    EXPECT_NEAR(feel->edgeAlpha(static_cast<PlayerFeedback::Edge>(e)), feel->tuning.flashAllAlpha, 1e-4f);
}

TEST_F(FeelTest, LowHealthBeatsGreysAndReddensUntilHealthComesBack) {
  AudioSource* heart = pgm->object()->FindChild("Heart")->GetComponent<AudioSource>();
  TextLabel* hp = scene->Find("Canvas/HUD/HpText")->GetComponent<TextLabel>();
  struct Row {
    int hp;
    bool low;
  };
  // The limit is inclusive: 25 is low, 26 is not, and 350 is simply healthy. The order matters to
  // the event count below: low begins at the first 25, holds at 1, ends at 100, stays off at 350
  // and begins again at 25, which makes three changes.
  for (Row r : {Row{26, false}, Row{25, true}, Row{1, true}, Row{100, false}, Row{350, false}, Row{25, true}}) {
    SCOPED_TRACE(r.hp);
    // Set directly, without AddDamage, so the change has to be noticed by the next frame.
    pgm->currentHp = r.hp;  // as blows or the terminator power-up leave it
    Step();
    EXPECT_EQ(feel->lowHealth(), r.low);
    EXPECT_EQ(heart->isPlaying(), r.low);
    EXPECT_EQ(hp->color, r.low ? feel->hpLowColor : feel->hpColor);
    // The grey fades in and out, so it is compared only after the fade; the heartbeat and text
    // colour above must change at once.
    StepSeconds(feel->tuning.lowFadeTime + 0.05f);
    EXPECT_NEAR(Desaturation(), r.low ? feel->tuning.lowDesaturate : 0.0f, 1e-4f);
    EXPECT_EQ(heart->isPlaying(), r.low) << "the beat loops";
  }
  auto low = Events("low_health");
  ASSERT_EQ(low.size(), 3u) << "once each way";
  EXPECT_EQ(low[0]["on"], true);
  EXPECT_EQ(low[0]["hp"], 25);
  EXPECT_EQ(low[1]["on"], false);
  EXPECT_EQ(low[1]["hp"], 100);
  EXPECT_EQ(low[2]["on"], true);
}

TEST_F(FeelTest, DeathSinksTheEyeWhileTheStingPlaysAndTheZombiesAreSwitchedOff) {
  Enemy* z = ZombieAt(0, Vec3(0, 0, 1.3f));
  pgm->currentHp = 20;
  // Lets the low-health state start the heartbeat, so that its silence after death means
  // something.
  Step();
  AudioSource* heart = pgm->object()->FindChild("Heart")->GetComponent<AudioSource>();
  AudioSource* voice = pgm->object()->FindChild("Voice")->GetComponent<AudioSource>();
  ASSERT_TRUE(heart->isPlaying());
  const Vec3 home = eye->localPosition();
  trace.clear();
  // Exactly the health that is left, so reaching zero must count as death.
  pgm->AddDamage(20);
  ASSERT_TRUE(pgm->isDead());
  // At scale 0 scaled time stands still, so a drop timed by it would never finish.
  ASSERT_FLOAT_EQ(Time::timeScale(), 0.0f);
  StepSeconds(feel->tuning.deathDropTime + 0.1f);  // real frames of a frozen game
  EXPECT_FALSE(heart->isPlaying());
  EXPECT_TRUE(voice->isPlaying()) << "the sting runs past the drop";
  EXPECT_TRUE(feel->deathView());
  EXPECT_NEAR(eye->localPosition().y, home.y - feel->tuning.deathDrop, 1e-3f);
  EXPECT_NEAR(Q::ToEuler(eye->localRotation()).z, feel->tuning.deathRoll, 0.5f);
  EXPECT_FALSE(z->object()->activeInHierarchy()) << "the zombies are stopped and hidden";
  EXPECT_GT(Desaturation(), 0.0f);
  // The killing blow flashed once; the frozen game takes no more.
  EXPECT_EQ(Events("hurt_flash").size(), 1u);
  // The trace is not cleared here, so a count still at 1 means this blow added no flash.
  pgm->AddDamage(5);
  EXPECT_EQ(Events("hurt_flash").size(), 1u);
}

TEST_F(FeelTest, AWaveStartsWithItsBannerAndHornAndKillsSoundWhereTheyFall) {
  GameHud* hud = gm->hud;
  gm->NewWave(false);
  auto banners = Events("wave_banner");
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0]["wave"], 1);
  EXPECT_EQ(banners[0]["zombies"], 2);
  EXPECT_TRUE(sounds->horn->isPlaying());
  StepSeconds(hud->bannerIn + 0.05f);
  EXPECT_NEAR(hud->banner->alpha, 1.0f, 1e-4f);
  EXPECT_EQ(hud->bannerTitle->text, "WAVE 1");
  EXPECT_EQ(hud->bannerCount->text, "2 zombies");

  // kill_all: two hits in one frame are one confirmation; each fall sounds where it lies.
  std::vector<Vec3> where;
  // Noted before the kill, to compare with where the fall sounds are placed.
  for (Enemy* e : gm->zombieT) where.push_back(e->transform().position());
  ASSERT_TRUE(Console::Execute("kill_all"));
  // The counts are read after one frame, in which both deaths must have been gathered: one hit
  // sound, two kills.
  Step();
  EXPECT_EQ(sounds->hits(), 1);
  EXPECT_EQ(sounds->kills(), 2);
  EXPECT_TRUE(sounds->hitSource->isPlaying());
  for (std::size_t i = 0; i < where.size(); ++i) {
    AudioSource* p = sounds->placed[i];
    EXPECT_TRUE(p->isPlaying());
    // Heights are set to 0 on both sides, so only the place on the ground is compared.
    EXPECT_LT(glm::distance(Vec3(p->transform().position().x, 0, p->transform().position().z),
                            Vec3(where[i].x, 0, where[i].z)),
              0.5f);
  }
  // Takes the text from "2 zombies" to "1 zombie" with no frame in between, which also covers the
  // singular.
  gm->CheckForNextWave();  // one counted while the banner shows
  EXPECT_EQ(hud->bannerCount->text, "1 zombie");
  StepSeconds(hud->bannerHold + hud->bannerOut + 0.05f);
  EXPECT_FALSE(hud->bannerShown());
  EXPECT_NEAR(hud->banner->alpha, 0.0f, 1e-4f);
  Step(3);
  EXPECT_EQ(sounds->kills(), 2) << "a corpse is counted once";
}

// The main menu: the arena behind the name, a camera that keeps moving, music from the first frame.
TEST_F(FeelTest, TheMainMenuStandsInTheArenaWithItsMusicAndAMovingCamera) {
  // The pointers kept by SetUp belong to the arena scene, so this test looks everything up through
  // title.
  Scene& title = SceneManager::LoadNow(0);
  Step();
  EXPECT_NE(title.Find("Map/GateLeft"), nullptr) << "the arena";
  EXPECT_NE(title.Find("Canvas/Play"), nullptr);
  SceneObject* cam = title.Find("Camera");
  ASSERT_NE(cam, nullptr);
  const Vec3 a = cam->transform().position();
  StepSeconds(2);
  EXPECT_GT(glm::distance(a, cam->transform().position()), 0.5f);
  EXPECT_LT(glm::distance(a, cam->transform().position()), 5.0f) << "slowly";
  std::vector<AudioSource*> sources;
  title.FindByName("MainMenu")->GetComponents<AudioSource>(sources);
  bool music = false;
  // The object may carry several sources; one of them playing this clip is enough.
  for (AudioSource* s : sources) music = music || (s->clip() && s->clip()->name() == "music_title" && s->isPlaying());
  EXPECT_TRUE(music);
}

// Writes every member the table reader visits, so two records compare whole.
struct Dump {
  std::ostringstream* out;
  template <class T>
  void operator()(const char* key, T& v, TableRange = {}) {
    *out << key << "=" << v << "\n";
  }
};

TEST(FeelTable, TheShippedTableIsWhatTheGameFeelsLikeByDefault) {
  std::string error;
  ASSERT_TRUE(LoadGameTables(&error)) << error;
  // Takes a copy because Dump receives its members by non-const reference.
  auto members = [](FeelTuning t) {
    std::ostringstream out;
    // Nine significant digits tell any two different floats apart; the default six could print
    // them alike.
    out.precision(9);
    Dump d{&out};
    Fields(t, d);
    return out.str();
  };
  EXPECT_EQ(members(CurrentGameTables()->feel), members(FeelTuning{}));
  // Two empty dumps would also be equal, so a known key proves that the fields were visited.
  EXPECT_NE(members(FeelTuning{}).find("bannerOut="), std::string::npos) << "every member was visited";
}

}  // namespace
}  // namespace gh::test
