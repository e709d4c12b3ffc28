/*
 * Each component handle holds only an index into the service's table of sources, and starting a
 * sound ties that source to an entry in the voice table. OnBeginFrame moves the clocks and frees
 * what has ended; OnEndFrame works out gains, ranks the voices, hands out device voices and sends
 * them their settings, so a new sound first reaches the device there. Sources, voices and device
 * slots refer to each other by index in both directions. StartVoice, FreeVoice and ReleaseReal
 * keep both ends of those links in step, so a voice should change hands only through them.
 */
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"

namespace gh {

namespace {
// False once the engine's audio has been torn down at exit; handles destroyed later skip it.
bool g_audioAlive = false;
}  // namespace

// ---------------------------------------------------------------- Audio

namespace {
// Below this a sound is not worth a voice (-80 dB).
constexpr float kAudible = 1e-4f;
// A sound already heard keeps its voice against one up to this much louder, so that near-equal
// sounds do not trade voices every frame.
constexpr float kKeepVoice = 1.25f;
}  // namespace

Audio::Audio()
    : device_(std::make_unique<NullAudioDevice>()),
      voices_(kMaxPlaying),
      deviceVoices_(kRealVoices, -1),
      realOwner_(kRealVoices, -1) {
  CreateDeviceVoices();
  // A set bit means free. kMaxPlaying is a multiple of 64, so no bit stands for a voice past the
  // end of voices_.
  freeVoices_.fill(~uint64_t{0});
  started_.resize(2 * kMaxPlaying);
  // Room for every voice, so the ranking at the end of a frame does not allocate.
  order_.reserve(kMaxPlaying);
  sources_.reserve(256);
  freeSources_.reserve(256);
  listeners_.reserve(4);
  g_audioAlive = true;
}

Audio::~Audio() {
  g_audioAlive = false;
  // Handles that outlive the service get a null pointer here and then work on the detached state
  // in AudioSource::State.
  for (SourceState& s : sources_)
    if (s.owner) s.owner->audio_ = nullptr;
  // Only at exit: the engine's service list may already be gone, so it is left alone.
}

Audio& EngineServices::audio() const {
  static Audio audio;
  audio.EnsureRegistered();
  return audio;
}

void Audio::EnsureRegistered() {
  const auto& list = Engine::services().all();
  if (std::find(list.begin(), list.end(), this) != list.end()) return;
  Engine::AddService(this);
  SetPaused(Engine::appPaused());  // a pause sent while it was not listening (or reset since)
}

float Audio::Falloff(float distance, float minDistance, float maxDistance) {
  if (distance <= minDistance) return 1;
  // When both distances are equal, these two returns catch every case, so the division by 1 -
  // floor below never meets zero.
  if (distance >= maxDistance || minDistance <= 0) return 0;
  // minDistance / distance, shifted and stretched to run from 1 at minDistance to 0 at maxDistance.
  const float floor = minDistance / maxDistance;
  // With 2 m and 25 m the floor is 0.08, so at 4 m the gain is (0.5 - 0.08) / 0.92, about 0.46.
  return Mathf::Clamp01((minDistance / distance - floor) / (1 - floor));
}

// Forgets all slot owners without telling the voices, so SetDevice must release them first. The
// pause state is passed on because a new device has not been told of it.
void Audio::CreateDeviceVoices() {
  for (int& d : deviceVoices_) d = device_->CreateVoice();
  std::fill(realOwner_.begin(), realOwner_.end(), -1);
  device_->SetPaused(paused_);
}

void Audio::SetDevice(std::unique_ptr<AudioDevice> device) {
  // Must run while the old device is still installed, because ReleaseReal stops voices by that
  // device's ids. Positions are left alone, so AssignRealVoices can later resume each sound where
  // its clock stands.
  for (Voice& v : voices_) ReleaseReal(v);
  for (int d : deviceVoices_)
    if (d >= 0) device_->DestroyVoice(d);
  device_ = device ? std::move(device) : std::make_unique<NullAudioDevice>();
  master_ = 1;  // a loud mix ducks it again at the end of the frame
  CreateDeviceVoices();
}

int Audio::playingVoices() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.source >= 0; }));
}

