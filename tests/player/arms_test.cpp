// The arms' animator controller on the real first-person rig: every action state raises its
// weapon's events at their clip times, once per play, so that each action flag has its end.
#include <string>
#include <vector>

#include "SceneTest.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "player/ArmsController.h"
#include "player/ArmsRig.h"
#include "player/CharacterAnimationEvents.h"

namespace gh::test {
namespace {

// The step also sets the precision of the event timing checks, whose tolerance is one and a half
// of these frames.
constexpr float kDt = 1.0f / 120.0f;

// Stands in for the character: notes every entry point with the game time it came at.
class RecordingCharacter : public CharacterAnimationEvents {
 public:
  // One event as it arrived; value is 0 for the entry points that take no argument.
  struct Call {
    std::string name;
    int value;
    float t;
  };
  // Kept in order of arrival over the whole test, so a test that replays a state clears it first.
  std::vector<Call> calls;
  void EjectCasing() override { Note("EjectCasing"); }
  void FillAmmunition(int amount) override { Note("FillAmmunition", amount); }
  void Grenade() override { Note("Grenade"); }
  void SetActiveMagazine(int active) override { Note("SetActiveMagazine", active); }
  void SetSlideBack(int back) override { Note("SetSlideBack", back); }
  void SetActiveKnife(int active) override { Note("SetActiveKnife", active); }
  void AnimationEndedBolt() override { Note("AnimationEndedBolt"); }
  void AnimationEndedReload() override { Note("AnimationEndedReload"); }
  void AnimationEndedGrenadeThrow() override { Note("AnimationEndedGrenadeThrow"); }
  void AnimationEndedInspect() override { Note("AnimationEndedInspect"); }
  void AnimationEndedHolster() override { Note("AnimationEndedHolster"); }
  // Matches by name only, whatever the value; an event that never came gives 0.
  int Count(const std::string& n) const {
    int k = 0;
    for (const Call& c : calls) k += c.name == n ? 1 : 0;
    return k;
  }

