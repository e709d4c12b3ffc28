/*
 * Describes weapon silhouettes and gunshots as small recipes and registers them by name. A picture
 * recipe passes a polygon and an optional barrel to the local Weapon function, which paints them
 * through a distance function; a shot recipe layers noise, a tone and a click on a Synth. Both
 * tables hold a name with a plain function pointer, so RegisterWeaponAssets hands over recipes
 * rather than finished pictures or clips.
 */
#include "weapons/WeaponAssets.h"

#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipSynth.h"
#include "platform/ui/SpritePainter.h"

namespace gh {
namespace {

using namespace sprite;
using synth::Synth;

// A weapon's side view: the body polygon on a 0..1 grid of a 256 x 96 picture, and an optional
// barrel from barrelFrom to barrelTo (fractions of the width) at height barrelY.
std::unique_ptr<Sprite> Weapon(const char* name, std::initializer_list<Vec2> body, float barrelFrom, float barrelTo,
                               float barrelY, float barrelR) {
  Painter p(256, 96);
  Pts poly = Scaled(p, body);
  p.Fill([&](Vec2 q) {
    // Subtracting 1.5 from the signed distance moves the outline 1.5 pixels outwards and rounds
    // its corners.
    float d = SdPolygon(q, poly) - 1.5f;
    // The smaller of two distances joins the shapes. For the rifle the barrel runs from x 158.72
    // to 248.32 at y 61.44 with radius 3.5 pixels. Equal ends, as in 0 and 0, leave the barrel
    // out.
    if (barrelTo > barrelFrom)
      d = Min(d, SdSegment(q, Vec2(barrelFrom * 256, barrelY * 96), Vec2(barrelTo * 256, barrelY * 96), barrelR));
    return d;
  });
  return p.Finish(name);
}

// The maker is a plain function pointer, so the lambdas in the table cannot capture anything.
struct WeaponPicture {
  const char* name;
  std::unique_ptr<Sprite> (*make)();
};

// Each name stands twice, as the registry key and inside its lambda, which cannot read the entry
// it belongs to; change both together. Where there is a barrel, it starts at the right edge of the
// body, so the two shapes join. Names that weapons.json may use are also listed in
// GH_WEAPON_SPRITES in WeaponTable.cpp.
const WeaponPicture kPictures[] = {
    {"weapon_pistol",
     [] {
       // Heights grow upwards: the slide lies between 0.58 and 0.80 and the grip ends at 0.15. The
       // four zeros mean no separate barrel.
       return Weapon("weapon_pistol",
                     {{0.25f, 0.80f}, {0.75f, 0.80f}, {0.75f, 0.58f}, {0.48f, 0.58f}, {0.42f, 0.15f},
                      {0.28f, 0.15f}, {0.32f, 0.58f}, {0.25f, 0.58f}},
                     0, 0, 0, 0);
     }},
    {"weapon_smg",
     [] {
       return Weapon("weapon_smg",
                     {{0.12f, 0.72f}, {0.70f, 0.72f}, {0.70f, 0.50f}, {0.52f, 0.50f}, {0.50f, 0.10f},
                      {0.42f, 0.10f}, {0.40f, 0.50f}, {0.30f, 0.50f}, {0.26f, 0.30f}, {0.18f, 0.30f},
                      {0.20f, 0.50f}, {0.12f, 0.50f}},
                     0.70f, 0.86f, 0.64f, 4);
     }},
    {"weapon_rifle",
     [] {
       return Weapon("weapon_rifle",
                     {{0.02f, 0.52f}, {0.10f, 0.70f}, {0.62f, 0.72f}, {0.62f, 0.52f}, {0.46f, 0.52f},
                      {0.44f, 0.14f}, {0.36f, 0.14f}, {0.36f, 0.52f}, {0.26f, 0.52f}, {0.22f, 0.34f},
                      {0.14f, 0.34f}, {0.02f, 0.34f}},
                     0.62f, 0.97f, 0.64f, 3.5f);
     }},
    {"weapon_shotgun",
     [] {
       return Weapon("weapon_shotgun",
                     {{0.02f, 0.40f}, {0.06f, 0.66f}, {0.48f, 0.70f}, {0.48f, 0.50f}, {0.26f, 0.50f},
                      {0.22f, 0.30f}, {0.10f, 0.28f}},
                     0.48f, 0.98f, 0.62f, 6);
     }},
    {"weapon_sniper",
     [] {
       return Weapon("weapon_sniper",
                     {{0.02f, 0.45f}, {0.08f, 0.62f}, {0.52f, 0.62f}, {0.52f, 0.48f}, {0.38f, 0.48f},
                      {0.36f, 0.18f}, {0.30f, 0.18f}, {0.28f, 0.48f}, {0.18f, 0.42f}, {0.04f, 0.30f},
                      // scope on top
                      {0.22f, 0.62f}, {0.22f, 0.80f}, {0.46f, 0.80f}, {0.46f, 0.62f}},
                     0.52f, 0.99f, 0.56f, 2.5f);
     }},
    {"weapon_rocket_launcher",
     [] {
       // The tube is part of the polygon, from 0.02 to 0.98 of the width, so no barrel segment is
       // added.
       return Weapon("weapon_rocket_launcher",
                     {{0.02f, 0.45f}, {0.02f, 0.78f}, {0.10f, 0.72f}, {0.90f, 0.72f}, {0.98f, 0.80f},
                      {0.98f, 0.42f}, {0.90f, 0.50f}, {0.52f, 0.50f}, {0.50f, 0.20f}, {0.42f, 0.20f},
                      {0.40f, 0.50f}, {0.10f, 0.50f}},
                     0, 0, 0, 0);
     }},
    {"weapon_grenade_launcher",
     [] {
       // Radius 12 makes the barrel 24 pixels thick in a picture 96 high.
       return Weapon("weapon_grenade_launcher",
                     {{0.04f, 0.38f}, {0.08f, 0.66f}, {0.40f, 0.70f}, {0.40f, 0.36f}, {0.30f, 0.36f},
                      {0.28f, 0.12f}, {0.20f, 0.12f}, {0.18f, 0.36f}},
                     0.40f, 0.82f, 0.56f, 12);
     }},
    {"weapon_lmg",
     [] {
       return Weapon("weapon_lmg",
                     {{0.02f, 0.50f}, {0.08f, 0.72f}, {0.60f, 0.74f}, {0.60f, 0.50f}, {0.50f, 0.50f},
                      {0.50f, 0.20f}, {0.34f, 0.20f}, {0.34f, 0.50f}, {0.24f, 0.50f}, {0.20f, 0.32f},
                      {0.06f, 0.32f}},
                     0.60f, 0.97f, 0.66f, 4.5f);
     }},
    {"weapon_knife",
     [] {
       return Weapon("weapon_knife",
                     {{0.20f, 0.42f}, {0.42f, 0.42f}, {0.42f, 0.58f}, {0.20f, 0.58f},
                      // blade
                      {0.20f, 0.58f}, {0.42f, 0.58f}, {0.86f, 0.56f}, {0.42f, 0.42f}},
                     0, 0, 0, 0);
     }},
};

// The crack of the shot, its thump and the room answering.
void Gunshot(Synth& s, float crackTau, float lp, float thumpHz, float tail) {
  // The click, the noise and the thump all start at 0 and are heard as one bang.
  s.Click(0, 1.0f, 12000, 2000, 0.003f);
  // The noise grows with the tail: 0.35 for the pistol gives 0.6 * 0.35 + 0.2 = 0.41.
  s.Noise(0, 0.6f * tail + 0.2f, 0.9f, 0.0005f, crackTau, lp, 150, lp * 0.3f);
  s.Tone(0, 0.25f, thumpHz, thumpHz * 0.5f, 0.8f, 0.001f, 0.04f);
  s.Noise(0.02f, tail, 0.18f, 0.01f, tail * 0.35f, 1200);  // the room answering
}

// The length and peak go into the ClipRecipe beside the maker, which adds its layers to the Synth
// it is given.
struct ShotSound {
  const char* name;
  float seconds;
  float peak;
  void (*make)(Synth&);
};

// The length has to leave room for the tail: the sniper's starts at 0.02 and lasts 1.2, which fits
// in 1.4 seconds. These names are repeated in kGunshots in WeaponTable.cpp, which refuses others
// in a muzzle's fireSounds.
const ShotSound kShots[] = {
    {"gunshot_pistol", 0.5f, 0.95f, [](Synth& s) { Gunshot(s, 0.045f, 5000, 130, 0.35f); }},
    {"gunshot_rifle", 0.7f, 0.95f, [](Synth& s) { Gunshot(s, 0.06f, 7000, 95, 0.5f); }},
    {"gunshot_smg", 0.4f, 0.9f, [](Synth& s) { Gunshot(s, 0.03f, 6000, 150, 0.28f); }},
    {"gunshot_shotgun", 1.0f, 1.0f, [](Synth& s) { Gunshot(s, 0.11f, 4000, 70, 0.8f); }},
    {"gunshot_sniper", 1.4f, 1.0f, [](Synth& s) { Gunshot(s, 0.09f, 8000, 60, 1.2f); }},
    {"gunshot_silenced", 0.3f, 0.6f, [](Synth& s) {
       // Does not use Gunshot: a short, duller burst and a clack, with neither the thump nor the
       // room's tail.
       s.Noise(0, 0.25f, 1.0f, 0.0005f, 0.02f, 1600, 120);
       synth::Clack(s, 0.01f, 0.5f, 5000, 900);
     }},
};

}  // namespace

void RegisterWeaponAssets() {
  // Kept across calls and set before the loops, so a repeated call adds no name twice.
  static bool done = false;
  if (done) return;
  done = true;
  for (const WeaponPicture& p : kPictures) Sprites::Add(p.name, p.make);
  for (const ShotSound& s : kShots) AudioClips::Add(s.name, ClipRecipe{s.seconds, s.peak, s.make});
}

}  // namespace gh