int Audio::realVoices() const {
  return static_cast<int>(std::count_if(realOwner_.begin(), realOwner_.end(), [](int v) { return v >= 0; }));
}

void Audio::SetPaused(bool on) {
  if (on == paused_) return;
  paused_ = on;
  device_->SetPaused(on);
}

int Audio::CreateSource(AudioSource* owner) {
  int id;
  if (!freeSources_.empty()) {
    id = freeSources_.back();
    freeSources_.pop_back();
  } else {
    // Growing the table may move every SourceState, so keep ids, not references, across a call
    // that can create a source.
    id = static_cast<int>(sources_.size());
    sources_.emplace_back();
  }
  sources_[static_cast<std::size_t>(id)] = SourceState{};
  sources_[static_cast<std::size_t>(id)].owner = owner;
  // Every source can be held at once; sized here so that a cut never allocates.
  if (held_.capacity() < sources_.size()) held_.reserve(sources_.capacity());
  return id;
}

void Audio::DestroySource(int id) {
  // Has to come before the id is recycled; otherwise voices still carrying it would belong to the
  // next source that receives it.
  Stop(id);
  sources_[static_cast<std::size_t>(id)] = SourceState{};
  freeSources_.push_back(id);
}

// The serial tells two uses of one voice apart: if voice 3 started with serial 10 and was later
// restarted with serial 40, the entry (3, 10) no longer matches.
bool Audio::StillStarted(const Started& e) const {
  const Voice& v = voices_[static_cast<std::size_t>(e.voice)];
  return v.source >= 0 && v.serial == e.serial;
}

void Audio::PushStarted(int voice, uint32_t serial) {
  const std::size_t cap = started_.size();
  if (startedCount_ == cap) {
    // Full: keep the entries still playing (at most one per voice, so half the ring is free after).
    std::size_t kept = 0;
    // Compacts in place and keeps the start order. The write position never passes the read
    // position, so no unread entry is overwritten.
    for (std::size_t k = 0; k < startedCount_; ++k) {
      const Started e = started_[(startedHead_ + k) % cap];
      if (StillStarted(e)) started_[(startedHead_ + kept++) % cap] = e;
    }
    startedCount_ = kept;
  }
  started_[(startedHead_ + startedCount_) % cap] = Started{voice, serial};
  ++startedCount_;
}

// The lowest free voice; when all are busy, the oldest non-looping one, freed for the new sound.
int Audio::TakeVoice() {
  // The lowest set bit of word w gives the index: bit 3 of word 1 is voice 67. The zero test is
  // needed because __builtin_ctzll is undefined for 0. The bit stays set until StartVoice clears
  // it.
  for (std::size_t w = 0; w < freeVoices_.size(); ++w)
    if (freeVoices_[w]) return static_cast<int>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(freeVoices_[w])));
  const std::size_t cap = started_.size();
  while (startedCount_ > 0) {
    const Started e = started_[startedHead_];
    startedHead_ = (startedHead_ + 1) % cap;
    --startedCount_;
    if (!StillStarted(e)) continue;
    CutVoice(e.voice);
    return e.voice;
  }
  // Only looping voices are left, and those never enter the ring, so none is cut and the callers
  // drop the new sound.
  return -1;
}

// Expects a voice that TakeVoice has just returned. The clip is kept by pointer, so it must
// outlive the sound.
void Audio::StartVoice(int vi, int source, const AudioClip& clip, bool loop, bool oneShot, float scale) {
  Voice& v = voices_[static_cast<std::size_t>(vi)];
  v.source = source;
  v.clip = &clip;
  v.position = 0;
  v.scale = scale;
  v.gain = 0;
  // Copied at the start, so a later SetLoop affects only the next Play. The ring relies on this: a
  // voice that began without looping stays that way until it is freed.
  v.loop = loop;
  v.oneShot = oneShot;
  v.serial = ++serial_;
  v.real = -1;  // a voice of the device is handed out at the end of the frame
  freeVoices_[static_cast<std::size_t>(vi) / 64] &= ~(uint64_t{1} << (static_cast<unsigned>(vi) % 64));
  if (!loop) PushStarted(vi, v.serial);
  SourceState& s = sources_[static_cast<std::size_t>(source)];
  // One-shots are only counted, not listed, which is why Stop and IsVirtual have to search the
  // voices for them.
  if (oneShot)
    ++s.oneShots;
  else
    s.mainVoice = vi;
}

