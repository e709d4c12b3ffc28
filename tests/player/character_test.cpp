// The character's action rules, firing, reloads, weapon changes, the look and the fields of
// view, driven through a real rig, the real animator and the Input service.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PlayerRigFixture.h"
#include "game/BulletOffsets.h"
#include "platform/core/Console.h"
#include "platform/core/Trace.h"

namespace gh::test {
namespace {

using CharacterTest = PlayerRigTest;

// Looks for the whole "event":"name" pair, closing quote included, so a longer name that merely
// starts with the same letters is not counted. A line adds at most one, whatever else it holds.
int Count(const std::vector<std::string>& lines, const std::string& event) {
  int n = 0;
  for (const auto& l : lines) n += l.find("\"event\":\"" + event + "\"") != std::string::npos ? 1 : 0;
  return n;
}

TEST_F(CharacterTest, EachActionRuleIsRefusedByExactlyItsFlags) {
  Build();
  // kFlags stays last because its value, 8, is the bound of the loop below. The enum is unscoped
  // so that its values compare directly with the loop's int in std::find.
  enum Flag { Holstered, Holstering, Grenade, Reloading, Bolting, Inspecting, Crouched, Aiming, kFlags };
  // Which flags refuse each rule (the weapon is not full, may not reload aimed; grenades left).
  struct Row {
    const char* rule;
    // A pointer to a const member function lets a single loop ask all seven rules. A new rule
    // needs only a row here.
    bool (Character::*can)() const;
    std::vector<Flag> refusedBy;
  };
  const Row rows[] = {
      {"fire", &Character::CanPlayAnimationFire, {Holstered, Holstering, Grenade, Reloading, Bolting, Inspecting}},
      {"reload", &Character::CanPlayAnimationReload, {Reloading, Bolting, Grenade, Inspecting}},
      {"grenade", &Character::CanPlayAnimationGrenadeThrow, {Holstered, Holstering, Grenade, Reloading, Bolting, Inspecting}},
      {"inspect", &Character::CanPlayAnimationInspect, {Holstered, Holstering, Grenade, Reloading, Bolting, Inspecting}},
      {"change weapon", &Character::CanChangeWeapon, {Holstering, Grenade, Reloading, Bolting, Inspecting}},
      {"aim", &Character::CanAim, {Holstered, Holstering, Inspecting, Grenade, Reloading}},
      {"run", &Character::CanRun, {Grenade, Reloading, Bolting, Inspecting, Crouched, Aiming}},
  };
  // A starting state in which no rule refuses: a magazine that is not full for the reload, forward
  // input for the run. With reloadAimed off, Reloading belongs among the flags that refuse aiming.
  rifle->reloadAimed = false;
  rifle->ammunitionCurrent = 10;
  ch->axisMovement = Vec2(0, 1);
  // Crouched is kept by the movement component and the other flags by the character, so the switch
  // hides which object a flag is written to.
  auto set = [&](Flag f, bool on) {
    switch (f) {
      case Holstered: ch->holstered = on; break;
      case Holstering: ch->holstering = on; break;
      case Grenade: ch->throwingGrenade = on; break;
      case Reloading: ch->reloading = on; break;
      case Bolting: ch->bolting = on; break;
      case Inspecting: ch->inspecting = on; break;
      case Crouched: movement->crouching = on; break;
      case Aiming: ch->aiming = on; break;
      default: break;
    }
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rule);
    // Without this check a rule that refused everything would pass its refusing flags for the
    // wrong reason.
    EXPECT_TRUE((ch->*r.can)()) << "nothing set";
    // One flag is raised at a time and lowered again before the next, so each answer depends on
    // that flag alone. Flags missing from refusedBy are tested too: they must leave the rule
    // granted.
    for (int f = 0; f < kFlags; ++f) {
      set(static_cast<Flag>(f), true);
      const bool refused = std::find(r.refusedBy.begin(), r.refusedBy.end(), f) != r.refusedBy.end();
      EXPECT_EQ((ch->*r.can)(), !refused) << "flag " << f;
      set(static_cast<Flag>(f), false);
    }
  }
  // The conditions that are not flags.
  rifle->ammunitionCurrent = rifle->ammunitionTotal;
  EXPECT_FALSE(ch->CanPlayAnimationReload()) << "full and may not reload when full";
  rifle->reloadWhenFull = true;
  EXPECT_TRUE(ch->CanPlayAnimationReload());
  ch->reloading = true;
  rifle->reloadAimed = true;
  EXPECT_TRUE(ch->CanAim()) << "a weapon that reloads aimed may aim while reloading";
  // Reloading also refuses the grenade throw, so it has to be cleared before the grenade count can
  // be the only reason for a refusal.
  ch->reloading = false;
  ch->grenadeCount = 0;
  EXPECT_FALSE(ch->CanPlayAnimationGrenadeThrow());
  ch->grenadesUnlimited = true;
  EXPECT_TRUE(ch->CanPlayAnimationGrenadeThrow());
  // The magazine is still full from the reload check and the input still points forward, so
  // holding fire is the only change. Emptying the magazine afterwards lifts the refusal with fire
  // still held.
  ch->holdingButtonFire = true;
  EXPECT_FALSE(ch->CanRun()) << "fire held with rounds left";
  rifle->ammunitionCurrent = 0;
  EXPECT_TRUE(ch->CanRun()) << "fire held on an empty weapon";
}

TEST_F(CharacterTest, RunIsGrantedOnlyForwardAndNotOnAFullStrafe) {
  Build(true);
  struct Row {
    Vec2 stick;
    bool asked, granted;
  };
  // Asking and granting are checked apart. A stick at 0.95 in x or y asks for a run, but mostly
  // sideways or backward it is refused; 0.85 forward does not ask at all.
  for (Row r : {Row{{0.95f, 0.2f}, true, false}, Row{{0.0f, 0.95f}, true, true}, Row{{0.0f, 0.85f}, false, false},
                Row{{0.3f, -0.95f}, true, false}}) {
    SCOPED_TRACE(testing::Message() << r.stick.x << ", " << r.stick.y);
    joystick->Hold(r.stick);
    Step(2);
    EXPECT_EQ(ch->holdingButtonRun, r.asked);
    EXPECT_EQ(ch->running, r.granted);
  }
  joystick->Hold(Vec2(0));
  // Full sideways keyboard input never runs, whatever the forward input.
  for (float x : {1.0f, -1.0f, 0.995f}) {
    ch->axisMovement = Vec2(x, 1);
    EXPECT_FALSE(ch->CanRun()) << x;
  }
  // Together with 0.995 above, this places the sideways limit between 0.9 and 0.995 when forward
  // is fully held.
  ch->axisMovement = Vec2(0.9f, 1);
  EXPECT_TRUE(ch->CanRun());
}

// Shots come on the first frame more than 60/rpm after the last; a frame at exactly 0.1 s does not.
TEST_F(CharacterTest, SixHundredRoundsAMinuteShootOnTheFrameAfterATenth) {
  // At 600 rounds a minute the interval is 60 / 600 = 0.1 s. Two frames of 0.05 s only equal it,
  // so the third, at 0.15 s, is the first that exceeds it and fires.
  Build();
  const float dt = 0.05f;
  Step(1, dt);
  Mouse(0, true);
  std::vector<int> shotFrames;
  int before = rifle->shotsSpent;
  for (int f = 0; f < 12; ++f) {
    Step(1, dt);
    // A shot is seen as a change in the running total between frames, which gives the frame number
    // without reading the weapon's own timer.
    if (rifle->shotsSpent != before) shotFrames.push_back(f);
    before = rifle->shotsSpent;
  }
  ASSERT_GE(shotFrames.size(), 3u);
  for (std::size_t i = 1; i < shotFrames.size(); ++i)
    EXPECT_EQ(shotFrames[i] - shotFrames[i - 1], 3) << "two frames of 0.05 s are exactly 0.1 s: no shot";
  Mouse(0, false);
  Step(1, dt);
  EXPECT_EQ(ch->shotsFired, 0) << "the burst ends with the release";
}

TEST_F(CharacterTest, AnEmptyWeaponClicksOncePerPress) {
  Build();
  rifle->ammunitionCurrent = 0;
  std::vector<std::string> lines;
  Trace::CaptureTo(&lines);
  for (int press = 0; press < 2; ++press) {
    Mouse(0, true);
    // Holding for 30 frames would give many clicks if the click repeated while held. The five
    // released frames afterwards separate the two presses.
    Step(30);
    Mouse(0, false);
    Step(5);
  }
  // The capture points at the local vector, so it is switched off before that vector goes out of
  // scope.
  Trace::CaptureTo(nullptr);
  EXPECT_EQ(Count(lines, "dry_fire"), 2);
  EXPECT_EQ(Count(lines, "shot"), 0);
}

TEST_F(CharacterTest, FireWithTheStickPushedToARunWaitsThreeTenths) {
  Build(true);
  joystick->Hold(Vec2(0, 0.85f));
  // The rig is built for the touch stick here, so the fire button is set on the character directly
  // and stays held for the whole test.
  ch->buttonFire = ch->holdingButtonFire = true;
  int firstShot = -1;
  for (int f = 0; f < 40 && firstShot < 0; ++f) {
    Step(1, 0.01f);
    if (rifle->shotsSpent > 0) firstShot = f;
  }
  ASSERT_GE(firstShot, 0);
  // firstShot counts from 0, so adding 1 gives the frames that have run. Thirty frames of 0.01 s
  // make 0.3 s; the upper bound of 33 leaves a few frames for rounding.
  EXPECT_GE(firstShot + 1, 30) << "held for more than 0.3 s first";
  EXPECT_LE(firstShot + 1, 33);
  // Back within +-0.8 and out again: the wait starts over.
  joystick->Hold(Vec2(0, 0.5f));
  Step(1, 0.01f);
  EXPECT_FALSE(ch->canFireWhileRunningDelay);
  EXPECT_EQ(ch->timeWhenRunFire, 0.0f);
  joystick->Hold(Vec2(0, -0.9f));
  // Read after the step with the stick at 0.5, so a shot in that frame does not matter. The 20
  // frames that follow last 0.2 s, short of the 0.3 s wait, and a backward push must wait just as
  // a forward one does.
  const int spent = rifle->shotsSpent;
  Step(20, 0.01f);
  EXPECT_EQ(rifle->shotsSpent, spent);
}

TEST_F(CharacterTest, ABazookaThatMayNotFireShowsItsNoticeAtMostOncePer131Seconds) {
  Build();
  rifle->isBazooka = true;
  rifle->canShoot = false;
  int notices = 0;
  Subscription s = GameMode::Of(*scene).bazookaCooldownNotice.Subscribe([&notices] { ++notices; });
  Mouse(0, true);
  // The checks fall at 1.25 s, 1.40 s and 2.60 s in total. With 1.31 s between notices, the second
  // is due inside the second span and a third not before about 2.62 s, just after the last check.
  StepSeconds(1.25f);
  EXPECT_EQ(notices, 1);
  StepSeconds(0.15f);
  EXPECT_EQ(notices, 2) << "again once 1.31 s have passed";
  StepSeconds(1.2f);
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(rifle->shotsSpent, 0) << "never fires";
}

TEST_F(CharacterTest, AShotgunPumpsAfterEveryShotABoltRifleOnlyWhileRoundsRemain) {
  struct Row {
    const char* kind;
    bool shotgun, bolt;
    int rounds;
    bool cycles;
  };
  for (Row r : {Row{"shotgun", true, false, 2, true}, Row{"shotgun last shell", true, false, 1, true},
                Row{"bolt", false, true, 2, true}, Row{"bolt last round", false, true, 1, false},
                Row{"automatic", false, false, 2, false}}) {
    SCOPED_TRACE(r.kind);
    // Every row needs a new rig, since the rounds, the bolting flag and the animator's state would
    // otherwise carry over from the row before.
    TearDown();
    SetUp();
    Build(false, Vec3(0, 0.05f, 0), [&](StandInWeapon& w, StandInWeapon&) {
      w.isShotGun = r.shotgun;
      w.boltAction = r.bolt;
      w.ammunitionCurrent = r.rounds;
      w.clips.bolt = 0.5f;
    });
    Mouse(0, true);
    // One frame of fire spends one round, so a row that starts with 1 ends at 0. The bolt rifle
    // then has nothing to chamber and skips the cycle, while the shotgun still pumps.
    Step(1);
    Mouse(0, false);
    ASSERT_EQ(rifle->shotsSpent, 1);
    EXPECT_EQ(ch->bolting, r.cycles);
    EXPECT_EQ(animator->GetBool("Bolt Action"), r.cycles);
    if (!r.cycles) continue;
    EXPECT_FALSE(ch->CanPlayAnimationFire());
    // The cycle's clip is set to 0.5 s above, which leaves 0.3 s of this wait for the fire clip
    // before it.
    StepSeconds(0.8f);  // the fire clip, then the cycle's clip raises its end
    EXPECT_FALSE(ch->bolting);
  }
}

TEST_F(CharacterTest, AReloadFillsTheMagazineAndEndsByItsAnimation) {
  Build();
  rifle->ammunitionCurrent = 0;
  std::vector<std::string> lines;
  Trace::CaptureTo(&lines);
  Key("r", true);
  Step(1);
  Key("r", false);
  EXPECT_TRUE(ch->reloading);
  EXPECT_TRUE(animator->GetBool("Reloading"));
  // The clip for an empty magazine is the one that plays, so the wait is its length plus a small
  // margin for the event at its end.
  StepSeconds(rifle->clips.reloadEmpty + 0.1f);
  Trace::CaptureTo(nullptr);
  EXPECT_FALSE(ch->reloading);
  EXPECT_EQ(rifle->ammunitionCurrent, 30);
  // Exactly one start line is required first; otherwise the loop below could find none and check
  // nothing.
  ASSERT_EQ(Count(lines, "reload_started"), 1);
  ASSERT_EQ(Count(lines, "reload_done"), 1);
  for (const auto& l : lines)
    if (l.find("reload_started") != std::string::npos) {
      EXPECT_NE(l.find("\"empty\":true"), std::string::npos) << l;
    }
}

TEST_F(CharacterTest, AShellByShellReloadStopsOnceTheLastShellIsIn) {
  Build(false, Vec3(0, 0.05f, 0), [](StandInWeapon& w, StandInWeapon&) {
    w.cycledReload = true;
    w.ammunitionTotal = 6;
    w.ammunitionCurrent = 5;
  });
  // With 5 of 6 shells loaded, a single insertion fills the weapon, so the first cycle is also the
  // last.
  ch->PlayReloadAnimation();
  bool cleared = false;
  for (int f = 0; f < 120 && !cleared; ++f) {
    Step(1);
    // The animator's flag drops before the character's own: the loop ends on the first, and the
    // closing clip must still play before reloading becomes false. The cap of 120 frames keeps a
    // reload that never stops from hanging the test.
    cleared = !animator->GetBool("Reloading");
    if (cleared) {
      EXPECT_EQ(rifle->ammunitionCurrent, 6) << "cleared on the frame after the shell";
    }
  }
  EXPECT_TRUE(cleared);
  StepSeconds(1);
  EXPECT_FALSE(ch->reloading) << "the close raises the end";
  EXPECT_EQ(rifle->ammunitionCurrent, 6);
}

TEST_F(CharacterTest, TheWheelChangesWeaponButNotDuringAnAction) {
  Build();
  struct Row {
    const char* action;
    bool Character::*flag;
  };
  for (Row r : {Row{"reload", &Character::reloading}, Row{"inspect", &Character::inspecting},
                Row{"throw", &Character::throwingGrenade}, Row{"bolt", &Character::bolting}}) {
    SCOPED_TRACE(r.action);
    ch->*r.flag = true;
    input->Wheel(Vec2(0, 1));
    Step(1);
    // The change is requested both by the wheel and by a direct call, so the refusal cannot depend
    // on the input path alone. The second that follows is as long as the successful change below
    // is given, so a delayed change would show.
    ch->OnTryInventoryNext();
    StepSeconds(1);
    EXPECT_EQ(inventory->GetEquippedIndex(), 0);
    EXPECT_FALSE(ch->holstering);
    ch->*r.flag = false;
  }
  std::vector<std::string> lines;
  Trace::CaptureTo(&lines);
  input->Wheel(Vec2(0, 1));
  Step(1);
  EXPECT_TRUE(ch->holstering) << "puts the rifle away first";
  StepSeconds(1);
  Trace::CaptureTo(nullptr);
  EXPECT_EQ(inventory->GetEquippedIndex(), 1);
  EXPECT_EQ(ch->equippedWeapon, pistol);
  EXPECT_FALSE(ch->holstered);
  EXPECT_EQ(Count(lines, "weapon_equipped"), 1);
  EXPECT_TRUE(pistol->object()->activeSelf());
  EXPECT_FALSE(rifle->object()->activeSelf());
}

TEST_F(CharacterTest, TheInventoryWrapsAndRefreshesTheLevelLabelHalfASecondAfterAChange) {
  Build();
  // With two weapons and index 0 equipped, next is 1 and last wraps round to 1 as well. Once index
  // 1 is equipped, both lead back to 0.
  EXPECT_EQ(inventory->GetNextIndex(), 1);
  EXPECT_EQ(inventory->GetLastIndex(), 1);
  // An index outside the list leaves the current weapon equipped, and that weapon is what the call
  // returns.
  EXPECT_EQ(inventory->Equip(5), rifle) << "outside the list: nothing";
  int refreshed = 0;
  Subscription s = GameMode::Of(*scene).weaponLevelLabel.Subscribe([&refreshed] { ++refreshed; });
  inventory->Equip(1);
  StepSeconds(0.45f);
  EXPECT_EQ(refreshed, 0);
  StepSeconds(0.1f);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(inventory->GetNextIndex(), 0);
  EXPECT_EQ(inventory->GetLastIndex(), 0);
  EXPECT_FALSE(inventory->Get(0)->isPrimary == inventory->Get(1)->isPrimary);
  EXPECT_TRUE(inventory->Get(0)->isPrimary);
}

TEST_F(CharacterTest, EachWeaponTakenOutPutsTheBulletSpawnPointAtItsOwnHipOffset) {
  Transform* spawn = nullptr;
  BulletOffsets* offsets = nullptr;
  const Vec3 rifleHip(0, -0.05f, 0.35f), rifleAim(0, -0.02f, 0.35f), pistolHip(0.1f, 0, 0.4f);
  // The spawn point and its offsets are wired in the callback, because the first check expects the
  // rifle's hip offset to be in place as soon as Build returns.
  Build(false, Vec3(0, 0.05f, 0), [&](StandInWeapon& r, StandInWeapon& p) {
    r.StandBulletOffset = rifleHip;
    r.AimBulletOffset = rifleAim;
    p.StandBulletOffset = pistolHip;
    p.AimBulletOffset = Vec3(0.05f, 0, 0.4f);
    SceneObject* o = scene->CreateObject("SpawnBullet", player);
    spawn = &o->transform();
    offsets = o->AddComponent<BulletOffsets>();
    offsets->bullPosObject = spawn;
    inventory->BOFFS = offsets;
  });
  EXPECT_LT(glm::distance(spawn->localPosition(), rifleHip), 1e-6f) << "the first weapon taken out";
  // Moves the point to the aim offset first, so the last check shows that a weapon change goes
  // back to the hip and does not keep the aimed state.
  offsets->SetOffset();
  EXPECT_LT(glm::distance(spawn->localPosition(), rifleAim), 1e-6f);
  inventory->Equip(1);
  EXPECT_LT(glm::distance(spawn->localPosition(), pistolHip), 1e-6f) << "a change starts at the new weapon's hip";
}

TEST_F(CharacterTest, FieldsOfViewAtRestRunningAndAimedWithAScope) {
  Build();
  auto* scope = rifle->object()->AddComponent<TestScope>();
  scope->fovAim = 0.8f;
  auto* att = rifle->object()->AddComponent<TestAttachments>();
  att->scope = scope;
  rifle->attachments = att;
  // The scope is attached after the rig was built, so the character has to be told to take up the
  // weapon's setup again.
  ch->RefreshWeaponSetup();
  Step(5);
  EXPECT_FLOAT_EQ(world->fieldOfView, 100);
  EXPECT_FLOAT_EQ(depth->fieldOfView, 55);
  ch->axisMovement = Vec2(0, 1);
  ch->holdingButtonRun = true;
  for (int f = 0; f < 120; ++f) {
    // Set again before every frame so that the forward input holds for the whole two-second
    // run-up.
    ch->axisMovement = Vec2(0, 1);
    Step(1);
  }
  EXPECT_TRUE(ch->running);
  EXPECT_NEAR(world->fieldOfView, 105, 0.01f);
  EXPECT_FLOAT_EQ(depth->fieldOfView, 55) << "the weapon camera does not widen";
  ch->holdingButtonRun = false;
  Mouse(1, true);  // the aim toggle
  Step(1);
  Mouse(1, false);
  StepSeconds(0.3f);
  EXPECT_GT(world->fieldOfView, 80.5f) << "the zoom follows the damped value";
  StepSeconds(2);
  EXPECT_TRUE(ch->aiming);
  // The aimed view is the resting 100 times the scope's 0.8, which is 80. At 0.3 s it must still
  // be above 80.5, so a zoom that jumped there at once would fail.
  EXPECT_NEAR(world->fieldOfView, 80, 0.05f);
  // More than two seconds of aiming still count as one: the scope is told when aiming starts, not
  // on each frame.
  EXPECT_EQ(scope->aims, 1);
  Mouse(1, true);
  Step(1);
  Mouse(1, false);
  Step(1);
  EXPECT_EQ(scope->aimStops, 1);
}

TEST_F(CharacterTest, LookPitchStopsAtSixtyDegreesAndYawHasNoLimit) {
  Build();
  // Only the look's late update runs here, without the character's step. The input adds up to 200
  // degrees of pitch, cut at 60, and 200 * 1.5 = 300 degrees of yaw, which passes untouched.
  for (int f = 0; f < 200; ++f) {
    ch->axisLook = Vec2(1.5f, 1.0f);  // as if the mouse kept moving up and right
    look->OnLateUpdate();
  }
  EXPECT_NEAR(look->Pitch(), 60, 0.01f);
  const float yaw = player->transform().eulerAngles().y;
  EXPECT_NEAR(yaw, std::fmod(200 * 1.5f, 360.0f), 0.1f);
  for (int f = 0; f < 400; ++f) {
    ch->axisLook = Vec2(0, -1.0f);
    look->OnLateUpdate();
  }
  EXPECT_NEAR(look->Pitch(), -60, 0.01f);
  // The mouse reaches the look through the character's per-frame step.
  ch->axisLook = Vec2(0);
  // Starts again from level, because the loop above left the pitch at its lower stop.
  look->rotationCamera = kIdentity;
  input->MouseMoveBy(Vec2(0, 100));  // 100 pixels up: 10 look units
  // Two frames run after a single mouse move, and the pitch is 10 rather than 20, so the movement
  // is used once and not repeated.
  Step(2);
  EXPECT_NEAR(look->Pitch(), 10, 0.01f);
}

TEST_F(CharacterTest, TheLockedViewStaysLevelAndFacingBackAndPlayGoesOnFromThere) {
  Build();
  look->fixniRotaciu = true;
  // Thirty frames of (3, 2) would turn the player 90 degrees and reach the pitch stop. All of it
  // must be dropped and not stored: after unlocking, a turn of 10 gives exactly 180 + 10 = 190.
  for (int f = 0; f < 30; ++f) {
    ch->axisLook = Vec2(3, 2);
    look->OnLateUpdate();
  }
  EXPECT_NEAR(look->Pitch(), 0, 1e-4f);
  EXPECT_NEAR(player->transform().eulerAngles().y, 180, 1e-3f);
  look->fixniRotaciu = false;
  ch->axisLook = Vec2(10, 0);
  look->OnLateUpdate();
  EXPECT_NEAR(player->transform().eulerAngles().y, 190, 1e-3f);
  EXPECT_NEAR(look->Pitch(), 0, 1e-4f);
}

TEST_F(CharacterTest, ReboundKeysActAndAreKeptInThePreferences) {
  Build();
  // Registers the bind command, so it has to come before the first Execute.
  PlayerControls::RegisterConsole();
  ASSERT_TRUE(Console::Execute("bind j jump"));
  EXPECT_EQ(PlayerControls::Key(PlayerAction::Jump), Input::KeyCode("j"));
  EXPECT_EQ(Prefs::GetInt("Key jump"), Input::KeyCode("j"));
  Key("j", true);
  Step(2);
  Key("j", false);
  EXPECT_TRUE(movement->jumping);
  // Long enough for the jump to land before the bindings change again.
  StepSeconds(1.2f);
  // A key taken from another action: that one goes back to its default.
  ASSERT_TRUE(Console::Execute("bind left shift crouch"));
  EXPECT_EQ(PlayerControls::Key(PlayerAction::Crouch), Input::KeyCode("left shift"));
  // Crouch now holds left shift, so run cannot fall back to it and is left with no key, shown as
  // -1.
  EXPECT_EQ(PlayerControls::Key(PlayerAction::Run), -1) << "run's default is the key just moved";
  // In order: no arguments, no action, an unknown key and an unknown action.
  for (const char* bad : {"bind", "bind j", "bind nosuchkey jump", "bind j fly"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Console::Execute(bad));
  }
  PlayerControls::Load();
  EXPECT_EQ(PlayerControls::Key(PlayerAction::Jump), Input::KeyCode("j")) << "read back from the preferences";
}

}  // namespace
}  // namespace gh::test

