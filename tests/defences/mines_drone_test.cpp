// Laser mines on a real floor with real zombies, points in a temporary save folder: planting by
// holding the button, the pool of five, cancelling, the beam that only zombies set off; and the
// drone's hover and aim on a real Bullet world.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "defences/LaserMines.h"
#include "game/GameLayers.h"
#include "platform/core/Console.h"
#include "platform/core/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Widgets.h"
#include "scenes/SceneKit.h"
#include "scenes/ZombieFactory.h"

namespace gh::test {
namespace {

// Both fixtures advance a real scene in fixed steps and then read back state. The mine tests
// press, hold for a simulated time and release, then check the pool, the trace lines and the
// points reloaded from the save. The drone tests set the body's position and let the physics run
// in steps of 0.02 s instead of this one.
constexpr float kDt = 1.0f / 60.0f;

// The mine as the arena makes it: a body, the emitter under a parent turned along the mine's
// downward axis, the drawn beam.
LaserInGame* TestMine(Scene& s, int i) {
  SceneObject* root = s.CreateObject("Mine" + std::to_string(i));
  root->layer = GameLayer::IgnoreRaycast;
  SceneObject* parent = s.CreateObject("LaserParent", root);
  parent->transform().SetLocalPosition(Vec3(0, -0.05f, 0));
  parent->transform().SetLocalRotation(Q::Euler(90, 0, 0));
  SceneObject* emitter = s.CreateObject("Laser", parent);
  emitter->AddComponent<MeshRenderer>(PrimitiveType::Sphere, Colors::White);
  root->AddComponent<LineRenderer>();
  // The explosion object is created beside the mine and not under it, so it does not vanish with
  // the mine when the mine is switched off.
  SceneObject* boom = s.CreateObject("Boom" + std::to_string(i));
  boom->SetActive(false);
  auto* m = root->AddComponent<LaserInGame>();
  m->laserTransform = emitter;
  m->ExplosionObj = boom;
  return m;
}

class MinesTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    GameLayer::NameAll();
    Trace::CaptureTo(&trace);
    AddDirector(0, 0);
    // One metre thick and centred at -0.5, so the floor's top is y = 0, the height expected of a
    // planted mine.
    kit::Block(*scene, "Floor", nullptr, Vec3(0, -0.5f, 0), Vec3(100, 1, 100), Colors::White, GameLayer::Ground,
               Tags::Ground);
    view = scene->CreateObject("View");
    LookAt(Vec3(0, 0, 3));
    SceneObject* button = scene->CreateObject("PlantBomb");
    ring = button->AddComponent<Image>();
    display = scene->CreateObject("Display");
    display->SetActive(false);
    pbc = button->AddComponent<PlantBombController>();
    pbc->viewCamera = view;
    pbc->PlantingFillImage = ring;
    pbc->PlantBombUIObject = display;
    pbc->minePrefab = [](Scene& s, int i) { return TestMine(s, i); };
    // The controller fills its pool from minePrefab as the scene runs, so every field above must
    // be set before this step.
    Step(1, kDt);
    ASSERT_EQ(pbc->mines.size(), 5u);
    // Five mines are paid for out of this in one test, so it holds only while BombPrice is at most
    // 200.
    SaveDataManager::CollectedPoints = 1000;
    // Points() reloads from the save, so a value left only in the static field would be
    // overwritten at the first check.
    SaveDataManager::SaveCollectedPoints(false);
  }
  void TearDown() override {
    // Ends the capture while the vector still exists; it is a member and goes with the fixture.
    Trace::CaptureTo(nullptr);
    GameFixture::TearDown();
  }
  // The eye stays at 1.6 m over the origin. For the point (0, 0, 3) the view ray is about 3.4 m
  // long and meets the floor at z = 3.
  void LookAt(Vec3 point) {
    view->transform().SetPosition(Vec3(0, 1.6f, 0));
    view->transform().SetRotation(Q::LookRotation(point - Vec3(0, 1.6f, 0)));
  }
  // The view direction is the usual up axis itself, so another axis has to serve as the up hint or
  // the rotation would be undefined.
  void LookUp() { view->transform().SetRotation(Q::LookRotation(kUp, kForward)); }
  int ActiveMines() const {
    int n = 0;
    for (const LaserInGame* m : pbc->mines) n += m->object()->activeSelf() ? 1 : 0;
    return n;
  }
  // Reads the balance through the save, so a price taken only in memory would not show up here.
  int Points() {
    SaveDataManager::LoadCollectedPoints();
    return SaveDataManager::CollectedPoints;
  }
  // Takes currentMine straight after the press, so the result does not depend on what the field
  // holds once planting has ended. It is null when the pool had no free mine. The extra 0.1 s
  // carries the hold past the planting time.
  LaserInGame* PlantOne() {
    pbc->OnPress();
    LaserInGame* m = pbc->currentMine;
    StepSeconds(PlantBombController::kPlantSeconds + 0.1f, kDt);
    pbc->OnRelease();
    return m;
  }
  // Counts lines, not occurrences. The needle is matched as literal text, so the order of the JSON
  // keys matters.
  int TraceCount(const std::string& needle) const {
    int n = 0;
    for (const std::string& l : trace) n += l.find(needle) != std::string::npos ? 1 : 0;
    return n;
  }