void Audio::ReleaseReal(Voice& v) {
  if (v.real < 0) return;
  const int d = deviceVoices_[static_cast<std::size_t>(v.real)];
  if (d >= 0) device_->Stop(d);
  realOwner_[static_cast<std::size_t>(v.real)] = -1;
  v.real = -1;
  v.starting = false;
}

// Undoes StartVoice, and does nothing for a voice already free. Its ring entry stays behind and is
// weeded out later by StillStarted.
void Audio::FreeVoice(int vi) {
  Voice& v = voices_[static_cast<std::size_t>(vi)];
  if (v.source < 0) return;
  SourceState& s = sources_[static_cast<std::size_t>(v.source)];
  if (v.oneShot)
    --s.oneShots;
  else if (s.mainVoice == vi)
    s.mainVoice = -1;
  ReleaseReal(v);
  v.source = -1;
  v.clip = nullptr;
  freeVoices_[static_cast<std::size_t>(vi) / 64] |= uint64_t{1} << (static_cast<unsigned>(vi) % 64);
}

// Needs a busy voice, and must read the clip and position before FreeVoice clears them. A 10 s
// clip cut at 4 s leaves heldLeft 6 and heldLength 10, so PlaybackTime carries on from 4.
void Audio::CutVoice(int vi) {
  const Voice& v = voices_[static_cast<std::size_t>(vi)];
  SourceState& s = sources_[static_cast<std::size_t>(v.source)];
  const float length = v.clip->length();
  const float left = std::max(0.0f, length - v.position);
  if (s.heldIndex < 0) {
    s.heldIndex = static_cast<int>(held_.size());
    held_.push_back(v.source);
    s.heldLeft = left;
    s.heldMain = false;
  } else {
    // Several cuts share one countdown, and the longest remainder wins: 1.5 s left, then a cut
    // with 4 s left, gives 4.
    s.heldLeft = std::max(s.heldLeft, left);
  }
  if (!v.oneShot) {
    s.heldMain = true;
    s.heldLength = length;
  }
  FreeVoice(vi);
}

void Audio::ReleaseHeld(int source) {
  SourceState& s = sources_[static_cast<std::size_t>(source)];
  if (s.heldIndex < 0) return;
  // Removes by moving the last entry into the gap: releasing 7 from {7, 3, 9} leaves {9, 3}, with
  // source 9 now at index 0. When the source is itself the last entry, it is given its own index
  // again, so heldIndex must be reset after this step and not before.
  const int last = held_.back();
  held_[static_cast<std::size_t>(s.heldIndex)] = last;
  sources_[static_cast<std::size_t>(last)].heldIndex = s.heldIndex;
  held_.pop_back();
  s.heldIndex = -1;
  s.heldLeft = 0;
  s.heldMain = false;
}

// Without a listener, sounds are heard from the world origin.
Vec3 Audio::ListenerPosition() const {
  const AudioListener* l = listener();
  return l ? l->transform().position() : Vec3(0);
}

float Audio::BaseGain(const SourceState& s, float scale, Vec3 listener) const {
  if (s.mute) return 0;
  float g = s.volume * scale;
  if (s.spatialBlend > 0) {
    const Vec3 p = s.owner && s.owner->object() ? s.owner->transform().position() : Vec3(0);
    const float f = Falloff(V3::Distance(p, listener), s.minDistance, s.maxDistance);
    // Blends from flat to fully placed: blend 0.5 with falloff 0.2 gives a factor of 0.6.
    g *= 1 + s.spatialBlend * (f - 1);
  }
  // Clamped after the falloff, so a one-shot scaled above 1 stays at full gain further out: 1.5
  // before a falloff of 0.4 still gives 0.6.
  return Mathf::Clamp01(g);
}