 private:
  // Stamps the call with the game time of the frame that raised it, which is why a recorded time
  // can differ from the clip time by part of a frame.
  void Note(const char* n, int v = 0) { calls.push_back({n, v, Time::time()}); }
};

// A pump gun: shell by shell, and a pump after every shot.
WeaponAnimationData PumpGun() {
  // Starts from the rifle's data, so the clips not replaced below, the shot and its casing event
  // among them, stay the rifle's.
  WeaponAnimationData d = TestRifleAnimation();
  d.name = "PumpGun";
  d.cycledReload = true;
  d.reloadOpen = {0.4f, {}, true, SoundType::ReloadOpen, 0};
  // One play loads one shell, 0.3 s into a 0.5 s clip; the reload repeats this clip for each
  // further shell.
  d.reloadInsert = {0.5f, {{0.3f, "FillAmmunition", 1}}, true, SoundType::ReloadInsert, 0};
  // The only one of the three reload clips that raises the end event, so a whole reload ends once
  // however many shells went in.
  d.reloadClose = {0.6f, {{0.5f, "AnimationEndedReload"}}, true, SoundType::ReloadClose, 0};
  d.bolt = {0.7f, {{0.25f, "EjectCasing"}, {0.6f, "AnimationEndedBolt"}}, true, SoundType::BoltAction, 0};
  return d;
}

class ArmsTest : public SceneTest {
 protected:
  // Sends the rig's events to the recorder and puts the weapon on layer 15, the number the layer
  // checks rely on. Two frames run before the rig is returned, so tests start from an animator
  // that has already been updated.
  ArmsRig Build(const WeaponAnimationData& d) {
    SceneObject* head = scene->CreateObject("Head");
    auto* cam = head->AddComponent<Camera>();
    ArmsRig rig = BuildArmsRig(*scene, head, d, 15, cam);
    rig.events->target = &who;
    Step(2, kDt);
    return rig;
  }
  RecordingCharacter who;
};

// Plays a state and checks that each of the clip's events comes once, within a frame or two
// after its clip time.
void ExpectEventsAtClipTimes(const std::vector<ArmsClipEvent>& events, const RecordingCharacter& who, float start) {
  // start must be the game time at which the state was played, with the recorder cleared just
  // before. The window is 1.5 / 120 + 0.0001, about 0.0126 s either way: for a start of 2.0 and an
  // event at 0.25, a call stamped between about 2.237 and 2.263 counts. Two events with the same
  // name and value must lie further apart than that, or each would be counted for the other.
  for (const ArmsClipEvent& e : events) {
    SCOPED_TRACE(e.functionName + " at " + std::to_string(e.time));
    int seen = 0;
    for (const auto& c : who.calls)
      if (c.name == e.functionName && c.value == e.intParameter && std::fabs(c.t - start - e.time) < 1.5f * kDt + 1e-4f) ++seen;
    EXPECT_EQ(seen, 1);
  }
  // The loop looks only near the expected times, so a stray or repeated call elsewhere shows up in
  // this total alone.
  EXPECT_EQ(who.calls.size(), events.size()) << "an event came twice or an unexpected one came";
}

// One rig serves all the cases in turn, so each state has to play out before the next begins; the
// half second added to every clip length gives room for that and for a late or repeated event to
// be recorded.
TEST_F(ArmsTest, EachActionStateRaisesItsEventsAtTheirClipTimesOncePerPlay) {
  const WeaponAnimationData& d = TestRifleAnimation();
  struct Case {
    const char* state;
    std::string_view layer;
    const ArmsClip* clip;
    const char* ends;  // the end event that clears the action's flag; "" for none
  } cases[] = {
      {"Fire", ArmsLayers::Overlay, &d.fire, ""},
      {"Fire Empty", ArmsLayers::Overlay, &d.fireEmpty, ""},
      {"Reload", ArmsLayers::Actions, &d.reload, "AnimationEndedReload"},
      {"Reload Empty", ArmsLayers::Actions, &d.reloadEmpty, "AnimationEndedReload"},
      {"Inspect", ArmsLayers::Actions, &d.inspect, "AnimationEndedInspect"},
      {"Grenade Throw", ArmsLayers::ArmLeft, &d.grenadeThrow, "AnimationEndedGrenadeThrow"},
      {"Unholster", ArmsLayers::Holster, &d.unholster, ""},
  };
  ArmsRig rig = Build(d);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    who.calls.clear();
    const float start = Time::time();
    rig.animator->Play(c.state, rig.animator->GetLayerIndex(c.layer));
    StepSeconds(c.clip->length + 0.5f, kDt);
    ExpectEventsAtClipTimes(c.clip->events, who, start);
    // An empty string has its terminator as first character, so states without an end event skip
    // the check.
    if (*c.ends) {
      EXPECT_EQ(who.Count(c.ends), 1);
    }
    // Played again: the events come again.
    who.calls.clear();
    const float again = Time::time();
    rig.animator->Play(c.state, rig.animator->GetLayerIndex(c.layer));
    StepSeconds(c.clip->length + 0.5f, kDt);
    ExpectEventsAtClipTimes(c.clip->events, who, again);
  }
  // The throw plays on both arm layers; only one of them raises its events.
  who.calls.clear();
  // The blend times differ, as the two layers fade separately. If both raised events, each count
  // below would be 2.
  rig.animator->CrossFade("Grenade Throw", 0.15f, rig.animator->GetLayerIndex(ArmsLayers::ArmLeft));
  rig.animator->CrossFade("Grenade Throw", 0.05f, rig.animator->GetLayerIndex(ArmsLayers::ArmRight));
  StepSeconds(d.grenadeThrow.length + 0.5f, kDt);
  EXPECT_EQ(who.Count("Grenade"), 1);
  EXPECT_EQ(who.Count("AnimationEndedGrenadeThrow"), 1);
}

TEST_F(ArmsTest, HolsteringEndsOnceAndTheGunStaysDownUntilUnholstered) {
  ArmsRig rig = Build(TestRifleAnimation());
  Transform* holster = rig.animator->GetBone(ArmsBones::Holster);
  ASSERT_NE(holster, nullptr);
  // Read before holstering, as the height that the lowered and the raised gun are both measured
  // against.
  const Vec3 rest = holster->localPosition();
  rig.animator->SetBool("Holstered", true);
  // Stays on well after the gun is down, so an end event raised again while the pose is held would
  // push the count past 1.
  StepSeconds(2.0f, kDt);
  EXPECT_EQ(who.Count("AnimationEndedHolster"), 1);
  EXPECT_LT(holster->localPosition().y, rest.y - 0.2f) << "the gun is put away";
  // The flag is cleared before the state is played, so that nothing still asks for the gun to be
  // down while it comes up.
  rig.animator->SetBool("Holstered", false);
  rig.animator->Play("Unholster", rig.animator->GetLayerIndex(ArmsLayers::Holster));
  StepSeconds(1.0f, kDt);
  EXPECT_NEAR(holster->localPosition().y, rest.y, 1e-3f);
  // The recorder was not cleared, so this covers the whole test: unholstering must not raise the
  // holster's end event.
  EXPECT_EQ(who.Count("AnimationEndedHolster"), 1);
}

// The recorder changes no animator parameter, so the test itself plays the character's part and
// decides when "Reloading" goes down.
TEST_F(ArmsTest, ShellByShellReloadFillsOneShellPerEntryAndClosesWhenReloadingClears) {
  const WeaponAnimationData d = PumpGun();
  ArmsRig rig = Build(d);
  const int actions = rig.animator->GetLayerIndex(ArmsLayers::Actions);
  rig.animator->SetBool("Reloading", true);
  rig.animator->Play("Reload Open", actions);
  // Three shells go in; the character then clears "Reloading" (its magazine-full stop).
  while (who.Count("FillAmmunition") < 3) {
    // Single frames, so the flag is cleared right after the third shell is noted. Blending aside,
    // that is 0.4 + 2 x 0.5 + 0.3 = 1.7 s after opening, with 0.2 s of the third insert still to
    // run.
    Step(1, kDt);
    // Ends the loop with a failure if the shells stop coming, instead of stepping for ever.
    ASSERT_LT(Time::time(), 10.0f);
  }
  rig.animator->SetBool("Reloading", false);
  // 0.5 + 0.6 + 0.3 = 1.4 s, enough for the rest of the insert and the closing clip, and for a
  // wrong fourth shell to show.
  StepSeconds(d.reloadInsert.length + d.reloadClose.length + 0.3f, kDt);
  EXPECT_EQ(who.Count("FillAmmunition"), 3) << "the insert under way when the magazine filled is the last";
  for (const auto& c : who.calls) {
    if (c.name == "FillAmmunition") {
      EXPECT_EQ(c.value, 1);
    }
  }
  EXPECT_EQ(who.Count("AnimationEndedReload"), 1);
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(actions).IsName("Default"));