  std::vector<std::string> trace;
  SceneObject* view = nullptr;
  SceneObject* display = nullptr;
  Image* ring = nullptr;
  PlantBombController* pbc = nullptr;
};

TEST_F(MinesTest, AHeldButtonPlantsOnTheAimedSurfaceAndPaysAfterThreeSecondsFiveTimesThenNothing) {
  pbc->OnPress();
  StepSeconds(1, kDt);
  EXPECT_TRUE(display->activeSelf());
  EXPECT_EQ(Points(), 1000) << "paid only at the end";
  // Brings the hold to 3.1 s in all, just past the planting time.
  StepSeconds(2.1f, kDt);
  pbc->OnRelease();
  LaserInGame* first = pbc->mines[0];
  EXPECT_TRUE(first->object()->activeSelf());
  EXPECT_NEAR(first->transform().position().z, 3, 0.05f);
  EXPECT_NEAR(first->transform().position().y, 0, 0.05f);
  // The mine's own up points into the floor, hence the minus sign.
  EXPECT_NEAR(glm::dot(-first->transform().up(), kUp), 1, 1e-3f) << "its downward axis along the normal";
  EXPECT_EQ(Points(), 1000 - pbc->BombPrice);
  EXPECT_FALSE(display->activeSelf());
  // Starts at 1 because mines[0] is already planted. The view has not moved, so all five end up at
  // the same spot.
  for (int i = 1; i < 5; ++i) PlantOne();
  EXPECT_EQ(ActiveMines(), 5);
  EXPECT_EQ(Points(), 1000 - 5 * pbc->BombPrice);
  EXPECT_EQ(TraceCount("\"event\":\"mine\",\"planted\":true,\"armed\":false"), 5);
  // The pool is empty: a sixth press does nothing and costs nothing.
  EXPECT_EQ(PlantOne(), nullptr);
  EXPECT_EQ(ActiveMines(), 5);
  EXPECT_EQ(Points(), 1000 - 5 * pbc->BombPrice);
}

TEST_F(MinesTest, ReleasingEarlyOrLookingAtNothingCostsNothingAndLeavesNoMine) {
  struct Row {
    const char* what;
    bool lookUp;
    float hold;
  };
  for (const Row r : {Row{"released at 2 s", false, 2.0f}, Row{"nothing within reach", true, 0.1f}}) {
    SCOPED_TRACE(r.what);
    if (r.lookUp) LookUp();
    pbc->OnPress();
    StepSeconds(r.hold, kDt);
    // Checked while the button is still held: the missing surface ends the press, not the release.
    // The OnRelease below then has to be harmless on a press already cancelled.
    if (r.lookUp) {
      EXPECT_FALSE(pbc->Pressed) << "cancelled at once";
    }
    pbc->OnRelease();
    // Gives a cancelled mine time to disappear before the active ones are counted.
    StepSeconds(2, kDt);
    EXPECT_EQ(ActiveMines(), 0);
    EXPECT_EQ(Points(), 1000);
    EXPECT_FALSE(display->activeSelf());
    // Turns the view back to the floor for the next row and for the case after the loop, which
    // again expects mines[0] and the full 1000 points.
    LookAt(Vec3(0, 0, 3));
  }
  // Found once, a surface keeps the mine where it was when the view turns away.
  pbc->OnPress();
  StepSeconds(0.5f, kDt);
  LookUp();
  // 0.5 s on the floor and 2.7 s on the sky make 3.2 s, enough to finish planting.
  StepSeconds(2.7f, kDt);
  pbc->OnRelease();
  EXPECT_EQ(ActiveMines(), 1);
  EXPECT_NEAR(pbc->mines[0]->transform().position().z, 3, 0.05f);
  EXPECT_EQ(Points(), 1000 - pbc->BombPrice);
}

