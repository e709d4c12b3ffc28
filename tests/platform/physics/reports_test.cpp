// Trigger and contact reports: who hears them, how often, and when switching things off.
#include "PhysicsFixture.h"

namespace gh::test {
namespace {

using Reports = PhysicsTest;

// A ball crossing a trigger box at constant speed: 1 unit per second along X, 0.02 per step.
struct Crossing {
  BoxCollider* zone;
  SphereCollider* ball;
  Rigidbody* body;
  Recorder* zoneLog;
  Recorder* ballLog;
};
Crossing MakeCrossing(PhysicsTest& t, Scene& s, bool kinematicBall = false) {
  (void)s;
  Crossing c{};
  c.zone = t.Box("Zone", Vec3(0), Vec3(1));
  c.zone->SetTrigger(true);
  c.zoneLog = c.zone->object()->AddComponent<Recorder>();
  c.ball = t.Sphere("Ball", Vec3(-2, 0, 0), 0.25f);
  c.body = c.ball->object()->AddComponent<Rigidbody>();
  c.body->SetUseGravity(false);
  c.body->SetKinematic(kinematicBall);
  c.ballLog = c.ball->object()->AddComponent<Recorder>();
  return c;
}

TEST_F(Reports, TriggerEnterStayAndExitComeOnceEachInOrder) {
  for (bool kinematic : {false, true}) {
    SetUp();
    Crossing c = MakeCrossing(*this, *scene, kinematic);
    if (!kinematic) c.body->SetVelocity(Vec3(50, 0, 0) * Time::kFixedStep);
    for (int i = 0; i < 250; ++i) {
      if (kinematic) c.ball->transform().SetPosition(Vec3(-2 + i * 0.02f, 0, 0));
      Step();
    }
    for (Recorder* r : {c.zoneLog, c.ballLog}) {
      const std::string other = r == c.zoneLog ? "Ball" : "Zone";
      EXPECT_EQ(r->Count("enter " + other), 1) << kinematic;
      EXPECT_EQ(r->Count("exit " + other), 1) << kinematic;
      // Inside while |x| < 0.75: about 75 steps, each with a stay after the enter step.
      EXPECT_NEAR(r->stays, 74, 3) << kinematic;
      ASSERT_FALSE(r->log.empty());
      EXPECT_EQ(r->log.front(), "enter " + other);
      EXPECT_EQ(r->log.back(), "exit " + other);
    }
  }
}

TEST_F(Reports, SwitchingTheTriggerOffReportsExitAtOnceAndOnAgainEntersAgain) {
  Crossing c = MakeCrossing(*this, *scene);
  c.ball->transform().SetPosition(Vec3(0));
  Step(3);
  ASSERT_EQ(c.zoneLog->enters, 1);
  ASSERT_EQ(c.ballLog->enters, 1);
  c.zone->SetEnabled(false);
  EXPECT_EQ(c.zoneLog->exits, 1) << "the trigger's own object hears it too";
  EXPECT_EQ(c.ballLog->exits, 1);
  const int stays = c.ballLog->stays;
  Step(5);
  EXPECT_EQ(c.ballLog->stays, stays);
  EXPECT_EQ(c.ballLog->exits, 1);
  c.zone->SetEnabled(true);
  Step();
  EXPECT_EQ(c.ballLog->enters, 2);
  EXPECT_EQ(c.zoneLog->enters, 2);
  // Deactivating the ball's object: only the zone is left to hear the exit.
  c.ball->object()->SetActive(false);
  EXPECT_EQ(c.zoneLog->exits, 2);
  EXPECT_EQ(c.ballLog->exits, 1);
  Step(3);
  EXPECT_EQ(c.zoneLog->exits, 2);
  // Solid instead of trigger: the trigger pair ends at the next step.
  c.ball->object()->SetActive(true);
  Step();
  EXPECT_EQ(c.zoneLog->enters, 3);
  c.zone->SetTrigger(false);
  Step();
  EXPECT_EQ(c.zoneLog->exits, 3);
}

TEST_F(Reports, ReportsGoToTheRigidBodysObjectForChildColliders) {
  auto* zone = Box("Zone", Vec3(0), Vec3(2));
  zone->SetTrigger(true);
  SceneObject* root = Object("Zombie", Vec3(-3, 0, 0));
  auto* rb = root->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  auto* rootLog = root->AddComponent<Recorder>();
  auto* head = Sphere("head", Vec3(-3, 0, 0), 0.2f, root);
  auto* headLog = head->object()->AddComponent<Recorder>();
  rb->SetVelocity(Vec3(3, 0, 0));
  Seconds(1.0f);
  EXPECT_EQ(headLog->Count("enter Zone"), 1);
  EXPECT_EQ(rootLog->Count("enter Zone"), 1);
  EXPECT_EQ(head->attachedRigidbody(), rb);
}

TEST_F(Reports, ATriggerCarriedByABodyMovesWithItAndSensesStaticColliders) {
  Box("Wall", Vec3(5, 0, 0), Vec3(1, 4, 4));
  SceneObject* root = Object("Drone", Vec3(0));
  auto* rb = root->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  Sphere("Hull", Vec3(0), 0.2f, root);
  auto* sensor = Sphere("Sensor", Vec3(0, 0, 0), 1.0f, root);
  sensor->SetTrigger(true);
  auto* log = root->AddComponent<Recorder>();
  rb->SetVelocity(Vec3(2, 0, 0));
  for (int i = 0; i < 60; ++i) {
    Step();
    // Rays see the sensor where the body is after this very step.
    RaycastHit hit;
    ASSERT_TRUE(scene->physics().Raycast(rb->position() + Vec3(0, 3, 0), Vec3(0, -1, 0), hit, 10, kAllLayers,
                                 QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider, sensor);
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit.point.x, rb->position().x, 1e-3f);
  }
  // The sensor reaches the wall's face (x = 4.5) when the body is at 3.5, after 1.75 s.
  EXPECT_EQ(log->Count("enter Wall"), 0);
  Seconds(0.5f);
  EXPECT_EQ(log->Count("enter Wall"), 0);
  Seconds(0.1f);
  EXPECT_EQ(log->Count("enter Wall"), 1);
}

TEST_F(Reports, StaticCollidersInATriggerReportNothing) {
  auto* zone = Box("Zone", Vec3(0), Vec3(2));
  zone->SetTrigger(true);
  auto* log = zone->object()->AddComponent<Recorder>();
  Box("Wall", Vec3(0), Vec3(1));
  Step(5);
  EXPECT_TRUE(log->log.empty());
}

TEST_F(Reports, CollisionEnterComesOnceWithContactsAndNormals) {
  auto* floor = Floor();
  auto* floorLog = floor->object()->AddComponent<Recorder>();
  auto* box = Box("Crate", Vec3(0, 2, 0), Vec3(1));
  Rigidbody* rb = Body(box, 1);
  auto* boxLog = box->object()->AddComponent<Recorder>();
  Seconds(3.0f);
  ASSERT_EQ(boxLog->collisions.size(), 1u) << "resting contact is not a new collision";
  ASSERT_EQ(floorLog->collisions.size(), 1u);
  const Recorder::Hit& h = boxLog->collisions[0];
  EXPECT_EQ(h.collider, floor);
  EXPECT_EQ(h.rigidbody, nullptr);
  ASSERT_GE(h.contacts.size(), 1u);
  for (const ContactPoint& p : h.contacts) {
    EXPECT_GT(p.normal.y, 0.99f) << "from the floor toward the box";
    EXPECT_NEAR(p.point.y, 0.0f, 0.05f);
    EXPECT_EQ(p.thisCollider, box);
    EXPECT_EQ(p.otherCollider, floor);
  }
  // Falling 1.5 m: about 5.4 m/s at impact; the floor moves up relative to the box.
  EXPECT_NEAR(h.relativeVelocity.y, 5.4f, 0.3f);
  const Recorder::Hit& f = floorLog->collisions[0];
  EXPECT_EQ(f.collider, box);
  EXPECT_EQ(f.rigidbody, rb);
  EXPECT_LT(f.contacts[0].normal.y, -0.99f);
  EXPECT_NEAR(f.relativeVelocity.y, -5.4f, 0.3f);
  // Knocked up and landing again is a new collision.
  rb->AddForce(Vec3(0, 5, 0), ForceMode::VelocityChange);
  Seconds(2.0f);
  EXPECT_EQ(boxLog->collisions.size(), 2u);
}

// A sleeping world reports nothing, step after step; what wakes it is reported once, and the
// contacts kept through the sleep are not new.
TEST_F(Reports, ContactsKeptWhileAsleepAreNotNewWhenSomethingWakesThem) {
  auto* floorLog = Floor()->object()->AddComponent<Recorder>();
  auto* lower = Box("Lower", Vec3(0, 0.6f, 0), Vec3(1));
  Rigidbody* lowerBody = Body(lower, 1);
  auto* lowerLog = lower->object()->AddComponent<Recorder>();
  Seconds(4.0f);
  ASSERT_TRUE(lowerBody->IsSleeping());
  ASSERT_EQ(lowerLog->collisions.size(), 1u);
  Seconds(2.0f);
  EXPECT_EQ(lowerLog->collisions.size(), 1u) << "nothing happens while everything sleeps";
  EXPECT_EQ(floorLog->collisions.size(), 1u);

  auto* upper = Box("Upper", Vec3(0, 3, 0), Vec3(1));
  Body(upper, 1);
  auto* upperLog = upper->object()->AddComponent<Recorder>();
  Seconds(3.0f);
  EXPECT_EQ(lowerLog->Count("hit Upper"), 1);
  EXPECT_EQ(upperLog->Count("hit Lower"), 1);
  EXPECT_EQ(lowerLog->Count("hit Floor"), 1) << "the resting contact lasted through the sleep";
  EXPECT_EQ(floorLog->collisions.size(), 1u);
  // Asleep again, and knocked off: the lower box landing on the floor anew is a new collision.
  Seconds(3.0f);
  ASSERT_TRUE(lowerBody->IsSleeping());
  lowerBody->AddForce(Vec3(0, 6, 0), ForceMode::VelocityChange);
  Seconds(3.0f);
  EXPECT_EQ(lowerLog->Count("hit Floor"), 2);
}

TEST_F(Reports, IgnoredPairsAndLayersDoNotTouch) {
  Floor();
  auto* a = Box("Ghost", Vec3(-2, 2, 0), Vec3(1));
  auto* b = Box("Layered", Vec3(2, 2, 0), Vec3(1));
  auto* c = Box("Solid", Vec3(6, 2, 0), Vec3(1));
  Body(a);
  Body(b);
  Body(c);
  b->object()->layer = 5;
  Physics::IgnoreCollision(a, scene->Find("Floor")->GetComponent<Collider>());
  Physics::IgnoreLayerCollision(5, 0);
  EXPECT_TRUE(Physics::GetIgnoreCollision(a, scene->Find("Floor")->GetComponent<Collider>()));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(0, 5));
  Seconds(1.5f);
  EXPECT_LT(a->transform().position().y, -1.0f);
  EXPECT_LT(b->transform().position().y, -1.0f);
  EXPECT_NEAR(c->transform().position().y, 0.5f, 0.03f);
  // Switching back on mid-fall: the ignored pair is found again.
  Physics::IgnoreLayerCollision(5, 0, false);
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(0, 5));
}

