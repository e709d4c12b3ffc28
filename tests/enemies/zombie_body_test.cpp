// The drawn zombie: its generated body, its choice of look, and what it shows of blows, hits
// and death, on real zombies built as the arena builds them.
#include <cmath>
#include <set>

#include "GameFixture.h"
#include "enemies/ZombieBody.h"
#include "platform/anim/Animator.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Surfaces.h"
#include "player/Character.h"
#include "scenes/ZombieFactory.h"

namespace gh::test {
namespace {

constexpr float kDt = 1.0f / 120.0f;

class ZombieBodyTest : public GameFixture {
 protected:
  Enemy* Build(const std::string& name, Vec3 at, std::shared_ptr<const ZombieWardrobe> w = nullptr) {
    Enemy* e = BuildZombie(*scene, name, 0, 1.0f, ZombieLayers{11, Layers::Bit(9), Layers::Bit(13)},
                           MakeZombieController(), std::move(w));
    e->transform().SetPosition(at);
    return e;
  }
  void Floor() {
    SceneObject* f = scene->CreateObject("Floor");
    f->transform().SetPosition(Vec3(0, -0.5f, 0));
    f->AddComponent<BoxCollider>()->SetSize(Vec3(60, 1, 60));
  }
};

SceneObject* Deep(SceneObject* o, const std::string& name) {
  if (o->name == name) return o;
  for (SceneObject* c : o->children())
    if (SceneObject* f = Deep(c, name)) return f;
  return nullptr;
}

// Share of a mesh's triangles whose front faces away from the mesh's middle: well above half for
// the near-convex parts a body is made of (the fingers bring it down to about 0.7), well below
// when the winding is turned inside out.
float OutwardShare(const Mesh& m) {
  Vec3 mid(0);
  for (Vec3 v : m.vertices) mid += v;
  mid /= static_cast<float>(m.vertices.size());
  int out = 0, n = 0;
  for (std::size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
    const Vec3 a = m.vertices[m.triangles[t]], b = m.vertices[m.triangles[t + 1]], c = m.vertices[m.triangles[t + 2]];
    out += glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - mid) > 0 ? 1 : 0;
    ++n;
  }
  return n ? static_cast<float>(out) / static_cast<float>(n) : 0.0f;
}

TEST_F(ZombieBodyTest, EveryBoneWearsALowPolyPartWithAMaterialPerSubMeshFacingOutward) {
  for (const char* name : {"Zombie0", "Zombie1", "Zombie2", "Zombie3", "BossZombie0"}) {
    SCOPED_TRACE(name);
    Enemy* e = Build(name, Vec3(0));
    ASSERT_NE(e->body, nullptr);
    for (const ZombieBoneSpec& b : ZombieBones()) {
      SceneObject* bone = Deep(e->object(), b.name);
      ASSERT_NE(bone, nullptr) << b.name;
      ASSERT_FALSE(bone->children().empty()) << b.name;
      auto* mr = bone->FindChild("Mesh") ? bone->FindChild("Mesh")->GetComponent<MeshRenderer>() : nullptr;
      ASSERT_TRUE(mr && mr->mesh) << b.name << " has no drawn part";
      EXPECT_EQ(static_cast<int>(mr->materials.size()), mr->mesh->subMeshCount()) << b.name;
      EXPECT_EQ(mr->mesh->uv.size(), mr->mesh->vertices.size()) << b.name;
      EXPECT_GT(OutwardShare(*mr->mesh), 0.65f) << b.name << " is turned inside out";
    }
    const int tris = CountTriangles(e->object());
    RecordProperty(std::string("triangles_") + name, tris);
    EXPECT_GT(tris, 300) << "a body, not a stick figure";
    EXPECT_LE(tris, 800) << "low-poly: the arena draws a dozen of them under software rendering";
  }
}

// The look is the zombie's name: the same name dresses the same, a dozen names differ, and
// every tint comes from the look's lists.
TEST_F(ZombieBodyTest, TheLookFollowsTheNameAndTheTintsComeFromTheLook) {
  ZombieLook look;
  look.skinTints = {{0.9f, 0.1f, 0.1f, 1}, {0.1f, 0.9f, 0.1f, 1}};
  look.shirtTints = {{0.2f, 0.2f, 0.9f, 1}};
  look.trouserTints = {{0.5f, 0.5f, 0.0f, 1}};
  look.heightMin = 0.9f;
  look.heightMax = 1.1f;
  auto w = std::make_shared<const ZombieWardrobe>(look);
  std::set<int> builds, cuts, skins;
  std::set<float> heights;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "Zombie" + std::to_string(i);
    const ZombieChoice a = w->Choose(name), b = w->Choose(name);
    EXPECT_EQ(a.build, b.build);
    EXPECT_EQ(a.cut, b.cut);
    EXPECT_EQ(a.skin, b.skin);
    EXPECT_FLOAT_EQ(a.height, b.height);
    EXPECT_GE(a.height, 0.9f);
    EXPECT_LE(a.height, 1.1f);
    builds.insert(a.build);
    cuts.insert(a.cut);
    skins.insert(a.skin);
    heights.insert(a.height);
  }
  EXPECT_GE(builds.size(), 2u);
  EXPECT_GE(cuts.size(), 2u);
  EXPECT_EQ(skins.size(), 2u);
  EXPECT_GE(heights.size(), 6u);

