#include "flow/GameConsoleCommands.h"

#include <climits>
#include <string>

#include "enemies/Enemy.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "flow/WaveRules.h"
#include "platform/core/Console.h"

namespace gh {
namespace {
constexpr int kMaxHurt = 1000000;
}  // namespace

void GameConsoleCommands::OnCreate() {
  Require(director, "director");
  Require(player, "player");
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
}

void GameConsoleCommands::OnDestroy() {
  Console::Unregister("kill_all");
  Console::Unregister("hurt");
}

bool GameConsoleCommands::KillAll() {
  if (!director) return false;
  int n = 0;
  auto hit = [&n](Enemy* e) {
    if (!e || !e->isActiveAndEnabled()) return;  // switched off at the player's death
    Damageable& d = *e;
    if (d.IsDead()) return;
    const int h = WaveRules::ToHealth(d.RemainingHealth());
    d.DoHit(nullptr, e->transform().forward() * -1.0f, h == INT_MAX ? h : h + 1);  // no wrap on huge health
    ++n;
  };
  for (Enemy* e : director->zombieT) hit(e);
  for (Enemy* e : director->bossZombies) hit(e);
  Console::Print("kill_all: " + std::to_string(n) + " zombies hit");
  return true;
}

bool GameConsoleCommands::Hurt(int damage) {
  if (!player) {
    Console::Error("hurt: no player in this scene");
    return false;
  }
  player->AddDamage(damage);
  return true;
}

}  // namespace gh
