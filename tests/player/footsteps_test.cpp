// Steps where something walks: one every stride, of the surface under it, in a real physics world.
#include <cmath>

#include "SceneTest.h"
#include "platform/audio/Audio.h"
#include "platform/physics/Collider.h"
#include "player/Footsteps.h"

namespace gh::test {
namespace {

class FootstepsTest : public SceneTest {
 protected:
  // A 4 m square slab of the surface, its top at y = 0, centred at x.
  void Slab(const char* tag, float x) {
    SceneObject* o = scene->CreateObject(tag);
    o->tag = tag;
    o->transform().SetPosition(Vec3(x, -0.5f, 0));
    o->AddComponent<BoxCollider>()->SetSize(Vec3(4, 1, 4));
  }
  Footsteps* Walker(Vec3 at) {
    SceneObject* o = scene->CreateObject("Walker");
    o->SetActive(false);  // wired before it wakes, as a scene builder does
    o->transform().SetPosition(at);
    auto* f = o->AddComponent<Footsteps>();
    f->source = o->AddComponent<AudioSource>();
    f->strideLength = 1.0f;
    o->SetActive(true);
    return f;
  }
  // Walks dx along x in steps of 0.1 m, a frame each.
  void Walk(Footsteps* f, float dx) {
    const int n = static_cast<int>(std::lround(std::fabs(dx) / 0.1f));
    for (int i = 0; i < n; ++i) {
      f->transform().SetPosition(f->transform().position() + Vec3(dx > 0 ? 0.1f : -0.1f, 0, 0));
      Step();
    }
  }
};

TEST_F(FootstepsTest, EachStrideSoundsTheSurfaceUnderfoot) {
  struct Row {
    const char* tag;
    Footsteps::Surface surface;
  };
  const Row rows[] = {{"Ground", Footsteps::kSand},     {"Concrete", Footsteps::kConcrete}, {"Metal", Footsteps::kMetal},
                      {"Wood", Footsteps::kWood},        {"Untagged", Footsteps::kSand}};
  float x = 0;
  for (const Row& r : rows) {
    Slab(r.tag, x);
    x += 20;
  }
  Step();
  x = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tag);
    Footsteps* f = Walker(Vec3(x - 1.5f, 0, 0));
    Step();
    Walk(f, 3.05f);
    EXPECT_EQ(f->steps(), 3) << "one step a metre";
    EXPECT_EQ(f->lastSurface(), r.surface);
    EXPECT_TRUE(f->source->isPlaying());
    f->object()->SetActive(false);
    x += 20;
  }
  // Off every slab: nothing below reads as sand, and still a step.
  Footsteps* lost = Walker(Vec3(10, 0, 0));
  Step();
  Walk(lost, 1.05f);
  EXPECT_EQ(lost->steps(), 1);
  EXPECT_EQ(lost->lastSurface(), Footsteps::kSand);
}

TEST_F(FootstepsTest, StandingJumpingAcrossTheMapAndLyingDeadMakeNoSteps) {
  Slab("Concrete", 0);
  Footsteps* f = Walker(Vec3(0));
  bool dead = false;
  f->silentWhile = &dead;
  Step(30);
  EXPECT_EQ(f->steps(), 0) << "standing still";
  f->transform().SetPosition(Vec3(40, 0, 0));  // a respawn
  Step();
  f->transform().SetPosition(Vec3(0));
  Step();
  EXPECT_EQ(f->steps(), 0) << "moved there, not walked";
  dead = true;
  Walk(f, 1.5f);
  EXPECT_EQ(f->steps(), 0) << "a corpse dragged by its ragdoll";
  dead = false;
  Walk(f, -1.5f);
  EXPECT_EQ(f->steps(), 1) << "the stride counts afresh once it walks again";
}

}  // namespace
}  // namespace gh::test
