// Audio sources, one-shots, the listener and the device boundary, driven by the headless frame loop
// with the real null device; and the synthesised clip library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipSynth.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"

namespace gh::test {
namespace {

// The handles' side of the service stays with the handles.
template <class A>
concept HandleBlockReachable = requires(A& a) { a.CreateSource(nullptr); } || requires(A& a) { a.source(0); } ||
                               requires(A& a) { a.Play(0); } || requires(A& a) { a.AddListener(nullptr); };
static_assert(!HandleBlockReachable<Audio>);

constexpr float kDt = 1.0f / 60.0f;

std::unique_ptr<AudioClip> Tone(const char* name, float seconds, double amplitude = 8000) {
  std::vector<int16_t> pcm(static_cast<std::size_t>(seconds * AudioClip::kFrequency));
  for (std::size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(amplitude * std::sin(0.0627 * static_cast<double>(i)));
  return std::make_unique<AudioClip>(name, std::move(pcm));
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Time::SetTimeScale(1.0f);
    Engine::services().audio().SetDevice(nullptr);
    scene = &SceneManager::LoadNow(-1);
  }
  void TearDown() override {
    Engine::Reset();
    Engine::services().audio().SetDevice(nullptr);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) Engine::Frame(kDt);
  }
  void StepSeconds(float s) { Step(static_cast<int>(std::lround(s / kDt))); }
  // Frames until the source stops, times the frame time.
  float SecondsPlaying(AudioSource* s, int limit = 2000) {
    int frames = 0;
    while (s->isPlaying() && frames < limit) {
      Step();
      ++frames;
    }
    return static_cast<float>(frames) * kDt;
  }
  AudioSource* MakeSource(const char* name, Vec3 at = Vec3(0)) {
    SceneObject* o = scene->CreateObject(name);
    o->transform().SetPosition(at);
    return o->AddComponent<AudioSource>();
  }
  Scene* scene = nullptr;
};

class PitchedPlayback : public AudioTest, public ::testing::WithParamInterface<float> {};

TEST_P(PitchedPlayback, PlaysForTheClipLengthOverPitchThenStops) {
  const float pitch = GetParam();
  auto clip = Tone("tone", 0.6f);
  AudioSource* s = MakeSource("Voice");
  s->SetClip(clip.get());
  s->SetPitch(pitch);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_TRUE(s->isPlaying()) << "at once, without waiting for a frame";
  EXPECT_NEAR(SecondsPlaying(s), 0.6f / pitch, kDt + 1e-4f);
  EXPECT_EQ(Engine::services().audio().playingVoices(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pitches, PitchedPlayback, ::testing::Values(1.0f, 2.0f, 0.8f, 1.25f),
                         [](const auto& testParam) { return std::string("x").append(std::to_string(static_cast<int>(testParam.param * 100))); });

TEST_F(AudioTest, LoopsUntilStoppedAndRestartsOnPlay) {
  auto clip = Tone("hum", 0.2f);
  AudioSource* s = MakeSource("Beam");
  s->SetClip(clip.get());
  s->SetLoop(true);
  s->Play();
  StepSeconds(1.1f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_LT(s->time(), 0.2f);
  EXPECT_NEAR(s->time(), std::fmod(1.1f, 0.2f), kDt);
  s->SetLoop(false);
  s->Play();
  EXPECT_EQ(s->time(), 0.0f) << "Play restarts";
  Step(3);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  Step();
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, SourcesStopWhenSwitchedOffAndDoNotPlayWhileOff) {
  auto clip = Tone("growl", 1.0f);
  AudioSource* s = MakeSource("Zombie");
  s->SetClip(clip.get());
  s->Play();
  Step();
  s->object()->SetActive(false);
  EXPECT_FALSE(s->isPlaying()) << "its object deactivated";
  s->Play();
  s->PlayOneShot(clip.get());
  EXPECT_FALSE(s->isPlaying());
  s->object()->SetActive(true);
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying()) << "the component disabled";
  s->SetEnabled(true);
  EXPECT_FALSE(s->isPlaying());

  // No clip: nothing. Play on enable when asked to.
  AudioSource* empty = MakeSource("Empty");
  empty->Play();
  empty->PlayOneShot(nullptr);
  EXPECT_FALSE(empty->isPlaying());
  SceneObject* door = scene->CreateObject("Door");
  door->SetActive(false);
  auto* creak = door->AddComponent<AudioSource>();
  creak->SetClip(clip.get());
  creak->playOnAwake = true;
  door->SetActive(true);
  EXPECT_TRUE(creak->isPlaying());
}

TEST_F(AudioTest, OneShotOnAPooledSourcePlaysWhileAnotherPlays) {
  auto longClip = Tone("scream", 1.0f);
  auto shortClip = Tone("click", 0.3f);
  // A ring of pooled sources, as the one-shot pool hands them out.
  std::vector<AudioSource*> ring;
  for (int i = 0; i < 6; ++i) ring.push_back(MakeSource("PooledAudio"));
  int cursor = -1;
  auto next = [&] { return ring[static_cast<std::size_t>(cursor = (cursor + 1) % 6)]; };

  AudioSource* a = next();
  a->SetVolume(0.999f);
  a->PlayOneShot(longClip.get(), 1);
  StepSeconds(0.1f);
  AudioSource* b = next();
  b->PlayOneShot(shortClip.get(), 0.5f);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  EXPECT_EQ(Engine::services().audio().playingVoices(), 2);
  StepSeconds(0.4f);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_FALSE(b->isPlaying());
  StepSeconds(0.6f);
  EXPECT_FALSE(a->isPlaying());

  // On one source: a looping clip and one-shots over it; Stop ends them all.
  AudioSource* c = next();
  c->SetClip(longClip.get());
  c->SetLoop(true);
  c->Play();
  c->PlayOneShot(shortClip.get());
  c->PlayOneShot(shortClip.get());
  EXPECT_EQ(Engine::services().audio().playingVoices(), 3);
  StepSeconds(0.5f);
  EXPECT_TRUE(c->isPlaying()) << "the loop goes on after the one-shots";
  EXPECT_EQ(Engine::services().audio().playingVoices(), 1);
  c->PlayOneShot(shortClip.get());
  c->Stop();
  EXPECT_FALSE(c->isPlaying());
  EXPECT_EQ(Engine::services().audio().playingVoices(), 0);
}

TEST_F(AudioTest, SoundRunsOnWhileTheGameIsFrozen) {
  auto clip = Tone("death", 0.5f);
  AudioSource* s = MakeSource("Death");
  s->SetClip(clip.get());
  Time::SetTimeScale(0);
  s->Play();
  EXPECT_NEAR(SecondsPlaying(s), 0.5f, kDt + 1e-4f);
}

TEST_F(AudioTest, PastTheVoiceLimitTheOldestOneShotIsCutNeverALoop) {
  auto clip = Tone("shot", 2.0f);
  AudioSource* ambience = MakeSource("Ambience");
  ambience->SetClip(clip.get());
  ambience->SetLoop(true);
  ambience->Play();
  AudioSource* gun = MakeSource("Gun");
  AudioSource* late = MakeSource("Late");
  for (int i = 0; i < Audio::kMaxPlaying + 20; ++i) gun->PlayOneShot(clip.get());
  EXPECT_EQ(Engine::services().audio().playingVoices(), Audio::kMaxPlaying);
  late->PlayOneShot(clip.get());
  EXPECT_TRUE(late->isPlaying());
  EXPECT_TRUE(ambience->isPlaying());
  StepSeconds(2.1f);
  EXPECT_FALSE(gun->isPlaying());
  EXPECT_TRUE(ambience->isPlaying());
  EXPECT_EQ(Engine::services().audio().playingVoices(), 1);
}

// Which sound a full set of voices gives up must not depend on where voices sit or how often
// they were reused: always the one-shot that has played longest, after many stops and restarts.
TEST_F(AudioTest, AFullSetOfVoicesGivesUpTheLongestPlayingOneShotAfterManyRestarts) {
  auto clip = Tone("long", 10.0f);
  std::vector<AudioSource*> first;
  for (int i = 0; i < Audio::kMaxPlaying; ++i) {
    first.push_back(MakeSource(("S" + std::to_string(i)).c_str()));
    first.back()->PlayOneShot(clip.get());
  }
  // The even ones start again, round after round: the odd ones are now the oldest, in order.
  for (int round = 0; round < 4; ++round)
    for (int i = 0; i < Audio::kMaxPlaying; i += 2) {
      first[static_cast<std::size_t>(i)]->Stop();
      first[static_cast<std::size_t>(i)]->PlayOneShot(clip.get());
    }
  ASSERT_EQ(Engine::services().audio().playingVoices(), Audio::kMaxPlaying);
  const int newcomers = 40;
  for (int k = 0; k < newcomers; ++k) {
    AudioSource* n = MakeSource(("N" + std::to_string(k)).c_str());
    n->PlayOneShot(clip.get());
    ASSERT_TRUE(n->isPlaying()) << k;
  }
  // A cut source plays on in silence (its sound's time still runs) but holds no voice: stopping
  // it frees none.
  Audio& audio = Engine::services().audio();
  for (int i = 0; i < Audio::kMaxPlaying; ++i) {
    const bool cut = i % 2 == 1 && i < 2 * newcomers;
    AudioSource* s = first[static_cast<std::size_t>(i)];
    EXPECT_TRUE(s->isPlaying()) << "S" << i;
    const int before = audio.playingVoices();
    s->Stop();
    EXPECT_EQ(audio.playingVoices() == before - 1, !cut) << "S" << i;
    EXPECT_FALSE(s->isPlaying()) << "S" << i;
  }
}

// More sources than voices, each starting its next sound as soon as the last one ends (a crowd of
// zombies growling): a sound cut for a newer one leaves its source waiting as long as if it had
// played, so the crowd does not cut a sound every frame and no sound is cut young.
TEST_F(AudioTest, ACrowdPastTheVoiceLimitWaitsOutItsCutSoundsInsteadOfRestartingThem) {
  Audio& audio = Engine::services().audio();
  const float lengths[] = {1.2f, 1.4f, 1.7f, 1.9f};
  std::vector<std::unique_ptr<AudioClip>> clips;
  for (float l : lengths) clips.push_back(Tone("growl", l));
  constexpr int kCrowd = Audio::kMaxPlaying + 144;
  std::vector<AudioSource*> crowd;
  std::vector<int> starts(kCrowd, 0);
  for (int i = 0; i < kCrowd; ++i) {
    crowd.push_back(MakeSource("Zombie"));
    crowd.back()->SetPitch(0.9f + 0.2f * static_cast<float>(i % 5) / 4.0f);
  }
  // How long each source was silent between its sounds and how many times it started.
  auto growl = [&](int i) {
    AudioSource* z = crowd[static_cast<std::size_t>(i)];
    if (z->isPlaying()) return false;
    z->PlayOneShot(clips[static_cast<std::size_t>(i) % clips.size()].get());
    ++starts[static_cast<std::size_t>(i)];
    return true;
  };
  for (int i = 0; i < kCrowd; ++i) growl(i);
  EXPECT_EQ(audio.playingVoices(), Audio::kMaxPlaying);
  for (int i = 0; i < kCrowd; ++i) EXPECT_TRUE(crowd[static_cast<std::size_t>(i)]->isPlaying()) << i;

  const int frames = static_cast<int>(10.0f / kDt);
  int mostInAFrame = 0;
  for (int f = 0; f < frames; ++f) {
    Step();
    int started = 0;
    for (int i = 0; i < kCrowd; ++i) started += growl(i) ? 1 : 0;
    mostInAFrame = std::max(mostInAFrame, started);
    ASSERT_LE(audio.playingVoices(), Audio::kMaxPlaying);
  }
  // Each source starts about once per sound (10 s over 1.1 to 2.1 s a sound), never every frame.
  for (int i = 0; i < kCrowd; ++i) {
    const float seconds = lengths[static_cast<std::size_t>(i) % clips.size()] / crowd[static_cast<std::size_t>(i)]->pitch();
    EXPECT_LE(starts[static_cast<std::size_t>(i)], static_cast<int>(10.0f / seconds) + 2) << i;
  }
  // The starts of a frame are those whose sound just ended, not the whole overflow.
  EXPECT_LT(mostInAFrame, kCrowd - Audio::kMaxPlaying);
  // Every voice is taken and the crowd's sounds still end when their time is up.
  EXPECT_EQ(audio.playingVoices(), Audio::kMaxPlaying);
  for (AudioSource* z : crowd) z->SetPitch(1);
  StepSeconds(2.5f);
  EXPECT_EQ(audio.playingVoices(), 0);
  for (int i = 0; i < kCrowd; ++i) EXPECT_FALSE(crowd[static_cast<std::size_t>(i)]->isPlaying()) << i;
}

// A cut clip's time runs on where it would have played: at the source's pitch, held by an app
// pause, over when it would have ended or when the source is played again.
TEST_F(AudioTest, ACutClipKeepsItsTimeUntilItWouldHaveEnded) {
  auto line = Tone("line", 1.0f), filler = Tone("filler", 5.0f);
  AudioSource* voice = MakeSource("Voice");
  voice->SetClip(line.get());
  voice->SetPitch(2);  // half a second of play
  voice->Play();
  AudioSource* crowd = MakeSource("Crowd");
  for (int i = 0; i < Audio::kMaxPlaying; ++i) crowd->PlayOneShot(filler.get());
  ASSERT_EQ(Engine::services().audio().playingVoices(), Audio::kMaxPlaying);
  EXPECT_TRUE(voice->isPlaying()) << "cut, but its time has not run out";
  EXPECT_TRUE(voice->isVirtual());
  StepSeconds(0.2f);
  EXPECT_NEAR(voice->time(), 0.4f, 2 * kDt * 2);
  Engine::SendAppPause(true);
  StepSeconds(1.0f);
  EXPECT_TRUE(voice->isPlaying()) << "a pause holds it";
  Engine::SendAppPause(false);
  EXPECT_NEAR(SecondsPlaying(voice), 0.3f, 2 * kDt);
  EXPECT_EQ(Engine::services().audio().playingVoices(), Audio::kMaxPlaying) << "the cut clip never took a voice back";

  // Played again, the source starts afresh in the oldest one-shot's voice (first in line for the
  // device's voices, to show it holds one).
  voice->SetPriority(0);
  voice->Play();
  StepSeconds(0.1f);
  EXPECT_NEAR(voice->time(), 0.2f, 2 * kDt * 2);
  EXPECT_FALSE(voice->isVirtual());
}

TEST_F(AudioTest, SourcesDieWithTheirSceneAndTheServiceOutlivesIt) {
  auto clip = Tone("quake", 3.0f);
  AudioSource* s = MakeSource("Quake");
  s->SetClip(clip.get());
  s->SetLoop(true);
  s->Play();
  Step();
  SceneManager::LoadNow(-1);
  EXPECT_EQ(Engine::services().audio().playingVoices(), 0);
  const auto& services = Engine::services().all();
  EXPECT_NE(std::find(services.begin(), services.end(), &Engine::services().audio()), services.end());
}

// Stands in for the sound card, which the tests cannot open: records what the service sends.
class RecordingDevice : public AudioDevice {
 public:
  struct V {
    const AudioClip* clip = nullptr;
    float gain = -1, pitch = -1, blend = -1, from = -1;
    Vec3 position{0};
    bool loop = false, playing = false, paused = false;
    int plays = 0;
  };
  std::vector<V> voices;
  Vec3 listenerPosition{-1};
  int frames = 0;
  const char* name() const override { return "recording"; }
  int CreateVoice() override {
    voices.emplace_back();
    return static_cast<int>(voices.size() - 1);
  }
  void DestroyVoice(int) override {}
  void SetClip(int v, const AudioClip& c) override { voices[static_cast<std::size_t>(v)].clip = &c; }
  void SetGain(int v, float g) override { voices[static_cast<std::size_t>(v)].gain = g; }
  void SetPitch(int v, float p) override { voices[static_cast<std::size_t>(v)].pitch = p; }
  void SetLoop(int v, bool l) override { voices[static_cast<std::size_t>(v)].loop = l; }
  void SetSpatial(int v, Vec3 p, float blend) override {
    voices[static_cast<std::size_t>(v)].position = p;
    voices[static_cast<std::size_t>(v)].blend = blend;
  }
  void Play(int v, float from) override {
    voices[static_cast<std::size_t>(v)].from = from;
    voices[static_cast<std::size_t>(v)].playing = true;
    ++voices[static_cast<std::size_t>(v)].plays;
  }
  void Stop(int v) override { voices[static_cast<std::size_t>(v)].playing = false; }
  void SetPaused(bool) override {}
  void SetListener(Vec3 p, Quat) override { listenerPosition = p; }
  void EndFrame() override { ++frames; }
  const V* Playing() const {
    for (const V& v : voices)
      if (v.playing) return &v;
    return nullptr;
  }
};

TEST_F(AudioTest, TheDeviceHearsClipGainPitchPositionAndListener) {
  auto owned = std::make_unique<RecordingDevice>();
  RecordingDevice* dev = owned.get();
  Engine::services().audio().SetDevice(std::move(owned));
  ASSERT_EQ(static_cast<int>(dev->voices.size()), Audio::kRealVoices);

  SceneObject* cam = scene->CreateObject("Main Camera");
  cam->transform().SetPosition({0, 1.7f, 0});
  cam->AddComponent<AudioListener>();
  auto clip = Tone("growl", 0.5f);
  AudioSource* s = MakeSource("Zombie", {5, 0, 0});
  s->SetVolume(0.5f);
  s->SetPitch(1.2f);
  s->SetSpatialBlend(1);
  s->SetDistances(10, 30);  // inside the near distance: no falloff
  s->PlayOneShot(clip.get(), 0.5f);
  EXPECT_EQ(dev->Playing(), nullptr) << "voices are handed out at the end of the frame";
  Step();
  const RecordingDevice::V* v = dev->Playing();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->clip, clip.get());
  EXPECT_FLOAT_EQ(v->gain, 0.25f);
  EXPECT_FLOAT_EQ(v->pitch, 1.2f);
  EXPECT_FLOAT_EQ(v->blend, 1.0f);
  EXPECT_EQ(v->position, Vec3(5, 0, 0));
  s->transform().SetPosition({6, 0, 1});
  Step();
  EXPECT_EQ(v->position, Vec3(6, 0, 1)) << "the voice follows its object";
  EXPECT_EQ(dev->listenerPosition, Vec3(0, 1.7f, 0));
  EXPECT_EQ(Engine::services().audio().listener(), cam->GetComponent<AudioListener>());

  // Muted, it gives its voice up but keeps its clock; unmuted, it picks up where that clock is.
  s->SetMute(true);
  Step();
  EXPECT_EQ(dev->Playing(), nullptr);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_TRUE(s->isVirtual());
  s->SetMute(false);
  Step();
  v = dev->Playing();
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(s->isVirtual());
  EXPECT_NEAR(v->from, 4 * 1.2f * kDt, 1e-4f) << "four frames into the clip at pitch 1.2";
  StepSeconds(0.5f);
  EXPECT_EQ(dev->Playing(), nullptr) << "stopped on the device when its time is up";
  EXPECT_GT(dev->frames, 30);
}

// ---------------------------------------------------------------- falloff, the voice limit, the mix

NullAudioDevice& Null() { return dynamic_cast<NullAudioDevice&>(Engine::services().audio().device()); }

struct FalloffCase {
  const char* name;
  float distance, spatialBlend;
  float heard;  // share of the volume heard
};

const FalloffCase kFalloff[] = {
    {"Close", 0.5f, 1, 1},
    {"AtTheNearDistance", 2, 1, 1},
    {"TwiceAsFarAboutHalf", 4, 1, 0.4565f},  // a straight line would still give 0.91
    {"TenMetres", 10, 1, 0.1304f},
    {"JustInsideTheFarDistance", 24, 1, 0.0036f},
    {"SilentAtTheFarDistance", 25, 1, 0},
    {"SilentBeyond", 60, 1, 0},
    {"FlatIgnoresDistance", 60, 0, 1},
    {"HalfPlacedHalfFaded", 60, 0.5f, 0.5f},
};

class Falloff : public AudioTest, public ::testing::WithParamInterface<FalloffCase> {};

// Heard from the listener (away from the world's origin), as the device is told and as the source reports.
TEST_P(Falloff, GainFallsWithTheDistanceFromTheListener) {
  const FalloffCase& c = GetParam();
  SceneObject* cam = scene->CreateObject("Main Camera");
  const Vec3 ear(30, 1.7f, -40);
  cam->transform().SetPosition(ear);
  cam->AddComponent<AudioListener>();
  auto clip = Tone("groan", 2.0f);
  AudioSource* s = MakeSource("Zombie", ear + glm::normalize(Vec3(3, -1, 4)) * c.distance);
  s->SetVolume(0.8f);
  s->SetSpatialBlend(c.spatialBlend);
  s->SetClip(clip.get());
  s->SetLoop(true);
  s->Play();
  Step();
  EXPECT_NEAR(s->heardVolume(), 0.8f * c.heard, 1e-3f);
  EXPECT_TRUE(s->isPlaying());
  const NullAudioDevice::Voice* v = Null().Find(clip.get());
  if (c.heard > 0) {
    ASSERT_NE(v, nullptr) << "an audible sound holds a voice";
    EXPECT_NEAR(v->gain, 0.8f * c.heard, 1e-3f);
    EXPECT_FALSE(s->isVirtual());
  } else {
    EXPECT_EQ(v, nullptr) << "a silent sound gives its voice up";
    EXPECT_TRUE(s->isVirtual());
  }
}

INSTANTIATE_TEST_SUITE_P(Distances, Falloff, ::testing::ValuesIn(kFalloff), [](const auto& testParam) { return std::string(testParam.param.name); });

TEST(AudioFalloff, RunsDownWithoutAStepFromTheNearToTheFarDistance) {
  float last = 1;
  for (float d = 2; d <= 26; d += 0.25f) {
    const float g = Audio::Falloff(d, 2, 25);
    EXPECT_LE(g, last) << d;
    last = g;
  }
  for (float edge : {2.0f, 25.0f})
    EXPECT_NEAR(Audio::Falloff(edge - 0.01f, 2, 25), Audio::Falloff(edge + 0.01f, 2, 25), 0.01f) << "no step at " << edge;
  EXPECT_EQ(Audio::Falloff(5, 5, 5), 1.0f) << "equal distances: heard up to them";
  EXPECT_EQ(Audio::Falloff(5.1f, 5, 5), 0.0f);
}

TEST_F(AudioTest, AWaveIsACrowdOfTheNearestVoicesPastTheVoiceLimit) {
  SceneObject* cam = scene->CreateObject("Main Camera");
  cam->AddComponent<AudioListener>();
  auto groan = Tone("groan", 1.5f);
  // Sixty zombies in a spiral from 3 m to 23.65 m, all groaning.
  std::vector<AudioSource*> wave;
  for (int i = 0; i < 60; ++i) {
    const float d = 3 + 0.35f * static_cast<float>(i), a = 0.7f * static_cast<float>(i);
    AudioSource* z = MakeSource("Zombie", {d * std::cos(a), 0, d * std::sin(a)});
    z->SetSpatialBlend(1);
    z->SetClip(groan.get());
    z->SetLoop(true);
    z->Play();
    wave.push_back(z);
  }
  // Music, quiet but first in line; a quiet flat sound with no say.
  auto tune = Tone("tune", 4.0f), hum = Tone("hum", 4.0f);
  AudioSource* music = MakeSource("Music");
  music->SetClip(tune.get());
  music->SetVolume(0.05f);
  music->SetPriority(0);
  music->Play();
  AudioSource* buzz = MakeSource("Buzz");
  buzz->SetClip(hum.get());
  buzz->SetVolume(0.01f);
  buzz->Play();
  Step();

  ASSERT_EQ(Engine::services().audio().realVoices(), Audio::kRealVoices);
  EXPECT_EQ(Null().playing(), Audio::kRealVoices);
  EXPECT_EQ(Engine::services().audio().playingVoices(), 62);
  EXPECT_FALSE(music->isVirtual()) << "priority before loudness";
  EXPECT_TRUE(buzz->isVirtual());
  for (int i = 0; i < 60; ++i) {
    EXPECT_TRUE(wave[static_cast<std::size_t>(i)]->isPlaying()) << i;
    EXPECT_EQ(wave[static_cast<std::size_t>(i)]->isVirtual(), i >= Audio::kRealVoices - 1) << "the nearest are heard: " << i;
  }

  // The silent ones keep time; the farthest walks up and is heard from where its clock is.
  StepSeconds(0.5f);
  AudioSource* walker = wave.back();
  EXPECT_NEAR(walker->time(), wave.front()->time(), 1e-5f);
  auto step = Tone("walker", 1.5f);  // its own clip, to find it on the device
  walker->Stop();
  walker->SetClip(step.get());
  walker->Play();
  StepSeconds(0.3f);
  EXPECT_TRUE(walker->isVirtual());
  walker->transform().SetPosition({1, 0, 0});
  Step();
  EXPECT_FALSE(walker->isVirtual());
  const NullAudioDevice::Voice* v = Null().Find(step.get());
  ASSERT_NE(v, nullptr);
  EXPECT_NEAR(v->startedAt, walker->time(), 1e-5f);
  EXPECT_GT(v->startedAt, 0.25f) << "mid-clip, not from the start";
  EXPECT_EQ(Engine::services().audio().realVoices(), Audio::kRealVoices);
  EXPECT_TRUE(wave[static_cast<std::size_t>(Audio::kRealVoices - 2)]->isVirtual()) << "the farthest heard one made room";

  // As the wave dies, the voices come free for the rest.
  for (int i = 0; i < 40; ++i) wave[static_cast<std::size_t>(i)]->Stop();
  Step();
  EXPECT_EQ(Engine::services().audio().realVoices(), 20 + 2) << "nineteen zombies, the walker, the music and the buzz";
  EXPECT_FALSE(buzz->isVirtual());
}

// Zombies shuffling at about the same distance must not trade voices every frame (each trade
// restarts a sound on the device).
TEST_F(AudioTest, ASoundBarelyLouderDoesNotTakeAHeldVoice) {
  auto groan = Tone("groan", 2.0f), late = Tone("late", 2.0f);
  for (int i = 0; i < Audio::kRealVoices; ++i) {
    AudioSource* s = MakeSource("Held");
    s->SetClip(groan.get());
    s->SetVolume(0.5f);
    s->SetLoop(true);
    s->Play();
  }
  Step();
  AudioSource* newcomer = MakeSource("Newcomer");
  newcomer->SetClip(late.get());
  newcomer->SetVolume(0.55f);
  newcomer->SetLoop(true);
  newcomer->Play();
  Step(5);
  EXPECT_TRUE(newcomer->isVirtual()) << "ten per cent louder is not enough";
  newcomer->SetVolume(0.7f);
  Step();
  EXPECT_FALSE(newcomer->isVirtual()) << "forty per cent louder is";
  EXPECT_EQ(Engine::services().audio().realVoices(), Audio::kRealVoices);
}

TEST_F(AudioTest, ALoudCrowdDucksTheMixAndItComesBackSlowly) {
  auto shout = Tone("shout", 3.0f, 30000);
  std::vector<AudioSource*> crowd;
  for (int i = 0; i < 40; ++i) {
    AudioSource* s = MakeSource("Shout");
    s->SetClip(shout.get());
    s->SetLoop(true);
    s->Play();
    crowd.push_back(s);
  }
  Step();
  const float master = Engine::services().audio().masterGain();
  EXPECT_LT(master, 0.2f);
  // The mix as the device plays it sits at the target, not above it and not ducked deeper.
  float power = 0;
  for (const NullAudioDevice::Voice& v : Null().voices())
    if (v.playing) {
      EXPECT_FLOAT_EQ(v.gain, master);
      power += (v.gain * shout->rms()) * (v.gain * shout->rms());
    }
  EXPECT_NEAR(std::sqrt(power), Audio::kMixTarget, 0.01f);
  EXPECT_NEAR(crowd.front()->heardVolume(), master, 1e-5f);

  // One voice alone is not ducked, but the master comes back over about a second, not at once.
  for (std::size_t i = 1; i < crowd.size(); ++i) crowd[i]->Stop();
  crowd.front()->SetVolume(0.3f);
  Step();
  EXPECT_LT(Engine::services().audio().masterGain(), 0.25f);
  StepSeconds(3.0f);
  EXPECT_GT(Engine::services().audio().masterGain(), 0.99f);
  const NullAudioDevice::Voice* v = Null().Find(shout.get());
  ASSERT_NE(v, nullptr);
  EXPECT_NEAR(v->gain, 0.3f * Engine::services().audio().masterGain(), 1e-5f);
}

// Leaving the game (focus lost, minimised, `app_pause on`) reaches the sound through the engine.
TEST_F(AudioTest, LeavingTheGameHoldsEverySoundWhereItIsAndStartsNothingUntilTheReturn) {
  auto wind = Tone("wind", 2.0f), sting = Tone("sting", 0.5f), click = Tone("click", 0.2f);
  AudioSource* ambience = MakeSource("Ambience");
  ambience->SetClip(wind.get());
  ambience->SetLoop(true);
  ambience->Play();
  AudioSource* death = MakeSource("Death");
  death->SetClip(sting.get());
  death->Play();
  StepSeconds(0.2f);
  const float at = ambience->time();

  Engine::SendAppPause(true);
  EXPECT_TRUE(Engine::services().audio().paused());
  EXPECT_TRUE(Null().paused());
  AudioSource* ui = MakeSource("Button");
  ui->SetClip(click.get());
  ui->Play();
  StepSeconds(1.0f);
  EXPECT_FLOAT_EQ(ambience->time(), at) << "the clock holds";
  EXPECT_TRUE(death->isPlaying()) << "held, not ended";
  EXPECT_TRUE(ui->isPlaying());
  EXPECT_EQ(Null().Find(click.get()), nullptr) << "nothing starts during the pause";

  Engine::SendAppPause(false);
  EXPECT_FALSE(Null().paused());
  Step();
  EXPECT_NE(Null().Find(click.get()), nullptr);
  // The sting had 0.3 s left when the pause came.
  EXPECT_NEAR(SecondsPlaying(death), 0.3f - kDt, kDt + 1e-4f);
}

TEST_F(AudioTest, APauseSentBeforeTheServiceListensStillHoldsTheSound) {
  Engine::Reset();  // the audio service is off the engine's list until it is next used
  Engine::SendAppPause(true);
  scene = &SceneManager::LoadNow(-1);
  auto clip = Tone("growl", 0.5f);
  AudioSource* s = MakeSource("Zombie");
  s->SetClip(clip.get());
  s->Play();
  StepSeconds(1.0f);
  EXPECT_TRUE(s->isPlaying());
  Engine::SendAppPause(false);
  EXPECT_NEAR(SecondsPlaying(s), 0.5f, kDt + 1e-4f);
}

// ---------------------------------------------------------------- the clip library

TEST(AudioClipLibrary, EveryClipIsAudibleAndOfSensibleLength) {
  const auto& names = AudioClips::Names();
  EXPECT_GE(names.size(), 50u);
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  for (const std::string& n : names) {
    const AudioClip* c = AudioClips::Get(n);
    ASSERT_NE(c, nullptr) << n;
    EXPECT_EQ(c->name(), n);
    EXPECT_EQ(c->frequency(), AudioClip::kFrequency);
    EXPECT_GT(c->length(), 0.04f) << n;
    EXPECT_LT(c->length(), n.rfind("music_", 0) == 0 || n.rfind("ambience_", 0) == 0 ? 30.0f : 8.0f) << n;
    EXPECT_GT(c->peak(), 0.3f) << n;
    EXPECT_LE(c->peak(), 1.0f) << n;
    EXPECT_GT(c->rms(), 0.01f) << n;
  }
  // The ones the game names by role.
  for (const char* n : {"dry_click", "reload", "bolt_action", "grenade_throw", "explosion_big", "boss_scream", "boss_impact", "door_open",
                        "click", "purchase", "refusal", "countdown", "earthquake", "meteor", "footstep_sand_1",
                        "footstep_concrete_4", "footstep_metal_2", "footstep_wood_3", "gate_slide", "wave_horn", "hit", "kill",
                        "damage_grunt_1", "damage_grunt_3", "death_sting", "heartbeat", "ambience_wind", "music_title"})
    EXPECT_NE(AudioClips::Get(n), nullptr) << n;
}

// Loudness of a stretch of a clip.
float Rms(const AudioClip& c, float from, float to) {
  std::size_t a = static_cast<std::size_t>(from * static_cast<float>(c.frequency()));
  std::size_t b = std::min(c.data().size(), static_cast<std::size_t>(to * static_cast<float>(c.frequency())));
  double sum = 0;
  for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(c.data()[i]) * c.data()[i];
  return b > a ? static_cast<float>(std::sqrt(sum / static_cast<double>(b - a)) / 32767.0) : 0.0f;
}

TEST(AudioClipLibrary, ClipsHaveTheShapeTheirUseNeeds) {
  const AudioClip& boom = *AudioClips::Get("explosion_small");
  EXPECT_GT(Rms(boom, 0, 0.05f), 5 * Rms(boom, boom.length() - 0.1f, boom.length())) << "a blast starts loud and dies";
  const AudioClip& count = *AudioClips::Get("countdown");
  EXPECT_NEAR(count.length(), 6.0f, 0.01f) << "six seconds of count";
  for (int k = 0; k < 5; ++k) {
    float t = static_cast<float>(k);
    EXPECT_GT(Rms(count, t, t + 0.1f), 10 * Rms(count, t + 0.5f, t + 0.9f) + 1e-4f) << "a beep each second";
  }
  EXPECT_LT(AudioClips::Get("click")->length(), 0.1f);
  EXPECT_GT(AudioClips::Get("explosion_big")->length(), 2.5f);
  EXPECT_NE(AudioClips::Get("footstep_sand_1")->data(), AudioClips::Get("footstep_sand_2")->data());
}

// Zero crossings per second over a stretch: how bright it is.
float Crossings(const AudioClip& c, float from, float to) {
  std::size_t a = static_cast<std::size_t>(from * static_cast<float>(c.frequency()));
  std::size_t b = std::min(c.data().size(), static_cast<std::size_t>(to * static_cast<float>(c.frequency())));
  int n = 0;
  for (std::size_t i = a + 1; i < b; ++i) n += (c.data()[i] >= 0) != (c.data()[i - 1] >= 0) ? 1 : 0;
  return static_cast<float>(n) / (to - from);
}

TEST(AudioClipLibrary, FootstepsSoundOfTheirSurface) {
  struct Surface {
    const char* name;
    float ring = 0, crossings = 0;  // means over the takes
  };
  Surface surfaces[] = {{"sand"}, {"concrete"}, {"metal"}, {"wood"}};
  for (Surface& s : surfaces) {
    std::set<std::vector<int16_t>> takes;
    for (int k = 1; k <= 4; ++k) {
      const std::string name = "footstep_" + std::string(s.name) + "_" + std::to_string(k);
      const AudioClip* c = AudioClips::Get(name);
      ASSERT_NE(c, nullptr) << name;
      EXPECT_LT(c->length(), 0.6f) << name << ": a step ends before the next one";
      takes.insert(c->data());
      s.ring += Rms(*c, 0.15f, 0.3f) / Rms(*c, 0, 0.05f) / 4;
      s.crossings += Crossings(*c, 0, 0.1f) / 4;
    }
    EXPECT_EQ(takes.size(), 4u) << s.name << ": four different takes";
  }
  const Surface &sand = surfaces[0], &concrete = surfaces[1], &metal = surfaces[2], &wood = surfaces[3];
  for (const Surface* other : {&sand, &concrete, &wood}) {
    EXPECT_GT(metal.ring, 5 * other->ring) << "metal rings on, " << other->name << " does not";
    if (other != &sand) {
      EXPECT_LT(sand.crossings, 0.6f * other->crossings) << "sand is duller than " << other->name;
    }
  }
  EXPECT_GT(concrete.crossings, 1.5f * wood.crossings) << "concrete is crisper than wood";
  EXPECT_GT(concrete.crossings, 1.5f * metal.crossings);
}

// Loops run from their end into their start without a click or a dip.
TEST(AudioClipLibrary, LoopsMeetThemselvesWithoutASeam) {
  struct Loop {
    const char* name;
    float seconds;
    bool steady;  // as loud at the seam as anywhere
  };
  for (const Loop& l : {Loop{"heartbeat", 0.8f, false}, Loop{"ambience_wind", 12, true}, Loop{"music_title", 24, true}}) {
    const AudioClip& c = *AudioClips::Get(l.name);
    EXPECT_NEAR(c.length(), l.seconds, 1e-3f) << l.name;
    const auto& d = c.data();
    const std::size_t n = d.size(), near = 441;  // 10 ms each side
    double steps = 0;
    for (std::size_t i = n - near; i < n; ++i) steps += std::abs(d[i] - d[i - 1]);
    for (std::size_t i = 1; i < near; ++i) steps += std::abs(d[i] - d[i - 1]);
    const double typical = steps / static_cast<double>(2 * near - 1);
    EXPECT_LE(std::abs(d.front() - d.back()), 6 * typical + 8) << l.name << ": a click where it loops";
    if (l.steady) {
      // The first and last 2 ms: where a fade would be.
      EXPECT_GT(Rms(c, 0, 0.002f), 0.4f * c.rms()) << l.name << ": quiet where it starts";
      EXPECT_GT(Rms(c, c.length() - 0.002f, c.length()), 0.4f * c.rms()) << l.name << ": quiet where it ends";
    }
  }
}

TEST(AudioClipLibrary, ArenaAndPlayerSoundsHaveTheShapeTheirMomentNeeds) {
  struct Span {
    const char* name;
    float shortest, longest;
  };
  // A hit is over before the next shot of an automatic; a grunt before the next blow.
  for (const Span& s : {Span{"hit", 0.05f, 0.15f}, Span{"kill", 0.2f, 1.0f}, Span{"damage_grunt_1", 0.2f, 0.5f},
                        Span{"damage_grunt_2", 0.2f, 0.5f}, Span{"damage_grunt_3", 0.2f, 0.5f}, Span{"death_sting", 2, 5},
                        Span{"gate_slide", 3, 6}, Span{"wave_horn", 2, 4}, Span{"music_title", 20, 60},
                        Span{"ambience_wind", 8, 30}}) {
    const float len = AudioClips::Get(s.name)->length();
    EXPECT_GE(len, s.shortest) << s.name;
    EXPECT_LE(len, s.longest) << s.name;
  }
  // The heartbeat: lub and dub, then quiet till the next.
  const AudioClip& heart = *AudioClips::Get("heartbeat");
  const float rest = Rms(heart, 0.5f, 0.8f);
  EXPECT_GT(Rms(heart, 0, 0.1f), 5 * rest);
  EXPECT_GT(Rms(heart, 0.26f, 0.36f), 5 * rest);
  // The gate grinds all the way along, with no gaps, and stops with its loudest clunk.
  const AudioClip& gate = *AudioClips::Get("gate_slide");
  for (float t = 0.25f; t < 3.25f; t += 0.25f) EXPECT_GT(Rms(gate, t, t + 0.25f), 0.5f * gate.rms()) << t;
  const auto loudest = std::max_element(gate.data().begin(), gate.data().end(), [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
  const float at = static_cast<float>(loudest - gate.data().begin()) / static_cast<float>(gate.frequency());
  EXPECT_GT(at, 3.4f);
  EXPECT_LT(at, 3.8f);
  // The horn swells, then holds.
  const AudioClip& horn = *AudioClips::Get("wave_horn");
  const float held = Rms(horn, 1, 2);
  EXPECT_LT(Rms(horn, 0, 0.1f), 0.5f * held);
  EXPECT_GT(Rms(horn, 2.2f, 2.4f), 0.5f * held);
}

// A request only queues the synthesis. Its length is known at once; the samples come from the
// background worker or, for the first clip used before the worker got to it, from that use: the
// same samples either way. Reading from the back of the queue while the worker works from the front
// makes the two meet on some clip.
TEST(AudioClipLibrary, AClipIsUsableAtOnceAndTheSameWhoeverMakesIt) {
  const auto& names = AudioClips::Names();
  std::vector<const AudioClip*> clips;
  for (const std::string& n : names) clips.push_back(AudioClips::Get(n));
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(AudioClips::Get(names[i]), clips[i]) << "one clip per name";
    EXPECT_EQ(clips[i]->samples(), AudioClips::Synthesize(names[i])->samples()) << names[i] << ": known before it is made";
  }
  for (std::size_t i = names.size(); i-- > 0;) {
    const auto fresh = AudioClips::Synthesize(names[i]);
    EXPECT_EQ(clips[i]->data(), fresh->data()) << names[i];
    EXPECT_TRUE(clips[i]->ready());
    EXPECT_EQ(clips[i]->samples(), static_cast<int>(clips[i]->data().size())) << names[i];
    EXPECT_EQ(clips[i]->rms(), fresh->rms()) << names[i];
    EXPECT_EQ(clips[i]->peak(), fresh->peak()) << names[i];
  }
}

// A sound started the moment its clip is asked for plays its full length and reaches the device
// with its samples, made or not.
TEST_F(AudioTest, ALibraryClipPlaysFromTheFrameItIsAskedFor) {
  auto owned = std::make_unique<RecordingDevice>();
  RecordingDevice* dev = owned.get();
  Engine::services().audio().SetDevice(std::move(owned));
  const AudioClip* clip = AudioClips::Get("death_sting");
  AudioSource* s = MakeSource("Sting");
  s->PlayOneShot(clip);
  EXPECT_TRUE(s->isPlaying());
  Step();
  const RecordingDevice::V* v = dev->Playing();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->clip, clip);
  EXPECT_TRUE(clip->ready()) << "its loudness went into the mix";
  EXPECT_EQ(clip->data(), AudioClips::Synthesize("death_sting")->data());
  EXPECT_NEAR(SecondsPlaying(s, 1000) + kDt, clip->length(), kDt + 1e-4f);
}

int g_testToneMade = 0;
void TestTone(synth::Synth& s) {
  ++g_testToneMade;
  s.Tone(0, 0.3f, 440, 440, 1.0f, 0.01f, 0.1f);
  s.Noise(0, 0.3f, 0.2f, 0.01f, 0.1f, 3000);
}

TEST(AudioClipLibrary, GameClipsAreMadeFromTheirRecipeWhenAskedForAndSeededByName) {
  ASSERT_TRUE(AudioClips::Add("test_tone_a", ClipRecipe{0.3f, 0.8f, TestTone}));
  ASSERT_TRUE(AudioClips::Add("test_tone_b", ClipRecipe{0.3f, 0.8f, TestTone}));
  EXPECT_EQ(g_testToneMade, 0) << "nothing is synthesised until asked for";
  const AudioClip* a = AudioClips::Get("test_tone_a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(AudioClips::Get("test_tone_a"), a) << "one clip per name";
  EXPECT_NEAR(a->length(), 0.3f, 1e-3f);
  EXPECT_NEAR(a->peak(), 0.8f, 0.01f);
  EXPECT_EQ(AudioClips::Synthesize("test_tone_a")->data(), a->data());
  EXPECT_NE(AudioClips::Get("test_tone_b")->data(), a->data()) << "the noise is seeded by the name";
  const auto& names = AudioClips::Names();
  EXPECT_EQ(names[names.size() - 2], "test_tone_a");
  EXPECT_EQ(names.back(), "test_tone_b");

  Log::Capture log;
  EXPECT_FALSE(AudioClips::Add("test_tone_a", ClipRecipe{0.3f, 0.8f, TestTone})) << "a taken name";
  EXPECT_FALSE(AudioClips::Add("explosion_big", ClipRecipe{0.3f, 0.8f, TestTone})) << "a platform name";
  EXPECT_FALSE(AudioClips::Add("test_silent", ClipRecipe{0.0f, 0.8f, TestTone})) << "no length";
  EXPECT_FALSE(AudioClips::Add("test_no_maker", ClipRecipe{0.3f, 0.8f, nullptr}));
  EXPECT_EQ(log.Count(LogLevel::Warning), 4u);
  EXPECT_EQ(AudioClips::Get("test_silent"), nullptr);
}

TEST(AudioClipLibrary, SynthesisIsDeterministicAndUnknownNamesFailCleanly) {
  for (const char* n : {"explosion_big", "footstep_metal_3", "earthquake"}) {
    auto a = AudioClips::Synthesize(n);
    auto b = AudioClips::Synthesize(n);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->data(), b->data()) << n;
    EXPECT_EQ(a->data(), AudioClips::Get(n)->data()) << n;
  }
  Log::Capture log;
  EXPECT_EQ(AudioClips::Get("kazoo"), nullptr);
  EXPECT_EQ(AudioClips::Get("kazoo"), nullptr);
  EXPECT_EQ(AudioClips::Synthesize("kazoo"), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

}  // namespace
}  // namespace gh::test
