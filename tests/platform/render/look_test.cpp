// The renderer's settings and generated content headless: the look presets, the surface
// textures drawn by code, and the decal pool the weapons write into.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/render/Decals.h"
#include "platform/render/RenderLook.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Surfaces.h"

namespace gh {
namespace {

// ---- Look

TEST(RenderLookTest, NamesPickPresetsAndUnknownNamesChangeNothing) {
  struct Case {
    const char* name;
    bool known;
    LookGrade grade;
  };
  const Case cases[] = {{"dusk", true, LookGrade::Dusk},          {"Overcast", true, LookGrade::Overcast},
                        {"DUSK", true, LookGrade::Dusk},          {"overcast", true, LookGrade::Overcast},
                        {"night", false, LookGrade::Overcast},    {"", false, LookGrade::Overcast},
                        {"dusk ", false, LookGrade::Overcast}};
  for (const Case& c : cases) {
    RenderLook out = RenderLook::Overcast();
    out.exposure = 3.5f;  // a marker: an unknown name must leave it
    EXPECT_EQ(RenderLook::FromName(c.name, out), c.known) << c.name;
    EXPECT_EQ(out.grade, c.grade) << c.name;
    if (!c.known) {
      EXPECT_EQ(out.exposure, 3.5f) << c.name;
    }
  }
}

TEST(RenderLookTest, PresetsDifferWhereTheMoodLives) {
  const RenderLook dusk = RenderLook::Dusk(), grey = RenderLook::Overcast();
  EXPECT_EQ(RenderLook::For(LookGrade::Overcast).grade, LookGrade::Overcast);
  EXPECT_EQ(RenderLook::For(LookGrade::Dusk).grade, LookGrade::Dusk);
  // Dusk: a warm sun and a sky darker overhead than at the horizon; overcast: weaker, greyer light.
  EXPECT_GT(dusk.sunTint.r, dusk.sunTint.b + 0.3f);
  EXPECT_LT(dusk.zenith.r + dusk.zenith.g, dusk.horizon.r + dusk.horizon.g);
  EXPECT_LT(grey.sunIntensity, dusk.sunIntensity);
  EXPECT_LT(grey.saturation, dusk.saturation);
  EXPECT_GT(grey.cloudCover, dusk.cloudCover);
  EXPECT_EQ(dusk.msaaSamples, 4);
}

TEST(RenderLookTest, TheLookInForceStartsAsDuskAndCanBeSet) {
  EXPECT_EQ(RenderLook::Current().grade, LookGrade::Dusk);
  RenderLook l = RenderLook::Overcast();
  l.vignette = 0.6f;
  RenderLook::Set(l);
  EXPECT_EQ(RenderLook::Current().grade, LookGrade::Overcast);
  EXPECT_EQ(RenderLook::Current().vignette, 0.6f);
  RenderLook::Set(RenderLook::Dusk());
  EXPECT_EQ(RenderLook::Current().grade, LookGrade::Dusk);
}

// ---- Surfaces

const Surface kNamed[] = {Surface::Sand,        Surface::PackedEarth, Surface::Concrete, Surface::Brick,
                          Surface::RustedMetal, Surface::Wood,        Surface::Cloth};

float Luma(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

TEST(SurfacesTest, NamesAndTagsMapToSurfaces) {
  struct Case {
    const char* word;
    Surface surface;
  };
  const Case cases[] = {{"sand", Surface::Sand},          {"Ground", Surface::Sand},
                        {"packed earth", Surface::PackedEarth}, {"Dirt", Surface::PackedEarth},
                        {"Concrete", Surface::Concrete},  {"BRICK", Surface::Brick},
                        {"Metal", Surface::RustedMetal},  {"rusted metal", Surface::RustedMetal},
                        {"Wood", Surface::Wood},          {"cloth", Surface::Cloth},
                        {"Untagged", Surface::None},      {"Player", Surface::None},
                        {"", Surface::None},              {"woodwork", Surface::None}};
  for (const Case& c : cases) EXPECT_EQ(Surfaces::FromName(c.word), c.surface) << c.word;
  // Every surface's own name reads back as itself.
  for (Surface s : kNamed) EXPECT_EQ(Surfaces::FromName(Surfaces::Name(s)), s) << Surfaces::Name(s);
}

TEST(SurfacesTest, EachTextureHasRangeReliefAndItsOwnColour) {
  std::vector<Vec3> means;
  for (Surface s : kNamed) {
    SCOPED_TRACE(Surfaces::Name(s));
    const SurfaceTexture& st = Surfaces::Get(s);
    ASSERT_TRUE(st.texture);
    const Texture& t = *st.texture;
    ASSERT_EQ(t.width(), Surfaces::kSize);
    ASSERT_EQ(t.height(), Surfaces::kSize);
    EXPECT_FALSE(t.blendMips);
    // Brightness and height both vary: a flat texture would show no pattern and no relief.
    double sum = 0, sum2 = 0, hsum = 0, hsum2 = 0;
    Vec3 mean(0);
    const int n = t.width() * t.height();
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x) {
        const Color c = t.GetPixel(x, y);
        const double l = Luma(c);
        sum += l;
        sum2 += l * l;
        hsum += c.a;
        hsum2 += static_cast<double>(c.a) * c.a;
        mean += Vec3(c);
      }
    mean /= static_cast<float>(n);
    const double sd = std::sqrt(sum2 / n - (sum / n) * (sum / n));
    const double hsd = std::sqrt(hsum2 / n - (hsum / n) * (hsum / n));
    EXPECT_GT(sd, 0.02) << "no visible pattern";
    EXPECT_GT(hsd, 0.03) << "no relief";
    EXPECT_GT(sum / n, 0.15);
    EXPECT_LT(sum / n, 0.85);
    // The stored average is the real one (Auto divides by it to keep an object's colour).
    EXPECT_NEAR(st.mean.r, mean.r, 0.01f);
    EXPECT_NEAR(st.mean.g, mean.g, 0.01f);
    EXPECT_NEAR(st.mean.b, mean.b, 0.01f);
    means.push_back(mean);
  }
  // No two surfaces share a colour.
  for (std::size_t i = 0; i < means.size(); ++i)
    for (std::size_t j = i + 1; j < means.size(); ++j)
      EXPECT_GT(glm::length(means[i] - means[j]), 0.03f) << Surfaces::Name(kNamed[i]) << " vs " << Surfaces::Name(kNamed[j]);
  // Built once and shared.
  EXPECT_EQ(Surfaces::Get(Surface::Brick).texture.get(), Surfaces::Get(Surface::Brick).texture.get());
  EXPECT_FALSE(Surfaces::Get(Surface::None).texture);
  EXPECT_FALSE(Surfaces::Get(Surface::Auto).texture);
}

// The noise-made surfaces tile: the step across the wrap is no larger than the step across the
// middle of the tile (where concrete has its form-work line too). A seam would show as a grid of
// lines over the ground.
TEST(SurfacesTest, NoiseSurfacesTileWithoutASeam) {
  const Surface tiled[] = {Surface::Sand, Surface::PackedEarth, Surface::Concrete, Surface::Cloth};
  for (Surface s : tiled) {
    SCOPED_TRACE(Surfaces::Name(s));
    const Texture& t = *Surfaces::Get(s).texture;
    const int n = t.width();
    auto step = [&](int x0, int y0, int x1, int y1) { return std::fabs(Luma(t.GetPixel(x0, y0)) - Luma(t.GetPixel(x1, y1))); };
    double wrapX = 0, wrapY = 0, innerX = 0, innerY = 0;
    for (int i = 0; i < n; ++i) {
      wrapX += step(n - 1, i, 0, i);
      wrapY += step(i, n - 1, i, 0);
      innerX += step(n / 2 - 1, i, n / 2, i);
      innerY += step(i, n / 2 - 1, i, n / 2);
    }
    EXPECT_LT(wrapX, innerX * 1.6 + 1.0);
    EXPECT_LT(wrapY, innerY * 1.6 + 1.0);
  }
}

TEST(SurfacesTest, DecalAtlasCellsHoldBloodAndHoles) {
  const Texture& t = Surfaces::DecalAtlas();
  const int cell = Surfaces::kDecalCell;
  ASSERT_EQ(t.width(), cell * 2);
  ASSERT_EQ(t.height(), cell * 2);
  EXPECT_FALSE(t.repeat);
  for (int kind = 0; kind < 2; ++kind)
    for (int variant = 0; variant < 2; ++variant) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " variant " << variant);
      const int x0 = variant * cell, y0 = kind * cell;
      const Color centre = t.GetPixel(x0 + cell / 2, y0 + cell / 2);
      EXPECT_GT(centre.a, 0.8f) << "the middle is covered";
      if (kind == 0) {
        EXPECT_GT(centre.r, centre.g * 3) << "blood is red";
      } else {
        EXPECT_LT(Luma(centre), 0.15f) << "a hole is dark";
      }
      // The border is clear, so neighbouring cells never bleed into each other.
      for (int i = 0; i < cell; ++i) {
        EXPECT_EQ(t.GetPixel(x0 + i, y0).a, 0.0f);
        EXPECT_EQ(t.GetPixel(x0, y0 + i).a, 0.0f);
        EXPECT_EQ(t.GetPixel(x0 + cell - 1, y0 + i).a, 0.0f);
      }
    }
  // The two blood drawings differ.
  int differ = 0;
  for (int y = 0; y < cell; ++y)
    for (int x = 0; x < cell; ++x) differ += std::fabs(t.GetPixel(x, y).a - t.GetPixel(cell + x, y).a) > 0.5f;
  EXPECT_GT(differ, cell * cell / 50);
}

