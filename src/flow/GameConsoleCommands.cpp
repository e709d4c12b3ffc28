/*
 * Lets a console user drive and inspect the running game scene. OnCreate registers handlers that
 * check their arguments, print an error and return false on bad input or an absent object, and
 * otherwise act through the wired director, player or character. Longer work sits in private
 * methods that the handlers call. The handlers capture this component, so OnDestroy has to take
 * the names out again before it goes.
 */
#include "flow/GameConsoleCommands.h"

#include <climits>
#include <cstdio>
#include <string>

#include "boss/BossAnimation.h"
#include "boss/Crystals.h"
#include "enemies/Enemy.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "flow/WaveRules.h"
#include "game/WeaponBehaviour.h"
#include "persistence/SaveDataManager.h"
#include "platform/ui/Widgets.h"
#include "platform/core/Console.h"
#include "platform/core/Scene.h"
#include "platform/core/Trace.h"
#include "platform/render/Camera.h"
#include "platform/ui/UI.h"
#include "platform/ui/UiRect.h"
#include "player/CameraLook.h"
#include "player/Character.h"
#include "player/Inventory.h"
#include "player/MovementBehaviour.h"
#include "player/PlayerControls.h"

namespace gh {
namespace {
// Upper bound for hurt, used both in the parse and in its error text.
constexpr int kMaxHurt = 1000000;
// Applied on both sides of zero, so give_points also accepts negative amounts down to -100000000.
constexpr int kMaxPoints = 100000000;
}  // namespace

void GameConsoleCommands::OnCreate() {
  Require(director, "director");
  Require(player, "player");
  // The lambda keeps a bare `this`; a command added here needs a matching Unregister in OnDestroy.
  Console::Register("kill_all", "kill_all: every living zombie takes a lethal hit",
                    [this](const Console::Args&) { return KillAll(); });
  Console::Register("hurt", "hurt N: the player takes N damage", [this](const Console::Args& a) {
    int n = 0;
    if (a.size() != 1 || !Console::ParseInt(a[0], n, 0, kMaxHurt)) {
      Console::Error("hurt: expected one whole number from 0 to " + std::to_string(kMaxHurt));
      return false;
    }
    return Hurt(n);
  });
  Console::Register("god", "god on|off: the player takes no damage (or does again)", [this](const Console::Args& a) {
    if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) {
      Console::Error("god: expected on or off");
      return false;
    }
    // The player is checked when the command runs, not at registration, because the commands are
    // registered even if the wiring is incomplete.
    if (!player) {
      Console::Error("god: no player in this scene");
      return false;
    }
    player->godMode = a[0] == "on";
    Console::Print(std::string("god: ") + (player->godMode ? "on" : "off"));
    return true;
  });
  Console::Register("status", "status: where the player is and what it is doing (also traced)",
                    [this](const Console::Args& a) {
                      if (!a.empty()) {
                        Console::Error("status: takes no arguments");
                        return false;
                      }
                      return Status();
                    });
  Console::Register("give_weapon", "give_weapon ID: adds weapon ID to the inventory and takes it out",
                    [this](const Console::Args& a) {
                      Inventory* inv = character ? character->inventory : nullptr;
                      // The highest valid ID follows from the inventory's child count: four
                      // children allow 0 to 3. Without an inventory, or with an empty one, it is
                      // -1, and the test below stops at `last < 0` before parsing against an
                      // impossible range.
                      const int last = inv ? inv->ChildCount() - 1 : -1;
                      int id = 0;
                      if (a.size() != 1 || last < 0 || !Console::ParseInt(a[0], id, 0, last)) {
                        Console::Error(last < 0 ? std::string("give_weapon: no inventory in this scene")
                                                : "give_weapon: expected one whole number from 0 to " + std::to_string(last));
                        return false;
                      }
                      return GiveWeapon(id);
                    });
  Console::Register("ammo", "ammo: fills the magazine of every weapon", [this](const Console::Args& a) {
    if (!a.empty()) {
      Console::Error("ammo: takes no arguments");
      return false;
    }
    return FillAmmo();
  });
  Console::Register("zombies", "zombies: a trace line with where each zombie in the arena stands", [this](const Console::Args& a) {
    if (!a.empty()) {
      Console::Error("zombies: takes no arguments");
      return false;
    }
    return TraceZombies();
  });
  Console::Register("give_points", "give_points N: adds N points (saved at once)", [this](const Console::Args& a) {
    int n = 0;
    if (a.size() != 1 || !Console::ParseInt(a[0], n, -kMaxPoints, kMaxPoints)) {
      Console::Error("give_points: expected one whole number from " + std::to_string(-kMaxPoints) + " to " +
                     std::to_string(kMaxPoints));
      return false;
    }
    SaveDataManager::AddPoints(n);
    // The label is refreshed after the points are added so that it shows the new total. Without a
    // director the points still count and just the label is left alone.
    if (director) director->UpdatePointsUI();
    Console::Print("give_points: " + std::to_string(SaveDataManager::CollectedPoints) + " points");
    return true;
  });
  Console::Register("buy", "buy explosive|rampage|terminator|grenade: taps that power-up's button",
                    [this](const Console::Args& a) {
                      // Stays null both for an unknown word and for a button that is not wired.
                      // The checks below therefore test the word first, so that each case gets its
                      // own message.
                      Button* b = nullptr;
                      if (a.size() == 1 && director) {
                        if (a[0] == "explosive") b = director->ExplosionBulletsButton;
                        if (a[0] == "rampage") b = director->OnFireButton;
                        if (a[0] == "terminator") b = director->TerminatorButton;
                        if (a[0] == "grenade") b = director->GrenadeButton;
                      }
                      if (a.size() != 1 || (a[0] != "explosive" && a[0] != "rampage" && a[0] != "terminator" &&
                                            a[0] != "grenade")) {
                        Console::Error("buy: expected explosive, rampage, terminator or grenade");
                        return false;
                      }
                      if (!b) {
                        Console::Error("buy: no " + std::string(a[0]) + " button in this scene");
                        return false;
                      }
                      // A tap reaches only a button that shows (the fight's HUD, not the build phase's).
                      if (!b->interactable || !b->object()->activeInHierarchy()) {
                        Console::Error("buy: the " + std::string(a[0]) + " button is not shown now");
                        return false;
                      }
                      // Invokes the click handlers directly, without a tap passing through the UI,
                      // which is why interactable and activeInHierarchy had to be checked by hand
                      // above.
                      b->onClick.Invoke();
                      return true;
                    });
  Console::Register("wake_boss", "wake_boss: the boss creature wakes now, as after a cleared tenth wave",
                    [this](const Console::Args& a) {
                      if (!a.empty()) {
                        Console::Error("wake_boss: takes no arguments");
                        return false;
                      }
                      if (!director || !director->BioMutant) {
                        Console::Error("wake_boss: no boss creature in this scene");
                        return false;
                      }
                      // WakeBoss reports false when it did not wake the boss; the creature's
                      // absence has been ruled out above, so the message can name the remaining
                      // case.
                      if (!director->WakeBoss()) {
                        Console::Error("wake_boss: the boss is already awake");
                        return false;
                      }
                      return true;
                    });
  Console::Register("crystals", "crystals N: every boss crystal but N takes a lethal hit", [this](const Console::Args& a) {
    int n = 0;
    if (a.size() != 1 || !Console::ParseInt(a[0], n, 0, 5)) {
      Console::Error("crystals: expected one whole number from 0 to 5");
      return false;
    }
    return LeaveCrystals(n);
  });
  Console::Register("continue", "continue: taps the boss briefing's continue button", [this](const Console::Args& a) {
    if (!a.empty()) {
      Console::Error("continue: takes no arguments");
      return false;
    }
    // The director, the boss and its button may each be absent, and the briefing may not be up;
    // all of these give the same message.
    BossAnimation* boss = director ? director->BioMutant : nullptr;
    if (!boss || !boss->continueButton || !boss->briefingShown()) {
      Console::Error("continue: no boss briefing is shown");
      return false;
    }
    // Unlike buy, this sends a tap to the button's path through the scene's UI, and the command
    // succeeds or fails with that tap.
    return scene().ui().Tap(boss->continueButton->object()->Path());
  });
  // Adds the commands that PlayerControls registers itself, next to the ones above.
  PlayerControls::RegisterConsole();
}