TEST_F(Reports, HandlersMaySwitchCollidersOffWhileReportsAreSent) {
  // The first handler to hear the enter switches the zone off: the other side hears an exit,
  // never an enter without a matching exit.
  struct Switcher : Component {
    Collider* target = nullptr;
    int enters = 0;
    void OnTriggerEnter(Collider*) override {
      ++enters;
      target->SetEnabled(false);
    }
  };
  Crossing c = MakeCrossing(*this, *scene);
  auto* sw = c.zone->object()->AddComponent<Switcher>();
  sw->target = c.zone;
  c.ball->transform().SetPosition(Vec3(0));
  Step(3);
  EXPECT_EQ(sw->enters, 1);
  EXPECT_EQ(c.ballLog->enters, c.ballLog->exits);
  EXPECT_EQ(c.zoneLog->enters, c.zoneLog->exits);
}

TEST_F(Reports, UnloadingTheSceneSendsNoReports) {
  Crossing c = MakeCrossing(*this, *scene);
  c.ball->transform().SetPosition(Vec3(0));
  Step(2);
  ASSERT_EQ(c.ballLog->enters, 1);
  struct Spy : Component {
    int* exits = nullptr;
    void OnTriggerExit(Collider*) override { ++*exits; }
  };
  int exits = 0;
  c.ball->object()->AddComponent<Spy>()->exits = &exits;
  Engine::Reset();
  EXPECT_EQ(exits, 0);
}

}  // namespace
}  // namespace gh::test
