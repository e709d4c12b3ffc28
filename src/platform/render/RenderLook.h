#pragma once
// The picture's mood: sky, sun, clouds, ambient light, fog colour, tone mapping and colour grade.
// One look holds for the whole window; the game picks it (from data/) with RenderLook::Set.
// The scene's RenderEnvironment still says whether there is fog and how far it starts and ends.
// Headless nothing reads it.
#include <string>
#include <string_view>

#include "platform/core/Math.h"

namespace gh {

enum class LookGrade {
  Dusk,      // low warm sun under a darkening sky, cool shadows
  Overcast,  // grey, soft light, weak shadows, muted colours
};

struct RenderLook {
  LookGrade grade = LookGrade::Dusk;

  // Sky.
  Color zenith{0.09f, 0.11f, 0.22f, 1};
  Color horizon{0.78f, 0.47f, 0.32f, 1};  // the sky just above the horizon
  float sunDiscSize = 0.9f;               // angular diameter in degrees [Limit: 0..10]
  float sunGlow = 0.6f;                   // halo around the sun and its glow in the fog [Limit: >= 0]
  float cloudCover = 0.45f;               // 0 clear .. 1 covered [Limit: 0..1]
  float cloudScale = 0.35f;               // cloud tiles per unit of sky plane; larger: smaller clouds [Limit: > 0]
  Vec2 cloudWind{0.004f, 0.0015f};        // sky-plane units per second
  Color cloudLit{1.0f, 0.72f, 0.52f, 1};  // cloud colour toward the sun
  Color cloudShade{0.30f, 0.27f, 0.34f, 1};

  // Light. The sun keeps its direction and shadow settings from its Light; these tint and scale it.
  Color sunTint{1.0f, 0.72f, 0.50f, 1};
  float sunIntensity = 0.8f;  // [Limit: >= 0]
  float shadowSoftness = 1.5f;  // filter radius in shadow-map texels [Limit: 0..4]
  Color ambientSky{0.62f, 0.58f, 0.74f, 1};     // hemisphere ambient from above
  Color ambientGround{0.54f, 0.42f, 0.34f, 1};  // and from below
  float contactShadow = 0.4f;  // darkening of walls and props where they meet the ground [Limit: 0..1]
  float groundHeight = 0.0f;    // the height the contact term measures from

  // Fog: the colour distant surfaces fade toward; the sky below the horizon is this colour too.
  Color fogColor{0.46f, 0.37f, 0.37f, 1};

  // Surfaces.
  float bumpStrength = 1.0f;    // relief of the surface textures [Limit: 0..4]
  float detailStrength = 0.5f;  // the close-up detail layer [Limit: 0..1]

  // Camera response: exposure, filmic tone curve, then the grade.
  float exposure = 1.15f;  // [Limit: > 0]
  bool toneMap = true;
  Color shadowsTint{0.92f, 0.97f, 1.10f, 1};     // multiplies the dark end
  Color highlightsTint{1.08f, 0.98f, 0.86f, 1};  // multiplies the bright end
  float saturation = 0.88f;  // 0 grey .. 1 as drawn .. > 1 stronger [Limit: 0..2]
  float contrast = 1.05f;    // around middle grey [Limit: 0.5..2]
  float vignette = 0.22f;    // darkening toward the corners [Limit: 0..1]

  // Multisample anti-aliasing asked of the window when it opens (1: off); without support, off.
  int msaaSamples = 4;  // [Limit: 1..8]

  static RenderLook Dusk();
  static RenderLook Overcast();
  static RenderLook For(LookGrade grade);
  // "dusk" or "overcast" (any case); false for any other name, leaving `out` as it was.
  static bool FromName(std::string_view name, RenderLook& out);

  // The look in force; starts as Dusk.
  static const RenderLook& Current();
  static void Set(const RenderLook& look);
};

}  // namespace gh