void Audio::Play(int id) {
  EnsureRegistered();
  SourceState& s = sources_[static_cast<std::size_t>(id)];
  if (!s.clip) return;
  // Freed before TakeVoice is called, so restarting a clip always finds a free voice and cuts no
  // other sound.
  if (s.mainVoice >= 0) FreeVoice(s.mainVoice);
  if (s.heldMain) ReleaseHeld(id);  // restarted: the cut clip's time is over
  int v = TakeVoice();
  if (v >= 0) StartVoice(v, id, *s.clip, s.loop, false, 1);
}

void Audio::PlayOneShot(int id, const AudioClip& clip, float volumeScale) {
  EnsureRegistered();
  int v = TakeVoice();
  if (v >= 0) StartVoice(v, id, clip, false, true, std::max(0.0f, volumeScale));
}

void Audio::Stop(int id) {
  // Comes before the early return, since a source whose sounds were all cut has no voice but still
  // counts as playing.
  ReleaseHeld(id);
  const SourceState& s = sources_[static_cast<std::size_t>(id)];
  if (s.mainVoice < 0 && s.oneShots == 0) return;
  for (std::size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].source == id) FreeVoice(static_cast<int>(i));
}

float Audio::PlaybackTime(int id) const {
  const SourceState& s = sources_[static_cast<std::size_t>(id)];
  if (s.mainVoice >= 0) return voices_[static_cast<std::size_t>(s.mainVoice)].position;
  // heldLeft may come from a longer one-shot cut from the same source and exceed heldLength; the
  // clamp keeps the time from going negative.
  return s.heldMain ? std::max(0.0f, s.heldLength - s.heldLeft) : 0.0f;
}

float Audio::HeardGain(int id) const { return BaseGain(sources_[static_cast<std::size_t>(id)], 1, ListenerPosition()) * master_; }

bool Audio::IsVirtual(int id) const {
  const SourceState& s = sources_[static_cast<std::size_t>(id)];
  if (s.mainVoice < 0 && s.oneShots == 0) return s.heldIndex >= 0;  // only a cut sound's time left
  for (const Voice& v : voices_)
    if (v.source == id && v.real >= 0) return false;
  return true;
}