TEST_F(MinesTest, WithoutThePriceAfterThreeSecondsTheMineShrinksAwayAndNothingIsTaken) {
  // One point short, the closest balance that must still be refused.
  SaveDataManager::CollectedPoints = pbc->BombPrice - 1;
  SaveDataManager::SaveCollectedPoints(false);
  pbc->OnPress();
  StepSeconds(3.1f, kDt);
  EXPECT_FALSE(display->activeSelf());
  // The button is still down here, so the mine has to go by itself, within about 0.4 s of the
  // refusal.
  StepSeconds(0.3f, kDt);
  pbc->OnRelease();
  EXPECT_EQ(ActiveMines(), 0);
  EXPECT_EQ(Points(), pbc->BombPrice - 1);
}

TEST_F(MinesTest, OnlyAZombieCrossingTheArmedBeamSetsItOffAndKillsWithoutReward) {
  LaserInGame* mine = PlantOne();
  ASSERT_NE(mine, nullptr);
  EXPECT_FALSE(mine->canDetectNow);
  // With the 0.1 s left over from PlantOne this is about 0.9 s after planting, past the arming
  // delay.
  StepSeconds(0.8f, kDt);
  ASSERT_TRUE(mine->canDetectNow) << "armed 0.7 s after planting";
  const Vec3 at = mine->transform().position();
  // A crate on the default layer in the beam: drawn to, not set off.
  SceneObject* crate = kit::Block(*scene, "Crate", nullptr, at + Vec3(0, 1.5f, 0), Vec3(0.6f), Colors::White, 0,
                                  Tags::Untagged);
  StepSeconds(1, kDt);
  EXPECT_TRUE(mine->object()->activeSelf());
  EXPECT_TRUE(mine->canDetectNow);
  // The crate is 0.6 m high with its centre 1.5 m above the mine, so its underside is at 1.5 - 0.3
  // = 1.2 m.
  EXPECT_NEAR(mine->lr->GetPosition(1).y, at.y + 1.2f, 0.05f) << "the beam stops at the crate";
  // Clears the beam again, or the crate would shield the zombie's upper body from it.
  crate->SetActive(false);

  Enemy* z = BuildZombie(*scene, "Walker", 0, 1.0f, ZombieLayers{GameLayer::Enemy, Layers::Bit(GameLayer::Player), 0},
                         MakeZombieController());
  z->transform().SetPosition(at + Vec3(0, 0, 0.05f));
  z->object()->SetActive(true);
  // Set after waking, so nothing done on activation can replace it. With this much health, death
  // shows that the mine kills outright and does not merely deal damage.
  z->health = 1e6f;
  StepSeconds(0.2f, kDt);
  EXPECT_TRUE(z->dead);
  EXPECT_EQ(TraceCount("\"event\":\"explosion\",\"kind\":\"mine\",\"kills\":1"), 1);
  EXPECT_TRUE(mine->ExplosionObj->activeSelf());
  EXPECT_EQ(Points(), 1000 - pbc->BombPrice) << "no reward";
  StepSeconds(1, kDt);
  EXPECT_FALSE(mine->object()->activeSelf()) << "back in the pool a second later";
}

TEST_F(MinesTest, TheBossPhaseHidesPlantedMinesAndBringsThemBackArmed) {
  LaserInGame* mine = PlantOne();
  StepSeconds(0.8f, kDt);
  pbc->DisableEnableMines(false);
  EXPECT_EQ(ActiveMines(), 0);
  // The query must leave the mine as it is, since the same one is expected back below.
  EXPECT_EQ(pbc->GetMineFromPool(), pbc->mines[0]) << "a hidden mine counts as free while hidden";
  pbc->DisableEnableMines(true);
  EXPECT_TRUE(mine->object()->activeSelf());
  EXPECT_TRUE(mine->canDetectNow);
  // An emptied list keeps a later phase from waking mines that have gone off in the meantime.
  EXPECT_TRUE(pbc->plantedMinesToDisable.empty());
}

