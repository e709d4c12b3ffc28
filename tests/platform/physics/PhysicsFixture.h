/*
 * Gives each physics test a fresh scene to fill and step by hand, and a component that keeps what
 * the scene reports. SetUp resets the engine and physics settings before it loads the scene, and
 * the builders then create objects through that scene pointer. Step runs the engine by fixed time
 * steps, during which a Recorder attached to an object turns its callbacks into counts, log lines
 * and stored hits. The test reads these back afterwards.
 */
#pragma once
// A headless scene with a real Bullet world, and small builders for the tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace gh::test {

// Writes down every physics report its object receives.
struct Recorder : Component {
  std::vector<std::string> log;  // "enter B", "stay B", "exit B", "hit B"
  // Only trigger callbacks move these counters; a collision adds to collisions and log and leaves
  // them alone.
  int enters = 0, stays = 0, exits = 0;
  struct Hit {
    Collider* collider;
    Rigidbody* rigidbody;
    Vec3 relativeVelocity;
    std::vector<ContactPoint> contacts;
  };
  std::vector<Hit> collisions;
  std::vector<ControllerColliderHit> controllerHits;

  void OnTriggerEnter(Collider* c) override {
    ++enters;
    log.push_back("enter " + c->name());
  }
  void OnTriggerStay(Collider* c) override {
    ++stays;
    log.push_back("stay " + c->name());
  }
  void OnTriggerExit(Collider* c) override {
    ++exits;
    log.push_back("exit " + c->name());
  }
  void OnCollisionEnter(const Collision& c) override {
    // The contact points are copied into a vector of the record's own, so they can be read after
    // the callback, while collider and rigidbody stay plain pointers that the record does not own.
    collisions.push_back({c.collider, c.rigidbody, c.relativeVelocity, {c.contacts.begin(), c.contacts.end()}});
    log.push_back("hit " + c.collider->name());
  }
  // Controller hits go to their own list and leave no line in log, so Count cannot find them.
  void OnControllerColliderHit(const ControllerColliderHit& h) override { controllerHits.push_back(h); }
  // Matches whole lines: "enter B" does not count "enter Box".
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& l : log) n += l == line;
    return n;
  }
};

class PhysicsTest : public ::testing::Test {
 public:
  void SetUp() override {
    Engine::Reset();
    Physics::ResetSettings();
    scene = &SceneManager::LoadNow(-1);
  }
  // Resets the settings again so that values a test changed do not carry over.
  void TearDown() override {
    Engine::Reset();
    Physics::ResetSettings();
  }

  // One frame of exactly one physics step.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) Engine::Frame(Time::kFixedStep);
  }
  // Adding 0.5 before the cast rounds to the nearest step; a quotient of 24.9999 gives 25 steps
  // instead of 24.
  void Seconds(float s) { Step(static_cast<int>(s / Time::kFixedStep + 0.5f)); }

  SceneObject* Object(const std::string& name, Vec3 pos, SceneObject* parent = nullptr) {
    SceneObject* o = scene->CreateObject(name, parent);
    o->transform().SetPosition(pos);
    return o;
  }
  BoxCollider* Box(const std::string& name, Vec3 pos, Vec3 size, SceneObject* parent = nullptr) {
    SceneObject* o = Object(name, pos, parent);
    auto* b = o->AddComponent<BoxCollider>();
    b->SetSize(size);
    return b;
  }
  SphereCollider* Sphere(const std::string& name, Vec3 pos, float r, SceneObject* parent = nullptr) {
    SceneObject* o = Object(name, pos, parent);
    auto* s = o->AddComponent<SphereCollider>();
    s->SetRadius(r);
    return s;
  }
  CapsuleCollider* Capsule(const std::string& name, Vec3 pos, float r, float h, int dir = 1,
                           SceneObject* parent = nullptr) {
    SceneObject* o = Object(name, pos, parent);
    auto* c = o->AddComponent<CapsuleCollider>();
    c->SetRadius(r);
    c->SetHeight(h);
    c->SetDirection(dir);
    return c;
  }
  // A 40 x 1 x 40 floor whose top is at y = 0.
  BoxCollider* Floor() { return Box("Floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40)); }
  Rigidbody* Body(Collider* c, float mass = 1) {
    auto* rb = c->object()->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    return rb;
  }

  // A test that resets the engine midway must assign this again before it uses the builders.
  Scene* scene = nullptr;
};

}  // namespace gh::test
