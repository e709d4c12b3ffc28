/*
 * Turns a list of UI items into quads, triangle fans and text on ImGui's background draw list.
 * Draw sets the screen-to-window scale first, then takes the items in list order, so later ones
 * cover earlier ones. An image becomes a dissolve cover, a partial fill, a plain quad or nine
 * slices; text is aligned inside its item's box. UI points count up from the bottom left and
 * ImGui's count down from the top left, so they pass through ToWindow. Textures are made on first
 * use and kept until Shutdown, and both steps need the GL context current.
 */
#include "platform/window/UiPainter.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace gh {
namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kSmallFont = 17.0f;
constexpr float kLargeFont = 52.0f;
constexpr int kMaskW = 192, kMaskH = 108;

bool FileExists(const char* path) {
  if (FILE* f = std::fopen(path, "rb")) {
    std::fclose(f);
    return true;
  }
  return false;
}

// Channels are clamped before packing, so a colour brighter than 1 saturates instead of spilling
// into its neighbour's bits; 0.5 rounds to 128.
ImU32 ToImColor(Color c) {
  auto b = [](float v) { return static_cast<ImU32>(std::lround(Mathf::Clamp01(v) * 255.0f)); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

// Eased step from 0 at a to 1 at b: a quarter of the way gives about 0.16, halfway 0.5. An empty
// range becomes a hard step, which also avoids dividing by zero.
float Smooth(float a, float b, float x) {
  if (b <= a) return x >= a ? 1.0f : 0.0f;
  const float t = Mathf::Clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
}

// Small value noise for the dissolve cover, fixed for the run.
float Noise(float x, float y) {
  // The value depends only on the cell's coordinates, so neighbouring cells agree on their shared
  // corners. The arithmetic is unsigned because it is meant to wrap.
  auto hash = [](int i, int j) {
    uint32_t h = static_cast<uint32_t>(i) * 73856093u ^ static_cast<uint32_t>(j) * 19349663u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
  };
  // Floor, not a plain cast, keeps the fraction within 0..1 below zero: -0.25 is cell -1 with
  // fraction 0.75.
  const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = hash(xi, yi) + (hash(xi + 1, yi) - hash(xi, yi)) * sx;
  const float b = hash(xi, yi + 1) + (hash(xi + 1, yi + 1) - hash(xi, yi + 1)) * sx;
  return a + (b - a) * sy;
}

}  // namespace

struct UiPainter::Impl {
  struct Tex {
    GLuint id = 0;
    uint32_t version = 0;
  };
  // Keyed by the sprite's address. Changed pixels are noticed only through the sprite's version
  // number.
  std::unordered_map<const Sprite*, Tex> sprites;
  GLuint white = 0;
  GLuint mask = 0;
  std::vector<uint8_t> maskPixels;
  std::vector<float> noise;
  // The settings the current mask was built from, in the order MaskFor lists them.
  float maskKey[7] = {-1, -1, -1, -1, -1, -1, -1};
  int maskW = kMaskW, maskH = kMaskH;

  Vec2 screen{1}, window{1}, scale{1};

  // On a 720 high screen in a 1440 high window, y 700 lands (720 - 700) * 2 = 40 pixels below the
  // top.
  ImVec2 ToWindow(Vec2 p) const { return ImVec2(p.x * scale.x, (screen.y - p.y) * scale.y); }

  // Id 0 creates a texture; any other id is refilled in place, even at a new size. The caller has
  // to keep the returned id.
  GLuint Upload(GLuint id, int w, int h, const uint8_t* pixels) {
    if (!id) glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
  }

  GLuint TextureOf(const Sprite* s) {
    // A missing sprite or a pixel buffer too short for its size draws as plain white, tinted by
    // the item's colour. Without the length check the upload would read past the buffer.
    if (!s || s->width <= 0 || s->height <= 0 ||
        s->pixels.size() < static_cast<std::size_t>(s->width) * static_cast<std::size_t>(s->height) * 4u) {
      if (!white) {
        const uint8_t px[4] = {255, 255, 255, 255};
        white = Upload(0, 1, 1, px);
      }
      return white;
    }
    // A sprite seen for the first time gets an entry with id 0, which forces the upload below.
    Tex& t = sprites[s];
    if (!t.id || t.version != s->version) {
      t.id = Upload(t.id, s->width, s->height, s->pixels.data());
      t.version = s->version;
    }
    return t.id;
  }

  // The cover of a dissolve, from the "dissolve_noise" sprite stretched over the screen: a pixel
  // is gone where the noise is below the location, with a soft rim of `width` in the edge colour.
  GLuint MaskFor(const UiDrawItem& d) {
    const float key[7] = {d.dissolveLocation, d.dissolveWidth, d.dissolveSoftness, d.dissolveColor.r,
                          d.dissolveColor.g, d.dissolveColor.b, d.dissolveColor.a};
    // A rebuild walks every mask pixel on the CPU, so unchanged settings reuse the texture.
    if (mask && std::equal(key, key + 7, maskKey)) return mask;
    std::copy(key, key + 7, maskKey);
    if (noise.empty()) {
      const Sprite* n = Sprites::Get("dissolve_noise");
      maskW = n && n->width > 0 ? n->width : kMaskW;
      maskH = n && n->height > 0 ? n->height : kMaskH;
      noise.resize(static_cast<std::size_t>(maskW) * static_cast<std::size_t>(maskH));
      for (int y = 0; y < maskH; ++y)
        for (int x = 0; x < maskW; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(maskW) + static_cast<std::size_t>(x);
          // Only the sprite's red channel counts. Without the sprite, coarse and fine noise are
          // mixed with weights that add up to 1, keeping the result within 0..1.
          noise[i] = n ? n->pixels[i * 4] / 255.0f
                       : Mathf::Clamp01(0.65f * Noise(static_cast<float>(x) / 12, static_cast<float>(y) / 12) +
                                        0.35f * Noise(static_cast<float>(x) / 4.4f + 19, static_cast<float>(y) / 4.4f + 7));
        }
      maskPixels.resize(noise.size() * 4);
    }
    // Location 0 covers every pixel, 1 none: the threshold runs from -width to 1.
    const float width = std::max(d.dissolveWidth, 1e-3f);
    const float loc = Mathf::Clamp01(d.dissolveLocation) * (1 + width) - width;
    const float soft = std::max(d.dissolveSoftness, 1e-3f);
    for (std::size_t i = 0; i < noise.size(); ++i) {
      // With width 0.2 and location 0.5 the threshold is 0.4: noise 0.3 gives t 0 and is gone, 0.5
      // gives 0.5, and 0.6 or more gives 1.
      const float t = Mathf::Clamp01((noise[i] - loc) / width);
      const float cover = Smooth(0, soft, t);
      const float rim = 1 - t;
      // White at rim 0, the edge colour at rim 1. White leaves the item's own colour unchanged
      // when that is multiplied in as the vertex tint.
      const Color c = Color(1) + (d.dissolveColor - Color(1)) * rim;
      maskPixels[i * 4 + 0] = static_cast<uint8_t>(Mathf::Clamp01(c.r) * 255);
      maskPixels[i * 4 + 1] = static_cast<uint8_t>(Mathf::Clamp01(c.g) * 255);
      maskPixels[i * 4 + 2] = static_cast<uint8_t>(Mathf::Clamp01(c.b) * 255);
      maskPixels[i * 4 + 3] = static_cast<uint8_t>(cover * 255);
    }
    mask = Upload(mask, maskW, maskH, maskPixels.data());
    return mask;
  }

  // p0 and p1 are opposite corners measured along the item's own axes u and v from o, so rotated
  // rectangles work too. Positions and uvs must stay in the same corner order.
  void Quad(ImDrawList* dl, ImTextureID tex, Vec2 o, Vec2 u, Vec2 v, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, ImU32 col) {
    auto at = [&](Vec2 p) { return ToWindow(o + u * p.x + v * p.y); };
    // Sprite rows run from the top: flip v for ImGui's top-left uv origin.
    dl->AddImageQuad(tex, at(p0), at(Vec2(p0.x, p1.y)), at(p1), at(Vec2(p1.x, p0.y)), ImVec2(uv0.x, 1 - uv0.y),
                     ImVec2(uv0.x, 1 - uv1.y), ImVec2(uv1.x, 1 - uv1.y), ImVec2(uv1.x, 1 - uv0.y), col);
  }

  void DrawImage(ImDrawList* dl, const UiDrawItem& d) {
    // The lower bound keeps the divisions below finite for an item with no width or height.
    Vec2 size = glm::max(d.size, Vec2(1e-3f));
    // Corner 0 is the origin, corner 3 lies along the width and corner 1 along the height.
    // Dividing by the size makes u and v the screen step for one local unit.
    const Vec2 o = d.corners[0];
    const Vec2 u = (d.corners[3] - d.corners[0]) / size.x;
    const Vec2 v = (d.corners[1] - d.corners[0]) / size.y;
    const ImU32 col = ToImColor(d.color);
    ImTextureID tex;
    Vec2 lo(0), hi = size;
    if (d.hasDissolve) {
      // The cover is laid out on the whole screen, so nested covers dissolve as one.
      tex = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(MaskFor(d)));
      auto uvOf = [&](Vec2 p) {
        const Vec2 s = o + u * p.x + v * p.y;
        return ImVec2(s.x / screen.x, 1 - s.y / screen.y);  // sprite rows run from the top
      };
      auto at = [&](Vec2 p) { return ToWindow(o + u * p.x + v * p.y); };
      dl->AddImageQuad(tex, at(lo), at(Vec2(lo.x, hi.y)), at(hi), at(Vec2(hi.x, lo.y)), uvOf(lo), uvOf(Vec2(lo.x, hi.y)),
                       uvOf(hi), uvOf(Vec2(hi.x, lo.y)), col);
      return;
    }
    tex = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(TextureOf(d.sprite)));
    if (d.preserveAspect && d.sprite && d.sprite->height > 0) {
      const float aspect = static_cast<float>(d.sprite->width) / static_cast<float>(d.sprite->height);
      Vec2 fit = size;
      // A square sprite in a 200 x 100 rect: 2 is above aspect 1, so it is drawn 100 x 100, from x
      // 50 to 150.
      if (size.x / size.y > aspect) fit.x = size.y * aspect; else fit.y = size.x / aspect;
      lo = (size - fit) * 0.5f;
      hi = lo + fit;
    }
    const Vec2 span = hi - lo;
    const float f = Mathf::Clamp01(d.fillAmount);
    switch (d.fillMethod) {
      case FillMethod::Horizontal: {
        if (f <= 0) return;
        const bool fromRight = d.fillOrigin == 1;
        const Vec2 a = fromRight ? Vec2(hi.x - span.x * f, lo.y) : lo;
        const Vec2 b = fromRight ? hi : Vec2(lo.x + span.x * f, hi.y);
        // The uvs are cut by the same share as the rect, so a fill reveals the picture instead of
        // squeezing it: half from the right shows u 0.5 to 1.
        Quad(dl, tex, o, u, v, a, b, (a - lo) / span, (b - lo) / span, col);
        return;
      }
      case FillMethod::Vertical: {
        if (f <= 0) return;
        const bool fromTop = d.fillOrigin == 1;
        const Vec2 a = fromTop ? Vec2(lo.x, hi.y - span.y * f) : lo;
        const Vec2 b = fromTop ? hi : Vec2(hi.x, lo.y + span.y * f);
        Quad(dl, tex, o, u, v, a, b, (a - lo) / span, (b - lo) / span, col);
        return;
      }
      case FillMethod::Radial360: DrawRadial(dl, tex, d, o, u, v, lo, hi, f, col); return;
      case FillMethod::None: break;
    }
    const Vec4 border = d.sprite ? d.sprite->border : Vec4(0);
    if (border == Vec4(0) || !d.sprite) {
      Quad(dl, tex, o, u, v, lo, hi, Vec2(0), Vec2(1), col);
      return;
    }
    // Nine slices: the corners keep their pixel size (shrunk when the rect is smaller).
    const float sw = static_cast<float>(d.sprite->width), sh = static_cast<float>(d.sprite->height);
    float k = 1;
    // Borders of 20 + 20 in a span of 30 give k 0.75, so 15 each. The smaller factor serves both
    // axes, which keeps the corners in proportion.
    if (border.x + border.z > span.x) k = std::min(k, span.x / (border.x + border.z));
    if (border.y + border.w > span.y) k = std::min(k, span.y / (border.y + border.w));
    const float xs[4] = {lo.x, lo.x + border.x * k, hi.x - border.z * k, hi.x};
    const float ys[4] = {lo.y, lo.y + border.y * k, hi.y - border.w * k, hi.y};
    // The texture cuts use the full border, so a shrunken corner still shows all of its art.
    const float us[4] = {0, border.x / sw, 1 - border.z / sw, 1};
    const float vs[4] = {0, border.y / sh, 1 - border.w / sh, 1};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
        Quad(dl, tex, o, u, v, Vec2(xs[i], ys[j]), Vec2(xs[i + 1], ys[j + 1]), Vec2(us[i], vs[j]),
             Vec2(us[i + 1], vs[j + 1]), col);
      }
  }

  void DrawRadial(ImDrawList* dl, ImTextureID tex, const UiDrawItem& d, Vec2 o, Vec2 u, Vec2 v, Vec2 lo, Vec2 hi,
                  float f, ImU32 col) {
    if (f <= 0) return;
    const Vec2 c = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    static const float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    const float start = kStart[std::clamp(d.fillOrigin, 0, 3)] * kDeg2Rad;
    // Angles grow counterclockwise with y up, so a clockwise fill sweeps negatively: a quarter
    // from the top runs from 90 to 0 degrees.
    const float sweep = f * 2 * kPi * (d.fillClockwise ? -1.0f : 1.0f);
    // About two degrees a triangle: a full turn takes 180, a quarter 45.
    const int steps = std::max(2, static_cast<int>(std::ceil(f * 180)));
    auto edge = [&](float a) {
      const Vec2 dir(std::cos(a), std::sin(a));
      // The ray from the centre leaves through whichever side is nearer; the huge value rules out
      // a side it runs parallel to.
      const float sx = std::fabs(dir.x) > 1e-6f ? half.x / std::fabs(dir.x) : 1e30f;
      const float sy = std::fabs(dir.y) > 1e-6f ? half.y / std::fabs(dir.y) : 1e30f;
      return c + dir * std::min(sx, sy);
    };
    auto uvOf = [&](Vec2 p) {
      const Vec2 t = (p - lo) / glm::max(hi - lo, Vec2(1e-6f));
      return ImVec2(t.x, 1 - t.y);
    };
    auto at = [&](Vec2 p) { return ToWindow(o + u * p.x + v * p.y); };
    dl->PushTextureID(tex);
    // Must match the three PrimVtx calls of each step exactly, since they write straight into the
    // reserved space.
    dl->PrimReserve(steps * 3, steps * 3);
    Vec2 prev = edge(start);
    for (int i = 1; i <= steps; ++i) {
      const Vec2 next = edge(start + sweep * static_cast<float>(i) / static_cast<float>(steps));
      dl->PrimVtx(at(c), uvOf(c), col);
      dl->PrimVtx(at(prev), uvOf(prev), col);
      dl->PrimVtx(at(next), uvOf(next), col);
      prev = next;
    }
    dl->PopTextureID();
  }

  void DrawText(ImDrawList* dl, const UiDrawItem& d) {
    if (d.text.empty() || d.fontSize <= 0) return;
    // Text above about 22 window pixels uses the large font, scaled down rather than blown up.
    // With only the default font loaded, index 0 serves all sizes.
    ImFont* font = ImGui::GetIO().Fonts->Fonts.Size > 1 && d.fontSize * scale.y > kSmallFont * 1.3f
                       ? ImGui::GetIO().Fonts->Fonts[1]
                       : ImGui::GetIO().Fonts->Fonts[0];
    const float size = d.fontSize * scale.y;
    ImVec2 a = ToWindow(d.corners[0]), b = a;
    for (const Vec2& p : d.corners) {
      const ImVec2 w = ToWindow(p);
      a = ImVec2(std::min(a.x, w.x), std::min(a.y, w.y));
      b = ImVec2(std::max(b.x, w.x), std::max(b.y, w.y));
    }
    // ImGui takes 0 as no wrapping, so a box without width still passes 1.
    const float wrap = d.wrap ? std::max(b.x - a.x, 1.0f) : 0.0f;
    const char* begin = d.text.data();
    const char* end = begin + d.text.size();
    const ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, wrap, begin, end);
    // Alignments count row by row from the top left: 5 is column 2, row 1, the middle right.
    const int col = static_cast<int>(d.alignment) % 3, row = static_cast<int>(d.alignment) / 3;
    const float x = col == 0 ? a.x : col == 1 ? (a.x + b.x - ts.x) * 0.5f : b.x - ts.x;
    const float y = row == 0 ? a.y : row == 1 ? (a.y + b.y - ts.y) * 0.5f : b.y - ts.y;
    dl->AddText(font, size, ImVec2(std::floor(x), std::floor(y)), ToImColor(d.color), begin, end, wrap);
  }
};

