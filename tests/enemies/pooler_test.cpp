// The game scene's pools: sizes and fill order on the first frame, Get, GetLooped and Release,
// and the audio ring the pooler hands out.
#include <string>
#include <vector>

#include "SceneTest.h"
#include "enemies/MyPooler.h"
#include "platform/audio/Audio.h"
#include "platform/core/Trace.h"
#include "player/ActionSounds.h"

namespace gh::test {
namespace {

class PoolerTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    audio = scene->CreateObject("AudioManager")->AddComponent<AudioManagerService>();
    SceneObject* o = scene->CreateObject("Pooler");
    o->SetActive(false);  // wired before its creation, as the scene builder does
    pooler = o->AddComponent<MyPooler>();
    pooler->audioService = audio;
    for (int k = 0; k < kPoolKinds; ++k)
      pooler->templates[static_cast<std::size_t>(k)] = [this, k](Scene& s, int i) {
        if (filled.empty() || filled.back() != k) filled.push_back(k);
        if (audio->ringCount() > 0) audioBeforePools = true;
        return s.CreateObject(std::string(MyPooler::PoolName(static_cast<PoolKind>(k))) + std::to_string(i));
      };
    o->SetActive(true);
  }
  MyPooler* pooler = nullptr;
  AudioManagerService* audio = nullptr;
  std::vector<int> filled;
  bool audioBeforePools = false;
};

TEST_F(PoolerTest, TheFirstFrameFillsEveryPoolInOrderThenTheAudioRing) {
  EXPECT_EQ(MyPooler::Instance, pooler);
  EXPECT_EQ(pooler->_BulletPool->PooledObjects.size(), 0u) << "nothing is made before the first frame";
  Step();
  ASSERT_EQ(filled.size(), static_cast<std::size_t>(kPoolKinds));
  for (int k = 0; k < kPoolKinds; ++k) {
    SCOPED_TRACE(MyPooler::PoolName(static_cast<PoolKind>(k)));
    EXPECT_EQ(filled[static_cast<std::size_t>(k)], k);
    const CustomPooler* pool = pooler->Pool(static_cast<PoolKind>(k));
    EXPECT_EQ(static_cast<int>(pool->PooledObjects.size()), MyPooler::kCopies[static_cast<std::size_t>(k)]);
    EXPECT_EQ(pool->ActiveCount(), 0) << "copies are stored idle";
  }
  EXPECT_EQ(pooler->_BulletPool->PooledObjects.size(), 45u);
  EXPECT_EQ(pooler->_BloodDecalPool->PooledObjects.size(), 30u);
  EXPECT_FALSE(audioBeforePools);
  EXPECT_EQ(audio->ringCount(), 60);
  AudioSource* first = pooler->GetAudio();
  EXPECT_EQ(first, audio->ringSource(0));
  for (int i = 1; i < 60; ++i) pooler->GetAudio();
  EXPECT_EQ(pooler->GetAudio(), first) << "the ring wraps";
  // A second pooler gives way to the first.
  SceneObject* other = scene->CreateObject("Pooler2");
  other->AddComponent<MyPooler>();
  Step();
  EXPECT_EQ(MyPooler::Instance, pooler);
}

TEST_F(PoolerTest, AFullBulletPoolAnswersNoneAndTheSkipIsTraced) {
  std::vector<std::string> lines;
  Trace::CaptureTo(&lines);
  Step();
  CustomPooler* bullets = pooler->_BulletPool;
  for (int i = 0; i < 45; ++i) {
    SceneObject* b = bullets->Get();
    ASSERT_NE(b, nullptr) << i;
    EXPECT_EQ(b, bullets->PooledObjects[static_cast<std::size_t>(i)]) << "the first idle one, in list order";
    b->SetActive(true);
  }
  EXPECT_EQ(bullets->Get(), nullptr);
  Trace::CaptureTo(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"event\":\"effect_skipped\",\"pool\":\"_BulletPool\""), std::string::npos) << lines[0];
  // Release, then Get: the released one when it is the first idle one in list order.
  SceneObject* seventh = bullets->PooledObjects[7];
  SceneObject* third = bullets->PooledObjects[3];
  bullets->Release(seventh);
  EXPECT_FALSE(seventh->activeSelf());
  EXPECT_EQ(bullets->Get(), seventh);
  bullets->Release(third);
  EXPECT_EQ(bullets->Get(), third) << "the earlier of two idle ones";
}

TEST_F(PoolerTest, GetLoopedWrapsAndHandsOutObjectsStillInUse) {
  Step();
  CustomPooler* decals = pooler->_BloodDecalPool;
  ASSERT_EQ(decals->PooledObjects.size(), 30u);
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 30; ++i) {
      SceneObject* d = decals->GetLooped();
      EXPECT_EQ(d, decals->PooledObjects[static_cast<std::size_t>(i)]) << "round " << round << ", call " << i;
      d->SetActive(true);  // still shown when the ring comes round again
    }
  EXPECT_EQ(decals->ActiveCount(), 30);
  EXPECT_EQ(decals->loopId, 29);
  // A pool with no template is empty: both ways of asking answer none.
  EXPECT_EQ(pooler->templates.size(), static_cast<std::size_t>(kPoolKinds));
  CustomPooler* empty = scene->CreateObject("Empty")->AddComponent<CustomPooler>();
  EXPECT_EQ(empty->Get(), nullptr);
  EXPECT_EQ(empty->GetLooped(), nullptr);
}

}  // namespace
}  // namespace gh::test
