// Ray casts, overlaps, bounds and navmesh triangles against a real Bullet world.
#include <algorithm>
#include <cmath>

#include "PhysicsFixture.h"

namespace gh::test {
namespace {

using Queries = PhysicsTest;

MeshCollider* Quad(Scene& s, const std::string& name, Vec3 pos) {
  // A 4 x 4 quad in the XY plane facing -Z (toward a viewer at the origin).
  SceneObject* o = s.CreateObject(name);
  o->transform().SetPosition(pos);
  auto* m = o->AddComponent<MeshCollider>();
  // The order of the corners decides the side that rays can hit: for 0, 2, 1 the cross product of
  // the edges points along -Z.
  m->SetMesh({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, {0, 2, 1, 0, 3, 2});
  return m;
}

// One way in: the platform's services through their accessors, game-defined ones by type.
template <class S>
concept ReachableByType = requires(Scene& s) { s.Service<S>(); };
static_assert(!ReachableByType<Physics>);
// Takes a Scene in its constructor and derives from SceneService, the form Service expects of a
// game's own type.
struct GameDefined : SceneService {
  explicit GameDefined(Scene&) {}
};
// The counterpart of the assertion on Physics: without it, a concept that is false for every type
// would pass unnoticed.
static_assert(ReachableByType<GameDefined>);

// A second scene (a shop's preview) is built while the game runs: the game's queries, its frame
// and the current scene stay the game's.
TEST_F(Queries, APreviewSceneRedirectsNothing) {
  Box("GameWall", Vec3(0, 0, 5), Vec3(2));
  Rigidbody* falling = Body(Sphere("GameBall", Vec3(10, 5, 0), 0.5f));
  {
    // Lives only to the end of this block, so the checks after it also cover its destruction.
    Scene preview(-1, "Preview");
    EXPECT_EQ(Scene::Current(), scene);
    SceneObject* o = preview.CreateObject("PreviewWall");
    // Nearer than the game's wall, with its face at z = 1 against 4: if the two worlds were
    // shared, the game's ray would hit this one first.
    o->transform().SetPosition(Vec3(0, 0, 2));
    o->AddComponent<BoxCollider>()->SetSize(Vec3(2));
    SceneObject* b = preview.CreateObject("PreviewBall");
    b->transform().SetPosition(Vec3(-10, 5, 0));
    b->AddComponent<SphereCollider>()->SetRadius(0.5f);
    b->AddComponent<Rigidbody>();

    RaycastHit hit;
    ASSERT_TRUE(scene->physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider->name(), "GameWall");
    ASSERT_TRUE(preview.physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider->name(), "PreviewWall");
    EXPECT_NE(&preview.physics(), &scene->physics());

    Seconds(0.5f);
    // Half a second of free fall is about 1.2 m, from 5 to roughly 3.8.
    EXPECT_LT(falling->position().y, 4.0f) << "the game scene still steps";
    // Exact equality, because a single step of the preview would already have moved the ball.
    EXPECT_EQ(b->transform().position().y, 5.0f) << "the preview is not run by the game's frame";
    EXPECT_EQ(Scene::Current(), scene);
  }
  EXPECT_EQ(Scene::Current(), scene);
  RaycastHit hit;
  ASSERT_TRUE(scene->physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.collider->name(), "GameWall");
}

TEST_F(Queries, RayReportsPointNormalAndDistanceForEachShape) {
  struct Case {
    const char* name;
    Vec3 origin, dir;
    Vec3 point, normal;
  };
  // The shapes stand 10 apart along X, so each ray can meet only the one it names.
  Box("Box", Vec3(0, 0, 5), Vec3(2));
  auto* turned = Box("Turned", Vec3(10, 0, 5), Vec3(2));
  // Turned by 45 degrees it shows an edge at z = 5 - sqrt(2). The ray at x = 10.3 passes 0.3
  // beside that edge and meets the face at 5.3 - sqrt(2), with a slanted normal.
  turned->transform().SetRotation(Q::Euler(0, 45, 0));
  auto* scaled = Box("Scaled", Vec3(20, 0, 5), Vec3(1));
  // A size of 1 scaled by 4 has half extents of 2, which puts the top at y = 2.
  scaled->transform().SetLocalScale(Vec3(4));
  Sphere("Sphere", Vec3(30, 0, 5), 1);
  Capsule("Capsule", Vec3(40, 0, 5), 0.5f, 3);
  // The last argument 0 lays the capsule along X; half of its height of 3 puts the tip at x =
  // 51.5.
  auto* lying = Capsule("Lying", Vec3(50, 0, 5), 0.5f, 3, 0);
  (void)lying;
  Quad(*scene, "Quad", Vec3(60, 0, 5));
  const float s2 = std::sqrt(2.0f);
  const Case cases[] = {
      {"Box", {0, 0, 0}, {0, 0, 1}, {0, 0, 4}, {0, 0, -1}},
      {"Box", {0, 0.5f, 10}, {0, 0, -2}, {0, 0.5f, 6}, {0, 0, 1}},
      {"Turned", {10.3f, 0, 0}, {0, 0, 1}, {10.3f, 0, 5.3f - s2}, {1 / s2, 0, -1 / s2}},
      {"Scaled", {20, 10, 5}, {0, -1, 0}, {20, 2, 5}, {0, 1, 0}},
      {"Sphere", {30, 0, 0}, {0, 0, 1}, {30, 0, 4}, {0, 0, -1}},
      {"Sphere", {30, 5, 5}, {0, -1, 0}, {30, 1, 5}, {0, 1, 0}},
      {"Capsule", {40, 1, 0}, {0, 0, 1}, {40, 1, 4.5f}, {0, 0, -1}},  // straight part
      {"Capsule", {40, 9, 5}, {0, -1, 0}, {40, 1.5f, 5}, {0, 1, 0}},  // top cap
      {"Lying", {55, 0, 5}, {-1, 0, 0}, {51.5f, 0, 5}, {1, 0, 0}},    // along X
      {"Quad", {61, 1, 0}, {0, 0, 1}, {61, 1, 5}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    ASSERT_TRUE(scene->physics().Raycast(c.origin, c.dir, hit)) << c.name;
    EXPECT_EQ(hit.collider->name(), c.name);
    EXPECT_NEAR(hit.point.x, c.point.x, 1e-3f) << c.name;
    EXPECT_NEAR(hit.point.y, c.point.y, 1e-3f) << c.name;
    EXPECT_NEAR(hit.point.z, c.point.z, 1e-3f) << c.name;
    EXPECT_NEAR(glm::dot(hit.normal, c.normal), 1.0f, 1e-3f) << c.name;
    // Distances are in world units whatever the length of the direction: the second ray has a
    // direction of length 2 and still reports 4.
    EXPECT_NEAR(hit.distance, glm::length(c.point - c.origin), 1e-3f) << c.name;
    // Without a rigidbody the hit names the collider's own transform; with one it names the
    // body's.
    EXPECT_EQ(hit.transform, &hit.collider->transform());
    EXPECT_EQ(hit.rigidbody, nullptr);
  }
  // A mesh is hit from its front only, and follows its object's scale.
  EXPECT_FALSE(scene->physics().Raycast(Vec3(61, 1, 10), Vec3(0, 0, -1)));
  // At its own size the quad ends at x = 62 and y = 2, so (63, 3) misses; doubled it reaches 64
  // and 4.
  EXPECT_FALSE(scene->physics().Raycast(Vec3(63, 3, 0), Vec3(0, 0, 1)));
  scene->Find("Quad")->transform().SetLocalScale(Vec3(2));
  // A changed transform reaches the queries only through a sync or a step.
  scene->physics().SyncTransforms();
  EXPECT_TRUE(scene->physics().Raycast(Vec3(63, 3, 0), Vec3(0, 0, 1)));
  // Too short, and pointing away.
  EXPECT_FALSE(scene->physics().Raycast(Vec3(0), Vec3(0, 0, 1), 3.9f));
  EXPECT_TRUE(scene->physics().Raycast(Vec3(0), Vec3(0, 0, 1), 4.1f));
  EXPECT_FALSE(scene->physics().Raycast(Vec3(0), Vec3(0, 0, -1)));
  // A direction of zero length is answered with no hit.
  EXPECT_FALSE(scene->physics().Raycast(Vec3(0), Vec3(0)));
}

TEST_F(Queries, RayRespectsTheLayerMaskAndTheTriggerFlag) {
  auto* nearBox = Box("Near", Vec3(0, 0, 3), Vec3(1));
  auto* trigger = Box("Trigger", Vec3(0, 0, 6), Vec3(1));
  auto* farBox = Box("Far", Vec3(0, 0, 9), Vec3(1));
  // Layers set before the first query or step count at once; the later change below goes through a
  // step.
  nearBox->object()->layer = 9;
  trigger->object()->layer = 8;
  trigger->SetTrigger(true);
  farBox->object()->layer = 8;
  // Names the nearest collider the query lets through, or "none", so each check is one comparison.
  auto first = [this](LayerMask mask, QueryTriggerInteraction q) -> std::string {
    RaycastHit hit;
    return scene->physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit, 100, mask, q) ? hit.collider->name() : "none";
  };
  using Q = QueryTriggerInteraction;
  EXPECT_EQ(first(kAllLayers, Q::UseGlobal), "Near");
  EXPECT_EQ(first(Layers::Bit(8), Q::UseGlobal), "Trigger");
  EXPECT_EQ(first(Layers::Bit(8), Q::Collide), "Trigger");
  EXPECT_EQ(first(Layers::Bit(8), Q::Ignore), "Far");
  // The mask removes the near box and the flag removes the trigger, which leaves the far one.
  EXPECT_EQ(first(~Layers::Bit(9), Q::Ignore), "Far");
  EXPECT_EQ(first(Layers::Bit(3), Q::Collide), "none");
  Physics::SetQueriesHitTriggers(false);
  EXPECT_EQ(first(Layers::Bit(8), Q::UseGlobal), "Far");
  // The global switch decides only for UseGlobal; an explicit Collide still finds the trigger.
  EXPECT_EQ(first(Layers::Bit(8), Q::Collide), "Trigger");
  // The default mask skips "Ignore Raycast".
  nearBox->object()->layer = 2;
  // The collider was already in use by queries, so its new layer needs a step to reach them.
  Step();
  EXPECT_EQ(first(kDefaultRaycastLayers, Q::Ignore), "Far");
}

// A zombie asking whether the player is within reach: a yes-or-no question about one layer with
// a single collider on it, among a crowd of bodies on another layer.
TEST_F(Queries, CheckOnALayerOfFewCollidersSeesOnlyThemWhereverTheyAre) {
  constexpr int kPlayer = 9, kCrowd = 10, kZone = 11;
  Floor();
  for (int i = 0; i < 40; ++i) {
    // Eight columns and five rows, 1 m apart around the origin, well away from the player at x =
    // 10 and the zone at x = -10.
    auto* c = Capsule("Crowd" + std::to_string(i), Vec3((i % 8) - 3.5f, 1, (i / 8) - 2.0f), 0.3f, 1.8f);
    c->object()->layer = kCrowd;
    Body(c)->SetKinematic(true);
  }
  auto* player = Object("Player", Vec3(10, 0.05f, 0));
  player->layer = kPlayer;
  auto* cc = player->AddComponent<CharacterController>();
  cc->SetHeight(1.8f);
  // With this radius the capsule's side is at x = 10.35, which the cases below only just reach or
  // miss.
  cc->SetRadius(0.35f);
  cc->SetCenter(Vec3(0, 0.9f, 0));
  auto* zone = Sphere("Zone", Vec3(-10, 1, 0), 1);
  zone->SetTrigger(true);
  zone->object()->layer = kZone;
  Step();
  const LayerMask P = Layers::Bit(kPlayer), Z = Layers::Bit(kZone);
  using Q = QueryTriggerInteraction;
  // The first two cases bracket the capsule's side: 11.6 - 1.4 = 10.2 lies inside it, 11.8 - 1.4 =
  // 10.4 falls short of 10.35. The zone is 1.5 from the asking point and both radii are 1, so they
  // overlap and only the trigger flag decides.
  struct Case {
    const char* what;
    Vec3 at;
    float radius;
    LayerMask mask;
    Q triggers;
    bool hit;
  } cases[] = {
      {"reach touches the capsule", Vec3(11.6f, 1, 0), 1.4f, P, Q::UseGlobal, true},
      {"reach stops short of it", Vec3(11.8f, 1, 0), 1.4f, P, Q::UseGlobal, false},
      {"in the crowd, the player is far", Vec3(0, 1, 0), 1.4f, P, Q::UseGlobal, false},
      {"the crowd's own layer", Vec3(0, 1, 0), 1.4f, Layers::Bit(kCrowd), Q::UseGlobal, true},
      {"a trigger, asked for", Vec3(-10, 1, 1.5f), 1, Z, Q::Collide, true},
      {"a trigger, left out", Vec3(-10, 1, 1.5f), 1, Z, Q::Ignore, false},
      {"player or zone", Vec3(-10, 1, 1.5f), 1, P | Z, Q::UseGlobal, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(scene->physics().CheckSphere(c.at, c.radius, c.mask, c.triggers), c.hit);
    std::vector<Collider*> found;
    // The yes-or-no check and the list must give the same answer for the same arguments, so that
    // callers can swap one for the other.
    EXPECT_EQ(scene->physics().OverlapSphere(c.at, c.radius, found, c.mask, c.triggers) > 0, c.hit) << "the list agrees";
  }
  // The player walks up to the crowd, and later leaves its layer.
  cc->Move(Vec3(-5, 0, 0));
  EXPECT_TRUE(scene->physics().CheckSphere(Vec3(6.6f, 1, 0), 1.4f, P));
  EXPECT_FALSE(scene->physics().CheckSphere(Vec3(11.6f, 1, 0), 1.4f, P));
  player->layer = kCrowd;
  // Unlike the move, a new layer is passed on by the step. After it the capsule must be gone from
  // the old layer as well as present on the new one.
  Step();
  EXPECT_FALSE(scene->physics().CheckSphere(Vec3(6.6f, 1, 0), 1.4f, P));
  EXPECT_TRUE(scene->physics().CheckSphere(Vec3(6.6f, 1, 0), 1.4f, Layers::Bit(kCrowd)));
  // Switched off, it is gone from every question.
  player->layer = kPlayer;
  Step();
  ASSERT_TRUE(scene->physics().CheckSphere(Vec3(6.6f, 1, 0), 1.4f, P));
  // Takes effect at once, with no step before the next check.
  cc->SetEnabled(false);
  EXPECT_FALSE(scene->physics().CheckSphere(Vec3(6.6f, 1, 0), 1.4f, P));
  // One added later on a layer already asked about is seen at once.
  auto* late = Sphere("Late", Vec3(20, 1, 0), 0.5f);
  late->object()->layer = kPlayer;
  // The sphere ends at x = 20.5 and the check begins at 20.4. No step lies between adding it and
  // asking.
  EXPECT_TRUE(scene->physics().CheckSphere(Vec3(21, 1, 0), 0.6f, P));
}

TEST_F(Queries, RayStartingInsideAColliderPassesThroughIt) {
  // Reaches from -1 to 1 on each axis, so the ray begins inside and must report neither this box's
  // near side nor its far side.
  Box("Around", Vec3(0), Vec3(2));
  Sphere("Ahead", Vec3(0, 0, 5), 1);
  RaycastHit hit;
  ASSERT_TRUE(scene->physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.collider->name(), "Ahead");
}

TEST_F(Queries, RaycastAllReturnsEveryColliderNearestFirst) {
  // Built out of order on purpose of the check: the hits must be sorted by distance, not by
  // creation.
  Sphere("C", Vec3(0, 0, 9), 1);
  Box("A", Vec3(0, 0, 3), Vec3(1));
  Capsule("B", Vec3(0, 0, 6), 0.5f, 2);
  Box("Aside", Vec3(3, 0, 6), Vec3(1));
  std::vector<RaycastHit> hits;
  ASSERT_EQ(scene->physics().RaycastAll(Vec3(0), Vec3(0, 0, 1), hits), 3);
  EXPECT_EQ(hits[0].collider->name(), "A");
  EXPECT_EQ(hits[1].collider->name(), "B");
  EXPECT_EQ(hits[2].collider->name(), "C");
  EXPECT_NEAR(hits[1].distance, 5.5f, 1e-3f);
  // A's face is at 2.5 and B's at 5.5, so a range of 4 keeps only A.
  EXPECT_EQ(scene->physics().RaycastAll(Vec3(0), Vec3(0, 0, 1), hits, 4), 1);
}

TEST_F(Queries, OverlapSphereFindsExactlyTheCollidersWithinItsRadius) {
  // Centre at the origin, radius 3. Each shape sits just inside or just outside.
  Sphere("SphereIn", Vec3(3.4f, 0, 0), 0.5f);     // surface at 2.9
  Sphere("SphereOut", Vec3(-3.6f, 0, 0), 0.5f);   // surface at 3.1
  Box("BoxIn", Vec3(0, 3.4f, 0), Vec3(1));        // face at 2.9
  Box("BoxOut", Vec3(0, -3.6f, 0), Vec3(1));      // face at 3.1
  auto* corner = Box("BoxCornerOut", Vec3(2.5f, 2.5f, 0), Vec3(1));  // corner at 2.83 on the diagonal... inside
  // Its bounding box still overlaps that of the sphere, since 2.2 is less than 3, so an answer
  // from bounds alone would wrongly include it.
  corner->transform().SetPosition(Vec3(2.7f, 2.7f, 0));              // corner (2.2, 2.2): 3.11 away
  Capsule("CapsuleIn", Vec3(0, 0, 3.4f), 0.5f, 4, 0);    // lying along X: surface at 2.9
  Capsule("CapsuleOut", Vec3(0, 0, -3.6f), 0.5f, 4, 0);  // 3.1
  // The quad spans -1 to 3 in X and Y, so its nearest point is straight ahead at 2.9 even though
  // its centre is farther away.
  Quad(*scene, "MeshIn", Vec3(1, 1, 2.9f));
  auto* trigger = Sphere("TriggerIn", Vec3(0.5f, 0.5f, 0.5f), 0.2f);
  trigger->SetTrigger(true);
  auto* masked = Sphere("OtherLayerIn", Vec3(-0.5f, -0.5f, 0), 0.2f);
  masked->object()->layer = 12;
  auto* body = Sphere("BodyIn", Vec3(-1, 1, -1), 0.3f);
  Body(body)->SetUseGravity(false);

  std::vector<Collider*> found;
  auto names = [&] {
    // Sorted, because the order of the overlaps is no part of what is tested.
    std::vector<std::string> n;
    for (Collider* c : found) n.push_back(c->name());
    std::sort(n.begin(), n.end());
    return n;
  };
  scene->physics().OverlapSphere(Vec3(0), 3, found);
  EXPECT_EQ(names(), (std::vector<std::string>{"BodyIn", "BoxIn", "CapsuleIn", "MeshIn", "OtherLayerIn",
                                               "SphereIn", "TriggerIn"}));
  scene->physics().OverlapSphere(Vec3(0), 3, found, ~Layers::Bit(12), QueryTriggerInteraction::Ignore);
  EXPECT_EQ(names(), (std::vector<std::string>{"BodyIn", "BoxIn", "CapsuleIn", "MeshIn", "SphereIn"}));
  // The list still holds the previous results here; a query that finds nothing must empty it.
  EXPECT_EQ(scene->physics().OverlapSphere(Vec3(100), 3, found), 0);
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(scene->physics().CheckSphere(Vec3(0), 3));
  EXPECT_FALSE(scene->physics().CheckSphere(Vec3(0), 0.3f, ~Layers::Bit(12), QueryTriggerInteraction::Ignore));
}

TEST_F(Queries, OverlapBoxAndCheckBoxUseTheRotation) {
  Sphere("Diagonal", Vec3(1.9f, 0, 1.9f), 0.2f);  // 2.69 from the centre, on the diagonal
  Box("Ground", Vec3(0, -1.5f, 0), Vec3(10, 1, 10));
  std::vector<Collider*> found;
  // Unrotated, half extents 1.5: the corner reaches (1.5, 1.5), short of the ball.
  EXPECT_EQ(scene->physics().OverlapBox(Vec3(0), Vec3(1.5f, 0.5f, 1.5f), found), 0);
  // Turned 45 degrees, its long half reaches along the diagonal; turned the other way it misses.
  EXPECT_EQ(scene->physics().OverlapBox(Vec3(0), Vec3(2.6f, 0.5f, 0.3f), found, Q::Euler(0, -45, 0)), 1);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->name(), "Diagonal");
  EXPECT_FALSE(scene->physics().CheckBox(Vec3(0), Vec3(2.6f, 0.5f, 0.3f), Q::Euler(0, 45, 0)));
  // The ground's top is at -1. This box ends at -0.9, the one after it at -1.1.
  EXPECT_FALSE(scene->physics().CheckBox(Vec3(0, -0.4f, 0), Vec3(0.5f)));
  EXPECT_TRUE(scene->physics().CheckBox(Vec3(0, -0.6f, 0), Vec3(0.5f)));
  // The same overlapping box, with the ground's layer 0 masked out.
  EXPECT_FALSE(scene->physics().CheckBox(Vec3(0, -0.6f, 0), Vec3(0.5f), kIdentity, ~Layers::Bit(0)));
}

TEST_F(Queries, QueriesSeeNewCollidersAtOnceAndMovedOnesAfterASync) {
  auto* b = Box("Mover", Vec3(0, 0, 5), Vec3(1));
  EXPECT_TRUE(scene->physics().Raycast(Vec3(0), Vec3(0, 0, 1)));
  b->transform().SetPosition(Vec3(10, 0, 5));
  scene->physics().SyncTransforms();
  EXPECT_FALSE(scene->physics().Raycast(Vec3(0), Vec3(0, 0, 1)));
  b->transform().SetPosition(Vec3(0, 0, 5));
  // A step passes on moved transforms too, so no separate sync is needed before this ray.
  Step();
  EXPECT_TRUE(scene->physics().Raycast(Vec3(0), Vec3(0, 0, 1)));
  // Switching the collider or its object off and on counts at once, unlike a move.
  b->SetEnabled(false);
  EXPECT_FALSE(scene->physics().Raycast(Vec3(0), Vec3(0, 0, 1)));
  b->SetEnabled(true);
  EXPECT_TRUE(scene->physics().Raycast(Vec3(0), Vec3(0, 0, 1)));
  b->object()->SetActive(false);
  EXPECT_FALSE(scene->physics().Raycast(Vec3(0), Vec3(0, 0, 1)));
  // Sizes apply at once too.
  b->object()->SetActive(true);
  b->SetSize(Vec3(4));
  RaycastHit hit;
  ASSERT_TRUE(scene->physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit));
  // The box is centred at 5 and now has a half size of 2.
  EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
}

TEST_F(Queries, BoundsAreWorldAxisAlignedBoxes) {
  auto* box = Box("Box", Vec3(1, 2, 3), Vec3(2, 4, 6));
  Bounds b = box->bounds();
  EXPECT_NEAR(glm::length(b.center - Vec3(1, 2, 3)), 0, 1e-5f);
  EXPECT_NEAR(glm::length(b.extents - Vec3(1, 2, 3)), 0, 1e-5f);
  box->transform().SetRotation(Q::Euler(0, 90, 0));
  b = box->bounds();
  // A quarter turn about Y swaps the X and Z extents, here 1 and 3.
  EXPECT_NEAR(glm::length(b.extents - Vec3(3, 2, 1)), 0, 1e-4f);
  box->SetCenter(Vec3(0, 1, 0));
  // The offset is local, but the turn about Y leaves it upright: 2 + 1 = 3.
  EXPECT_NEAR(box->bounds().center.y, 3.0f, 1e-5f);
  auto* capsule = Capsule("Capsule", Vec3(0), 0.5f, 4, 0);
  EXPECT_NEAR(glm::length(capsule->bounds().extents - Vec3(2, 0.5f, 0.5f)), 0, 1e-5f);
  auto* sphere = Sphere("Sphere", Vec3(5, 0, 0), 1);
  sphere->transform().SetLocalScale(Vec3(1, 3, 2));
  // A sphere stays round under uneven scale and takes the largest factor, 3, on every axis.
  EXPECT_NEAR(glm::length(sphere->bounds().extents - Vec3(3)), 0, 1e-5f);
  // The box's top is at y = 5. The first probe reaches down to 4.9 and overlaps, the second only
  // to 5.1.
  EXPECT_TRUE(box->bounds().Intersects(Bounds{Vec3(1, 5.4f, 3), Vec3(0.5f)}));
  EXPECT_FALSE(box->bounds().Intersects(Bounds{Vec3(1, 5.6f, 3), Vec3(0.5f)}));
}

// Every triangle of a convex collider faces outward and its corners lie on the surface.
void ExpectOutwardShell(const std::vector<Vec3>& v, const std::vector<int>& idx, Vec3 center,
                        const std::function<float(Vec3)>& surfaceDistance) {
  ASSERT_EQ(idx.size() % 3, 0u);
  for (std::size_t i = 0; i < idx.size(); i += 3) {
    const Vec3 a = v[static_cast<std::size_t>(idx[i])], b = v[static_cast<std::size_t>(idx[i + 1])],
               c = v[static_cast<std::size_t>(idx[i + 2])];
    // The cross product points outward when the corners run counter-clockwise seen from outside.
    // Comparing it with the direction from the centre to the triangle works only for convex shapes
    // with the centre inside.
    const Vec3 n = glm::cross(b - a, c - a);
    EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f - center), 0) << "triangle " << i / 3;
  }
  for (Vec3 p : v) EXPECT_NEAR(surfaceDistance(p), 0.0f, 1e-4f);
}

