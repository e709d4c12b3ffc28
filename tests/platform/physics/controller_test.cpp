// The capsule character controller: walking, walls, sliding, steps, slopes, falling, hits.
#include <cmath>

#include "PhysicsFixture.h"

namespace gh::test {
namespace {

// Drives a capsule character through small scenes of boxes on a floor and checks where it ends up,
// what it touched and what it reported. A test builds its obstacles, then calls Player for a
// capsule with a fresh recorder, then Walk, which turns a horizontal velocity into one step and
// one move per fixed step and adds falling. The recorder and the falling speed belong to the
// fixture, not to a player: a test with two players must keep the first recorder itself and set
// the speed back to zero.
struct Controller : PhysicsTest {
  // A 2 m tall, 0.5 m radius capsule standing on the floor at (x, 0, z).
  CharacterController* Player(Vec3 foot) {
    SceneObject* o = Object("Player", foot);
    auto* cc = o->AddComponent<CharacterController>();
    cc->SetHeight(2);
    cc->SetRadius(0.5f);
    // Half the height, so the capsule's lowest point is the object's origin (1 - 2 / 2 = 0) and
    // Foot can read the transform directly.
    cc->SetCenter(Vec3(0, 1, 0));
    log = o->AddComponent<Recorder>();
    return cc;
  }
  // Walks with the given velocity (units per second) for `seconds`, falling with gravity.
  void Walk(CharacterController* cc, Vec3 v, float seconds) {
    // Rounded to the nearest whole step: with a 0.02 s step, 0.2 s could divide to just under 10,
    // and plain truncation would lose a frame.
    const int frames = static_cast<int>(seconds / Time::kFixedStep + 0.5f);
    for (int i = 0; i < frames; ++i) {
      // On the ground a small constant speed, 0.01 m down per step, keeps pressing the capsule
      // onto the floor; in the air the speed grows by gravity each step.
      fall = cc->isGrounded() ? -0.5f : fall - 9.81f * Time::kFixedStep;
      Step();
      // Move takes a displacement, not a velocity. The y of v is ignored, since falling supplies
      // it.
      cc->Move(Vec3(v.x, fall, v.z) * Time::kFixedStep);
    }
  }
  float Foot(CharacterController* cc) const { return cc->transform().position().y; }
  // Recorder of the player made last; each call of Player replaces it.
  Recorder* log = nullptr;
  // Vertical speed in units per second, negative downward, carried from one Walk to the next.
  float fall = 0;
};

TEST_F(Controller, WalksAcrossTheFloorAndIsGrounded) {
  Floor();
  CharacterController* cc = Player(Vec3(0, 0.2f, 0));
  // Standing still first lets it drop the 0.2 m, so the walk below starts grounded.
  Walk(cc, Vec3(0), 0.5f);
  ASSERT_TRUE(cc->isGrounded());
  EXPECT_NEAR(Foot(cc), cc->skinWidth, 0.01f) << "rests skinWidth above the floor";
  Walk(cc, Vec3(0, 0, 3), 2.0f);
  EXPECT_NEAR(cc->transform().position().z, 6.0f, 0.05f);
  EXPECT_NEAR(Foot(cc), cc->skinWidth, 0.01f);
  EXPECT_TRUE(cc->isGrounded());
  // Equality, not a bit test: a flat walk must not report sides or above.
  EXPECT_EQ(cc->collisionFlags(), CollisionBelow);
  EXPECT_NEAR(cc->velocity().z, 3.0f, 0.05f);
  ASSERT_FALSE(log->controllerHits.empty());
  EXPECT_EQ(log->controllerHits.back().collider->name(), "Floor");
  EXPECT_GT(log->controllerHits.back().normal.y, 0.99f);
  EXPECT_EQ(log->controllerHits.back().controller, cc);
}

TEST_F(Controller, StopsAtAWallAndSlidesAlongIt) {
  Floor();
  auto* wall = Box("Wall", Vec3(0, 1.5f, 5.5f), Vec3(20, 3, 1));  // face at z = 5
  CharacterController* cc = Player(Vec3(0, 0.1f, 0));
  // Enough for 12 m, so it spends most of the time pressed against the wall.
  Walk(cc, Vec3(0, 0, 4), 3.0f);
  const float stop = 5.0f - 0.5f - cc->skinWidth;
  EXPECT_NEAR(cc->transform().position().z, stop, 0.01f);
  EXPECT_TRUE(cc->collisionFlags() & CollisionSides);
  EXPECT_TRUE(cc->isGrounded());
  bool hitWall = false;
  for (const auto& h : log->controllerHits)
    if (h.collider == wall) {
      hitWall = true;
      // The normal points from the wall back at the walker, the move direction into the wall.
      EXPECT_LT(h.normal.z, -0.99f);
      EXPECT_GT(h.moveDirection.z, 0.99f);
    }
  EXPECT_TRUE(hitWall);
  // Diagonally into the wall: the sideways part carries on.
  Walk(cc, Vec3(3, 0, 3), 1.0f);
  EXPECT_NEAR(cc->transform().position().x, 3.0f, 0.05f);
  EXPECT_NEAR(cc->transform().position().z, stop, 0.01f);
  // Into a corner: stuck in it, no jitter out of it.
  Box("Side", Vec3(5.5f, 1.5f, 0), Vec3(1, 3, 20));  // face at x = 5
  // From x = 3 the side wall is reached in about half a second; the remaining time pushes into
  // both walls.
  Walk(cc, Vec3(3, 0, 3), 2.0f);
  EXPECT_NEAR(cc->transform().position().x, 5.0f - 0.5f - cc->skinWidth, 0.01f);
  EXPECT_NEAR(cc->transform().position().z, stop, 0.01f);
}

TEST_F(Controller, StepsUpALowStepButNotAHighOne) {
  Floor();
  Box("Step", Vec3(0, 0.1f, 6), Vec3(4, 0.2f, 8));   // top at 0.2 from z = 2
  Box("Ledge", Vec3(10, 0.3f, 6), Vec3(4, 0.6f, 8));  // top at 0.6 from z = 2
  CharacterController* low = Player(Vec3(0, 0.1f, 0));
  Recorder* lowLog = log;
  Walk(low, Vec3(0, 0, 2), 2.5f);
  // The full 2 * 2.5 = 5 m: climbing the step costs no forward progress.
  EXPECT_NEAR(low->transform().position().z, 5.0f, 0.05f);
  EXPECT_NEAR(Foot(low), 0.2f + low->skinWidth, 0.01f);
  EXPECT_TRUE(low->isGrounded());
  EXPECT_FALSE(lowLog->controllerHits.empty());

  fall = 0;
  CharacterController* high = Player(Vec3(10, 0.1f, 0));
  Walk(high, Vec3(0, 0, 2), 2.5f);
  // The ledge's face is at z = 2, so the capsule stops a radius and a skin width before it, still
  // on the floor.
  EXPECT_NEAR(high->transform().position().z, 2.0f - 0.5f - high->skinWidth, 0.02f);
  EXPECT_NEAR(Foot(high), high->skinWidth, 0.01f);
  EXPECT_TRUE(high->collisionFlags() & CollisionSides);
}

TEST_F(Controller, ClimbsWalkableSlopesOnly) {
  Floor();
  // Ramps rising along +Z from z = 2, 30 and 60 degrees.
  auto ramp = [&](const char* name, float x, float degrees) {
    auto* r = Box(name, Vec3(x, 0, 2), Vec3(3, 0.2f, 12));
    r->transform().SetRotation(Q::Euler(-degrees, 0, 0));
    const float a = degrees * kDeg2Rad;
    // The box turns about its centre, so the centre is placed to bring the top surface's lower
    // edge to floor level near z = 2. For 30 degrees that is y = 3 - 0.087 and z = 2 + 5.196.
    r->transform().SetPosition(Vec3(x, 6 * std::sin(a) - 0.1f * std::cos(a), 2 + 6 * std::cos(a)));
    return r;
  };
  ramp("Gentle", 0, 30);
  ramp("Steep", 10, 60);
  CharacterController* a = Player(Vec3(0, 0.1f, 0));
  Walk(a, Vec3(0, 0, 3), 2.0f);
  // Of the 6 m walked about 4 are on the ramp, which gives a rise of roughly 2 m.
  EXPECT_GT(Foot(a), 1.5f) << "up the 30 degree ramp";
  fall = 0;
  CharacterController* b = Player(Vec3(10, 0.1f, 0));
  Walk(b, Vec3(0, 0, 3), 2.0f);
  EXPECT_LT(Foot(b), 0.6f) << "the 60 degree ramp stops it";
  EXPECT_LT(b->transform().position().z, 2.5f);
}

TEST_F(Controller, FallsOffALedgeAndLands) {
  Box("Table", Vec3(0, 1.5f, 0), Vec3(4, 3, 4));  // top at 3, edge at z = 2
  Floor();
  CharacterController* cc = Player(Vec3(0, 3.1f, 0));
  Walk(cc, Vec3(0), 0.2f);
  ASSERT_TRUE(cc->isGrounded());
  EXPECT_NEAR(Foot(cc), 3.0f + cc->skinWidth, 0.01f);
  Walk(cc, Vec3(0, 0, 3), 1.2f);  // off the edge at about z = 2.6
  EXPECT_FALSE(cc->isGrounded());
  // It has been in the air for about 0.3 s, which gravity turns into roughly 3 m/s.
  EXPECT_LT(cc->velocity().y, -1.0f);
  // The falling speed carries over from the walk before, so the drop continues instead of starting
  // anew.
  Walk(cc, Vec3(0), 1.5f);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(Foot(cc), cc->skinWidth, 0.01f);
  EXPECT_GT(cc->transform().position().z, 2.5f);
}

TEST_F(Controller, BumpsItsHeadOnACeiling) {
  Floor();
  Box("Ceiling", Vec3(0, 3, 0), Vec3(4, 1, 4));  // underside at 2.5
  CharacterController* cc = Player(Vec3(0, 0.1f, 0));
  Walk(cc, Vec3(0), 0.2f);
  // A direct move without Walk, so no gravity is mixed in; only about 0.5 m of the 1 m asked for
  // is free.
  const uint8_t flags = cc->Move(Vec3(0, 1, 0));
  EXPECT_TRUE(flags & CollisionAbove);
  EXPECT_NEAR(Foot(cc) + 2.0f, 2.5f - cc->skinWidth, 0.01f);
}

TEST_F(Controller, HitsReportRigidBodiesItCanPush) {
  Floor();
  auto* crate = Box("Crate", Vec3(0, 0.5f, 3), Vec3(1));
  Rigidbody* rb = Body(crate, 5);
  CharacterController* cc = Player(Vec3(0, 0.1f, 0));
  // The usual push: a force at the hit point, along the move.
  struct Pusher : Component {
    int pushes = 0;
    void OnControllerColliderHit(const ControllerColliderHit& h) override {
      // The floor has no rigidbody, and its hits arrive here too.
      if (!h.rigidbody) return;
      ++pushes;
      // The lift is 0.35 * 200 = 70, more than the 49 or so that the 5 kg crate weighs, so
      // friction does not hold it.
      h.rigidbody->AddForceAtPosition((h.moveDirection + 0.35f * kUp) * 200.0f, h.point);
    }
  };
  auto* pusher = cc->object()->AddComponent<Pusher>();
  Walk(cc, Vec3(0, 0, 2), 2.0f);
  EXPECT_GT(pusher->pushes, 0);
  bool sawCrate = false;
  for (const auto& h : log->controllerHits) sawCrate |= h.rigidbody == rb && h.collider == crate;
  EXPECT_TRUE(sawCrate);
  EXPECT_GT(crate->transform().position().z, 3.5f) << "pushed ahead";
}

TEST_F(Controller, TriggersSeeTheController) {
  Floor();
  auto* zone = Box("Zone", Vec3(0, 1, 4), Vec3(2, 2, 2));
  zone->SetTrigger(true);
  auto* zoneLog = zone->object()->AddComponent<Recorder>();
  CharacterController* cc = Player(Vec3(0, 0.1f, 0));
  Walk(cc, Vec3(0, 0, 3), 3.0f);
  // The walk covers 9 m and the zone ends at z = 5, so it passes right through; one enter and one
  // exit means no repeats while inside.
  EXPECT_EQ(zoneLog->Count("enter Player"), 1);
  EXPECT_EQ(zoneLog->Count("exit Player"), 1);
  EXPECT_EQ(log->Count("enter Zone"), 1);
  // Rays and overlaps find it; a ray from inside does not.
  RaycastHit hit;
  // The ray starts near z = 4, inside the zone, which therefore is not reported before the
  // controller.
  ASSERT_TRUE(scene->physics().Raycast(cc->transform().position() + Vec3(0, 1, -5), Vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.collider, cc);
  // Half a metre down from the middle ends inside the capsule and short of the floor, so only the
  // controller itself could be hit.
  EXPECT_FALSE(scene->physics().Raycast(cc->transform().position() + Vec3(0, 1, 0), Vec3(0, -1, 0), hit, 0.5f));
  std::vector<Collider*> found;
  scene->physics().OverlapSphere(cc->transform().position() + Vec3(0, 1, 0), 0.1f, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], cc);
}

TEST_F(Controller, ResizingAndDisablingBehave) {
  Floor();
  Box("Ceiling", Vec3(0, 2.75f, 0), Vec3(4, 0.5f, 4));  // underside at 2.5
  CharacterController* cc = Player(Vec3(0, 0.1f, 0));
  cc->SetHeight(1);
  cc->SetCenter(Vec3(0, 0.5f, 0));
  Walk(cc, Vec3(0), 0.2f);
  ASSERT_TRUE(cc->isGrounded());
  // Head room for standing up is the caller's test.
  EXPECT_TRUE(scene->physics().CheckBox(cc->transform().position() + Vec3(0, 2, 0), Vec3(0.5f, 0.75f, 0.5f)));
  cc->SetEnabled(false);
  // A disabled controller reports no contact and leaves the transform alone.
  EXPECT_EQ(cc->Move(Vec3(1, 0, 0)), CollisionNone);
  EXPECT_NEAR(cc->transform().position().x, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace gh::test
