/*
 * Looks an animation event's name up in a constant table and calls the matching entry point on the
 * given character. OnMessage passes in the receiver's own target.
 */
#include "player/CharacterAnimationEvents.h"

namespace gh {

bool AnimationEventReceiver::Dispatch(CharacterAnimationEvents* to, std::string_view m, const MessageArgs& a) {
  const int i = a.intParameter;
  using E = CharacterAnimationEvents;
  // A table keeps the names and the calls side by side.
  struct Entry {
    std::string_view name;
    void (*call)(E&, int);
  };
  // Lambdas without captures convert to plain function pointers, so the table is a compile-time
  // constant. Entries that have no use for the integer still take it, to fit the one signature.
  static constexpr Entry kEntries[] = {
      {"EjectCasing", [](E& e, int) { e.EjectCasing(); }},
      {"FillAmmunition", [](E& e, int n) { e.FillAmmunition(n); }},
      {"Grenade", [](E& e, int) { e.Grenade(); }},
      {"SetActiveMagazine", [](E& e, int n) { e.SetActiveMagazine(n); }},
      {"SetSlideBack", [](E& e, int n) { e.SetSlideBack(n); }},
      {"SetActiveKnife", [](E& e, int n) { e.SetActiveKnife(n); }},
      {"AnimationEndedBolt", [](E& e, int) { e.AnimationEndedBolt(); }},
      {"AnimationEndedReload", [](E& e, int) { e.AnimationEndedReload(); }},
      {"AnimationEndedGrenadeThrow", [](E& e, int) { e.AnimationEndedGrenadeThrow(); }},
      {"AnimationEndedInspect", [](E& e, int) { e.AnimationEndedInspect(); }},
      {"AnimationEndedHolster", [](E& e, int) { e.AnimationEndedHolster(); }},
  };
  for (const Entry& e : kEntries)
    if (e.name == m) {
      // The result tells whether the name is known, not whether a call was made, so a null target
      // still gives true.
      if (to) e.call(*to, i);
      return true;
    }
  return false;
}

bool AnimationEventReceiver::OnMessage(std::string_view method, const MessageArgs& args) {
  return Dispatch(target, method, args);
}

}  // namespace gh