// The earliest added listener is the one used; when it is removed, the next in line takes over.
void Audio::AddListener(AudioListener* l) {
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void Audio::RemoveListener(AudioListener* l) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

void Audio::OnBeginFrame() {
  if (paused_) return;
  const float dt = Time::unscaledDeltaTime();
  for (std::size_t i = 0; i < voices_.size(); ++i) {
    Voice& v = voices_[i];
    if (v.source < 0) continue;
    // The absolute value makes a negative pitch run forwards, and a pitch of 0 stops the clock, so
    // such a sound does not end by itself.
    float rate = std::min(3.0f, std::fabs(sources_[static_cast<std::size_t>(v.source)].pitch));
    v.position += dt * rate;
    float len = v.clip->length();
    if (v.position < len) continue;
    // The overshoot is kept, so a 10 s loop that reaches 10.3 goes on from 0.3. A clip of zero
    // length is freed even when looping, because fmod by zero gives NaN.
    if (v.loop && len > 0)
      v.position = std::fmod(v.position, len);
    else
      FreeVoice(static_cast<int>(i));
  }
  for (std::size_t k = 0; k < held_.size();) {
    const int id = held_[k];
    SourceState& s = sources_[static_cast<std::size_t>(id)];
    s.heldLeft -= dt * std::min(3.0f, std::fabs(s.pitch));
    if (s.heldLeft > 0) {
      ++k;
      continue;
    }
    ReleaseHeld(id);  // the last entry moves into k
  }
}

void Audio::AssignRealVoices() {
  // Rank the audible sounds: priority, then loudness (a held voice counts a little louder), then the newer.
  order_.clear();
  for (std::size_t i = 0; i < voices_.size(); ++i) {
    Voice& v = voices_[i];
    v.wanted = false;
    if (v.source >= 0 && v.gain > kAudible) order_.push_back(static_cast<int>(i));
  }
  // A held voice at 0.40 ranks as 0.50, so a newcomer at 0.45 stays virtual while one at 0.52 can
  // take its place.
  auto rankGain = [](const Voice& v) { return v.real >= 0 ? v.gain * kKeepVoice : v.gain; };
  std::sort(order_.begin(), order_.end(), [&](int a, int b) {
    const Voice& va = voices_[static_cast<std::size_t>(a)];
    const Voice& vb = voices_[static_cast<std::size_t>(b)];
    const int pa = sources_[static_cast<std::size_t>(va.source)].priority;
    const int pb = sources_[static_cast<std::size_t>(vb.source)].priority;
    if (pa != pb) return pa < pb;
    const float ga = rankGain(va), gb = rankGain(vb);
    if (ga != gb) return ga > gb;
    // Serials differ between voices, so equal sounds still get one definite order, as std::sort
    // needs, and it stays the same from frame to frame.
    return va.serial > vb.serial;
  });
  // The device may have supplied fewer voices than kRealVoices, so only the slots it filled are
  // shared out.
  const int usable = static_cast<int>(std::count_if(deviceVoices_.begin(), deviceVoices_.end(), [](int d) { return d >= 0; }));
  const std::size_t heard = std::min(order_.size(), static_cast<std::size_t>(usable));
  for (std::size_t k = 0; k < heard; ++k) voices_[static_cast<std::size_t>(order_[k])].wanted = true;

  // Outranked or inaudible: virtual from now on. Then the newly heard take the freed voices.
  for (Voice& v : voices_)
    if (v.real >= 0 && !v.wanted) ReleaseReal(v);
  // One forward pass is enough: slots behind r are taken or missing, and heard never exceeds the
  // usable slots.
  std::size_t r = 0;
  for (std::size_t k = 0; k < heard; ++k) {
    const int vi = order_[k];
    Voice& v = voices_[static_cast<std::size_t>(vi)];
    if (v.real >= 0) continue;
    while (r < realOwner_.size() && (realOwner_[r] >= 0 || deviceVoices_[r] < 0)) ++r;
    if (r == realOwner_.size()) break;
    realOwner_[r] = vi;
    v.real = static_cast<int>(r);
    v.starting = true;
  }
}

void Audio::UpdateMaster(float dt) {
  // Uncorrelated sounds add in power: the level of the sum is the root of the summed squares.
  float power = 0;
  // Only voices holding a device voice count, so AssignRealVoices must run first; virtual sounds
  // do not duck the mix.
  for (int vi : realOwner_)
    if (vi >= 0) {
      const Voice& v = voices_[static_cast<std::size_t>(vi)];
      const float level = v.gain * v.clip->rms();
      power += level * level;
    }
  const float level = std::sqrt(power);
  // Four voices at level 0.25 sum to a power of 0.25 and a level of 0.5, so the master gain wanted
  // is 0.5.
  const float want = level > kMixTarget ? kMixTarget / level : 1.0f;
  // The exponential step makes the recovery independent of the frame rate: two frames of 8 ms
  // close as much of the gap as one of 16 ms.
  if (want < master_)
    master_ = want;  // at once: the voice that made it loud is already in this frame
  else
    master_ += (want - master_) * (1 - std::exp(-std::max(0.0f, dt) / kDuckRelease));
}

void Audio::OnEndFrame() {
  const Vec3 heardFrom = ListenerPosition();
  if (listener()) device_->SetListener(heardFrom, listener()->transform().rotation());
  // While paused, gains, ranking and ducking stay frozen and new sounds get no device voice, but
  // the device still receives the listener's place and EndFrame.
  if (!paused_) {
    for (Voice& v : voices_)
      if (v.source >= 0) v.gain = BaseGain(sources_[static_cast<std::size_t>(v.source)], v.scale, heardFrom);
    AssignRealVoices();
    UpdateMaster(Time::unscaledDeltaTime());
    for (std::size_t r = 0; r < realOwner_.size(); ++r) {
      if (realOwner_[r] < 0) continue;
      Voice& v = voices_[static_cast<std::size_t>(realOwner_[r])];
      const SourceState& s = sources_[static_cast<std::size_t>(v.source)];
      const int d = deviceVoices_[r];
      if (v.starting) {
        device_->SetClip(d, *v.clip);
        device_->SetLoop(d, v.loop);
      }
      // The player's volume enters only here, so turning it down changes neither which sounds win
      // a voice nor how far the mix ducks.
      device_->SetGain(d, Mathf::Clamp01(v.gain * master_ * AudioListener::volume()));
      device_->SetPitch(d, std::fabs(s.pitch));
      const Vec3 p = s.owner && s.owner->object() ? s.owner->transform().position() : Vec3(0);
      device_->SetSpatial(d, p, s.spatialBlend);
      if (v.starting) {
        // Started last, once clip, gain, pitch and place are set, so the sound does not begin with
        // the slot's previous settings. The position is above zero when a virtual sound returns
        // mid-clip.
        device_->Play(d, v.position);
        v.starting = false;
      }
    }
  }
  device_->EndFrame();
}

// ---------------------------------------------------------------- AudioSource

AudioSource::AudioSource() : audio_(&Engine::services().audio()) { id_ = audio_->CreateSource(this); }

AudioSource::~AudioSource() {
  if (audio_ && g_audioAlive) audio_->DestroySource(id_);
}

// Lets the accessors work without a null check: once the service is gone, all handles share this
// one scratch state.
Audio::SourceState& AudioSource::State() {
  static Audio::SourceState detached;
  return audio_ ? audio_->source(id_) : detached;
}
const Audio::SourceState& AudioSource::State() const { return const_cast<AudioSource*>(this)->State(); }

void AudioSource::SetDistances(float minD, float maxD) {
  State().minDistance = std::max(0.0f, minD);
  // Uses the minimum just stored, so the maximum is never smaller: SetDistances(5, 3) gives 5 and
  // 5, a hard edge at 5 m.
  State().maxDistance = std::max(State().minDistance, maxD);
}

void AudioSource::Play() {
  if (audio_ && isActiveAndEnabled()) audio_->Play(id_);
}

void AudioSource::PlayOneShot(const AudioClip* c, float volumeScale) {
  if (audio_ && c && isActiveAndEnabled()) audio_->PlayOneShot(id_, *c, volumeScale);
}

void AudioSource::Stop() {
  if (audio_) audio_->Stop(id_);
}

bool AudioSource::isPlaying() const { return State().mainVoice >= 0 || State().oneShots > 0 || State().heldIndex >= 0; }

float AudioSource::time() const { return audio_ ? audio_->PlaybackTime(id_) : 0.0f; }

float AudioSource::heardVolume() const { return audio_ ? audio_->HeardGain(id_) : 0.0f; }

bool AudioSource::isVirtual() const { return audio_ && audio_->IsVirtual(id_); }

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

// Also drops the time left from cut sounds, so isPlaying turns false at once.
void AudioSource::OnDisable() { Stop(); }

// ---------------------------------------------------------------- AudioListener

AudioListener::~AudioListener() {
  // The flag is tested first because audio() would otherwise return a service already destroyed.
  // Removing a listener that OnDisable has already taken out does nothing.
  if (g_audioAlive) Engine::services().audio().RemoveListener(this);
}
void AudioListener::OnEnable() { Engine::services().audio().AddListener(this); }
void AudioListener::OnDisable() { Engine::services().audio().RemoveListener(this); }

namespace {
// Held outside the service, so reading or setting it does not create the service.
float g_listenerVolume = 1;
}  // namespace
void AudioListener::SetVolume(float v) {
  if (v == v) g_listenerVolume = Mathf::Clamp01(v);  // NaN ignored
}
float AudioListener::volume() { return g_listenerVolume; }

}  // namespace gh
