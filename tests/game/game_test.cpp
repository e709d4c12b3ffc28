/*
 * Covers small pieces the game's objects share: event lists, the lookup from a struck part to
 * whatever takes the damage, the events of a scene and the layer numbers. An event list calls its
 * handlers when raised, and a filled Subscription holds one place in it, so the lifetime of that
 * object decides who is called. The damage and scene tests build on the fixture's scene; the
 * others need none.
 */
#include <set>
#include <string>
#include <vector>

#include "SceneTest.h"
#include "game/Damageable.h"
#include "game/GameEvents.h"
#include "game/GameLayers.h"
#include "platform/core/Log.h"

namespace gh::test {
namespace {

TEST(EventListTest, HandlersRunInSubscriptionOrderAndLeaveWhenTheirSubscriptionGoes) {
  EventList<void(int)> list("test");
  std::vector<std::string> calls;
  Subscription a = list.Subscribe([&](int v) { calls.push_back("a" + std::to_string(v)); });
  Subscription b = list.Subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
  {
    Subscription c = list.Subscribe([&](int v) { calls.push_back("c" + std::to_string(v)); });
    list.Raise(1);
  }
  a.Reset();
  // A freed slot is reused, but the newcomer still runs after the older subscribers.
  Subscription d = list.Subscribe([&](int v) { calls.push_back("d" + std::to_string(v)); });
  // The place in the list moves with the object: b is left empty, and b2 still arrives because
  // moved now holds it.
  Subscription moved = std::move(b);
  list.Raise(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "b2", "d2"}));
  EXPECT_EQ(list.count(), 2u);
}

TEST(EventListTest, AHandlerMayUnsubscribeItselfOrOthersWhileRaised) {
  EventList<void()> list("test");
  std::vector<std::string> calls;
  // Declared before the handlers, which reset or fill them through references while the list is
  // being raised.
  Subscription first, second, third, late;
  first = list.Subscribe([&] {
    calls.push_back("first");
    first.Reset();  // itself: its callable must stay alive until it returns
    second.Reset();
  });
  second = list.Subscribe([&] { calls.push_back("second"); });
  third = list.Subscribe([&] {
    calls.push_back("third");
    // Subscribed during a raise: runs from the next raise on.
    late = list.Subscribe([&] { calls.push_back("late"); });
  });
  // second was still subscribed when this raise began, yet it must not run, as first removed it
  // before its turn.
  list.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
  calls.clear();
  // Otherwise third would run again in the next raise and add its own call.
  third.Reset();
  list.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

TEST(EventListTest, OneSubscriberTooManyIsOneErrorAndAnEmptySubscription) {
  EventList<void(), 2> list("crowded");
  int calls = 0;
  Subscription a = list.Subscribe([&] { ++calls; });
  Subscription b = list.Subscribe([&] { ++calls; });
  Log::Capture log;
  // Were this handler called, its 100 would show in the total, which must stay 2.
  Subscription c = list.Subscribe([&] { calls += 100; });
  EXPECT_FALSE(c);
  ASSERT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains("crowded"));
  list.Raise();
  EXPECT_EQ(calls, 2);
  c.Reset();  // an empty subscription frees nobody's slot
  EXPECT_EQ(list.count(), 2u);
}

class Target : public Component, public Damageable {
 public:
  // Zero already counts as dead, and damage is not clamped: a hit of 11 leaves -1.
  float health = 10;
  void DoHit(Rigidbody*, Vec3, int damage, HitSource = {}) override { health -= static_cast<float>(damage); }
  bool IsDead() const override { return health <= 0; }
  float RemainingHealth() const override { return health; }
};

using DamageableTest = SceneTest;

TEST_F(DamageableTest, AStruckPartFindsTheDamageableOnItsRoot) {
  SceneObject* root = scene->CreateObject("Zombie");
  auto* t = root->AddComponent<Target>();
  // The inner call runs first: Spine goes under the root, then head under Spine, so the struck
  // part is two levels down.
  SceneObject* head = scene->CreateObject("head", scene->CreateObject("Spine", root));
  SceneObject* crate = scene->CreateObject("Crate");
  EXPECT_EQ(DamageableOf(head), t);
  EXPECT_EQ(DamageableOf(root), t);
  EXPECT_EQ(DamageableOf(crate), nullptr);
  EXPECT_EQ(DamageableOf(nullptr), nullptr);
  DamageableOf(head)->DoHit(nullptr, kForward, 11);
  EXPECT_TRUE(t->IsDead());
}

TEST_F(DamageableTest, EachSceneHasItsOwnEvents) {
  GameEvents& mine = GameEvents::Of(*scene);
  EXPECT_EQ(&mine, &GameEvents::Of(*scene));
  Scene other;
  Scene::SetCurrent(scene);  // constructing a scene makes it current; the test's scene stays so
  EXPECT_NE(&GameEvents::Of(other), &mine);
  // Shared events would add both raises, 5 + 7 = 12; only the 7 raised in the subscribed scene may
  // arrive.
  int struck = 0;
  Subscription s = mine.playerStruck.Subscribe([&](int d) { struck += d; });
  GameEvents::Of(other).playerStruck.Raise(5);
  mine.playerStruck.Raise(7);
  EXPECT_EQ(struck, 7);
}

TEST(GameLayerTest, EveryLayerHasItsOwnNumberAndName) {
  GameLayer::NameAll();
  const std::pair<int, const char*> layers[] = {
      {GameLayer::Ground, "Ground"},     {GameLayer::Wall, "Wall"},     {GameLayer::Player, "Player"},
      {GameLayer::Enemy, "Enemy"},       {GameLayer::Gate, "Gate"},     {GameLayer::LowObstacle, "LowObstacle"},
      {GameLayer::Obstacle, "Obstacle"}, {GameLayer::Weapon, "Weapon"},
  };
  std::set<int> seen;
  for (auto [layer, name] : layers) {
    SCOPED_TRACE(name);
    // insert reports false for a number already in the set, which is how a shared layer is found.
    EXPECT_TRUE(seen.insert(layer).second) << "two layers share " << layer;
    EXPECT_GE(layer, 8) << "0-7 are the engine's own";
    EXPECT_LT(layer, Layers::kCount);
    EXPECT_EQ(Layers::NameToLayer(name), layer);
  }
}

}  // namespace
}  // namespace gh::test
