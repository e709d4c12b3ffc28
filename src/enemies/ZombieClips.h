#pragma once
// The zombie's clips and the controller every zombie shares: "State" 0 idle, 1 chase (a
// shambling reach or a lunging run by "MoveType"), 2 crouch; the swipe on layer 1.
#include <memory>

#include "platform/anim/AnimatorController.h"

namespace gh {

namespace ZombieClips {
inline constexpr int kAttackState = AnimatorNameHash("Attack");
// The swipe's loop lasts one blow: it strikes at its start (time 0), follows through, recovers
// and winds up again for the next blow a second later.
inline constexpr float kSwipeLength = 1.0f;
}  // namespace ZombieClips

std::shared_ptr<AnimatorController> MakeZombieController();

}  // namespace gh
