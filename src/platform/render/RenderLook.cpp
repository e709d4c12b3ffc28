/*
 * Builds the two preset looks and keeps the look in force in one variable private to this code. A
 * grade or a name leads to the same preset builders. Set copies a whole look over the current one,
 * so a reference obtained earlier from Current shows the new values at once.
 */
#include "platform/render/RenderLook.h"

#include <cctype>

namespace gh {
namespace {
RenderLook g_look;
}

RenderLook RenderLook::Dusk() { return RenderLook{}; }

RenderLook RenderLook::Overcast() {
  // Starts from the Dusk defaults, so a field not assigned below, such as cloudWind or
  // bumpStrength, keeps its Dusk value.
  RenderLook l;
  l.grade = LookGrade::Overcast;
  l.zenith = {0.46f, 0.49f, 0.53f, 1};
  l.horizon = {0.68f, 0.69f, 0.69f, 1};
  l.sunDiscSize = 0;
  l.sunGlow = 0.15f;
  l.cloudCover = 0.92f;
  l.cloudScale = 0.5f;
  l.cloudLit = {0.80f, 0.80f, 0.80f, 1};
  l.cloudShade = {0.46f, 0.47f, 0.50f, 1};
  l.sunTint = {0.90f, 0.92f, 0.95f, 1};
  l.sunIntensity = 0.55f;
  l.shadowSoftness = 3.0f;
  l.ambientSky = {0.56f, 0.58f, 0.62f, 1};
  l.ambientGround = {0.36f, 0.34f, 0.32f, 1};
  l.contactShadow = 0.55f;
  l.fogColor = {0.62f, 0.63f, 0.64f, 1};
  l.exposure = 1.1f;
  l.shadowsTint = {0.95f, 0.98f, 1.04f, 1};
  l.highlightsTint = {1.0f, 1.0f, 0.98f, 1};
  l.saturation = 0.72f;
  l.contrast = 1.04f;
  l.vignette = 0.25f;
  return l;
}

RenderLook RenderLook::For(LookGrade grade) { return grade == LookGrade::Overcast ? Overcast() : Dusk(); }

bool RenderLook::FromName(std::string_view name, RenderLook& out) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "dusk") {
    out = Dusk();
    return true;
  }
  if (lower == "overcast") {
    out = Overcast();
    return true;
  }
  return false;
}

const RenderLook& RenderLook::Current() { return g_look; }
void RenderLook::Set(const RenderLook& look) { g_look = look; }

}  // namespace gh