TEST_F(MinesTest, TheConsolePlantIsAThreeSecondPress) {
  ASSERT_TRUE(Console::Execute("plant"));
  StepSeconds(3.3f, kDt);
  // The test never calls OnRelease, so the command has to end its own press.
  EXPECT_FALSE(pbc->Pressed);
  EXPECT_EQ(ActiveMines(), 1);
  EXPECT_EQ(Points(), 1000 - pbc->BombPrice);
}

class DroneTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The expected fall speed and hover height below are worked out with a gravity of 9.81, so
    // settings changed by an earlier test must not carry over.
    Physics::ResetSettings();
    GameLayer::NameAll();
    kit::Block(*scene, "Floor", nullptr, Vec3(0, -0.5f, 0), Vec3(100, 1, 100), Colors::White, GameLayer::Ground,
               Tags::Ground);
    SceneObject* o = scene->CreateObject("Drone");
    o->layer = GameLayer::IgnoreRaycast;
    o->AddComponent<BoxCollider>()->SetSize(Vec3(0.5f, 0.1f, 0.5f));
    rb = o->AddComponent<Rigidbody>();
    drone = o->AddComponent<DroneController>();
    drone->hoverHeight = 2;
    drone->hoverForce = 30;
    drone->groundLayer = Layers::Bit(GameLayer::Ground);
  }
  Rigidbody* rb = nullptr;
  DroneController* drone = nullptr;
};

TEST_F(DroneTest, AboveItsHoverHeightItFallsFreelyThenHoldsBelowIt) {
  rb->SetPosition(Vec3(0, 6, 0));
  Step(1, 0.02f);
  StepSeconds(0.5f, 0.02f);
  // About 4.9 m/s down. The single step before adds some 0.2 m/s, which the tolerance covers. The
  // drone has fallen roughly 1.3 m from 6 m and is still well above its hover height of 2 m.
  EXPECT_NEAR(rb->velocity().y, -9.81f * 0.5f, 0.6f) << "no lift out of the probe's reach";
  drone->hoverDamping = 3;  // settles within seconds
  StepSeconds(8, 0.02f);
  // Spring against gravity: it settles where (height - d) x force = g.
  const float expected = drone->hoverHeight - 9.81f / drone->hoverForce;
  // 2 - 9.81 / 30 is about 1.67 m. The tolerance of 0.15 is narrow enough to rule out resting at
  // the full hover height.
  EXPECT_NEAR(rb->position().y, expected, 0.15f);
  EXPECT_LT(std::abs(rb->velocity().y), 0.2f);
}

TEST_F(DroneTest, ItTurnsToAPointOneAboveItsTargetAndClosesInFromFarAway) {
  SceneObject* target = scene->CreateObject("Target");
  target->transform().SetPosition(Vec3(4, 0, 0));
  drone->target = &target->transform();
  // Without thrust the drone stays about 4 m from the target, so the two angles below remain well
  // apart.
  drone->followSpeed = 0;  // turning only
  rb->SetPosition(Vec3(0, 1.5f, 0));
  StepSeconds(6, 0.02f);
  const Vec3 aim = DroneController::AimPoint(target->transform()) - rb->position();
  EXPECT_LT(V3::Angle(rb->transform().forward(), aim), 3.0f);
  // Hovering near 1.67 m, the drone looks down about 9 degrees to the aim point at 1 m and about
  // 23 degrees to the feet, so the two limits cannot both be met by facing the feet.
  EXPECT_GT(V3::Angle(rb->transform().forward(), target->transform().position() - rb->position()), 6.0f)
      << "not at the target's feet";
  // Far away, it flies in and stops pushing inside followDistance.
  drone->followSpeed = 5;
  target->transform().SetPosition(Vec3(30, 0, 0));
  StepSeconds(10, 0.02f);
  const Vec3 d = DroneController::AimPoint(target->transform()) - rb->position();
  // Height is left out because the hover governs it. The drone starts about 30 m away, so it must
  // have closed at least 10 m.
  EXPECT_LT(glm::length(Vec3(d.x, 0, d.z)), 20.0f);
}

}  // namespace
}  // namespace gh::test