// Strikes crystals in list order until `keep` are left: with 5 standing and keep 2, the first
// three standing ones are hit. A keep at or above the standing count hits none and still succeeds,
// printing the count.
bool GameConsoleCommands::LeaveCrystals(int keep) {
  BossAnimation* boss = director ? director->BioMutant : nullptr;
  if (!boss) {
    Console::Error("crystals: no boss creature in this scene");
    return false;
  }
  int standing = boss->StandingCrystals();
  if (standing == 0) {
    Console::Error("crystals: no crystal stands");
    return false;
  }
  for (CrystalController* c : boss->Crystals) {
    if (standing <= keep) break;
    // Empty slots, switched-off crystals and those already disabled are passed over without
    // lowering the count, so a hit is not spent on them.
    if (!c || !c->object()->activeSelf() || c->alreadyDisabled) continue;
    // One point more than the crystal has left: 40 gives 41. Zero or negative health still gets a
    // hit of 1, and INT_MAX is used as it is because adding 1 would overflow.
    const int lethal = c->crystalHP <= 0 ? 1 : (c->crystalHP == INT_MAX ? INT_MAX : c->crystalHP + 1);
    c->AddDamage(lethal, HitSource{"console", ""});
    // Counted down here per hit, which bounds the number of hits; the printed total below is asked
    // from the boss afresh.
    --standing;
  }
  Console::Print("crystals: " + std::to_string(boss->StandingCrystals()) + " standing");
  return true;
}

