// Layout through the hierarchy, the draw list and the code-drawn sprites.
#include <cmath>

#include "UiTestSupport.h"
#include "platform/core/Log.h"
#include "platform/ui/SpritePainter.h"

namespace gh::test {
namespace {

// Both checks are non-fatal, so a wrong x doesn't hide a wrong y and the calling test goes on. A
// failure is reported at these lines, not at the caller's, so the text in what has to tell which
// check it was.
void ExpectNear(Vec2 a, Vec2 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

TEST_F(UiFixture, CanvasScalesWithTheScreen) {
  struct Case {
    Vec2 screen;
    float match;
    float scale;
  };
  // At 2400x1080 the width ratio is 2400 / 1920 = 1.25 and the height ratio is 1. A match of 0.5
  // must give their geometric mean, sqrt(1.25) = about 1.118. A plain average would give 1.125,
  // which the 1e-4 tolerance rejects.
  const Case cases[] = {
      {{1920, 1080}, 0.5f, 1.0f},
      {{960, 540}, 0.5f, 0.5f},
      {{3840, 2160}, 0.0f, 2.0f},
      {{2400, 1080}, 0.0f, 1.25f},                   // width decides
      {{2400, 1080}, 1.0f, 1.0f},                    // height decides
      {{2400, 1080}, 0.5f, std::sqrt(1.25f)},        // between, logarithmically
  };
  for (const Case& c : cases) {
    UI::SetScreenSize(c.screen);
    canvasComp->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvasComp->scaleFactor(), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y << " match " << c.match;
    // The canvas size is in units, so multiplying by the scale must give the pixels back:
    // 2400x1080 at scale 1.25 is a canvas of 1920x864 units.
    ExpectNear(canvasComp->size() * c.scale, c.screen, "canvas covers the screen");
  }
}

TEST_F(UiFixture, RectsFollowAnchorsPivotScaleAndRotationThroughParents) {
  UI::SetScreenSize(Vec2(960, 540));  // scale 0.5
  SceneObject* panel = Box("Panel", canvas, Vec2(0), Vec2(0));
  panel->GetComponent<UiRect>()->Stretch();  // the whole canvas: 1920 x 1080 units
  SceneObject* corner = Box("Corner", panel, Vec2(10, 20), Vec2(100, 50));
  UiRect* r = corner->GetComponent<UiRect>();
  // With both anchors on one point, sizeDelta is the size itself and anchoredPosition is the
  // pivot's offset from that point.
  r->anchorMin = r->anchorMax = Vec2(1, 1);  // top-right of the panel
  r->pivot = Vec2(1, 1);
  Vec2 c[4];
  r->GetScreenCorners(c);
  // Pivot at the panel's top-right corner plus (10, 20) units = (1930, 1100) units = (965, 550) px.
  ExpectNear(c[2], Vec2(965, 550), "top-right");
  // 100x50 units are 50x25 px at scale 0.5, taken down and left from the pivot corner: 965 - 50
  // and 550 - 25.
  ExpectNear(c[0], Vec2(915, 525), "bottom-left");
  ExpectNear(r->size(), Vec2(100, 50), "size in units");

  // A child stretched inside with a margin, then the parent scaled and rotated.
  SceneObject* inner = Box("Inner", corner, Vec2(0), Vec2(-20, -10));
  UiRect* ir = inner->GetComponent<UiRect>();
  // Anchors spread over the whole parent make sizeDelta a difference from the parent's size, so
  // (-20, -10) leaves 100 - 20 by 50 - 10 units.
  ir->anchorMin = Vec2(0);
  ir->anchorMax = Vec2(1);
  ExpectNear(ir->size(), Vec2(80, 40), "stretched with sizeDelta");
  ExpectNear(ir->ScreenCenter(), Vec2(940, 537.5f), "centre of the parent");

  r->SetLocalScale(Vec3(2, 2, 1));
  r->SetRotation(90);
  EXPECT_NEAR(r->rotation(), 90, 1e-3f);
  r->GetScreenCorners(c);
  // Around the pivot (the top-right corner at 965, 550), doubled, a quarter turn counter-clockwise.
  ExpectNear(c[2], Vec2(965, 550), "pivot corner stays");
  // Doubled, the rect is 100x50 px, so its bottom-left lies (-100, -50) from the pivot. A quarter
  // turn takes (x, y) to (-y, x), which gives (50, -100).
  ExpectNear(c[0], Vec2(965 + 50, 550 - 100), "rotated and scaled");
  EXPECT_TRUE(ir->ContainsScreenPoint(ir->ScreenCenter()));
  EXPECT_FALSE(ir->ContainsScreenPoint(Vec2(0, 0)));

  // AnchoredPositionAt puts the pivot on a screen point.
  r->SetLocalScale(Vec3(1));
  r->SetRotation(0);
  // The result is in canvas units from the anchor, not in pixels. The anchor is at (960, 540) px,
  // so the point (100, 100) comes out as (-860, -440) px, or (-1720, -880) units.
  r->anchoredPosition = r->AnchoredPositionAt(Vec2(100, 100));
  r->GetScreenCorners(c);
  ExpectNear(c[2], Vec2(100, 100), "pivot moved to the point");
}

TEST_F(UiFixture, DrawListInHierarchyOrderWithGroupAlphaFillTextAndDissolve) {
  SceneObject* back = Box("Back", canvas, Vec2(0), Vec2(200, 100));
  back->GetComponent<Image>()->color = Color(1, 0, 0, 0.5f);
  CanvasGroup* g = back->AddComponent<CanvasGroup>();
  // The group sits on the same object as the red image and applies to that image as well as to the
  // children: 0.5 * 0.5 = 0.25 for Back, 1 * 0.5 for Bar.
  g->alpha = 0.5f;
  SceneObject* bar = Box("Bar", back, Vec2(0), Vec2(100, 10));
  Image* barImg = bar->GetComponent<Image>();
  barImg->sprite = Sprites::Get("rounded_rect");
  barImg->fillMethod = FillMethod::Radial360;
  barImg->fillAmount = 1.7f;
  SceneObject* label = scene->CreateObject("Label", back);
  TextLabel* t = label->AddComponent<TextLabel>();
  t->text = "PTS: 50";
  t->fontSize = 40;
  SceneObject* hidden = Box("Hidden", back, Vec2(0), Vec2(10, 10));
  hidden->SetActive(false);
  SceneObject* off = Box("Off", canvas, Vec2(0), Vec2(10, 10));
  off->GetComponent<Image>()->SetEnabled(false);
  SceneObject* cover = Box("Cover", canvas, Vec2(0), Vec2(0));
  cover->GetComponent<UiRect>()->Stretch();
  UIDissolve* dis = cover->AddComponent<UIDissolve>();
  dis->SetLocation(0.25f);
  Box("Under", cover, Vec2(0), Vec2(5, 5));

  // The screen shrinks after the elements are built, so Refresh has to work out pixel sizes from
  // the current scale of 0.5.
  UI::SetScreenSize(Vec2(960, 540));
  ui().Refresh();
  const auto& d = ui().drawList();
  // Fatal, because the lines below index up to d[4]. The five are Back, Bar, Label, Cover and
  // Under; Hidden is inactive and Off has its image disabled.
  ASSERT_EQ(d.size(), 5u) << "hidden objects and disabled graphics are not drawn";
  EXPECT_EQ(d[0].object, back);
  EXPECT_EQ(d[1].object, bar);
  EXPECT_EQ(d[2].object, label);
  EXPECT_EQ(d[3].object, cover);
  EXPECT_EQ(d[4].object->name, "Under");
  EXPECT_FLOAT_EQ(d[0].color.a, 0.25f) << "own alpha times the group's";
  EXPECT_FLOAT_EQ(d[1].color.a, 0.5f);
  EXPECT_EQ(d[1].sprite, Sprites::Get("rounded_rect"));
  EXPECT_EQ(d[1].fillMethod, FillMethod::Radial360);
  EXPECT_FLOAT_EQ(d[1].fillAmount, 1.0f) << "clamped for drawing";
  EXPECT_EQ(d[2].kind, UiDrawItem::Kind::Text);
  EXPECT_EQ(d[2].text, "PTS: 50");
  EXPECT_FLOAT_EQ(d[2].fontSize, 20.0f) << "canvas units to pixels";
  ExpectNear(d[0].size, Vec2(100, 50), "pixels");
  // Back is centred on the 960x540 screen at (480, 270) and measures 100x50 px, so its corner is
  // 50 left and 25 down.
  ExpectNear(d[0].corners[0], Vec2(430, 245), "bottom-left");
  EXPECT_FALSE(d[0].hasDissolve);
  EXPECT_TRUE(d[3].hasDissolve);
  EXPECT_TRUE(d[4].hasDissolve) << "the effect covers the graphics below it";
  EXPECT_FLOAT_EQ(d[4].dissolveLocation, 0.25f);

  // Canvases draw by sorting order: a second canvas with a lower order goes first.
  SceneObject* other = scene->CreateObject("Other");
  // This canvas is created last, so creation order alone would draw it last; only the sorting
  // order can bring its box to the front of the list.
  other->AddComponent<Canvas>()->sortingOrder = -1;
  Box("OtherBox", other, Vec2(0), Vec2(10, 10));
  ui().Refresh();
  EXPECT_EQ(ui().drawList().front().object->name, "OtherBox");
}

TEST_F(UiFixture, ClippingRectsCutDrawingAndTaps) {
  SceneObject* view = Box("View", canvas, Vec2(0), Vec2(100, 100));
  view->GetComponent<UiRect>()->clipChildren = true;
  int clicks = 0;
  // The button reaches 200 units to each side but the view only 50. That makes x = 150 a point on
  // the button that the clip must refuse, while x = 40 lies inside both.
  MakeButton("Wide", view, Vec2(0), Vec2(400, 20), &clicks);
  ui().Refresh();
  const UiDrawItem& item = ui().drawList().back();
  ASSERT_TRUE(item.clipped);
  ExpectNear(item.clipMin, Screen(Vec2(-50)), "clip min");
  ExpectNear(item.clipMax, Screen(Vec2(50)), "clip max");
  EXPECT_EQ(ui().HitTest(Screen(Vec2(150, 0))), nullptr) << "outside the clip";
  EXPECT_EQ(ui().HitTest(Screen(Vec2(40, 0)))->object()->name, "Wide");
}

TEST(Sprites, EveryNamedSpriteIsDrawnAndHasPixels) {
  for (std::string_view n : Sprites::Names()) {
    const Sprite* s = Sprites::Get(n);
    ASSERT_NE(s, nullptr) << n;
    EXPECT_EQ(s->name, n);
    ASSERT_GT(s->width, 0) << n;
    ASSERT_EQ(s->pixels.size(), static_cast<std::size_t>(s->width * s->height * 4)) << n;
    int opaque = 0;
    // Pixels are four bytes each with alpha last, so the walk starts at 3 and steps by 4, counting
    // those more than half opaque.
    for (std::size_t i = 3; i < s->pixels.size(); i += 4) opaque += s->pixels[i] > 128;
    EXPECT_GT(opaque, 0) << n << " draws something";
    EXPECT_EQ(Sprites::Get(n), s) << "made once";
  }
  EXPECT_GE(Sprites::Names().size(), 40u);
  const Sprite* ring = Sprites::Get("ring");
  EXPECT_EQ(ring->shape, SpriteShape::Ring);
  // AlphaAt takes positions as fractions of the sprite, 0 to 1 on each axis. The 1.5 below is
  // therefore off the sprite and must read exactly 0.
  EXPECT_LT(ring->AlphaAt(Vec2(0.5f)), 0.1f) << "hollow centre";
  EXPECT_GT(ring->AlphaAt(Vec2(0.5f, 0.05f)), 0.9f) << "the band";
  EXPECT_EQ(ring->AlphaAt(Vec2(1.5f, 0.5f)), 0.0f) << "outside";
  EXPECT_GT(Sprites::Get("hit_cross")->AlphaAt(Vec2(0.75f, 0.75f)), 0.5f);
  EXPECT_LT(Sprites::Get("hit_cross")->AlphaAt(Vec2(0.5f)), 0.1f) << "gap in the middle";
}

TEST(Sprites, UnknownNamesAndGameSprites) {
  Log::Capture cap;
  EXPECT_EQ(Sprites::Get("no such sprite"), nullptr);
  EXPECT_EQ(cap.Count(LogLevel::Warning), 1u);
  auto s = std::make_unique<Sprite>();
  s->name = "game_made";
  s->width = s->height = 1;
  s->pixels = {255, 255, 255, 255};
  const Sprite* first = Sprites::Add(std::move(s));
  auto again = std::make_unique<Sprite>();
  again->name = "game_made";
  again->width = again->height = 1;
  // The same name with a fully transparent pixel: reading alpha 0 afterwards shows that the new
  // pixels arrived behind the old pointer.
  again->pixels = {0, 0, 0, 0};
  const Sprite* second = Sprites::Add(std::move(again));
  EXPECT_EQ(first, second) << "replaced in place, so images keep their pointer";
  EXPECT_EQ(second->AlphaAt(Vec2(0.5f)), 0.0f);
  EXPECT_EQ(second->version, 2u);
}

TEST(Sprites, GameMakersDrawOnFirstRequestAndKeepTheirName) {
  int drawn = 0;
  // Adding a maker only registers it. The name is listed at once, but drawn stays 0 until the
  // first Get, and the second Get returns the same sprite without drawing again.
  ASSERT_TRUE(Sprites::Add("test_dot", [&drawn] {
    ++drawn;
    sprite::Painter p(16, 16);
    // A disc of radius 6 px in the middle of 16x16. The point 0.02 is 0.32 px from both edges,
    // nearly 11 px from the centre, so it is well outside.
    p.Fill([](Vec2 q) { return sprite::SdCircle(q, Vec2(8), 6); });
    // The name given here must lose to the registered one, or the sprite's name would not match
    // the name it is fetched by.
    return p.Finish("whatever");
  }));
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(Sprites::Names().back(), "test_dot");
  const Sprite* dot = Sprites::Get("test_dot");
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(Sprites::Get("test_dot"), dot);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(dot->name, "test_dot");
  EXPECT_GT(dot->AlphaAt(Vec2(0.5f)), 0.9f);
  EXPECT_EQ(dot->AlphaAt(Vec2(0.02f)), 0.0f);
  Log::Capture cap;
  EXPECT_FALSE(Sprites::Add("test_dot", [] { return std::unique_ptr<Sprite>(); })) << "a taken name";
  EXPECT_FALSE(Sprites::Add("ring", [] { return std::unique_ptr<Sprite>(); })) << "a platform name";
  // One warning for each refused name.
  EXPECT_EQ(cap.Count(LogLevel::Warning), 2u);
}

}  // namespace
}  // namespace gh::test
