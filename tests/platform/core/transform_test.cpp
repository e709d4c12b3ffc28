#include "SceneTest.h"

namespace gh::test {
namespace {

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
  ExpectNear(p->transform().InverseTransformPoint(Vec3(12, 0, 0)), Vec3(0, 0, 1));
  c->transform().SetPosition(Vec3(10, 4, 0));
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
  a->SetParent(nullptr, true);
  a->SetParent(b, false);
  ExpectNear(a->transform().localPosition(), Vec3(1, 2, 3));
  ExpectNear(a->transform().position(), Vec3(5 - 1, 2, -3));
  EXPECT_EQ(b->children().size(), 1u);
  EXPECT_EQ(scene->roots().size(), 1u);
}

TEST_F(TransformTest, EulerAnglesRoundTrip) {
  const Vec3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 20, 30}, {350, 270, 5}, {80, 190, 300}};
  for (Vec3 e : cases) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
    Quat q = Q::Euler(e);
    Quat back = Q::Euler(Q::ToEuler(q));
    EXPECT_NEAR(std::fabs(glm::dot(q, back)), 1.0f, 1e-4f);
  }
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTarget) {
  SceneObject* o = scene->CreateObject("Eye");
  o->transform().SetPosition(Vec3(0, 1, 0));
  o->transform().LookAt(Vec3(3, 1, 3));
  ExpectNear(o->transform().forward(), glm::normalize(Vec3(1, 0, 1)));
  ExpectNear(o->transform().up(), Vec3(0, 1, 0));
  o->transform().Rotate(Vec3(0, 45, 0));
  ExpectNear(o->transform().forward(), Vec3(1, 0, 0));
}

}  // namespace
}  // namespace gh::test