UiPainter::UiPainter() : impl_(std::make_unique<Impl>()) {}
UiPainter::~UiPainter() = default;

void UiPainter::LoadFonts() {
  ImGuiIO& io = ImGui::GetIO();
  if (FileExists(kFontPath)) {
    io.Fonts->AddFontFromFileTTF(kFontPath, kSmallFont);
    // DrawText expects the large font at index 1, so the regular face stands in when the bold one
    // is missing.
    io.Fonts->AddFontFromFileTTF(FileExists(kBoldFontPath) ? kBoldFontPath : kFontPath, kLargeFont);
  } else {
    io.Fonts->AddFontDefault();
  }
}

void UiPainter::Draw(const std::vector<UiDrawItem>& items, Vec2 screen, Vec2 window) {
  Impl& im = *impl_;
  im.screen = glm::max(screen, Vec2(1));
  im.window = glm::max(window, Vec2(1));
  im.scale = im.window / im.screen;
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  for (const UiDrawItem& d : items) {
    if (d.color.a <= 0.002f && !d.hasDissolve) continue;
    if (d.clipped) {
      // The vertical bounds swap because ImGui wants the top left corner first.
      const ImVec2 a = im.ToWindow(Vec2(d.clipMin.x, d.clipMax.y)), b = im.ToWindow(Vec2(d.clipMax.x, d.clipMin.y));
      dl->PushClipRect(a, b, true);
    }
    if (d.kind == UiDrawItem::Kind::Image)
      im.DrawImage(dl, d);
    else
      im.DrawText(dl, d);
    if (d.clipped) dl->PopClipRect();
  }
}

void UiPainter::Shutdown() {
  Impl& im = *impl_;
  for (auto& [s, t] : im.sprites) glDeleteTextures(1, &t.id);
  im.sprites.clear();
  if (im.white) glDeleteTextures(1, &im.white);
  if (im.mask) glDeleteTextures(1, &im.mask);
  // Zeroed ids make a second call harmless and let a later Draw create the textures again.
  im.white = im.mask = 0;
}

}  // namespace gh
