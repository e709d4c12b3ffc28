#pragma once
// The sounds of the fight that no single zombie or weapon owns: the hit confirmation on every
// damaging hit, the kill where a zombie falls, the horn at each wave's start. Placed sounds go
// through a small ring of positional sources filled at scene build.
#include <cstdint>
#include <vector>

#include "game/EventList.h"
#include "platform/core/Object.h"

namespace gh {

class AudioClip;
class AudioSource;
class MyGameManager;

class GameSounds : public Component {
 public:
  // Wired by the scene builder.
  MyGameManager* director = nullptr;  // whose zombies' deaths sound
  AudioSource* hitSource = nullptr;   // the hit confirmation, heard flat by the player
  AudioSource* horn = nullptr;        // placed where the horn stands
  std::vector<AudioSource*> placed;   // moved to where a sound happens, in turn
  const AudioClip* hitClip = nullptr;
  const AudioClip* killClip = nullptr;
  const AudioClip* hornClip = nullptr;

  // Plays clip once at a point, on the next source of the ring.
  void PlayAt(const AudioClip* clip, Vec3 where, float volumeScale = 1);
  int kills() const { return kills_; }
  int hits() const { return hits_; }

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  Subscription onDamage_, onWave_;
  std::vector<char> wasDead_;
  int next_ = 0, kills_ = 0, hits_ = 0;
  int64_t lastHitFrame_ = -1;
};

}  // namespace gh