TEST_F(Queries, CollidersGiveTheNavMeshWorldTriangles) {
  auto* box = Box("Box", Vec3(1, 2, 3), Vec3(2, 4, 6));
  box->transform().SetRotation(Q::Euler(0, 30, 0));
  std::vector<Vec3> v;
  std::vector<int> idx;
  ASSERT_TRUE(box->ContributesToNavMesh());
  box->AppendWorldTriangles(v, idx);
  EXPECT_EQ(v.size(), 8u);
  // Six faces of two triangles each, 12 * 3 indices, sharing the eight corners.
  EXPECT_EQ(idx.size(), 36u);
  ExpectOutwardShell(v, idx, Vec3(1, 2, 3), [&](Vec3 p) {
    // Brings the point back into the box's own space and subtracts the half extents: the largest
    // component is zero on the surface, negative inside and positive outside.
    const Vec3 l = glm::abs(box->transform().InverseTransformPoint(p)) - Vec3(1, 2, 3);
    return std::max(l.x, std::max(l.y, l.z));
  });

  auto* sphere = Sphere("Sphere", Vec3(10, 0, 0), 2);
  v.clear();
  idx.clear();
  sphere->AppendWorldTriangles(v, idx);
  // A lower bound only, so the sphere may be divided more finely without breaking the test.
  EXPECT_GE(idx.size() / 3, 24u);
  ExpectOutwardShell(v, idx, Vec3(10, 0, 0), [](Vec3 p) { return glm::length(p - Vec3(10, 0, 0)) - 2; });

  auto* capsule = Capsule("Capsule", Vec3(-10, 0, 0), 0.5f, 3, 2);
  v.clear();
  idx.clear();
  capsule->AppendWorldTriangles(v, idx);
  EXPECT_GE(idx.size() / 3, 32u);
  ExpectOutwardShell(v, idx, Vec3(-10, 0, 0), [](Vec3 p) {
    // The capsule's core is a segment along Z of half length 3 / 2 - 0.5 = 1; each surface point
    // lies one radius from the nearest point on it.
    const Vec3 axis(-10, 0, Mathf::Clamp(p.z, -1.0f, 1.0f));
    return glm::length(p - axis) - 0.5f;
  });

  auto* mesh = Quad(*scene, "Quad", Vec3(0, 0, 20));
  v.assign(3, Vec3(0));  // appends after what is there
  idx.clear();
  mesh->AppendWorldTriangles(v, idx);
  EXPECT_EQ(v.size(), 7u);
  // The quad's own indices 0, 2, 1, 0, 3, 2, each raised by the three vertices already in the
  // list.
  EXPECT_EQ(idx, (std::vector<int>{3, 5, 4, 3, 6, 5}));
  EXPECT_NEAR(glm::length(v[5] - Vec3(2, 2, 20)), 0, 1e-5f);

  // What the navmesh must not bake.
  box->SetTrigger(true);
  EXPECT_FALSE(box->ContributesToNavMesh());
  sphere->SetEnabled(false);
  EXPECT_FALSE(sphere->ContributesToNavMesh());
  capsule->object()->SetActive(false);
  EXPECT_FALSE(capsule->ContributesToNavMesh());
  auto* cc = Object("Player", Vec3(0))->AddComponent<CharacterController>();
  EXPECT_FALSE(cc->ContributesToNavMesh());
  EXPECT_TRUE(mesh->ContributesToNavMesh());
  std::vector<NavGeometrySource*> sources;
  scene->FindAll<NavGeometrySource>(sources);
  // The count stays at four although three of the shapes were just ruled out, so whoever gathers
  // sources must still ask each one whether it contributes.
  EXPECT_EQ(sources.size(), 4u) << "found through the scene, enabled or not";
}

}  // namespace
}  // namespace gh::test