// ---- Decals

TEST(DecalPoolTest, FullPoolRecyclesTheOldest) {
  struct Case {
    int capacity, placed;
  };
  const Case cases[] = {{1, 1}, {1, 5}, {4, 3}, {4, 4}, {4, 11}, {256, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.capacity << " slots, " << c.placed << " placed");
    DecalPool pool(c.capacity);
    for (int i = 0; i < c.placed; ++i) {
      const int slot = pool.Place(i % 2 ? DecalKind::Blood : DecalKind::BulletHole, Vec3(static_cast<float>(i), 0, 0), kUp);
      EXPECT_EQ(slot, i % c.capacity);
    }
    EXPECT_EQ(pool.capacity(), c.capacity);
    EXPECT_EQ(pool.count(), std::min(c.placed, c.capacity));
    EXPECT_EQ(pool.placed(), static_cast<uint32_t>(c.placed));
    // Exactly the newest ones are kept, each where it was put.
    std::set<uint32_t> serials;
    for (int i = 0; i < pool.count(); ++i) {
      const Decal& d = pool.at(i);
      serials.insert(d.serial);
      EXPECT_EQ(d.position.x, static_cast<float>(d.serial - 1));
    }
    EXPECT_EQ(static_cast<int>(serials.size()), pool.count());
    EXPECT_EQ(*serials.begin(), static_cast<uint32_t>(c.placed - pool.count() + 1));
    EXPECT_EQ(*serials.rbegin(), static_cast<uint32_t>(c.placed));
  }
}