  Enemy* e = Build("Zombie5", Vec3(0), w);
  const ZombieChoice c = w->Choose("Zombie5");
  EXPECT_FLOAT_EQ(e->object()->FindChild("Model")->transform().localScale().y, c.height);
  std::vector<MeshRenderer*> parts;
  e->object()->GetComponentsInChildren(parts, true);
  std::vector<Vec3> allowed;
  for (const auto* list : {&look.skinTints, &look.shirtTints, &look.trouserTints})
    for (Color t : *list) allowed.push_back(Vec3(t));
  for (Color t : {look.mouthColor, look.woundColor, look.shoeColor, look.eyeColor}) allowed.push_back(Vec3(t));
  const Vec3 skin(look.skinTints[static_cast<std::size_t>(c.skin)]);
  const Vec3 clothMean = Surfaces::Get(Surface::Cloth).mean;
  bool skinSeen = false;
  for (MeshRenderer* mr : parts) {
    if (mr->object()->name == "ShieldMesh") continue;
    for (const auto& m : mr->materials) {
      ASSERT_NE(m, nullptr);
      // What the eye sees on average: a woven surface multiplies the colour by its own.
      const Vec3 seen = Vec3(m->color) * (m->surface == Surface::Cloth ? clothMean : Vec3(1));
      bool listed = false;
      for (Vec3 t : allowed) listed = listed || glm::length(seen - t) < 1e-3f;
      EXPECT_TRUE(listed) << mr->object()->Path() << " has a tint the look does not list";
      if (glm::length(seen - skin) < 1e-3f) skinSeen = true;
    }
  }
  EXPECT_TRUE(skinSeen) << "the chosen skin tint is worn";
}

// Chasing, both hands reach out ahead of the shoulders, as a zombie's do.
TEST_F(ZombieBodyTest, AChasingZombieReachesForwardWithBothHands) {
  Enemy* e = Build("Zombie0", Vec3(0));
  e->object()->SetActive(true);
  StepSeconds(1.5f, kDt);  // into the chase gait (no player: it chases nothing, but chases)
  Animator* anim = e->Anim;
  ASSERT_NE(anim, nullptr);
  const AnimatorStateInfo st = anim->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(st.IsName("Walk") || st.IsName("Run")) << st.name;
  const Vec3 fwd = e->transform().forward();
  for (const char* side : {"L", "R"}) {
    SceneObject* upper = Deep(e->object(), std::string("UpperArm.") + side);
    SceneObject* lower = upper ? upper->FindChild(std::string("LowerArm.") + side) : nullptr;
    ASSERT_TRUE(upper && lower) << side;
    const Vec3 hand = lower->transform().TransformPoint(Vec3(0, -0.3f, 0));
    EXPECT_GT(glm::dot(hand - upper->transform().position(), fwd), 0.4f) << side << " hand hangs instead of reaching";
  }
}

}  // namespace
}  // namespace gh::test