// Walks the wave's zombies and the boss's. Those whose object is inactive are left out, but dead
// ones still active are traced and counted, told apart by the `dead` field.
bool GameConsoleCommands::TraceZombies() {
  if (!director) return false;
  int n = 0;
  for (const auto* list : {&director->zombieT, &director->bossZombies})
    for (const Enemy* e : *list)
      if (e && e->object()->activeInHierarchy()) {
        Trace::Emit(TraceEvents::ZombiePosition,
                    {{"zombie", e->object()->name}, {"pos", e->transform().position()}, {"dead", e->dead}});
        ++n;
      }
  Console::Print("zombies: " + std::to_string(n) + " in the arena");
  return true;
}

// Relies on the give_weapon handler having checked that character and its inventory exist and that
// the ID is in range; it does not test them again.
bool GameConsoleCommands::GiveWeapon(int id) {
  Inventory* inv = character->inventory;
  // Add answers with the weapon's index in the inventory, which is what equipping and Get take
  // below; a negative index means it could not be given.
  const int index = inv->Add(id);
  if (index < 0) {
    Console::Error("give_weapon: weapon " + std::to_string(id) + " is not in the inventory");
    return false;
  }
  // A weapon already in hand is not equipped a second time.
  if (index != inv->GetEquippedIndex()) character->StartEquip(index);
  const WeaponBehaviour* w = inv->Get(index);
  Console::Print("give_weapon: " + std::string(w->GetWeaponName()));
  return true;
}

bool GameConsoleCommands::FillAmmo() {
  Inventory* inv = character ? character->inventory : nullptr;
  if (!inv) {
    Console::Error("ammo: no inventory in this scene");
    return false;
  }
  int n = 0;
  // Runs over every child of the inventory by ID, not just the equipped weapon. Children without a
  // weapon are skipped, while a magazine that was already full still adds to the printed number.
  for (int id = 0; id < inv->ChildCount(); ++id)
    if (WeaponBehaviour* w = inv->ChildWeapon(id)) {
      w->FillAmmunition(0);
      ++n;
    }
  Console::Print("ammo: " + std::to_string(n) + " magazines filled");
  return true;
}

// Must name every command that OnCreate brings in. One left behind would call into a destroyed
// component the next time it is typed.
void GameConsoleCommands::OnDestroy() {
  Console::Unregister("kill_all");
  Console::Unregister("hurt");
  Console::Unregister("god");
  Console::Unregister("status");
  Console::Unregister("give_weapon");
  Console::Unregister("ammo");
  Console::Unregister("zombies");
  Console::Unregister("wake_boss");
  Console::Unregister("crystals");
  Console::Unregister("continue");
  // This name and the next are not registered directly in OnCreate, which also calls
  // PlayerControls::RegisterConsole.
  Console::Unregister("bind");
  Console::Unregister("bindings");
  Console::Unregister("give_points");
  Console::Unregister("buy");
}

