// Joints and ragdolls.
#include <cmath>

#include "PhysicsFixture.h"
#include "Ragdoll.h"

namespace gh::test {
namespace {

using Joints = PhysicsTest;

// Where a joint's anchor is on each of its two bodies, in world space.
std::pair<Vec3, Vec3> AnchorEnds(const Joint* j, const std::pair<Vec3, Vec3>& restLocal) {
  // restLocal holds the same anchor in the local space of each body, taken at rest. While the
  // joint holds, both map to one world point; the distance between them is how far it has drifted
  // apart.
  const Transform& a = j->transform();
  const Transform& b = j->connectedBody()->transform();
  return {a.TransformPoint(restLocal.first), b.TransformPoint(restLocal.second)};
}

TEST_F(Joints, ARagdollOfJoinedCapsulesFallsAndSettles) {
  Floor();
  Ragdoll r = MakeRagdoll(*scene, Vec3(0, 2.5f, 0));
  // The anchors, as seen from both bodies at rest.
  std::vector<std::pair<Vec3, Vec3>> anchors;
  // Must run before the first step, while the pose is still the rest pose. The list follows the
  // order of the joints, so index i pairs them again below.
  for (Joint* j : r.joints)
    anchors.push_back({j->anchor(), j->connectedBody()->transform().InverseTransformPoint(j->transform().TransformPoint(j->anchor()))});
  r.bodies[1]->AddForce(Vec3(1.5f, 0, 0.5f), ForceMode::VelocityChange);  // tip it over
  Seconds(1.0f);
  EXPECT_LT(r.root->transform().position().y, 1.5f) << "falling";
  float fastest = 0;
  Seconds(7.0f);
  for (Rigidbody* rb : r.bodies) {
    // Speeds are read once, after the eight seconds, so this is the fastest body at the end and
    // not during the fall.
    fastest = std::max(fastest, glm::length(rb->velocity()));
    EXPECT_GT(rb->transform().position().y, 0.0f) << rb->name() << " stays above the floor";
    EXPECT_LT(rb->transform().position().y, 0.5f) << rb->name() << " lies on it";
  }
  EXPECT_LT(fastest, 0.05f) << "settled";
  for (Rigidbody* rb : r.bodies) EXPECT_TRUE(rb->IsSleeping()) << rb->name();
  for (std::size_t i = 0; i < r.joints.size(); ++i) {
    const auto [a, b] = AnchorEnds(r.joints[i], anchors[i]);
    EXPECT_LT(glm::length(a - b), 0.03f) << r.joints[i]->name() << " holds";
  }
}

TEST_F(Joints, HingeLimitsHoldTheSwing) {
  // A rod hanging from a fixed post on a hinge about Z, pushed to swing both ways.
  for (float push : {3.0f, -3.0f}) {
    // Sets the fixture up again so that the second push does not start from the first one's swing.
    SetUp();
    auto* post = Box("Post", Vec3(0, 5, 0), Vec3(0.2f));
    Body(post)->SetKinematic(true);
    auto* rod = Capsule("Rod", Vec3(0, 5, 0), 0.05f, 1.0f);
    // Moves the capsule down half its height: its top end is then the object's origin, and the
    // transform's position is the pivot checked in the loop.
    rod->SetCenter(Vec3(0, -0.5f, 0));
    Rigidbody* rb = Body(rod);
    auto* hinge = rod->object()->AddComponent<HingeJoint>();
    hinge->SetAxis(Vec3(0, 0, 1));
    hinge->SetConnectedBody(post->object()->GetComponent<Rigidbody>());
    hinge->SetUseLimits(true);
    hinge->SetLimits({-10, 45});
    Step();
    // The rod's lower end is at y = 4. A push along +X there turns it about +Z, toward the 45
    // degree limit; the negative push heads for -10. Unequal limits would expose a swapped sign.
    rb->AddForceAtPosition(Vec3(push, 0, 0), Vec3(0, 4, 0), ForceMode::Impulse);
    float lo = 0, hi = 0;
    for (int i = 0; i < 100; ++i) {
      Step();
      lo = std::min(lo, hinge->angle());
      hi = std::max(hi, hinge->angle());
      EXPECT_NEAR(rod->transform().position().y, 5.0f, 0.02f) << "the pivot stays put";
    }
    // A limit may be overrun by about one step of swing before it pushes back.
    if (push > 0) {
      EXPECT_NEAR(hi, 45.0f, 5.0f);
    } else {
      EXPECT_NEAR(lo, -10.0f, 5.0f);
    }
    // Both limits are checked for both pushes, since the rod swings back after meeting the first.
    EXPECT_GT(lo, -15.0f);
    EXPECT_LT(hi, 50.0f);
  }
}

TEST_F(Joints, WithoutLimitsAHingeSwingsFreelyAndAWorldJointHoldsToThePoint) {
  auto* rod = Capsule("Rod", Vec3(0, 5, 0), 0.05f, 1.0f);
  rod->SetCenter(Vec3(0, -0.5f, 0));
  rod->transform().SetRotation(Q::Euler(0, 0, 90));  // held out sideways
  Body(rod);
  // No connected body is set, so the hinge holds the rod to a fixed point in the world.
  auto* hinge = rod->object()->AddComponent<HingeJoint>();
  hinge->SetAxis(Vec3(0, 0, 1));
  float lo = 0, hi = 0;
  for (int i = 0; i < 150; ++i) {
    Step();
    lo = std::min(lo, hinge->angle());
    hi = std::max(hi, hinge->angle());
    EXPECT_NEAR(glm::length(rod->transform().position() - Vec3(0, 5, 0)), 0, 0.02f);
  }
  // From level to nearly level on the other side would be 180 degrees; the margin allows for lost
  // energy. Only the span counts, whichever way the angle runs.
  EXPECT_GT(hi - lo, 150.0f) << "swings through the bottom";
}

TEST_F(Joints, JointsSurviveTheirBodiesGoingKinematicAndBack) {
  Floor();
  Ragdoll r = MakeRagdoll(*scene, Vec3(0, 1.2f, 0));
  for (Rigidbody* rb : r.bodies) rb->SetKinematic(true);
  Seconds(0.5f);
  EXPECT_NEAR(r.root->transform().position().y, 1.2f, 1e-5f) << "held by its animation";
  for (Rigidbody* rb : r.bodies) rb->SetKinematic(false);
  Seconds(4.0f);
  EXPECT_LT(r.root->transform().position().y, 0.5f);
  const Vec3 head = scene->Find("pelvis/spine/head")->transform().position();
  const Vec3 spine = scene->Find("pelvis/spine")->transform().position();
  // The distance between head and spine shows that the joints work again after the switch, and
  // that the parts did not just fall separately.
  EXPECT_NEAR(glm::length(head - spine), 0.45f, 0.05f);
}

TEST_F(Joints, DestroyingABodyReleasesTheJointsThatHoldIt) {
  Floor();
  Ragdoll r = MakeRagdoll(*scene, Vec3(0, 1.2f, 0));
  Step();
  Joint* knee = scene->Find("pelvis/thigh_l/calf_l")->GetComponent<Joint>();
  // Ties index 7 to the thigh that the calf's joint is connected to; a reordered ragdoll would
  // otherwise destroy some other body.
  ASSERT_EQ(knee->connectedBody(), r.bodies[7]);
  // Only the Rigidbody component goes; the thigh's object stays.
  Destroy(r.bodies[7]);  // the left thigh's body
  Step();
  EXPECT_EQ(knee->connectedBody(), nullptr);
  Seconds(1.0f);  // the calf is held by nothing now and the rest carries on
  EXPECT_LT(r.root->transform().position().y, 1.0f);
}

}  // namespace
}  // namespace gh::test