namespace gh::test {
namespace {

// A hit bleeds (particles and a splash on the ground) and snaps the torso away from the shot;
// the death blow's corpse goes under at a steady pace from the moment it stops colliding, and
// the reset stands the body back up where it was.
TEST_F(ZombieBodyTest, AHitBleedsAndFlinchesAndACorpseSinksSteadilyThenStandsRestored) {
  Floor();
  Enemy* e = Build("Zombie4", Vec3(0, 0, 0));
  e->object()->SetActive(true);
  StepSeconds(0.5f, kDt);
  ZombieBody* body = e->body;
  DecalPool& decals = scene->renderWorld().decals;
  Transform* spine = body->spine;
  // Shots along the zombie's right and along its forward: the torso leans the way each travels.
  for (Vec3 dir : {e->transform().right(), e->transform().forward()}) {
    const uint32_t placed = decals.placed();
    const Vec3 before = spine->up();
    e->DoHit(nullptr, dir, 1);
    EXPECT_EQ(decals.placed(), placed + 1) << "a splash on the ground";
    EXPECT_NEAR(decals.at((decals.count() + decals.capacity() - 1) % decals.capacity()).position.y, 0.01f, 0.05f);
    EXPECT_GT(body->blood->particleCount(), 0);
    Step(8, kDt);
    EXPECT_GT(body->flinchWeight(), 0.5f);
    EXPECT_GT(glm::dot(spine->up() - before, dir), std::sin(8 * kDeg2Rad)) << "the torso snaps away from the shot";
    StepSeconds(0.5f, kDt);
    EXPECT_EQ(body->flinchWeight(), 0.0f) << "and settles";
  }

  e->health = 1;
  e->DoHit(nullptr, e->transform().forward(), 5);
  ASSERT_TRUE(e->dead);
  Transform* model = body->model;
  StepSeconds(1.9f, kDt);
  EXPECT_FALSE(body->sinking()) << "lies on the floor while it still collides";
  const uint32_t beforePool = decals.placed();
  float lowest = body->hips->position().y;
  int sinkFrames = 0;
  for (int f = 0; f < static_cast<int>(2.0f / kDt) && e->object()->activeSelf(); ++f) {
    Step(1, kDt);
    const float y = body->hips->position().y;
    EXPECT_LE(lowest - y, 0.56f * kDt + 1e-4f) << "frame " << f << ": drops out of sight instead of sinking";
    lowest = std::min(lowest, y);
    if (body->sinking()) ++sinkFrames;
  }
  EXPECT_GT(sinkFrames, static_cast<int>(1.8f / kDt)) << "sinks from two seconds after the blow until the reset";
  EXPECT_EQ(decals.placed(), beforePool + 1) << "a pool where the corpse lay";
  EXPECT_LT(model->localPosition().y, 0) << "only the model went down";
  StepSeconds(0.2f, kDt);
  EXPECT_FALSE(e->object()->activeSelf()) << "the reset hides it";
  EXPECT_EQ(model->localPosition(), Vec3(0)) << "and puts the body back";
}

// Each blow restarts the swipe, so the strike pose lands on the blow however the one-second
// timer drifts against the clip's loop.
TEST_F(ZombieBodyTest, TheSwipeStrikesOnEveryBlow) {
  AddDirector(0, 0);
  SceneObject* p = scene->CreateObject("Player");
  p->layer = 9;
  p->transform().SetPosition(Vec3(0, 0.9f, 0));
  p->AddComponent<CapsuleCollider>();
  p->AddComponent<Character>();
  Enemy* e = Build("Zombie1", Vec3(1.0f, 0, 0));
  e->ActivateAgent();
  e->object()->SetActive(true);
  int hp = pgm->currentHp, blows = 0;
  for (int f = 0; f < static_cast<int>(6.5f / kDt); ++f) {
    Step(1, kDt);
    if (pgm->currentHp == hp) continue;
    hp = pgm->currentHp;
    ++blows;
    Step(1, kDt);  // the animator takes the restart in its next pass
    const AnimatorStateInfo st = e->Anim->GetCurrentAnimatorStateInfo(1);
    ASSERT_TRUE(st.IsName("Attack"));
    const float phase = st.normalizedTime - std::floor(st.normalizedTime);
    EXPECT_LT(phase, 2.5f * kDt / ZombieClips::kSwipeLength) << "blow " << blows << " lands off the strike";
  }
  EXPECT_GE(blows, 6);
  EXPECT_NEAR(e->Anim->GetLayerWeight(1), 1.0f, 1e-3f);
}

}  // namespace
}  // namespace gh::test
