// The arena's swinging doors and its car, in a real Bullet world: a real capsule controller walks
// through the door's trigger zones, and a kinematic car with a trigger drives into a real zombie.
#include <algorithm>

#include "GameFixture.h"
#include "enemies/DoorScript.h"
#include "game/GameLayers.h"
#include "platform/core/SceneInternal.h"
#include "platform/core/Trace.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "scenes/ZombieFactory.h"

namespace gh::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class DoorTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Trace::CaptureTo(&trace);
  }
  void TearDown() override {
    Trace::CaptureTo(nullptr);
    GameFixture::TearDown();
  }

  // A door in the plane z = 0: the outer zone on +z, the inner on -z, a gap wider than the
  // player between them; the player stands at z = `at`.
  void Build(float at) {
    detail::SceneAccess::BeginBuild(*scene);
    SceneObject* floor = scene->CreateObject("Floor");
    floor->transform().SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->SetSize(Vec3(20, 1, 20));
    SceneObject* d = scene->CreateObject("Door");
    ds = d->AddComponent<DoorScript>();
    ds->door = &scene->CreateObject("Hinge", d)->transform();
    for (bool inner : {false, true}) {
      SceneObject* z = scene->CreateObject(inner ? "Inner" : "Outer", d);
      z->layer = GameLayer::IgnoreRaycast;
      z->transform().SetPosition(Vec3(0, 1, inner ? -1.2f : 1.2f));
      auto* box = z->AddComponent<BoxCollider>();
      box->SetSize(Vec3(2, 2, 1.4f));
      box->SetTrigger(true);
      auto* dc = z->AddComponent<doorCollider>();
      dc->innerVal = inner;
      dc->DS = ds;
      (inner ? ds->inner : ds->outer) = dc;
    }
    player = scene->CreateObject("Player");
    player->tag = "Player";
    player->layer = GameLayer::Player;
    player->transform().SetPosition(Vec3(0, 0.05f, at));
    cc = player->AddComponent<CharacterController>();
    cc->SetHeight(1.8f);
    cc->SetRadius(0.35f);
    cc->SetCenter(Vec3(0, 0.9f, 0));
    detail::SceneAccess::Awaken(*scene);
    Step(5, kDt);
  }
  // Walks along z at 2 m/s to `z`, one frame at a time; calls `each` after every frame.
  void WalkTo(float z, const std::function<void()>& each = {}) {
    for (int f = 0; f < 600 && std::abs(player->transform().position().z - z) > 0.02f; ++f) {
      const float dz = std::clamp(z - player->transform().position().z, -2 * kDt, 2 * kDt);
      cc->Move(Vec3(0, -0.01f, dz));
      Step(1, kDt);
      if (each) each();
    }
  }
  float Yaw() const {
    float y = ds->door->localEulerAngles().y;
    return y > 180 ? y - 360 : y;
  }
  int Count(const char* event) const {
    return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const std::string& l) {
      return l.find(std::string("\"event\":\"") + event + "\"") != std::string::npos;
    }));
  }

  std::vector<std::string> trace;
  DoorScript* ds = nullptr;
  SceneObject* player = nullptr;
  CharacterController* cc = nullptr;
};

// In by the outer zone, out by the inner: the leaf swings to -90 and closes the moment the
// player has left the inner zone.
TEST_F(DoorTest, InByTheOuterZoneOutByTheInnerClosesOnLeavingTheInner) {
  Build(3);
  WalkTo(0.9f);
  EXPECT_TRUE(ds->isDoorOpen);
  EXPECT_TRUE(ds->isOpenedFromOut);
  StepSeconds(1.1f, kDt);
  EXPECT_NEAR(Yaw(), -90, 0.5f) << "away from a player coming from outside";
  bool closedInside = false;
  WalkTo(-3, [&] {
    const float z = player->transform().position().z;
    if (!ds->isDoorOpen && z > -1.9f - 0.35f + 0.05f) closedInside = true;
  });
  EXPECT_FALSE(closedInside) << "stayed open while the player was in a zone or between them";
  EXPECT_FALSE(ds->isDoorOpen);
  EXPECT_FALSE(ds->isOpenedFromIn);
  EXPECT_FALSE(ds->isOpenedFromOut);
  StepSeconds(1.1f, kDt);
  EXPECT_NEAR(Yaw(), 0, 0.5f);
  EXPECT_EQ(Count("door_opened"), 1);
  EXPECT_EQ(Count("door_closed"), 1);
  // And back the other way: the leaf swings to +90, away from the player inside.
  WalkTo(-0.9f);
  StepSeconds(1.1f, kDt);
  EXPECT_NEAR(Yaw(), 90, 0.5f);
}

