// Rigid bodies in a real Bullet world: falling, resting, forces, explosions, compound shapes,
// kinematic and collision switches, interpolation, determinism.
#include <string>
#include <vector>
#include <cmath>

#include "PhysicsFixture.h"

namespace gh::test {
namespace {

using Bodies = PhysicsTest;

// The Bullet-side state stays engine side (access is checked inside a requires-expression).
template <class T>
concept StateReachable = requires(T& t) { t.state(); };
template <class P>
concept WorldReachable = requires(P& p) { p.world(); };
static_assert(!StateReachable<Rigidbody> && !StateReachable<BoxCollider> && !StateReachable<HingeJoint>);
static_assert(!WorldReachable<Physics>);

std::string Numbered(const char* prefix, int i) {
  std::string s(prefix);
  s += std::to_string(i);
  return s;
}

TEST_F(Bodies, DroppedBoxComesToRestOnTheFloor) {
  Floor();
  auto* box = Box("Crate", Vec3(0, 3, 0), Vec3(1));
  Rigidbody* rb = Body(box, 2);
  Seconds(0.5f);
  EXPECT_LT(box->transform().position().y, 3.0f) << "falls";
  Seconds(4.0f);
  const Vec3 p = box->transform().position();
  EXPECT_NEAR(p.y, 0.5f, 0.03f);
  EXPECT_NEAR(p.x, 0.0f, 0.01f);
  EXPECT_NEAR(p.z, 0.0f, 0.01f);
  EXPECT_LT(glm::length(rb->velocity()), 0.05f);
  EXPECT_LT(Q::Angle(box->transform().rotation(), kIdentity), 1.0f);
  EXPECT_TRUE(rb->IsSleeping());
  EXPECT_NEAR(rb->position().y, p.y, 1e-4f) << "body and transform agree";
}

TEST_F(Bodies, FallsWithGravityAndFloatsWithoutIt) {
  auto* falling = Sphere("Falling", Vec3(0, 10, 0), 0.5f);
  auto* floating = Sphere("Floating", Vec3(5, 10, 0), 0.5f);
  Body(falling);
  Body(floating)->SetUseGravity(false);
  Seconds(1.0f);
  // Free fall: about g t^2 / 2 in one second.
  EXPECT_NEAR(falling->transform().position().y, 10.0f - 0.5f * 9.81f, 0.15f);
  EXPECT_NEAR(floating->transform().position().y, 10.0f, 1e-4f);
}

TEST_F(Bodies, ForceModesChangeVelocityByTheirOwnRule) {
  struct Case {
    ForceMode mode;
    float expected;  // velocity after one step for a push of 10 on a 2 kg body
  };
  const Case cases[] = {
      {ForceMode::Force, 10.0f / 2.0f * Time::kFixedStep},
      {ForceMode::Acceleration, 10.0f * Time::kFixedStep},
      {ForceMode::Impulse, 10.0f / 2.0f},
      {ForceMode::VelocityChange, 10.0f},
  };
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 4; ++i) {
    Rigidbody* rb = Body(Sphere(Numbered("S", i), Vec3(i * 10.0f, 0, 0), 0.5f), 2);
    rb->SetUseGravity(false);
    rb->SetAngularDrag(0);
    bodies.push_back(rb);
  }
  for (int i = 0; i < 4; ++i) bodies[static_cast<std::size_t>(i)]->AddForce(Vec3(0, 0, 10), cases[i].mode);
  Step();
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(bodies[static_cast<std::size_t>(i)]->velocity().z, cases[i].expected, 1e-4f) << "mode " << i;
  // A force lasts one step; velocity changes stay.
  Step();
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(bodies[static_cast<std::size_t>(i)]->velocity().z, cases[i].expected, 1e-4f) << "mode " << i;
}

TEST_F(Bodies, ForceAtAPointAndRelativeTorqueSpinTheBody) {
  Rigidbody* a = Body(Box("A", Vec3(0, 0, 0), Vec3(1)));
  Rigidbody* b = Body(Box("B", Vec3(5, 0, 0), Vec3(1)));
  a->SetUseGravity(false);
  b->SetUseGravity(false);
  b->SetAngularDrag(0);
  b->transform().SetRotation(Q::Euler(0, 90, 0));  // local X is world -Z
  Step();
  // Pushing +Z at the body's +X edge turns it about -Y.
  a->AddForceAtPosition(Vec3(0, 0, 1), Vec3(0.5f, 0, 0), ForceMode::Impulse);
  b->AddRelativeTorque(Vec3(1, 0, 0), ForceMode::VelocityChange);
  Step();
  EXPECT_GT(a->velocity().z, 0.9f);
  EXPECT_LT(a->angularVelocity().y, -1.0f);
  EXPECT_NEAR(b->angularVelocity().z, -1.0f, 1e-3f);
  EXPECT_NEAR(b->angularVelocity().x, 0.0f, 1e-3f);
}

TEST_F(Bodies, ExplosionPushesNearBodiesMoreThanFarOnesAndLifts) {
  std::vector<Rigidbody*> bodies;
  for (float d : {2.0f, 6.0f, 12.0f}) {
    Rigidbody* rb = Body(Sphere(Numbered("At", int(d)), Vec3(d, 0, 0), 0.5f), 1);
    rb->SetUseGravity(false);
    bodies.push_back(rb);
  }
  Step();
  for (Rigidbody* rb : bodies) rb->AddExplosionForce(100, Vec3(0), 10, 3, ForceMode::Impulse);
  Step();
  const Vec3 near = bodies[0]->velocity(), far = bodies[1]->velocity(), out = bodies[2]->velocity();
  EXPECT_GT(glm::length(near), glm::length(far) * 1.5f);
  EXPECT_GT(far.x, 0.0f) << "pushed away from the centre";
  EXPECT_GT(near.y, 0.0f) << "the upward modifier lifts";
  EXPECT_EQ(glm::length(out), 0.0f) << "beyond the radius";
  // Linear falloff: 1 - d / r, applied along the lowered direction.
  EXPECT_NEAR(glm::length(near), 100.0f * (1.0f - 2.0f / 10.0f), 0.01f);
}

TEST_F(Bodies, ChildCollidersFormOneCompoundBody) {
  Floor();
  SceneObject* root = Object("Dumbbell", Vec3(0, 3, 0));
  auto* left = Sphere("Left", Vec3(-1, 3, 0), 0.25f, root);
  auto* right = Sphere("Right", Vec3(1, 3, 0), 0.25f, root);
  auto* bar = Capsule("Bar", Vec3(0, 3, 0), 0.05f, 2.0f, 0, root);
  auto* rb = root->AddComponent<Rigidbody>();
  rb->SetMass(3);
  EXPECT_EQ(left->attachedRigidbody(), rb);
  EXPECT_EQ(bar->attachedRigidbody(), rb);
  Seconds(4.0f);
  // One body: both balls rest on the floor, still one unit from the middle.
  EXPECT_NEAR(left->transform().position().y, 0.25f, 0.03f);
  EXPECT_NEAR(right->transform().position().y, 0.25f, 0.03f);
  EXPECT_NEAR(glm::length(right->transform().position() - left->transform().position()), 2.0f, 1e-3f);
  EXPECT_NEAR(rb->worldCenterOfMass().y, 0.25f, 0.03f);
  // Queries report the child collider and the shared body.
  RaycastHit hit;
  ASSERT_TRUE(scene->physics().Raycast(Vec3(1, 5, 0), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.collider, right);
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_EQ(hit.transform, &root->transform());
  EXPECT_NEAR(hit.point.y, 0.5f, 0.03f);
}

TEST_F(Bodies, KinematicBodiesFollowTheirTransformAndPushDynamicOnes) {
  Floor();
  auto* paddle = Box("Paddle", Vec3(-3, 0.5f, 0), Vec3(0.2f, 1, 2));
  Rigidbody* k = Body(paddle);
  k->SetKinematic(true);
  Rigidbody* ball = Body(Box("Ball", Vec3(0, 0.5f, 0), Vec3(0.6f)));
  Seconds(0.5f);
  EXPECT_NEAR(paddle->transform().position().y, 0.5f, 1e-5f) << "no gravity on a kinematic body";
  for (int i = 0; i < 50; ++i) {
    paddle->transform().SetPosition(Vec3(-3 + i * 0.06f, 0.5f, 0));
    Step();
  }
  EXPECT_NEAR(k->position().x, -3 + 49 * 0.06f, 1e-4f);
  EXPECT_GT(ball->transform().position().x, 0.2f) << "shoved along";
  // Dynamic again: it falls.
  k->SetKinematic(false);
  paddle->transform().SetPosition(Vec3(10, 5, 0));
  Seconds(0.5f);
  EXPECT_LT(paddle->transform().position().y, 4.0f);
}

// A packed crowd of animated kinematic bodies, as zombies stand around the player: they never
// touch each other, yet each one still answers queries, meets dynamic bodies and triggers, and
// leaves the crowd's pairing once it turns dynamic.
TEST_F(Bodies, APackedKinematicCrowdMeetsBodiesAndTriggersButNotItself) {
  Floor();
  auto* zone = Box("Zone", Vec3(0, 1, 0), Vec3(0.5f));
  zone->SetTrigger(true);
  auto* zoneLog = zone->object()->AddComponent<Recorder>();
  std::vector<BoxCollider*> crowd;
  std::vector<Recorder*> logs;
  for (int i = 0; i < 25; ++i) {
    const Vec3 at((i % 5) * 0.3f - 0.6f, 1, (i / 5) * 0.3f - 0.6f);  // boxes of 0.5 m overlap
    BoxCollider* b = Box("K" + std::to_string(i), at, Vec3(0.5f));
    Body(b)->SetKinematic(true);
    logs.push_back(b->object()->AddComponent<Recorder>());
    crowd.push_back(b);
  }
  Rigidbody* ball = Body(Sphere("Ball", Vec3(0.6f, 3, 0.6f), 0.2f));
  auto* ballLog = ball->object()->AddComponent<Recorder>();
  for (int i = 0; i < 60; ++i) {
    for (std::size_t k = 0; k < crowd.size(); ++k) {  // swaying in place, as animated bones do
      Vec3 p = crowd[k]->transform().position();
      p.y = 1 + 0.02f * std::sin(0.2f * static_cast<float>(i + static_cast<int>(k)));
      crowd[k]->transform().SetPosition(p);
    }
    Step();
  }
  for (Recorder* r : logs)
    for (const std::string& line : r->log) EXPECT_EQ(line.find(" K"), std::string::npos) << line;
  EXPECT_GE(zoneLog->enters, 1) << "the crowd's bodies inside the trigger are sensed";
  ASSERT_FALSE(ballLog->collisions.empty()) << "the ball lands on the crowd";
  EXPECT_GT(ball->transform().position().y, 1.2f) << "and rests on it";
  RaycastHit hit;
  ASSERT_TRUE(scene->physics().Raycast(Vec3(-0.6f, 5, -0.6f), Vec3(0, -1, 0), hit, 10));
  EXPECT_EQ(hit.collider, crowd[0]);
  EXPECT_TRUE(scene->physics().CheckSphere(crowd[24]->transform().position() + Vec3(0.3f, 0, 0.3f), 0.2f));
  // Loose again, one body of the crowd falls to the floor.
  crowd[12]->attachedRigidbody()->SetKinematic(false);
  crowd[12]->transform().SetPosition(Vec3(5, 1, 5));
  Seconds(1.0f);
  EXPECT_NEAR(crowd[12]->transform().position().y, 0.25f, 0.05f);
}

TEST_F(Bodies, ContinuousCollisionStopsFastBodiesAtThinWalls) {
  Box("Wall", Vec3(3, 0, 0), Vec3(0.1f, 4, 4));
  for (bool continuous : {false, true}) {
    auto* bullet = Sphere(continuous ? "Continuous" : "Discrete", Vec3(0, continuous ? 1.0f : -1.0f, 0), 0.05f);
    Rigidbody* rb = Body(bullet, 0.01f);
    rb->SetUseGravity(false);
    if (continuous) rb->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
    rb->SetVelocity(Vec3(250, 0, 0));  // 5 m per step
  }
  Step(3);
  EXPECT_GT(scene->Find("Discrete")->transform().position().x, 5.0f) << "tunnels through";
  EXPECT_LT(scene->Find("Continuous")->transform().position().x, 3.0f) << "stopped by the wall";
}

TEST_F(Bodies, MovePositionCarriesAKinematicBodyThroughTheNextStep) {
  auto* lift = Box("Lift", Vec3(0, 0, 0), Vec3(2, 0.2f, 2));
  Rigidbody* k = Body(lift);
  k->SetKinematic(true);
  Rigidbody* crate = Body(Box("Crate", Vec3(0, 0.6f, 0), Vec3(1)));
  Step(10);
  for (int i = 1; i <= 50; ++i) {
    k->MovePosition(Vec3(0, i * 0.02f, 0));
    Step();
  }
  EXPECT_NEAR(lift->transform().position().y, 1.0f, 1e-5f);
  EXPECT_NEAR(k->position().y, 1.0f, 1e-5f);
  EXPECT_NEAR(crate->position().y, 1.0f + 0.1f + 0.5f, 0.03f) << "lifted, riding on it";
}

TEST_F(Bodies, WithoutCollisionDetectionABodyFallsThroughTheFloor) {
  Floor();
  auto* box = Box("Crate", Vec3(0, 1, 0), Vec3(1));
  Rigidbody* rb = Body(box);
  Seconds(2.0f);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.03f);
  rb->SetDetectCollisions(false);
  Seconds(1.0f);
  EXPECT_LT(box->transform().position().y, -2.0f);
  // Rays still find it.
  RaycastHit hit;
  EXPECT_TRUE(scene->physics().Raycast(box->transform().position() + Vec3(0, 0, -5), Vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.collider, box);
}

TEST_F(Bodies, MovingTheTransformOfADynamicBodyTeleportsIt) {
  auto* s = Sphere("S", Vec3(0, 0, 0), 0.5f);
  Rigidbody* rb = Body(s);
  rb->SetUseGravity(false);
  rb->SetVelocity(Vec3(1, 0, 0));
  Step();
  s->transform().SetPosition(Vec3(0, 20, 0));
  Step();
  EXPECT_NEAR(rb->position().y, 20.0f, 1e-4f);
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f) << "keeps its velocity";
  rb->SetPosition(Vec3(5, 5, 5));
  EXPECT_NEAR(rb->position().x, 5.0f, 1e-4f);
  EXPECT_NEAR(s->transform().position().z, 5.0f, 1e-4f);
}

TEST_F(Bodies, SleepAndWakeUp) {
  Floor();
  Rigidbody* rb = Body(Box("Crate", Vec3(0, 2, 0), Vec3(1)));
  Step();
  EXPECT_FALSE(rb->IsSleeping());
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  const float y = rb->position().y;
  Seconds(0.5f);
  EXPECT_EQ(rb->position().y, y) << "a sleeping body stays put";
  rb->WakeUp();
  Seconds(0.5f);
  EXPECT_LT(rb->position().y, 1.9f);
}

TEST_F(Bodies, InterpolatedBodiesShowAPoseBetweenSteps) {
  auto* a = Sphere("A", Vec3(0, 10, 0), 0.5f);
  auto* b = Sphere("B", Vec3(5, 10, 0), 0.5f);
  Rigidbody* ra = Body(a);
  Rigidbody* rb = Body(b);
  ra->SetInterpolation(RigidbodyInterpolation::Interpolate);
  Step(10);
  Engine::Frame(0.03f);  // one step and half of the next
  EXPECT_GT(a->transform().position().y, ra->position().y + 1e-3f) << "between the last two steps";
  EXPECT_FLOAT_EQ(b->transform().position().y, rb->position().y);
  // The pose shown is not a teleport: the next step carries on from the simulated one.
  const float before = ra->position().y;
  Engine::Frame(0.01f);
  EXPECT_LT(ra->position().y, before);
  EXPECT_NEAR(b->transform().position().y, a->transform().position().y, 0.2f);
}

// A crowd of animated (kinematic) bodies has no pose to interpolate; the first one let go must
// show in-between poses at once, and a body turned kinematic again stops showing them.
TEST_F(Bodies, ABodyLetGoFromAKinematicCrowdIsInterpolatedAtOnce) {
  std::vector<Rigidbody*> crowd;
  for (int i = 0; i < 3; ++i) {
    Rigidbody* r = Body(Sphere("Bone" + std::to_string(i), Vec3(static_cast<float>(i) * 2, 10, 0), 0.3f));
    r->SetKinematic(true);
    r->SetInterpolation(RigidbodyInterpolation::Interpolate);
    crowd.push_back(r);
  }
  Step(5);
  crowd[1]->SetKinematic(false);
  Step(10);
  Engine::Frame(0.03f);  // one step and half of the next
  const float shown = crowd[1]->transform().position().y;
  EXPECT_GT(shown, crowd[1]->position().y + 1e-3f) << "between its last two steps";
  EXPECT_FLOAT_EQ(crowd[0]->transform().position().y, 10.0f);
  // Animated again, it shows where it is.
  Engine::Frame(0.01f);
  crowd[1]->SetKinematic(true);
  Step(2);
  Engine::Frame(0.03f);
  EXPECT_FLOAT_EQ(crowd[1]->transform().position().y, crowd[1]->position().y);
}

// A body rebuilds when the layer of an object carrying one of its colliders changes: its own
// object (one check for the body) or a child's (each collider checked).
TEST_F(Bodies, LayerChangesOfABodysObjectsReachItsCollidersAfterAStep) {
  auto* whole = Box("Whole", Vec3(0, 0, 3), Vec3(1));
  Body(whole)->SetKinematic(true);
  SceneObject* root = Object("Compound", Vec3(3, 0, 3));
  Box("Core", Vec3(3, 0, 3), Vec3(0.5f), root);
  auto* part = Box("Part", Vec3(3, 0, 6), Vec3(1), root);
  root->AddComponent<Rigidbody>()->SetKinematic(true);
  auto first = [this](Vec3 from, int layer) -> std::string {
    RaycastHit hit;
    return scene->physics().Raycast(from, Vec3(0, 0, 1), hit, 100, Layers::Bit(layer), QueryTriggerInteraction::Ignore)
               ? hit.collider->name()
               : "none";
  };
  Step();
  EXPECT_EQ(first(Vec3(0), 0), "Whole");
  EXPECT_EQ(first(Vec3(3, 0, 4.5f), 0), "Part");
  whole->object()->layer = 8;
  part->object()->layer = 9;
  Step();
  EXPECT_EQ(first(Vec3(0), 0), "none");
  EXPECT_EQ(first(Vec3(0), 8), "Whole");
  EXPECT_EQ(first(Vec3(3, 0, 4.5f), 0), "none");
  EXPECT_EQ(first(Vec3(3, 0, 4.5f), 9), "Part");
  // Back again, without any other change.
  whole->object()->layer = 0;
  Step();
  EXPECT_EQ(first(Vec3(0), 0), "Whole");
}

// The same scene run twice gives the same poses, bit for bit.
TEST_F(Bodies, SimulationIsDeterministic) {
  auto run = [&] {
    Engine::Reset();
    scene = &SceneManager::LoadNow(-1);
    Floor();
    std::vector<Collider*> cs;
    for (int i = 0; i < 12; ++i) {
      Collider* c = i % 3 == 0 ? static_cast<Collider*>(Box("B", Vec3(0.1f * i, 1 + i, 0.05f * i), Vec3(1)))
                   : i % 3 == 1 ? static_cast<Collider*>(Sphere("S", Vec3(-0.1f * i, 1 + i, 0), 0.4f))
                                : static_cast<Collider*>(Capsule("C", Vec3(0, 1 + i, 0.1f * i), 0.3f, 1.2f, 0));
      Body(c)->AddTorque(Vec3(i, 0, 1), ForceMode::Impulse);
      cs.push_back(c);
    }
    Seconds(3.0f);
    std::vector<float> out;
    for (Collider* c : cs) {
      const Vec3 p = c->transform().position();
      const Quat q = c->transform().rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
  };
  const std::vector<float> first = run();
  const std::vector<float> second = run();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << i;
}

}  // namespace
}  // namespace gh::test