  // Opened with the magazine already full: straight to closing, no shell.
  who.calls.clear();
  // "Reloading" is still false from above, which is how a full magazine looks to the controller.
  rig.animator->Play("Reload Open", actions);
  StepSeconds(d.reloadOpen.length + d.reloadClose.length + 0.3f, kDt);
  EXPECT_EQ(who.Count("FillAmmunition"), 0);
  EXPECT_EQ(who.Count("AnimationEndedReload"), 1);
}

// Runs with the flag set first and then clear on the same rig, so the second pass also shows that
// nothing of the pump is left over.
TEST_F(ArmsTest, AShotGoesOnToTheBoltCycleOnlyWhileBoltActionIsSet) {
  const WeaponAnimationData d = PumpGun();
  ArmsRig rig = Build(d);
  const int overlay = rig.animator->GetLayerIndex(ArmsLayers::Overlay);
  for (bool bolt : {true, false}) {
    SCOPED_TRACE(bolt ? "pump" : "no pump");
    who.calls.clear();
    rig.animator->SetBool("Bolt Action", bolt);
    rig.animator->CrossFade("Fire", 0.05f, overlay);
    // The flag stays set until the shot's clip is over, because that is when the controller
    // chooses between the bolt cycle and going back.
    StepSeconds(d.fire.length + 0.1f, kDt);
    if (bolt) rig.animator->SetBool("Bolt Action", false);  // as AnimationEndedBolt does
    StepSeconds(d.bolt.length + 0.3f, kDt);
    EXPECT_EQ(who.Count("AnimationEndedBolt"), bolt ? 1 : 0);
    // The pump clip ejects a casing of its own at 0.25 s, on top of the one from the rifle's shot
    // that PumpGun keeps.
    EXPECT_EQ(who.Count("EjectCasing"), bolt ? 2 : 1) << "the shot's casing, and the pump's";
    EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(overlay).IsName("Default"));
  }
}

