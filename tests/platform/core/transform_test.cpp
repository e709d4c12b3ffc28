/*
 * Checks that positions, rotations and scales combine correctly down a tree of objects, and that
 * cached world poses never go stale. The tests set local or world values on a few nodes and
 * compare what the transforms report with results worked out by hand or composed afresh from the
 * local matrices. Reparenting is covered both ways, keeping the world pose or keeping the local
 * values. Rotations are compared by their effect or by quaternion, since one rotation can be
 * written as several sets of angles.
 */
#include "SceneTest.h"

namespace gh::test {
namespace {

// Compares each component on its own, so eps limits the error per axis and not the distance
// between the points.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public SceneTest {};

TEST_F(TransformTest, ChildFollowsRotatedScaledParent) {
  SceneObject* p = scene->CreateObject("P");
  SceneObject* c = scene->CreateObject("C", p);
  p->transform().SetPosition(Vec3(10, 0, 0));
  p->transform().SetRotation(Q::Euler(0, 90, 0));
  p->transform().SetLocalScale(Vec3(2));
  c->transform().SetLocalPosition(Vec3(0, 0, 1));
  // Yaw +90 turns forward (+Z) to right (+X); scale 2 doubles the offset.
  ExpectNear(c->transform().position(), Vec3(12, 0, 0));
  ExpectNear(c->transform().forward(), Vec3(1, 0, 0));
  // Undoes the parent step by step: 12 - 10 leaves (2, 0, 0), turning back gives (0, 0, 2), and
  // halving gives (0, 0, 1).
  ExpectNear(p->transform().InverseTransformPoint(Vec3(12, 0, 0)), Vec3(0, 0, 1));
  c->transform().SetPosition(Vec3(10, 4, 0));
  // The world offset from the parent is (0, 4, 0). Yaw leaves Y alone and the scale of 2 halves
  // it.
  ExpectNear(c->transform().localPosition(), Vec3(0, 2, 0));
}

TEST_F(TransformTest, ReparentingKeepsOrResetsTheWorldPose) {
  SceneObject* a = scene->CreateObject("A");
  SceneObject* b = scene->CreateObject("B");
  a->transform().SetPosition(Vec3(1, 2, 3));
  b->transform().SetPosition(Vec3(5, 0, 0));
  b->transform().SetRotation(Q::Euler(0, 180, 0));
  a->SetParent(b, true);
  ExpectNear(a->transform().position(), Vec3(1, 2, 3));
  // Detaching with the pose kept makes the local position (1, 2, 3) again, the starting point for
  // the second way of attaching.
  a->SetParent(nullptr, true);
  a->SetParent(b, false);
  ExpectNear(a->transform().localPosition(), Vec3(1, 2, 3));
  // The half turn of b negates X and Z, and its position adds 5 to X.
  ExpectNear(a->transform().position(), Vec3(5 - 1, 2, -3));
  EXPECT_EQ(b->children().size(), 1u);
  EXPECT_EQ(scene->roots().size(), 1u);
}

// World poses are cached; whatever order of changes and reads, they match the pose composed
// afresh from the local values, and the world version moves whenever that pose may have.
TEST_F(TransformTest, CachedWorldPoseFollowsEveryChangeAboveIt) {
  // Root holds A and Side, B hangs under A and C under B; Other is a second root. That gives a
  // deep chain, a sibling branch and a place to move B to.
  SceneObject* nodes[6];
  nodes[0] = scene->CreateObject("Root");
  nodes[1] = scene->CreateObject("A", nodes[0]);
  nodes[2] = scene->CreateObject("B", nodes[1]);
  nodes[3] = scene->CreateObject("C", nodes[2]);
  nodes[4] = scene->CreateObject("Side", nodes[0]);
  nodes[5] = scene->CreateObject("Other");
  // The reference result: local matrices multiplied from the node up to its root, parent on the
  // left, with no world cache involved.
  auto fresh = [](const Transform& t) {
    Mat4 m = t.localMatrix();
    for (const Transform* p = t.parent(); p; p = p->parent()) m = p->localMatrix() * m;
    return m;
  };
  uint32_t versions[6];
  Mat4 seen[6];
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    for (int i = 0; i < 6; ++i) {
      const Transform& t = nodes[i]->transform();
      const Mat4 want = fresh(t);
      ExpectNear(t.position(), Vec3(want[3]));
      ExpectNear(t.TransformPoint(Vec3(1, 2, 3)), Vec3(want * Vec4(1, 2, 3, 1)));
      // The matrix also scales the vector, hence the normalize. The quarter turns used here keep
      // the uneven scale from tilting it; at other angles a scaled direction need not match a
      // rotated one.
      ExpectNear(t.rotation() * Vec3(0, 0, 1), glm::normalize(Vec3(want * Vec4(0, 0, 1, 0))));
      // The demand runs one way only: a changed pose must bring a new version, but a new version
      // without a change is allowed.
      if (want != seen[i]) {
        EXPECT_NE(t.worldVersion(), versions[i]) << nodes[i]->name;
      }
      versions[i] = t.worldVersion();
      seen[i] = want;
    }
  };
  for (int i = 0; i < 6; ++i) {
    versions[i] = nodes[i]->transform().worldVersion();
    seen[i] = fresh(nodes[i]->transform());
  }
  nodes[0]->transform().SetPosition(Vec3(1, 0, 0));
  nodes[0]->transform().SetPosition(Vec3(2, 0, 0));  // twice before anyone reads
  check("root moved twice");
  nodes[1]->transform().SetLocalRotation(Q::Euler(0, 90, 0));
  (void)nodes[2]->transform().position();  // B read, C not
  // B's cache is fresh now and C's is not, and the change above has to reach both.
  nodes[0]->transform().SetLocalScale(Vec3(2, 1, 1));
  check("rotation below, scale above");
  const uint32_t side = nodes[4]->transform().worldVersion();
  nodes[3]->transform().SetLocalPosition(Vec3(0, 0, 1));
  EXPECT_EQ(nodes[4]->transform().worldVersion(), side);  // a sibling's change leaves it alone
  check("leaf moved");
  nodes[5]->transform().SetPosition(Vec3(0, 5, 0));
  nodes[5]->transform().SetRotation(Q::Euler(0, 0, 90));
  // C moves along with B although nothing is called on it, so its pose and version must follow as
  // well.
  nodes[2]->SetParent(nodes[5], false);
  check("reparented keeping locals");
  nodes[2]->SetParent(nodes[4], true);
  check("reparented keeping the world pose");
  EXPECT_GT(Transform::hierarchyVersion(), 0u);
}

TEST_F(TransformTest, EulerAnglesRoundTrip) {
  const Vec3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 20, 30}, {350, 270, 5}, {80, 190, 300}};
  for (Vec3 e : cases) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
    Quat q = Q::Euler(e);
    // Goes through angles and back, then compares rotations: ToEuler may return other angles for
    // the same turn, such as -10 for 350.
    Quat back = Q::Euler(Q::ToEuler(q));
    EXPECT_NEAR(std::fabs(glm::dot(q, back)), 1.0f, 1e-4f);
  }
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTarget) {
  SceneObject* o = scene->CreateObject("Eye");
  o->transform().SetPosition(Vec3(0, 1, 0));
  o->transform().LookAt(Vec3(3, 1, 3));
  // The target is level with the eye, so the direction (3, 0, 3) has no Y part and up stays
  // vertical. That is a yaw of 45, and 45 more brings it to +X.
  ExpectNear(o->transform().forward(), glm::normalize(Vec3(1, 0, 1)));
  ExpectNear(o->transform().up(), Vec3(0, 1, 0));
  o->transform().Rotate(Vec3(0, 45, 0));
  ExpectNear(o->transform().forward(), Vec3(1, 0, 0));
}

}  // namespace
}  // namespace gh::test
