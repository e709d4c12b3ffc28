// Action sounds: the audio service's ring of sources, its pitch rule and clean-up, and the
// sound hooks on the real arms controller.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "SceneTest.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/render/Camera.h"
#include "player/ActionSounds.h"
#include "player/ArmsController.h"
#include "player/ArmsRig.h"
#include "player/CharacterAnimationEvents.h"

namespace {
// Only the frame thread counts: the clip library synthesises on a worker of its own.
thread_local bool g_counting = false;
std::atomic<long> g_allocations{0};
void* Allocate(std::size_t n) {
  if (g_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace gh::test {
namespace {

constexpr float kDt = 1.0f / 120.0f;

const AudioClip* Clip(const char* name) {
  const AudioClip* c = AudioClips::Get(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// Stands in for the equipped weapon: each getter gives its own library clip.
class Gun : public WeaponSounds {
 public:
  const AudioClip* fire = Clip("grenade_launch");
  int fireAsked = 0;
  const AudioClip* GetAudioClipHolster() const override { return Clip("holster"); }
  const AudioClip* GetAudioClipUnholster() const override { return Clip("unholster"); }
  const AudioClip* GetAudioClipReload() const override { return Clip("reload"); }
  const AudioClip* GetAudioClipReloadEmpty() const override { return Clip("reload_empty"); }
  const AudioClip* GetAudioClipReloadOpen() const override { return Clip("reload_open"); }
  const AudioClip* GetAudioClipReloadInsert() const override { return Clip("reload_insert"); }
  const AudioClip* GetAudioClipReloadClose() const override { return Clip("reload_close"); }
  const AudioClip* GetAudioClipFire() override {
    ++fireAsked;
    return fire;
  }
  const AudioClip* GetAudioClipFireEmpty() const override { return Clip("dry_click"); }
  const AudioClip* GetAudioClipBoltAction() const override { return Clip("bolt_action"); }
};

class Player : public CharacterSounds {
 public:
  Gun gun;
  bool armed = true;
  std::vector<const AudioClip*> throws{Clip("grenade_throw")};
  std::vector<const AudioClip*> melee{Clip("melee")};
  std::span<const AudioClip* const> GetAudioClipsGrenadeThrow() const override { return throws; }
  std::span<const AudioClip* const> GetAudioClipsMelee() const override { return melee; }
  WeaponSounds* GetEquippedWeaponSounds() override { return armed ? &gun : nullptr; }
};

class SoundsTest : public SceneTest {
 protected:
  AudioManagerService* Service(int ring = 60) {
    SceneObject* cam = scene->CreateObject("MainCamera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition(Vec3(3, 2, 1));
    cam->AddComponent<Camera>();
    auto* s = scene->CreateObject("AudioManager")->AddComponent<AudioManagerService>();
    s->ringSize = ring;
    s->character = &player;
    Step(1, kDt);
    return s;
  }
  // The ring sources playing now.
  std::vector<const AudioClip*> Playing(AudioManagerService* s) {
    std::vector<const AudioClip*> out;
    for (int i = 0; i < s->ringCount(); ++i)
      if (s->ringSource(i)->object()->activeSelf() && s->ringSource(i)->isPlaying()) out.push_back(s->ringSource(i)->clip());
    return out;
  }
  Player player;
};

TEST_F(SoundsTest, TheRingIsFilledAtStartAndHandedOutInTurnWithoutAllocating) {
  AudioManagerService* s = Service();
  ASSERT_EQ(s->ringCount(), 60);
  for (int i = 0; i < 60; ++i) EXPECT_FALSE(s->ringSource(i)->object()->activeSelf()) << i;
  std::vector<AudioSource*> order;
  for (int i = 0; i < 61; ++i) order.push_back(s->GetAudio());
  EXPECT_EQ(order[0], s->ringSource(0));
  EXPECT_EQ(order[59], s->ringSource(59));
  EXPECT_EQ(order[60], s->ringSource(0)) << "wraps to the first";

  // A played sound sits at the main camera.
  const AudioClip* shot = Clip("grenade_launch");
  s->PlayOneShot(shot, {});
  AudioSource* used = s->ringSource(1);
  EXPECT_TRUE(used->object()->activeSelf());
  EXPECT_EQ(used->clip(), shot);
  EXPECT_EQ(used->transform().position(), Vec3(3, 2, 1));

  // Steady play: shots, delayed sounds, the frames that start and clean them, all off the heap.
  AudioSettings settings;
  for (int i = 0; i < 100; ++i) {  // warm up: every source and voice used once
    s->PlayOneShot(shot, settings);
    s->PlayOneShotDelayed(shot, settings, 0.05f);
    Step(1, kDt);
  }
  g_allocations = 0;
  g_counting = true;
  for (int i = 0; i < 300; ++i) {
    s->PlayOneShot(shot, settings);
    s->PlayOneShotDelayed(shot, settings, 0.05f);
    Step(1, kDt);
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
}

TEST_F(SoundsTest, MarkedVolumeCarriesThePitchOtherRequestsPlayAtPitchOne) {
  AudioManagerService* s = Service(1);  // one source: every request lands on it
  AudioSource* src = s->ringSource(0);
  const AudioClip* reload = Clip("reload");
  struct Case {
    float volume, spatialBlend;
    float pitch;
  } cases[] = {
      {0.999f, 1.3f, 1.3f},  // the reload sound at the weapon's reload speed
      {1.0f, 0.0f, 1.0f},    // the next sound on that source is not sped up
      {0.999f, 0.7f, 0.7f},
      {0.999f, 0.0f, 1.0f},  // no speed given: plain pitch
      {0.5f, 1.3f, 1.0f},    // only the marked volume turns spatialBlend into pitch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " " << c.spatialBlend);
    s->PlayOneShot(reload, {false, c.volume, c.spatialBlend});
    EXPECT_FLOAT_EQ(src->pitch(), c.pitch);
    EXPECT_FLOAT_EQ(src->volume(), c.volume);
    EXPECT_TRUE(src->isPlaying());
  }
}

TEST_F(SoundsTest, CleanUpReturnsFinishedSourcesAndDelayedSoundsWaitGameTime) {
  AudioManagerService* s = Service(4);
  const AudioClip* click = Clip("dry_click");
  s->PlayOneShot(click, {true, 1, 0});
  s->PlayOneShot(click, {false, 1, 0});
  StepSeconds(click->length() + 0.1f, kDt);
  EXPECT_FALSE(s->ringSource(0)->object()->activeSelf()) << "cleaned up once finished";
  EXPECT_TRUE(s->ringSource(1)->object()->activeSelf()) << "kept without clean-up";

  const AudioClip* bolt = Clip("bolt_action");
  s->PlayOneShotDelayed(bolt, {}, 0.3f);
  StepSeconds(0.25f, kDt);
  EXPECT_TRUE(Playing(s).empty());
  Time::SetTimeScale(0);  // frozen: the wait holds
  StepSeconds(1.0f, kDt);
  EXPECT_TRUE(Playing(s).empty());
  Time::SetTimeScale(1);
  StepSeconds(0.1f, kDt);
  ASSERT_EQ(Playing(s).size(), 1u);
  EXPECT_EQ(Playing(s)[0], bolt);
  // A request for no sound is ignored.
  s->PlayOneShot(nullptr, {});
  s->PlayOneShotDelayed(nullptr, {}, 0.1f);
  EXPECT_EQ(s->pendingCount(), 0);
}

TEST_F(SoundsTest, SoundHooksPlayTheEquippedWeaponsSoundAtEveryEntryOfTheirState) {
  AudioManagerService* s = Service();
  SceneObject* head = scene->CreateObject("Head");
  ArmsRig rig = BuildArmsRig(*scene, head, TestRifleAnimation(), 15);
  rig.events->audio = s;
  Step(2, kDt);
  const int overlay = rig.animator->GetLayerIndex(ArmsLayers::Overlay);

  struct Case {
    const char* state;
    std::string_view layer;
    const char* clip;  // nullptr: no sound
  } cases[] = {
      {"Fire", ArmsLayers::Overlay, "grenade_launch"},
      {"Fire Empty", ArmsLayers::Overlay, "dry_click"},
      {"Unholster", ArmsLayers::Holster, "unholster"},
      {"Inspect", ArmsLayers::Actions, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    rig.animator->Play(c.state, rig.animator->GetLayerIndex(c.layer));
    Step(2, kDt);
    const auto now = Playing(s);
    if (!c.clip) {
      EXPECT_TRUE(now.empty());
    } else {
      ASSERT_EQ(now.size(), 1u);
      EXPECT_EQ(now[0], Clip(c.clip));
    }
    StepSeconds(3.5f, kDt);  // everything played out and cleaned up
  }

  // Repeated shots: a sound for each, and the fire clip is asked for anew each time (a muzzle
  // change shows on the next shot).
  player.gun.fireAsked = 0;
  for (int i = 0; i < 3; ++i) {
    if (i == 2) player.gun.fire = Clip("rocket_launch");
    rig.animator->CrossFade("Fire", 0.05f, overlay);
    Step(12, kDt);
  }
  EXPECT_EQ(player.gun.fireAsked, 3);
  const auto shots = Playing(s);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[2], Clip("rocket_launch"));

  // The throw's sound waits its delay; without a weapon in hand nothing plays at all.
  StepSeconds(2.0f, kDt);
  rig.animator->Play("Grenade Throw", rig.animator->GetLayerIndex(ArmsLayers::ArmLeft));
  Step(2, kDt);
  EXPECT_TRUE(Playing(s).empty());
  StepSeconds(TestRifleAnimation().grenadeThrow.soundDelay, kDt);
  ASSERT_EQ(Playing(s).size(), 1u);
  EXPECT_EQ(Playing(s)[0], Clip("grenade_throw"));
  StepSeconds(2.0f, kDt);
  player.armed = false;
  rig.animator->Play("Fire", overlay);
  Step(2, kDt);
  EXPECT_TRUE(Playing(s).empty());
}

}  // namespace
}  // namespace gh::test
