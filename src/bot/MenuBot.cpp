/*
 * Each frame until it has answered, it checks the blocker and measures unscaled time since the
 * screen came free; a blocker that returns restarts that wait.
 */
#include "bot/MenuBot.h"

#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/ui/UI.h"
#include "platform/ui/Widgets.h"

namespace gh {

void MenuBot::OnCreate() {
  if (Require(button, "button")) path_ = button->object()->Path();
}

void MenuBot::OnUpdate() {
  if (!answered_) AnswerMenu();
}

bool MenuBot::AnswerMenu() {
  if (path_.empty()) return false;
  if (blocker && blocker->activeInHierarchy()) {
    since_ = -1;
    return false;
  }
  if (since_ < 0) since_ = Time::unscaledTime();
  if (Time::unscaledTime() - since_ < delay) return false;
  // Set before the tap, so a tap that fails is traced with ok false and not repeated.
  answered_ = true;
  const bool ok = scene().ui().Tap(path_);
  Trace::Emit(TraceEvents::BotPanel, {{"panel", std::string_view(panel)}, {"button", std::string_view(button->object()->name)}, {"ok", ok}});
  return true;
}

}  // namespace gh
