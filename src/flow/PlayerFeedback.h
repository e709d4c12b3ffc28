#pragma once
// What the player feels of the health PlayerGameManager keeps: on each blow a red flash at the
// screen edge it came from, a small camera kick and a grunt; at low health a heartbeat, a grey
// picture and a red number; at death the eye sinks to the ground among the frozen zombies while
// the sting plays. Everything here runs on real time, so the killing blow still shows while the
// game is frozen.
#include <array>
#include <vector>

#include "flow/FeelTuning.h"
#include "game/EventList.h"
#include "platform/core/Object.h"

namespace gh {

class AudioClip;
class AudioSource;
class Image;
class MyGameManager;
class PlayerGameManager;
class TextLabel;

class PlayerFeedback : public Component {
 public:
  enum Edge { kFront, kRight, kBack, kLeft, kEdges };  // the top, right, bottom and left screen edges

  FeelTuning tuning;
  // Wired by the scene builder.
  PlayerGameManager* health = nullptr;
  MyGameManager* director = nullptr;  // whose zombies may have struck
  Transform* body = nullptr;          // the player: blows are placed around its facing
  Transform* eye = nullptr;           // the camera: kicked by blows, sunk at death
  std::array<Image*, kEdges> edges{};  // glows along the top, right, bottom and left edges
  TextLabel* hpText = nullptr;
  AudioSource* voice = nullptr;  // grunts and the death sting
  AudioSource* heart = nullptr;  // plays the heartbeat loop it holds
  std::vector<const AudioClip*> grunts;
  const AudioClip* deathSting = nullptr;
  Color hpColor = Colors::White;
  Color hpLowColor{0.95f, 0.12f, 0.08f, 1};

  // Which edge a blow from `from` flashes, seen by a body at `at` facing `forward`.
  static Edge EdgeToward(Vec3 at, Vec3 forward, Vec3 from);
  static const char* EdgeName(Edge e);

  // Read back (tests, the trace).
  bool lowHealth() const { return low_; }
  float edgeAlpha(Edge e) const;
  float desaturation() const { return grey_; }
  bool deathView() const { return dying_; }

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  void OnHurt(int damage, int hp);
  const Transform* Attacker() const;
  void UpdateLow(int hp, bool dead);

  Subscription onHurt_;
  std::array<float, kEdges> flashPeak_{};
  float flashAge_ = 1e9f;
  float kickAge_ = 1e9f, kickSide_ = 0;
  float dropAge_ = 0;
  float grey_ = 0;
  bool low_ = false, dying_ = false;
  int nextGrunt_ = 0;
  Vec3 eyeHome_{0};
};

}  // namespace gh
