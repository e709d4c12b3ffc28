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

}  // namespace
}  // namespace gh::test