TEST(DecalPoolTest, PlacingChecksTheNormalAndSizes) {
  DecalPool pool(8);
  const float nan = std::nanf("");
  EXPECT_EQ(pool.Place(DecalKind::Blood, Vec3(0), Vec3(0)), -1);
  EXPECT_EQ(pool.Place(DecalKind::Blood, Vec3(0), Vec3(nan, 0, 1)), -1);
  EXPECT_EQ(pool.Place(DecalKind::Blood, Vec3(nan, 0, 0), kUp), -1);
  EXPECT_EQ(pool.count(), 0);
  EXPECT_EQ(pool.placed(), 0u);

  ASSERT_EQ(pool.Place(DecalKind::BulletHole, Vec3(1, 2, 3), Vec3(0, 0, -5)), 0);
  EXPECT_NEAR(glm::length(pool.at(0).normal), 1.0f, 1e-5f);
  EXPECT_NEAR(pool.at(0).normal.z, -1.0f, 1e-5f);
  EXPECT_EQ(pool.at(0).size, DecalPool::DefaultSize(DecalKind::BulletHole));
  ASSERT_EQ(pool.Place(DecalKind::Blood, Vec3(0), kUp), 1);
  EXPECT_EQ(pool.at(1).size, DecalPool::DefaultSize(DecalKind::Blood));
  EXPECT_GT(DecalPool::DefaultSize(DecalKind::Blood), DecalPool::DefaultSize(DecalKind::BulletHole));
  ASSERT_EQ(pool.Place(DecalKind::Blood, Vec3(0), kUp, 0.3f), 2);
  EXPECT_EQ(pool.at(2).size, 0.3f);
  ASSERT_EQ(pool.Place(DecalKind::Blood, Vec3(0), kUp, 500.0f), 3);
  EXPECT_LE(pool.at(3).size, 8.0f);

  pool.Clear();
  EXPECT_EQ(pool.count(), 0);
  EXPECT_EQ(pool.Place(DecalKind::Blood, Vec3(0), kUp), 0);
}

// The turn and the drawing follow from the count, so two runs with the same hits leave the same
// marks; and they vary from one decal to the next.
TEST(DecalPoolTest, VariationIsRepeatableAndVaried) {
  DecalPool a(64), b(64);
  std::set<int> angles;
  std::set<int> variants;
  for (int i = 0; i < 40; ++i) {
    a.Place(DecalKind::Blood, Vec3(0), kUp);
    b.Place(DecalKind::Blood, Vec3(0), kUp);
    EXPECT_EQ(a.at(i).angle, b.at(i).angle);
    EXPECT_EQ(a.at(i).variant, b.at(i).variant);
    EXPECT_GE(a.at(i).angle, 0.0f);
    EXPECT_LT(a.at(i).angle, 2 * kPi);
    angles.insert(static_cast<int>(a.at(i).angle * 10));
    variants.insert(a.at(i).variant);
  }
  EXPECT_GT(angles.size(), 20u);
  EXPECT_EQ(variants.size(), 2u);
}

TEST(DecalPoolTest, EachSceneHasItsOwnPoolMadeUpFront) {
  Engine::Reset();
  {
    auto one = std::make_unique<Scene>(1, "One");
    auto two = std::make_unique<Scene>(2, "Two");
    DecalPool& p1 = one->renderWorld().decals;
    DecalPool& p2 = two->renderWorld().decals;
    EXPECT_EQ(p1.capacity(), DecalPool::kDefaultCapacity);
    const Decal* first = &p1.at(0);
    for (int i = 0; i < DecalPool::kDefaultCapacity + 3; ++i) p1.Place(DecalKind::BulletHole, Vec3(0), kUp);
    // Placing never grows the pool: the slots stay where they were made.
    EXPECT_EQ(&p1.at(0), first);
    EXPECT_EQ(p1.count(), DecalPool::kDefaultCapacity);
    EXPECT_EQ(p2.count(), 0);
  }
  Engine::Reset();
}

}  // namespace
}  // namespace gh
