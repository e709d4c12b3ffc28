// One physics step of the game's worst case: 30 ragdolls of 11 bodies falling onto the arena
// floor, plus the 100 ray casts of a frame's shots and probes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Ragdoll.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsInternal.h"

namespace gh {
// Gives the benchmarks the Bullet world inside a Physics, from which RawCopy reads its bodies and
// joints.
struct PhysicsBenchAccess {
  static btDiscreteDynamicsWorld& Bt(Physics& p) { return p.world().bt(); }
};
}  // namespace gh

namespace {

using namespace gh;

// The two vectors share their indices: rest[r][b] is the start pose of ragdolls[r].bodies[b]. The
// physics pointer comes from the scene, so it must not be used once the engine has been reset.
struct Arena {
  std::vector<test::Ragdoll> ragdolls;
  std::vector<std::vector<std::pair<Vec3, Quat>>> rest;  // start pose of every bone
  Physics* physics = nullptr;

  Arena() {
    Engine::Reset();
    Physics::ResetSettings();
    Scene& s = SceneManager::LoadNow(-1);
    SceneObject* floor = s.CreateObject("Floor");
    floor->transform().SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->SetSize(Vec3(100, 1, 100));
    for (int i = 0; i < 30; ++i) {
      // Six ragdolls to a row, five rows, 2.5 apart, at three heights so that they do not land
      // together. Ragdoll 8 stands at x = 2 * 2.5 - 6.25 = -1.25, y = 1.6 + 2 * 0.7 = 3.0, z = 1 *
      // 2.5 - 5 = -2.5.
      const Vec3 at((i % 6) * 2.5f - 6.25f, 1.6f + (i % 3) * 0.7f, (i / 6) * 2.5f - 5.0f);
      std::string prefix = "z";
      prefix += std::to_string(i);
      prefix += '_';
      ragdolls.push_back(test::MakeRagdoll(s, at, prefix));
      // The poses are recorded before the first step, while the bones still stand as MakeRagdoll
      // placed them.
      rest.emplace_back();
      for (Rigidbody* rb : ragdolls.back().bodies)
        rest.back().push_back({rb->transform().position(), rb->transform().rotation()});
    }
    physics = &s.physics();
    // The first timed fall thus begins from the same state as those that follow a later Reset.
    Reset();
  }
  ~Arena() { Engine::Reset(); }

  // Back to the start pose, standing, with a nudge so that each one tips over differently.
  void Reset() {
    for (std::size_t r = 0; r < ragdolls.size(); ++r) {
      auto& bodies = ragdolls[r].bodies;
      for (std::size_t b = 0; b < bodies.size(); ++b) {
        bodies[b]->transform().SetPositionAndRotation(rest[r][b].first, rest[r][b].second);
        // Without this the speed of the last fall would carry over into the next one.
        bodies[b]->SetVelocity(Vec3(0));
        bodies[b]->SetAngularVelocity(Vec3(0));
      }
      // The nudge comes from the index and not from a random source, so each fall repeats the same
      // way. Ragdoll 0 gets (0, 0, 1.5).
      bodies[1]->SetVelocity(Vec3(std::sin(r * 1.7f), 0, std::cos(r * 1.3f)) * 1.5f);
    }
    // One step is spent here, where the benchmarks are not timing, to take up the moved
    // transforms.
    physics->Simulate(Time::kFixedStep);
  }