namespace gh::test {
namespace {

// The README's controls table is made from the controls table; this keeps it current.
using ControlsTableTest = PlayerRigTest;  // fresh preferences in a temporary folder

TEST_F(ControlsTableTest, TheReadmeShowsTheDefaultControls) {
  // A file that cannot be opened gives an empty text, which then fails at the first marker check.
  std::ifstream in(std::string(GATEHOLD_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  // The newline is part of the opening marker, so the extracted text starts at the table's first
  // character. The closing marker has none, so the newline before it counts as part of the table.
  const std::string begin = "<!-- controls table: made from src/player/PlayerControls.h -->\n";
  const std::string end = "<!-- end of controls table -->";
  const auto a = readme.find(begin), b = readme.find(end);
  ASSERT_NE(a, std::string::npos) << "README.md has no controls table marker";
  ASSERT_NE(b, std::string::npos);
  const std::string table = readme.substr(a + begin.size(), b - a - begin.size());
  // The comparison is exact, spaces and line ends included. On failure the message prints the full
  // expected table, ready to paste between the markers.
  EXPECT_EQ(table, PlayerControls::ControlsTable()) << "README.md's controls table is stale; it should read:\n"
                                                    << PlayerControls::ControlsTable();
}

}  // namespace
}  // namespace gh::test
