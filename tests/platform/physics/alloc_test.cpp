// Steady-state physics steps and queries take nothing from the heap.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "PhysicsFixture.h"
#include "Ragdoll.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
void* Allocate(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace gh::test {
namespace {

using Allocations = PhysicsTest;

TEST_F(Allocations, SteadyStateStepsAndQueriesAllocateNothing) {
  Floor();
  for (int i = 0; i < 6; ++i) Body(Box("Crate", Vec3(i * 2.0f - 6, 0.5f + (i % 2) * 3.0f, 4), Vec3(1)));
  MakeRagdoll(*scene, Vec3(0, 1.5f, -4));
  MakeRagdoll(*scene, Vec3(4, 1.5f, -4), "b_");
  auto* zone = Box("Zone", Vec3(8, 1, 0), Vec3(3));
  zone->SetTrigger(true);
  zone->object()->AddComponent<Recorder>()->log.reserve(100000);
  auto* resident = Sphere("Resident", Vec3(8, 1, 0), 0.3f);
  Body(resident)->SetUseGravity(false);
  auto* cc = Object("Player", Vec3(-8, 0.1f, 0))->AddComponent<CharacterController>();
  cc->SetCenter(Vec3(0, 1, 0));
  Seconds(6.0f);  // everything lands and settles

  std::vector<Collider*> found;
  std::vector<RaycastHit> hits;
  found.reserve(64);
  hits.reserve(64);
  auto frame = [&](int i) {
    Step();
    cc->Move(Vec3(std::sin(i * 0.05f), -0.5f, std::cos(i * 0.05f)) * 0.04f);
    RaycastHit hit;
    scene->physics().Raycast(Vec3(i % 10 - 5.0f, 5, 0), Vec3(0, -1, 0.1f), hit);
    scene->physics().RaycastAll(Vec3(-10, 0.5f, 4), Vec3(1, 0, 0), hits);
    scene->physics().OverlapSphere(Vec3(0, 0.5f, -4), 1.5f, found);
    scene->physics().CheckBox(Vec3(8, 1, 0), Vec3(0.5f));
  };
  for (int i = 0; i < 50; ++i) frame(i);  // buffers reach their sizes

  const uint64_t bulletBefore = Physics::bulletAllocations();
  g_allocations = 0;
  g_counting = true;
  for (int i = 50; i < 150; ++i) frame(i);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_EQ(Physics::bulletAllocations() - bulletBefore, 0u);
  EXPECT_GT(scene->Find("Zone")->GetComponent<Recorder>()->stays, 100) << "the trigger was busy";
}

// Pooled bodies that join the world mid-play (a wave's zombies) take their proxies, tree nodes and
// collision objects from what the scene set aside, and the recycled memory simulates correctly.
TEST_F(Allocations, ReservedBodiesJoinTheWorldWithoutBulletAllocations) {
  Floor();
  constexpr int kCrates = 32;
  auto group = [&](const char* name, float z) {
    SceneObject* root = Object(name, Vec3(0));
    for (int i = 0; i < kCrates; ++i) {
      Body(Box("Crate", Vec3(i * 1.2f - 18, 0.6f, z), Vec3(1), root));
      Box("Marker", Vec3(i * 1.2f - 18, 3, z), Vec3(0.2f), root)->SetTrigger(true);
    }
    root->SetActive(false);
    return root;
  };
  SceneObject* plain = group("Plain", -5);
  SceneObject* reserved = group("Reserved", 5);
  Seconds(0.5f);
  auto join = [&](SceneObject* root) {
    const uint64_t before = Physics::bulletAllocations();
    root->SetActive(true);
    Step();
    return Physics::bulletAllocations() - before;
  };
  const uint64_t unreserved = join(plain);
  scene->physics().ReserveBodies(3 * kCrates);
  const uint64_t afterReserve = join(reserved);
  EXPECT_GE(unreserved, 3u * kCrates) << "each joining body and trigger takes from the heap";
  EXPECT_LT(afterReserve, static_cast<uint64_t>(kCrates) / 4) << "bullet allocations when joining reserved";
  Seconds(2.0f);
  for (SceneObject* root : {plain, reserved})
    for (SceneObject* c : root->children())
      if (c->name == "Crate") {
        EXPECT_NEAR(c->transform().position().y, 0.5f, 0.05f);
      }
}


// A pile whose contacts reach a new high step after step as it lands: once the scene reserved its
// bodies, Bullet's per-step lists (pairs, manifolds, islands, solver pools) are already big enough,
// and reserving them changes nothing of how the pile lands.
TEST_F(Allocations, ReservedWorldMeetsNewContactHighsWithoutBulletAllocations) {
  constexpr int kCrates = 48;
  struct Landing {
    uint64_t bullet = 0;
    std::vector<Vec3> at;
  };
  auto land = [&](bool reserve) {
    Engine::Reset();
    scene = &SceneManager::LoadNow(-1);
    // Room for more than the pile's own bodies: crates resting flat on one another hold four
    // contact points each, more than the reserve plans per body.
    if (reserve) scene->physics().ReserveBodies(4 * (kCrates + 2 * 11 + 1));
    Floor();
    std::vector<SceneObject*> crates;
    // Two layers dropped from rising heights, so the crates land one after another, then the
    // ragdolls fall onto them.
    for (int i = 0; i < kCrates; ++i) {
      const float x = static_cast<float>(i % 24) * 1.3f - 15.0f, y = 0.6f + static_cast<float>(i % 24) * 0.15f;
      crates.push_back(Body(Box("Crate", Vec3(x, y + (i >= 24 ? 1.6f : 0.0f), 0.1f * (i % 3)), Vec3(1)))->object());
    }
    Ragdoll a = MakeRagdoll(*scene, Vec3(-6, 5, 0));
    Ragdoll b = MakeRagdoll(*scene, Vec3(6, 6, 0.2f), "b_");
    Step();  // everything joins the world
    Landing out;
    const uint64_t before = Physics::bulletAllocations();
    Seconds(3.0f);
    out.bullet = Physics::bulletAllocations() - before;
    for (SceneObject* c : crates) out.at.push_back(c->transform().position());
    for (Rigidbody* r : a.bodies) out.at.push_back(r->object()->transform().position());
    for (Rigidbody* r : b.bodies) out.at.push_back(r->object()->transform().position());
    return out;
  };
  const Landing plain = land(false);
  const Landing reserved = land(true);
  EXPECT_GT(plain.bullet, 5u) << "the landing grows Bullet's lists when nothing is reserved";
  EXPECT_EQ(reserved.bullet, 0u);
  ASSERT_EQ(plain.at.size(), reserved.at.size());
  for (std::size_t i = 0; i < plain.at.size(); ++i) {
    EXPECT_EQ(plain.at[i].x, reserved.at[i].x) << i;
    EXPECT_EQ(plain.at[i].y, reserved.at[i].y) << i;
    EXPECT_EQ(plain.at[i].z, reserved.at[i].z) << i;
  }
  EXPECT_LT(reserved.at[kCrates - 1].y, 3.0f) << "the top layer landed";
}

}  // namespace
}  // namespace gh::test