// Into the outer zone and back out on the same side: closed 1 s after stepping out.
TEST_F(DoorTest, SteppingBackOutOnTheSameSideClosesOneSecondLater) {
  Build(3);
  WalkTo(1.2f);
  StepSeconds(0.5f, kDt);
  ASSERT_TRUE(ds->isDoorOpen);
  float left = -1;
  WalkTo(3, [&] {
    if (left < 0 && player->transform().position().z > 1.9f + 0.35f + 0.02f) left = Time::time();
  });
  ASSERT_GT(left, 0);
  while (Time::time() < left + 0.9f) {
    ASSERT_TRUE(ds->isDoorOpen) << "at " << Time::time() - left << " s";
    Step(1, kDt);
  }
  StepSeconds(0.2f, kDt);
  EXPECT_FALSE(ds->isDoorOpen);
  EXPECT_FALSE(ds->isOpenedFromOut);
  EXPECT_EQ(Count("door_closed"), 1);
}

// A body that is not the player leaving a zone leaves the door alone.
TEST_F(DoorTest, OnlyThePlayerLeavingAZoneCounts) {
  Build(3);
  WalkTo(1.2f);
  SceneObject* z = scene->CreateObject("ZombieBone");
  z->tag = "Blood";
  z->transform().SetPosition(Vec3(0, 1, 1.2f));
  z->AddComponent<BoxCollider>()->SetSize(Vec3(0.3f));
  z->AddComponent<Rigidbody>()->SetKinematic(true);
  StepSeconds(0.2f, kDt);
  z->transform().SetPosition(Vec3(0, 1, 4));  // out of the zone
  StepSeconds(1.5f, kDt);
  EXPECT_TRUE(ds->isDoorOpen);
  EXPECT_TRUE(ds->isOpenedFromOut);
}

// The car drives round its loop into a standing zombie: down as a ragdoll, a kill of cause "car".
TEST_F(DoorTest, TheCarKnocksAZombieDown) {
  detail::SceneAccess::BeginBuild(*scene);
  SceneObject* floor = scene->CreateObject("Floor");
  floor->layer = GameLayer::Ground;
  floor->transform().SetPosition(Vec3(0, -0.5f, 0));
  floor->AddComponent<BoxCollider>()->SetSize(Vec3(60, 1, 60));
  Enemy* zombie = BuildZombie(*scene, "Zombie", 0, 1.0f, ZombieLayers{GameLayer::Enemy, Layers::Bit(GameLayer::Player), 0},
                              MakeZombieController());
  zombie->transform().SetPosition(Vec3(0, 0, 0));
  SceneObject* car = scene->CreateObject("Car");
  car->transform().SetPosition(Vec3(-10, 0, 0));
  auto* body = car->AddComponent<Rigidbody>();
  body->SetKinematic(true);
  SceneObject* sensor = scene->CreateObject("Bumper", car);
  sensor->layer = GameLayer::IgnoreRaycast;
  auto* box = sensor->AddComponent<BoxCollider>();
  box->SetSize(Vec3(1.9f, 1.4f, 4.4f));
  box->SetCenter(Vec3(0, 0.8f, 0));
  box->SetTrigger(true);
  sensor->AddComponent<CarCollisionScript>();
  auto* loop = car->AddComponent<CarLoop>();
  loop->points = {Vec3(-10, 0, 0), Vec3(10, 0, 0), Vec3(10, 0, 10), Vec3(-10, 0, 10)};
  loop->speed = 8;
  detail::SceneAccess::Awaken(*scene);
  zombie->object()->SetActive(true);
  Step(2, kDt);
  ASSERT_FALSE(zombie->dead);
  float knocked = 0;
  for (int f = 0; f < 240 && !zombie->dead; ++f) {
    Step(1, kDt);
    knocked = car->transform().position().x;
  }
  ASSERT_TRUE(zombie->dead) << "the car reached the zombie";
  EXPECT_LT(knocked, -1.5f) << "down when the bumper met it, not when the car's middle did";
  EXPECT_TRUE(zombie->ERC->isRagdollAlreadyActivated) << "dropped as a ragdoll, the rewarded path";
  EXPECT_EQ(Count("zombie_killed"), 1);
  EXPECT_NE(std::find_if(trace.begin(), trace.end(),
                         [](const std::string& l) { return l.find("\"cause\":\"car\"") != std::string::npos; }),
            trace.end());
  // The car keeps to its loop: a quarter of the way round after its first side.
  EXPECT_NEAR(glm::length(loop->PointAt(20) - Vec3(10, 0, 0)), 0, 1e-4f);
  EXPECT_NEAR(glm::length(loop->PointAt(loop->Length() + 25) - Vec3(10, 0, 5)), 0, 1e-4f);
}

}  // namespace
}  // namespace gh::test
