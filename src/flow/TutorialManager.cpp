/*
 * Leads a new player through the shop by a chain of taps. OnCreate either shuts the tutorial down
 * when it was completed before, or wipes the saved progress and puts the hand on the first target.
 * Each accepted tap goes to MoveToCurrentPosition, which advances stepValue, fires the real
 * button's onClick and sends the hand to the next place. canClickAgain stays false until the hand
 * arrives, so taps cannot outrun it.
 */
#include "flow/TutorialManager.h"

#include "persistence/FileManager.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"

namespace gh {
namespace {

void Show(SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}

void Step(int step, const char* action) {
  Trace::Emit(TraceEvents::TutorialStep,
              {{"step", step}, {"action", action}, {"completed", SaveDataManager::isTutorialCompleted}});
}

}  // namespace

void TutorialManager::OnCreate() {
  SaveDataManager::isTutorialCompleted = SaveDataManager::LoadTutorialData();
  if (SaveDataManager::isTutorialCompleted) {
    Show(bgNonClickable, false);
    Show(TutorialHandObject, false);
    SetEnabled(false);
    TraceStart("skipped");
    return;
  }
  running_ = true;
  Show(StatsPanel, false);
  Wipe();
  Show(bgNonClickable, true);
  Show(TutorialHandObject, true);
  // Disabled, as the tap operation needs no frames; the switch waits for its step.
  SetEnabled(false);
  if (PSB) PSB->SetEnabled(false);
  for (Component* c : otherInput)
    if (c) c->SetEnabled(false);
  if (TutorialHandObject && startPosition)
    if (UiRect* hand = TutorialHandObject->GetComponent<UiRect>())
      hand->anchoredPosition = hand->AnchoredPositionAt(startPosition->ScreenCenter());
  ShowHint();
  TraceStart("wiped");
}

void TutorialManager::ShowHint() {
  if (hintText && stepValue >= 0 && stepValue < static_cast<int>(hints.size()))
    hintText->text = hints[static_cast<std::size_t>(stepValue)];
}

// The pointer is kept until the delayed call runs, so action must be a literal or otherwise
// outlive this call.
void TutorialManager::TraceStart(const char* action) {
  // On the first frame, after the scene's own line.
  scene().tweens().DelayedCall(0, [action] { Step(0, action); });
}

void TutorialManager::Wipe() {
  for (const char* f : kWipedFiles) FileManager::DeleteFile(f);
  // What this run still holds of the deleted files goes too: the shop's first frame grants the
  // first-run points again only when no grant is remembered.
  SaveDataManager::CollectedPoints = 0;
  SaveDataManager::WaveCountCurrent = 0;
  SaveDataManager::pointsFirstTime = false;
  SaveDataManager::skinIDs.clear();
  // Loaded after the deletions, so memory matches what is on disk now.
  SaveDataManager::bundleCollection = SaveDataManager::LoadBundleCollection();
}

void TutorialManager::Press(Button* b) {
  if (b) b->onClick.Invoke();
}

void TutorialManager::MoveToCurrentPosition() {
  // Taps during the hand's glide or after the last step change nothing and are only traced.
  if (!canClickAgain || stepValue >= kLastStep) {
    Step(stepValue, "ignored");
    return;
  }
  // Closed before the step runs. Steps 1 to 5 must each end in MoveHandTo, which opens it again;
  // the final step leaves it closed.
  canClickAgain = false;
  ++stepValue;
  ShowHint();
  switch (stepValue) {
    case 1:
      Show(StatsPanel, true);
      Step(1, "pick_primary");
      Press(ClickPrimaryWeapon);
      MoveHandTo(buyPosition);
      break;
    case 2:
      Step(2, "buy_primary");
      Press(ClickBuyBtn);
      // The switch works only between this step and the next, which disables it again.
      if (PSB) PSB->SetEnabled(true);
      if (PSBCollider) PSBCollider->SetEnabled(false);
      MoveHandTo(switchPosition);
      break;
    case 3:
      Step(3, "switch");
      if (ShowSecondaryTutorial) ShowSecondaryTutorial();
      if (PSB) PSB->SetEnabled(false);
      MoveHandTo(startPosition);
      break;
    case 4:
      Step(4, "pick_secondary");
      Press(ClickSecondaryWeapon);
      MoveHandTo(buyPosition);
      break;
    case 5:
      Step(5, "buy_secondary");
      Press(ClickBuyBtn);
      MoveHandTo(playPosition);
      break;
    default:
      // Marked and saved before Play is pressed, so completion is stored whatever the button's
      // listeners do, and the trace below already reports it.
      SaveDataManager::isTutorialCompleted = true;
      SaveDataManager::SaveTutorialData();
      running_ = false;
      Step(6, "play");
      Press(ClickPlay);
      break;
  }
}

void TutorialManager::MoveHandTo(UiRect* target) {
  UiRect* hand = TutorialHandObject ? TutorialHandObject->GetComponent<UiRect>() : nullptr;
  if (!hand || !target) {
    // With no hand or target there is no glide to wait for, so taps reopen at once; otherwise the
    // tutorial would be stuck at this step.
    canClickAgain = true;
    return;
  }
  const Vec2 from = hand->anchoredPosition;
  // The target's screen centre is converted into the hand's own anchored coordinates, so the two
  // need not share a parent.
  const Vec2 to = hand->AnchoredPositionAt(target->ScreenCenter());
  scene().tweens().Kill(hand);
  scene()
      .tweens()
      .Vector2(from, to, kHandMoveSeconds, [hand](Vec2 p) { hand->anchoredPosition = p; })
      .SetTarget(hand)
      .OnComplete([this] { canClickAgain = true; });
}

}  // namespace gh