TEST_F(ArmsTest, TheRigCarriesTheCharacterVocabularyAndDrawsOnlyOnTheWeaponLayer) {
  ArmsRig rig = Build(TestRifleAnimation());
  const AnimatorController& c = *rig.animator->runtimeAnimatorController();
  // Parameters are looked up by a hash of the name, so spelling, spaces and capitals must match
  // exactly; a missing one gives a negative index.
  for (const char* p : {"Leaning Forward", "Movement", "Aiming Speed Multiplier", "Turning", "Horizontal", "Vertical",
                        "Aiming", "Play Rate Locomotion", "Play Rate Locomotion Forward", "Play Rate Locomotion Sideways",
                        "Play Rate Locomotion Backwards", "Aim", "Running", "Crouching", "Reloading", "Bolt Action",
                        "Holstered"})
    EXPECT_GE(c.FindParameter(AnimatorNameHash(p)), 0) << p;
  for (std::string_view l : {ArmsLayers::Holster, ArmsLayers::Actions, ArmsLayers::Overlay, ArmsLayers::ArmLeft,
                             ArmsLayers::ArmRight})
    EXPECT_GE(rig.animator->GetLayerIndex(l), 0) << l;
  // Every state an action names is where the character looks for it.
  struct {
    // The same state name may stand on several layers, as the grenade throw does on both arms, so
    // each is checked together with its layer.
    std::string_view layer;
    const char* state;
  } states[] = {{ArmsLayers::Overlay, "Fire"},          {ArmsLayers::Overlay, "Fire Empty"},
                {ArmsLayers::Actions, "Reload"},        {ArmsLayers::Actions, "Reload Empty"},
                {ArmsLayers::Actions, "Reload Open"},   {ArmsLayers::Actions, "Inspect"},
                {ArmsLayers::Holster, "Unholster"},     {ArmsLayers::ArmLeft, "Grenade Throw"},
                {ArmsLayers::ArmRight, "Grenade Throw"}};
  for (const auto& s : states)
    EXPECT_TRUE(rig.animator->HasState(rig.animator->GetLayerIndex(s.layer), AnimatorNameHash(s.state)))
        << s.layer << " / " << s.state;

  // The world camera leaves the weapon layer to the weapon camera, which draws over it.
  Camera* world = scene->FindByName("Head")->GetComponent<Camera>();
  // Layer 15 is bit 15 of the mask: clear here and the only bit set for the weapon camera, so no
  // layer is drawn by both.
  EXPECT_EQ(world->cullingMask & (1u << 15), 0u);
  EXPECT_EQ(rig.weaponCamera->cullingMask, 1u << 15);
  // Clearing depth alone keeps the world's picture but drops its distances, so a wall close to the
  // player does not cut into the gun.
  EXPECT_EQ(rig.weaponCamera->clearFlags, CameraClearFlags::Depth);
  EXPECT_GT(rig.weaponCamera->depth, world->depth);
  std::vector<MeshRenderer*> parts;
  // The true brings in inactive objects, without which the hidden knife would escape the layer and
  // material checks.
  rig.root->GetComponentsInChildren<MeshRenderer>(parts, true);
  EXPECT_GE(parts.size(), 5u);  // gun, magazine, bolt, both arms (and the hidden knife)
  for (MeshRenderer* m : parts) {
    EXPECT_EQ(m->object()->layer, 15) << m->object()->name;
    // Each submesh needs its own material, so the two counts must agree.
    EXPECT_EQ(static_cast<int>(m->materials.size()), m->mesh->subMeshCount()) << m->object()->name;
  }
  // The knife starts hidden, and SetActiveKnife is the event that concerns showing it.
  EXPECT_FALSE(rig.knife->activeSelf());
}

}  // namespace
}  // namespace gh::test
