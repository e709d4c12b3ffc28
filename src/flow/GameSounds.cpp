#include "flow/GameSounds.h"

#include "enemies/Enemy.h"
#include "flow/MyGameManager.h"
#include "game/GameEvents.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace gh {

void GameSounds::OnCreate() {
  Require(director, "director");
  Require(hitSource, "hitSource");
  Require(horn, "horn");
  Require(placed, "placed");
  GameEvents& events = GameEvents::Of(scene());
  onDamage_ = events.damageDealt.Subscribe([this](int) {
    // Many hits in one frame (a blast, kill_all) are one sound, not a pile of them.
    if (lastHitFrame_ == Time::frameCount()) return;
    lastHitFrame_ = Time::frameCount();
    ++hits_;
    if (hitSource && hitClip) hitSource->PlayOneShot(hitClip);
  });
  onWave_ = events.waveStarted.Subscribe([this](int, int) {
    if (horn && hornClip) horn->PlayOneShot(hornClip);
  });
}

void GameSounds::OnStart() {
  if (!director) return;
  wasDead_.assign(director->zombieT.size() + director->bossZombies.size(), 0);
}

void GameSounds::PlayAt(const AudioClip* clip, Vec3 where, float volumeScale) {
  if (!clip || placed.empty()) return;
  AudioSource* s = placed[static_cast<std::size_t>(next_)];
  next_ = (next_ + 1) % static_cast<int>(placed.size());
  if (!s) return;
  s->transform().SetPosition(where);
  s->PlayOneShot(clip, volumeScale);
}

void GameSounds::OnUpdate() {
  if (!director) return;
  // A zombie's fall is read off its own flag: the moment it turns dead, where it stands.
  std::size_t i = 0;
  auto look = [&](const Enemy* e) {
    if (i >= wasDead_.size()) return;
    const bool dead = e && e->dead && e->object()->activeInHierarchy();
    if (dead && !wasDead_[i]) {
      ++kills_;
      PlayAt(killClip, e->transform().position() + Vec3(0, 1.2f, 0));
    }
    wasDead_[i++] = dead ? 1 : 0;
  };
  for (const Enemy* e : director->zombieT) look(e);
  for (const Enemy* e : director->bossZombies) look(e);
}

}  // namespace gh
