#pragma once
// Every trace event the program writes, with its fields in the order they are written. Tests
// and tools read traces by these names; keep them stable. Every line also carries "t" (unscaled
// game time), "frame" and "event". An emitter names its event from this list:
//   Trace::Emit(TraceEvents::WaveStarted, {{"wave", n}, ...});
// and a debug build stops at an emit whose fields differ from the entry.
#include <array>
#include <cstddef>
#include <string_view>

namespace gh {

struct TraceEvent {
  static constexpr std::size_t kMaxFields = 16;
  std::string_view name;
  std::array<std::string_view, kMaxFields> fields{};
  std::size_t fieldCount = 0;

  template <class... F>
  constexpr explicit TraceEvent(std::string_view n, F... f)
      : name(n), fields{std::string_view(f)...}, fieldCount(sizeof...(F)) {
    static_assert(sizeof...(F) <= kMaxFields);
  }
};

namespace TraceEvents {
// The run: the frame rate (the headless step, or the window's target), the seed, headless or
// windowed, the first scene's build index, the build id and the command line as typed.
inline constexpr TraceEvent RunStarted{"run_started", "fps", "seed", "headless", "scene", "build", "options"};
inline constexpr TraceEvent RunEnded{"run_ended", "frames"};
inline constexpr TraceEvent SceneLoaded{"scene_loaded", "index", "name"};
// A console line, typed or from an input script, and whether it ran.
inline constexpr TraceEvent ConsoleLine{"console", "line", "ok"};
// The app left (window focus lost, minimised, `app_pause on`) or came back.
inline constexpr TraceEvent AppPause{"app_pause", "paused"};
// A developer panel ("console" or "overlay") opened or closed by its key or command.
inline constexpr TraceEvent DevPanel{"dev_panel", "panel", "open"};
// The title scene's once-a-second beat (shows the seed reaching the game).
inline constexpr TraceEvent Heartbeat{"heartbeat", "beat", "roll", "level"};

// Waves. boss_health is 0 on a wave without a boss zombie.
inline constexpr TraceEvent WaveStarted{"wave_started", "wave", "zombies", "health", "boss_health", "shields"};
inline constexpr TraceEvent BossWake{"boss_wake", "wave"};
inline constexpr TraceEvent GatesOpened{"gates_opened"};
// The level flow. ms: wall-clock milliseconds the rebuild took (the only field that differs
// between two runs of one seed). paused: the game froze for the pause menu (on) or went on;
// source "button" (the pause button, Escape, the console) or "app" (the app was left).
// scene_leaving: the covered exit toward that build index has begun.
inline constexpr TraceEvent NavmeshRebuilt{"navmesh_rebuilt", "ms"};
inline constexpr TraceEvent Paused{"paused", "on", "source"};
inline constexpr TraceEvent SceneLeaving{"scene_leaving", "to"};
// A pause menu option was changed to value (sensitivity, invert, fov, volume, fps; resolution in
// percent: 100, 80 or 50).
inline constexpr TraceEvent SettingChanged{"setting_changed", "name", "value"};
// cause: "shot", "explosion", "console", "object" (a hazard), "car" (knocked down by the arena's
// car) or "unknown"; weapon: the firing
// weapon's name, "" for none.
inline constexpr TraceEvent ZombieKilled{"zombie_killed", "zombie", "damage", "cause", "weapon"};
inline constexpr TraceEvent ZombieCounted{"zombie_counted", "killed", "total"};

// The player.
// source: "zombie" (a blow), "beam" (a boss beam), "meteor", "console" or "unknown".
inline constexpr TraceEvent PlayerDamaged{"player_damaged", "damage", "hp", "source"};
inline constexpr TraceEvent PlayerDied{"player_died", "wave", "new_wave"};
// The player's actions. ammo: rounds left in the magazine (after the shot, after the reload);
// empty: the magazine was empty when the reload began.
inline constexpr TraceEvent Shot{"shot", "weapon", "ammo"};
inline constexpr TraceEvent DryFire{"dry_fire", "weapon"};
inline constexpr TraceEvent ReloadStarted{"reload_started", "weapon", "empty"};
inline constexpr TraceEvent ReloadDone{"reload_done", "weapon", "ammo"};
// index: the slot of the carried pair (0 primary, 1 secondary).
inline constexpr TraceEvent WeaponEquipped{"weapon_equipped", "weapon", "index"};
// A launcher that may not fire yet showed its cooldown notice.
inline constexpr TraceEvent BazookaNotice{"bazooka_notice", "weapon"};
inline constexpr TraceEvent GrenadeThrown{"grenade_thrown", "grenades"};
inline constexpr TraceEvent Jump{"jump"};
// fall_speed: the downward speed just before touching the ground (m/s, >= 0).
inline constexpr TraceEvent Land{"land", "fall_speed"};
inline constexpr TraceEvent Crouch{"crouch", "on"};
inline constexpr TraceEvent Aim{"aim", "on"};
// The console's status line. pos [x, y, z] of the feet; yaw and pitch in degrees; fov: the world
// camera's field of view.
inline constexpr TraceEvent Status{"status",     "pos",       "yaw",     "pitch",  "hp",
                                   "weapon",     "ammo",      "grenades", "grounded", "crouching",
                                   "running",    "aiming",    "reloading", "fov"};
// What a blow looked like: the screen edge that flashed (front, back, left, right, or all when no
// attacker stood near) and the zombie it came from ("" for none).
inline constexpr TraceEvent HurtFlash{"hurt_flash", "side", "from"};
// Health fell to the low mark (heartbeat, grey picture, red number) or the low look ended.
inline constexpr TraceEvent LowHealth{"low_health", "on", "hp"};
// The banner at a wave's start.
inline constexpr TraceEvent WaveBanner{"wave_banner", "wave", "zombies"};

// The built-in player (--bot): the zombie it turned to (zombie "" when none is left, distance in
// metres) and a panel button it tapped.
inline constexpr TraceEvent BotTarget{"bot_target", "zombie", "distance"};
inline constexpr TraceEvent BotPanel{"bot_panel", "panel", "button", "ok"};
// How it moves, when that changes: "fight" (facing its target, walking the freest way off),
// "run" (turned away, running to open a gap), "home" (no zombie left); where it stands and how
// near the nearest zombie is.
inline constexpr TraceEvent BotMode{"bot_mode", "mode", "x", "z", "nearest"};

// The main menu: the background shown, the target frame rate set (at start and by the choice;
// stored: the preference holds it now) and a play press (tutorial: the "Tutorial" save file was
// found; scene: the build index it leads to).
inline constexpr TraceEvent MenuBackground{"menu_background", "id"};
inline constexpr TraceEvent FrameRateSet{"frame_rate", "fps", "stored"};
inline constexpr TraceEvent MenuPlay{"menu_play", "tutorial", "scene"};

// Weapons. A bullet's hit by the struck collider's tag (damage 0 on a surface; head: a zombie's
// head bone), and an effect or projectile left out because its pool had nothing idle.
inline constexpr TraceEvent Hit{"hit", "tag", "damage", "head", "weapon"};
inline constexpr TraceEvent EffectSkipped{"effect_skipped", "pool"};

// Kill rewards. points: a change of the points and the new total. xp: the equipped weapon's
// record as saved after a reward (experience toward the next level, level). level_up: the level
// reached and the panel it opens ("tier", "scopes", "muzzles", "grips", "lasers", "damage", or ""
// for none). tier_chosen: the upgrade tier (1 speed, 2 recoil, 3 damage) picked at that level.
inline constexpr TraceEvent Points{"points", "delta", "total"};
inline constexpr TraceEvent Xp{"xp", "weapon", "xp", "level"};
inline constexpr TraceEvent LevelUp{"level_up", "weapon", "level", "panel"};
inline constexpr TraceEvent TierChosen{"tier_chosen", "weapon", "level", "tier"};

// The build phase. stage: "building" (its start), "skipped", "ended" (the fade begins and the
// unclaimed blocks go), "start_countdown", "gates"; remaining: seconds left on its countdown.
inline constexpr TraceEvent BuildPhase{"build_phase", "stage", "remaining"};
// A build block claimed or set down (pos: its origin), or refused in a restricted zone
// (action: "claim" or "set_down").
inline constexpr TraceEvent BlockClaimed{"block_claimed", "block", "pos"};
inline constexpr TraceEvent BlockSetDown{"block_set_down", "block", "pos"};
inline constexpr TraceEvent BlockRefused{"block_refused", "block", "action"};
// The count-down sound of the build (boss false) or boss countdown.
inline constexpr TraceEvent CountSound{"count_sound", "boss"};
// The console's zombies: one line per zombie in the arena (pos: its feet).
inline constexpr TraceEvent ZombiePosition{"zombie_position", "zombie", "pos", "dead"};
// The boss countdown: "started", "time_up" (its final seconds begin), "next_wave".
inline constexpr TraceEvent BossCountdown{"boss_countdown", "stage", "remaining"};
// The boss creature. step: "wake", "rise", "scream", "briefing" (the crystal panel, time frozen),
// "continue" (its button), "wind_up" (an attack cycle begins; attack: the one chosen, 1 aimed
// burn, 2 sweep left-right, 3 forward line, 4 sky fall, 5 crossing beams), "attack" (it begins),
// "stun" (seconds: how long, 0 when it leaves instead), "revive", "leave" (timed_out: the boss
// countdown ended it); crystals: standing now.
inline constexpr TraceEvent BossPhase{"boss_phase", "step", "attack", "crystals", "seconds", "timed_out"};
// A crystal took a hit (hp: what is left, may be below 0) or was destroyed (cause "shot",
// "explosion", "console", ... from the hit; "time" when the phase put it away); standing: crystals left.
inline constexpr TraceEvent CrystalHit{"crystal_hit", "crystal", "damage", "hp"};
inline constexpr TraceEvent CrystalDestroyed{"crystal_destroyed", "crystal", "cause", "standing"};
// The boss's own health took a hit while it could be hurt (health may fall below 0: it is stunned).
inline constexpr TraceEvent BossDamaged{"boss_damaged", "damage", "health"};
// The shop. what: "weapon:NAME" or "skin:NAME"; ok false when the points fell short.
inline constexpr TraceEvent Purchase{"purchase", "what", "price", "ok"};
// An owned weapon became the loadout of a slot ("primary" or "secondary"), by global weapon id.
inline constexpr TraceEvent Selection{"selection", "slot", "id"};
// A bought skin was put on a weapon and kept in its record.
inline constexpr TraceEvent SkinApplied{"skin_applied", "weapon", "skin"};

// Save files.
inline constexpr TraceEvent SaveWritten{"save_written", "file"};
inline constexpr TraceEvent SaveFailed{"save_failed", "file", "error"};
// A record that could not be read was moved aside before the first write over it.
inline constexpr TraceEvent SaveSetAside{"save_set_aside", "file", "to"};

// The arena's swinging doors. side: "inner" or "outer", the side the player came from.
inline constexpr TraceEvent DoorOpened{"door_opened", "door", "side"};
inline constexpr TraceEvent DoorClosed{"door_closed", "door"};

// The shop's first-run tutorial. step 0 at the shop's start: action "wiped" (progress deleted,
// the tutorial begins) or "skipped" (completed before). Steps 1-6 a tap on the hand: action
// "pick_primary", "buy_primary", "switch", "pick_secondary", "buy_secondary", "play"; a tap
// before the hand has arrived (or after the last step) is "ignored" with the steps done so far.
// completed: the completion flag after the step.
inline constexpr TraceEvent TutorialStep{"tutorial_step", "step", "action", "completed"};
// Combat power-ups and explosives. powerup: kind "explosive", "rampage", "terminator" or
// "grenade", the price asked and whether it was bought. explosion: kind "rocket", "shell",
// "grenade", "mine" or "self" (a constant-force rocket going off by itself, no blast), and the
// zombies it killed. mine: a laser mine's step (planted: paid and left, armed: its beam watches,
// fired: a zombie crossed the beam).
inline constexpr TraceEvent PowerUp{"powerup", "kind", "price", "ok"};
inline constexpr TraceEvent Explosion{"explosion", "kind", "kills"};
inline constexpr TraceEvent Mine{"mine", "planted", "armed", "fired"};

inline constexpr const TraceEvent* kAll[] = {&RunStarted,   &RunEnded,     &SceneLoaded,   &ConsoleLine,
                                             &Heartbeat,    &WaveStarted,  &BossWake,      &GatesOpened,
                                             &ZombieKilled, &ZombieCounted, &PlayerDamaged, &PlayerDied,
                                             &SaveWritten,  &SaveFailed,   &AppPause,      &SaveSetAside,
                                             &DevPanel,     &Shot,         &DryFire,       &ReloadStarted,
                                             &ReloadDone,   &WeaponEquipped, &BazookaNotice, &GrenadeThrown,
                                             &Jump,         &Land,         &Crouch,        &Aim,
                                             &Status,
                                             &HurtFlash,    &LowHealth,     &WaveBanner,
                                             &Hit,          &EffectSkipped, &BotTarget,    &BotPanel,
                                             &BotMode,
                                             &NavmeshRebuilt, &Paused,     &SceneLeaving,  &SettingChanged,
                                             &BuildPhase,   &BlockClaimed, &BlockSetDown, &BlockRefused,
                                             &CountSound,   &BossCountdown, &ZombiePosition,
                                             &MenuBackground, &FrameRateSet, &MenuPlay,
                                             &Points,       &Xp,           &LevelUp,       &TierChosen,
                                             &Purchase,     &Selection,    &SkinApplied,
                                             &DoorOpened,   &DoorClosed,
                                             &TutorialStep,
                                             &PowerUp,      &Explosion,    &Mine,
                                             &BossPhase,    &CrystalHit,   &CrystalDestroyed, &BossDamaged};

// The entry of that name; nullptr when the catalogue has none.
constexpr const TraceEvent* Find(std::string_view name) {
  for (const TraceEvent* e : kAll)
    if (e->name == name) return e;
  return nullptr;
}
}  // namespace TraceEvents

}  // namespace gh