  // Casts n rays from a circle of radius 20 at height 1.2 towards a grid of points at height 0.4,
  // and returns how many hit. A ray that clears the ragdolls has sunk 0.8 at its target and meets
  // the floor at 1.5 times that distance, so misses of the ragdolls count as hits too.
  int Rays(int n, int frame) {
    int hits = 0;
    RaycastHit hit;
    for (int i = 0; i < n; ++i) {
      // Steps of 37 degrees scatter neighbouring rays around the circle, and the frame turns the
      // whole set by 11. Ray 23 of frame 0 starts at 851 % 360 = 131 degrees.
      const float a = (i * 37 + frame * 11) % 360 * kDeg2Rad;
      const Vec3 origin(std::cos(a) * 20.0f, 1.2f, std::sin(a) * 20.0f);
      const Vec3 target((i % 10) * 1.5f - 7.0f, 0.4f, (i / 10) * 1.2f - 6.0f);
      hits += physics->Raycast(origin, target - origin, hit, 500.0f) ? 1 : 0;
    }
    return hits;
  }
};

// Steps measured over the first 1.5 s of the fall (the impacts), then the ragdolls stand again.
constexpr int kFallSteps = 75;

// Steps the world and then casts the rays into the poses just computed. The same falls without
// rays are timed by the next benchmark, so the difference between the two is the cost of the rays.
void BM_StepThirtyFallingRagdollsAndHundredRays(benchmark::State& state) {
  Arena arena;
  int step = 0, hits = 0;
  for (auto _ : state) {
    arena.physics->Simulate(Time::kFixedStep);
    hits += arena.Rays(100, step);
    // Steps 75, 150 and so on end a fall; without the reset a long run would mostly measure bodies
    // at rest.
    if (++step % kFallSteps == 0) {
      state.PauseTiming();
      arena.Reset();
      state.ResumeTiming();
    }
  }
  // 30 ragdolls of 11 bodies.
  state.counters["bodies"] = 330;
  state.counters["ray_hits_per_step"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StepThirtyFallingRagdollsAndHundredRays)->Unit(benchmark::kMicrosecond);

void BM_StepThirtyFallingRagdolls(benchmark::State& state) {
  Arena arena;
  int step = 0;
  for (auto _ : state) {
    arena.physics->Simulate(Time::kFixedStep);
    if (++step % kFallSteps == 0) {
      state.PauseTiming();
      arena.Reset();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_StepThirtyFallingRagdolls)->Unit(benchmark::kMicrosecond);

void BM_HundredRays(benchmark::State& state) {
  Arena arena;
  // 40 steps bring the ragdolls to the middle of their fall. The world then stands still, so the
  // rays alone vary between iterations.
  for (int i = 0; i < 40; ++i) arena.physics->Simulate(Time::kFixedStep);
  int frame = 0;
  for (auto _ : state) benchmark::DoNotOptimize(arena.Rays(100, frame++));
}
BENCHMARK(BM_HundredRays)->Unit(benchmark::kMicrosecond);

void BM_StepThirtySettledRagdolls(benchmark::State& state) {
  Arena arena;
  // 500 steps of fall and rest come before the timing. Whether they were enough shows in
  // awake_bodies, counted after the last step: above 0, the time includes bodies still moving.
  for (int i = 0; i < 500; ++i) arena.physics->Simulate(Time::kFixedStep);
  for (auto _ : state) arena.physics->Simulate(Time::kFixedStep);
  int awake = 0;
  for (auto& r : arena.ragdolls)
    for (Rigidbody* rb : r.bodies) awake += rb->IsSleeping() ? 0 : 1;
  state.counters["awake_bodies"] = awake;
}
BENCHMARK(BM_StepThirtySettledRagdolls)->Unit(benchmark::kMicrosecond);

// The baseline: the same bodies, shapes and joints in a Bullet world of their own, stepped by
// Bullet alone (no transforms, no reports). The settled step above is measured against this one.
struct RawCopy {
  // Declaration order matters: the world keeps pointers to the four members before it, and it must
  // outlive the bodies and joints after it. The collision shapes are not copied but shared with
  // the source world, so the Arena has to be declared before the RawCopy.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;

  explicit RawCopy(btDiscreteDynamicsWorld& from) {
    // Gravity is set before the bodies go in, because Bullet hands the world's gravity to a body
    // when it is added.
    world.setGravity(from.getGravity());
    world.setForceUpdateAllAabbs(false);  // as the engine's world: sleeping bodies keep their bounds
    // Maps each dynamic body to its copy, so that the joints can be tied to the copies afterwards.
    std::unordered_map<const btCollisionObject*, btRigidBody*> copies;
    for (int i = 0; i < from.getNumCollisionObjects(); ++i) {
      btCollisionObject* o = from.getCollisionObjectArray()[i];
      btRigidBody* rb = btRigidBody::upcast(o);
      if (rb && !rb->isStaticOrKinematicObject()) {
        const btVector3 inv = rb->getInvInertiaDiagLocal();
        // Bullet stores inverse inertia, while the construction info wants the inertia itself: 4
        // becomes 0.25. An inverse of 0 means the axis cannot turn; it stays 0, which Bullet reads
        // the same way.
        const btVector3 inertia(inv.x() ? 1 / inv.x() : 0, inv.y() ? 1 / inv.y() : 0, inv.z() ? 1 / inv.z() : 0);
        // The division is sound because static bodies, whose inverse mass is 0, take the other
        // branch. With no motion state the pose comes from m_startWorldTransform.
        btRigidBody::btRigidBodyConstructionInfo ci(1 / rb->getInvMass(), nullptr, rb->getCollisionShape(), inertia);
        ci.m_startWorldTransform = rb->getWorldTransform();
        ci.m_friction = rb->getFriction();
        ci.m_restitution = rb->getRestitution();
        ci.m_linearDamping = rb->getLinearDamping();
        ci.m_angularDamping = rb->getAngularDamping();
        ci.m_linearSleepingThreshold = rb->getLinearSleepingThreshold();
        ci.m_angularSleepingThreshold = rb->getAngularSleepingThreshold();
        auto copy = std::make_unique<btRigidBody>(ci);
        copy->setLinearVelocity(rb->getLinearVelocity());
        copy->setAngularVelocity(rb->getAngularVelocity());
        world.addRigidBody(copy.get());
        copies[o] = copy.get();
        objects.push_back(std::move(copy));
      } else {
        // The floor: a static body, which Bullet keeps asleep.
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, o->getCollisionShape());
        ci.m_startWorldTransform = o->getWorldTransform();
        ci.m_friction = o->getFriction();
        auto copy = std::make_unique<btRigidBody>(ci);
        world.addRigidBody(copy.get());
        objects.push_back(std::move(copy));
      }
    }
    for (int i = 0; i < from.getNumConstraints(); ++i) {
      btTypedConstraint* c = from.getConstraint(i);
      // Both ends must be dynamic bodies: at() throws for a joint to something that is not in the
      // map.
      btRigidBody& a = *copies.at(&c->getRigidBodyA());
      btRigidBody& b = *copies.at(&c->getRigidBodyB());
      if (auto* h = dynamic_cast<btHingeConstraint*>(c)) {
        auto copy = std::make_unique<btHingeConstraint>(a, b, h->getAFrame(), h->getBFrame());
        copy->setLimit(h->getLowerLimit(), h->getUpperLimit());
        constraints.push_back(std::move(copy));
      } else if (auto* t = dynamic_cast<btConeTwistConstraint*>(c)) {
        auto copy = std::make_unique<btConeTwistConstraint>(a, b, t->getAFrame(), t->getBFrame());
        copy->setLimit(t->getSwingSpan1(), t->getSwingSpan2(), t->getTwistSpan());
        constraints.push_back(std::move(copy));
      } else {
        // Skips the add below, which would otherwise enter the previous joint a second time.
        continue;
      }
      // True switches off collisions between the two linked bodies, which may overlap at the
      // joint.
      world.addConstraint(constraints.back().get(), true);
    }
  }
  ~RawCopy() {
    // Joints go first, as they refer to the bodies; both must leave the world before their owners
    // free them.
    for (auto& c : constraints) world.removeConstraint(c.get());
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  int Awake() const {
    int n = 0;
    for (const auto& o : objects) n += o->isActive() && !o->isStaticObject();
    return n;
  }
};

void BM_RawBulletStepThirtySettledRagdolls(benchmark::State& state) {
  Arena arena;
  RawCopy raw(PhysicsBenchAccess::Bt(*arena.physics));
  // With 0 substeps Bullet takes the given time as one single step, so one call here matches one
  // Simulate.
  for (int i = 0; i < 500; ++i) raw.world.stepSimulation(Time::kFixedStep, 0, Time::kFixedStep);
  for (auto _ : state) raw.world.stepSimulation(Time::kFixedStep, 0, Time::kFixedStep);
  state.counters["awake_bodies"] = raw.Awake();
}
BENCHMARK(BM_RawBulletStepThirtySettledRagdolls)->Unit(benchmark::kMicrosecond);

// The ratio itself: blocks of engine steps and of raw steps in turn, so that whatever else the
// machine does weighs on both alike. Reports the median block of each, per step.
void BM_SettledStepOverRawBullet(benchmark::State& state) {
  Arena arena;
  RawCopy raw(PhysicsBenchAccess::Bt(*arena.physics));
  for (int i = 0; i < 500; ++i) {
    arena.physics->Simulate(Time::kFixedStep);
    raw.world.stepSimulation(Time::kFixedStep, 0, Time::kFixedStep);
  }
  constexpr int kBlock = 20;
  std::vector<double> engine, bullet;
  // Times kBlock steps with a single pair of clock reads and returns microseconds per step, so the
  // clock's own cost is spread over 20 steps.
  auto block = [](auto&& step) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i) step();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / kBlock;
  };
  for (auto _ : state) {
    engine.push_back(block([&] { arena.physics->Simulate(Time::kFixedStep); }));
    bullet.push_back(block([&] { raw.world.stepSimulation(Time::kFixedStep, 0, Time::kFixedStep); }));
  }
  // Takes a copy, so the sorting leaves the samples alone. It needs at least one sample; with 2000
  // it picks the one at index 1000.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["engine_us"] = median(engine);
  state.counters["raw_us"] = median(bullet);
  state.counters["ratio"] = median(engine) / median(bullet);
}
BENCHMARK(BM_SettledStepOverRawBullet)->Iterations(2000);

// The usual wave: every zombie alive, its bones kinematic and moved by its animation each step.
void BM_StepThirtyAnimatedRagdolls(benchmark::State& state) {
  Arena arena;
  for (auto& r : arena.ragdolls)
    for (Rigidbody* rb : r.bodies) rb->SetKinematic(true);
  // The switch to kinematic is worked off in a step that is not timed.
  arena.physics->Simulate(Time::kFixedStep);
  int step = 0;
  for (auto _ : state) {
    // Swings between -20 and 20 degrees, one full cycle in about 31 steps.
    const float swing = std::sin(step++ * 0.2f) * 20.0f;
    for (auto& r : arena.ragdolls) {
      r.root->transform().SetPosition(r.root->transform().position() + Vec3(0, 0, 0.02f));
      for (std::size_t b = 1; b < r.bodies.size(); ++b) r.bodies[b]->transform().SetLocalEulerAngles(Vec3(swing, 0, 0));
    }
    arena.physics->Simulate(Time::kFixedStep);
  }
}
BENCHMARK(BM_StepThirtyAnimatedRagdolls)->Unit(benchmark::kMicrosecond);

}  // namespace