// Hits both zombie lists through one shared lambda, which counts just the zombies it really
// strikes. Empty slots, disabled zombies and the dead are skipped, so repeating the command on a
// cleared arena prints 0.
bool GameConsoleCommands::KillAll() {
  if (!director) return false;
  int n = 0;
  auto hit = [&n](Enemy* e) {
    if (!e || !e->isActiveAndEnabled()) return;  // switched off at the player's death
    Damageable& d = *e;
    if (d.IsDead()) return;
    // The hit is one above the remaining health, 100 giving 101, so that it is lethal with a point
    // to spare.
    const int h = WaveRules::ToHealth(d.RemainingHealth());
    d.DoHit(nullptr, e->transform().forward() * -1.0f, h == INT_MAX ? h : h + 1,  // no wrap on huge health
            HitSource{"console", ""});
    ++n;
  };
  for (Enemy* e : director->zombieT) hit(e);
  for (Enemy* e : director->bossZombies) hit(e);
  Console::Print("kill_all: " + std::to_string(n) + " zombies hit");
  return true;
}

// Goes through the player's AddDamage instead of lowering currentHp, with "console" as the source.
// The handler has already limited the amount to 0 through kMaxHurt.
bool GameConsoleCommands::Hurt(int damage) {
  if (!player) {
    Console::Error("hurt: no player in this scene");
    return false;
  }
  player->AddDamage(damage, "console");
  return true;
}

}  // namespace gh

namespace gh {

// Gathers one snapshot and reports it twice, as a trace event with separate fields and as a
// readable console line, so both show the same moment. Just the character is required; other
// absent parts are reported as zero, false or an empty name.
bool GameConsoleCommands::Status() {
  Character* c = character;
  if (!c) {
    Console::Error("status: no player character in this scene");
    return false;
  }
  const Vec3 pos = c->transform().position();
  const float yaw = c->transform().eulerAngles().y;
  // The character's own rotation supplies the yaw; the pitch is asked from the first CameraLook in
  // its scene, or taken as 0 if there is none.
  const CameraLook* look = c->scene().FindFirst<CameraLook>();
  const float pitch = look ? look->Pitch() : 0.0f;
  const WeaponBehaviour* w = c->equippedWeapon;
  const MovementBehaviour* m = c->movementBehaviour;
  const int hp = player ? player->currentHp : 0;
  const int ammo = w ? w->GetAmmunitionCurrent() : 0;
  const float fov = c->cameraWorld ? c->cameraWorld->fieldOfView : 0.0f;
  // Held as a std::string so that the trace can use it and the %s below gets a terminated string.
  // Empty means no weapon is equipped.
  const std::string weapon(w ? w->GetWeaponName() : "");
  Trace::Emit(TraceEvents::Status, {{"pos", pos},
                                    {"yaw", yaw},
                                    {"pitch", pitch},
                                    {"hp", hp},
                                    {"weapon", weapon},
                                    {"ammo", ammo},
                                    {"grenades", c->grenadeCount},
                                    {"grounded", m && m->IsGrounded()},
                                    {"crouching", c->IsCrouching()},
                                    {"running", c->running},
                                    {"aiming", c->aiming},
                                    {"reloading", c->reloading},
                                    {"fov", fov}});
  char line[256];
  // snprintf stops at the buffer's size, so a very long weapon name shortens the line instead of
  // writing past `line`. The five %s after the grenades are optional phrases; the first always
  // prints one of two.
  std::snprintf(line, sizeof line,
                "status: at (%.2f, %.2f, %.2f) yaw %.1f pitch %.1f, hp %d, %s %d rounds, %d grenades%s%s%s%s%s, fov %.1f",
                pos.x, pos.y, pos.z, yaw, pitch, hp, weapon.empty() ? "no weapon" : weapon.c_str(), ammo, c->grenadeCount,
                m && m->IsGrounded() ? ", grounded" : ", in the air", c->IsCrouching() ? ", crouching" : "",
                c->running ? ", running" : "", c->aiming ? ", aiming" : "", c->reloading ? ", reloading" : "", fov);
  Console::Print(line);
  return true;
}

}  // namespace gh
