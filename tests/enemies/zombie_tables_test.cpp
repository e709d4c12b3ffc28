// The zombies' voices, blood and tuning table as the game loads them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "SceneTest.h"
#include "enemies/Enemy.h"
#include "enemies/ZombieAssets.h"
#include "platform/audio/AudioClip.h"
#include "platform/render/ParticleSystem.h"
#include "platform/core/Table.h"
#include "scenes/GameTables.h"
#include "scenes/ZombieFactory.h"

namespace gh::test {
namespace {

// Writes every member a Fields list visits as "path=value" lines, so two records compare whole.
struct Dump {
  std::string prefix;
  // Borrowed, not owned: nested dumps write to the same stream, so the lines come out in the order
  // Fields visits the members.
  std::ostringstream* out;
  template <class T>
  void operator()(const char* key, T& v, TableRange = {}) {
    // The order of the cases matters. A member that has a Fields of its own is walked first, so
    // its lines read "outer.inner=value"; then comes anything with x, y and z; the rest must be
    // printable with <<.
    if constexpr (requires(T& t, Dump& d) { Fields(t, d); }) {
      Dump child{prefix + key + ".", out};
      Fields(v, child);
    } else if constexpr (requires { v.x; v.y; v.z; }) {
      *out << prefix << key << "=" << v.x << "," << v.y << "," << v.z << "\n";
    } else {
      *out << prefix << key << "=" << v << "\n";
    }
  }
  // A dump checks no ranges and reads no input, so it reports success throughout and drops any
  // message.
  bool ok() const { return true; }
  void Fail(const char*, const std::string&) {}
};

// Takes the record by value because the visitor needs non-const members; a const table can then be
// dumped without being touched.
template <class T> std::string Members(T record) {
  std::ostringstream out;
  // Nine significant digits tell any two different floats apart, so equal text means equal values.
  out.precision(9);
  Dump d{"", &out};
  Fields(record, d);
  return out.str();
}

TEST(ZombieTables, TheShippedTableIsWhatAZombiePlaysWithByDefault) {
  // Read from beside the test binary, where the build puts them as it does for the game.
  std::string error;
  ASSERT_TRUE(LoadGameTables(&error)) << error;
  const ZombieTable& shipped = CurrentGameTables()->zombies;
  // A zombie built without the table (tests, tools) behaves as the arena's do.
  EXPECT_EQ(Members(shipped.tuning), Members(ZombieTuning{}));
  EXPECT_EQ(Members(shipped), Members(ZombieTable{}));
  // Two empty dumps would compare equal too; the length proves that the comparisons above had
  // something to compare.
  EXPECT_GT(Members(shipped).size(), 400u) << "every member was visited";
  const Enemy plain;
  EXPECT_EQ(shipped.fields.pathUpdateFrequency, plain.pathUpdateFrequency);
  EXPECT_EQ(shipped.fields.maxDestinationValue, plain.maxDestinationValue);
  EXPECT_EQ(shipped.fields.SlowTime, plain.SlowTime);
  EXPECT_EQ(shipped.fields.agentRadius, ZombieLayers{}.agentRadius);
}

TEST(ZombieTables, VoicesAreRegisteredAudibleAndDistinct) {
  RegisterZombieAssets();
  std::vector<std::string> names;
  for (int i = 1; i <= 4; ++i) names.push_back("zombie_growl_" + std::to_string(i));
  for (int i = 1; i <= 3; ++i) names.push_back("zombie_scream_quiet_" + std::to_string(i));
  for (int i = 1; i <= 3; ++i) names.push_back("zombie_grunt_" + std::to_string(i));
  names.push_back("zombie_scream_loud");
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    const AudioClip* c = AudioClips::Get(n);
    // Stops the test here, because the checks below dereference the clip.
    ASSERT_NE(c, nullptr);
    EXPECT_GT(c->length(), 0.3f);
    EXPECT_LT(c->length(), 3.0f);
    EXPECT_GT(c->rms(), 0.01f);
  }
  EXPECT_NE(AudioClips::Get("zombie_growl_1")->data(), AudioClips::Get("zombie_growl_2")->data());
  EXPECT_GT(AudioClips::Get("zombie_scream_loud")->peak(), AudioClips::Get("zombie_scream_quiet_1")->peak())
      << "the entry scream is the loud one";
}

class ZombieBlood : public SceneTest {};

TEST_F(ZombieBlood, SpraysOnceAndCoversRatherThanGlows) {
  RegisterZombieAssets();
  const ParticleSettings* blood = ParticlePresets::Get("blood");
  ASSERT_NE(blood, nullptr);
  SceneObject* o = scene->CreateObject("Hit");
  auto* ps = o->AddComponent<ParticleSystem>();
  ASSERT_TRUE(ps->ApplyPreset("blood"));
  ps->Play();
  EXPECT_FALSE(ps->loop);
  EXPECT_FALSE(ps->additive);
  EXPECT_GT(ps->gravity, 0) << "falls";
  Step(6);
  EXPECT_GT(ps->particleCount(), 0);
  // A particle born at the very end of the burst can live for lifetimeMax more, so the sum covers
  // the last one; the extra 0.1 s absorbs the step size.
  StepSeconds(ps->duration + ps->lifetimeMax + 0.1f);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0) << "all gone after the burst";
}

}  // namespace
}  // namespace gh::test
