#pragma once
// The moments the arms' clips name: a magazine shown or hidden, rounds filled, a casing out, a
// grenade let go, and the end of every action. The player character implements this; the
// arms' animator reaches it through an AnimationEventReceiver on the animator's object.
#include <string_view>

#include "platform/core/Object.h"

namespace gh {

class AudioManagerService;

class CharacterAnimationEvents {
 public:
  virtual ~CharacterAnimationEvents() = default;
  virtual void EjectCasing() = 0;
  // 0 fills the magazine; a positive amount adds that many rounds (a shell pushed in).
  virtual void FillAmmunition(int amount) = 0;
  virtual void Grenade() = 0;
  virtual void SetActiveMagazine(int active) = 0;
  virtual void SetSlideBack(int back) = 0;
  virtual void SetActiveKnife(int active) = 0;
  virtual void AnimationEndedBolt() = 0;
  virtual void AnimationEndedReload() = 0;
  virtual void AnimationEndedGrenadeThrow() = 0;
  virtual void AnimationEndedInspect() = 0;
  virtual void AnimationEndedHolster() = 0;
};

// Every event name the arms' clips raise, in one list (tests and the relay share it).
inline constexpr std::string_view kCharacterAnimationEventNames[] = {
    "EjectCasing",      "FillAmmunition",       "Grenade",
    "SetActiveMagazine", "SetSlideBack",        "SetActiveKnife",
    "AnimationEndedBolt", "AnimationEndedReload", "AnimationEndedGrenadeThrow",
    "AnimationEndedInspect", "AnimationEndedHolster"};

// On the arms' animator object: turns the animator's events, sent by name, into calls on the
// character. Without a target the events are still taken (nothing happens), so a rig that
// shows arms before a character drives them stays quiet.
class AnimationEventReceiver : public Component {
 public:
  CharacterAnimationEvents* target = nullptr;
  // The rig's audio service, for the sound hooks on the animator's states.
  AudioManagerService* audio = nullptr;

  bool OnMessage(std::string_view method, const MessageArgs& args) override;
  // Calls the entry point of that name on `to`; false for a name that is not one of them.
  static bool Dispatch(CharacterAnimationEvents* to, std::string_view method, const MessageArgs& args);
};

}  // namespace gh
