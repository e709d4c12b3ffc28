// The player's movement on the real capsule controller and Bullet world: speeds, the jump,
// ledges, crouching under a low ceiling, the terminator speeds and pushing loose bodies.
#include <cmath>

#include "PlayerRigFixture.h"
#include "platform/physics/Rigidbody.h"

namespace gh::test {
namespace {

class MovementTest : public PlayerRigTest {
 protected:
  // Touch mode: the stick is the one input the test holds.
  void Hold(Vec2 stick) { joystick->Hold(stick); }
  float FlatSpeedOver(float seconds) {
    const Vec3 a = player->transform().position();
    StepSeconds(seconds);
    const Vec3 b = player->transform().position();
    return std::hypot(b.x - a.x, b.z - a.z) / seconds;
  }
};

TEST_F(MovementTest, SpeedsByInputAndStance) {
  struct Row {
    const char* what;
    Vec2 stick;
    float backwards;
    float speed;
  };
  // The stick stays under 0.9 so nobody asks to run, except in the running row.
  for (Row r : {Row{"forward", {0, 0.85f}, 1, 4 * 0.85f}, Row{"diagonal as fast as straight", {0.6f, 0.6f}, 1, 4 * 0.8485f},
                Row{"backward at half", {0, -0.85f}, 0.5f, 2 * 0.85f}, Row{"running", {0, 1}, 1, 6.8f}}) {
    SCOPED_TRACE(r.what);
    TearDown();
    SetUp();
    Build(true);
    movement->walkingMultiplierBackwards = r.backwards;
    Hold(r.stick);
    StepSeconds(1.5f);  // up to speed
    EXPECT_NEAR(FlatSpeedOver(1), r.speed, 0.05f);
  }
  // Keyboard (1, 1) is scaled to length 1: as fast as (1, 0).
  TearDown();
  SetUp();
  Build(false);
  Key("w", true);
  Key("d", true);
  StepSeconds(1.5f);
  EXPECT_NEAR(FlatSpeedOver(1), 4, 0.05f);
}

TEST_F(MovementTest, ReleasingTheStickSlowsFasterThanItSpeedsUp) {
  Build(true);
  Hold(Vec2(0, 0.85f));
  StepSeconds(0.1f);
  const float speedingUp = glm::length(movement->velocity);
  StepSeconds(1.5f);
  const float top = glm::length(movement->velocity);
  Hold(Vec2(0));
  StepSeconds(0.1f);
  const float lost = top - glm::length(movement->velocity);
  EXPECT_GT(lost, speedingUp) << "deceleration 11 against acceleration 9";
}

// The jump as built: a 1.2 m apex and about 0.9 s in the air.
TEST_F(MovementTest, AJumpPeaksAtAboutAMetreAndAFifthAndLandsAfterAboutNineTenths) {
  Build();
  const float ground = player->transform().position().y;
  movement->Jump();
  EXPECT_NEAR(movement->velocity.y, std::sqrt(2 * 1.2f * 11.3f), 1e-4f);
  float apex = ground, airTime = 0;
  bool left = false;
  for (int f = 0; f < 240; ++f) {
    Step(1, 1.0f / 120);
    apex = std::max(apex, player->transform().position().y);
    if (!movement->IsGrounded()) left = true;
    if (left && movement->IsGrounded()) break;
    airTime += 1.0f / 120;
  }
  Step(1);  // the movement sees the landing on its next frame
  EXPECT_NEAR(apex - ground, 1.2f, 0.08f);
  EXPECT_NEAR(airTime, 0.9f, 0.05f);
  EXPECT_FALSE(movement->jumping) << "landing ends the jump";
  movement->crouching = true;
  movement->canJumpWhileCrouching = false;
  movement->Jump();
  EXPECT_FALSE(movement->jumping) << "refused while crouched when not allowed";
}

// Air control steers; it does not add up into a speed beyond the run.
TEST_F(MovementTest, ARunningJumpCarriesTheRunNoFaster) {
  Build(true);
  Hold(Vec2(0, 1));
  StepSeconds(1.5f);
  ASSERT_TRUE(ch->running);
  movement->Jump();
  float fastest = 0;
  for (int f = 0; f < 50; ++f) {
    Step(1);
    fastest = std::max(fastest, std::hypot(movement->velocity.x, movement->velocity.z));
  }
  EXPECT_LE(fastest, 6.8f + 1e-3f);
  EXPECT_GT(fastest, 6.7f) << "and keeps it";
}

TEST_F(MovementTest, SteppingOffALedgeFallsFromRest) {
  // A raised slab the player walks off; the ground below is the usual floor.
  detail::SceneAccess::BeginBuild(*scene);
  Box("Slab", Vec3(0, 1, 0), Vec3(4, 2, 4));
  detail::SceneAccess::Awaken(*scene);
  Build(true, Vec3(0, 2.05f, 1.3f));
  ASSERT_TRUE(movement->IsGrounded());
  Hold(Vec2(0, 0.85f));
  float firstFallSpeed = 1;
  for (int f = 0; f < 120; ++f) {
    Step(1);
    if (!movement->IsGrounded() && movement->wasGrounded == false && firstFallSpeed == 1) {
      firstFallSpeed = movement->velocity.y;
      break;
    }
  }
  // One frame of gravity from 0, not the stick-to-ground nudge as a speed.
  EXPECT_NEAR(firstFallSpeed, -movement->jumpGravity * kDt, 1e-4f);  // from 0 the rising gravity applies
}

TEST_F(MovementTest, CrouchedUnderALowCeilingStaysDownUntilOutFromUnderIt) {
  detail::SceneAccess::BeginBuild(*scene);
  Box("Beam", Vec3(0, 1.55f, 3), Vec3(4, 0.5f, 0.6f), GameLayer::LowObstacle);
  detail::SceneAccess::Awaken(*scene);
  Build(true);
  movement->TryToggleCrouch();
  EXPECT_TRUE(movement->crouching);
  EXPECT_FLOAT_EQ(controller->height(), 1);
  EXPECT_FLOAT_EQ(controller->center().y, 0.5f);
  Hold(Vec2(0, 0.5f));
  // Walk until under the beam, then ask to stand.
  for (int f = 0; f < 600 && player->transform().position().z < 3; ++f) Step(1);
  ASSERT_GE(player->transform().position().z, 3.0f) << "crouched, the beam lets him under";
  Hold(Vec2(0));
  StepSeconds(0.3f);
  movement->TryToggleCrouch();
  StepSeconds(0.5f);
  EXPECT_TRUE(movement->crouching) << "no head room";
  Hold(Vec2(0, 0.5f));
  for (int f = 0; f < 600 && player->transform().position().z < 4.5f; ++f) Step(1);
  Step(2);
  EXPECT_FALSE(movement->crouching) << "stands once out from under it";
  EXPECT_FLOAT_EQ(controller->height(), 1.8f);
  // Standing, the beam stops the capsule.
  Hold(Vec2(0, -0.5f));
  StepSeconds(3);
  EXPECT_GT(player->transform().position().z, 3.3f) << "too tall to pass";
}

TEST_F(MovementTest, TheTerminatorSpeedsComeBackExactly) {
  Build();
  const float before[] = {movement->speedWalking, movement->speedAiming, movement->speedCrouching, movement->speedRunning};
  movement->DoTerminatorBonuses(true);
  EXPECT_FLOAT_EQ(movement->speedRunning, 13.6f);
  movement->DoTerminatorBonuses(false);
  const float after[] = {movement->speedWalking, movement->speedAiming, movement->speedCrouching, movement->speedRunning};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i]) << i;
}

TEST_F(MovementTest, WalkingIntoALooseCratePushesIt) {
  detail::SceneAccess::BeginBuild(*scene);
  SceneObject* crate = Box("Crate", Vec3(0, 0.5f, 2), Vec3(0.8f), GameLayer::Obstacle);
  auto* rb = crate->AddComponent<Rigidbody>();
  rb->SetMass(0.3f);  // the push is a plain force of about the walking speed: light things move
  detail::SceneAccess::Awaken(*scene);
  Build(true);
  Hold(Vec2(0, 0.85f));
  StepSeconds(2);
  EXPECT_GT(crate->transform().position().z, 2.2f);
}

}  // namespace
}  // namespace gh::test
