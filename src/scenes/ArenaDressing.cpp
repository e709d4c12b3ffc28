/*
 * Turns the arena's table of walls, props and car into scene objects with drawn parts, colliders
 * and lights. DressArena gathers the ground footprints of what stands in the arena, dresses the
 * walls around them, then builds the props and the car; BuildGate is a separate entry whose caller
 * picks the layer. A prop's shapes are modelled in unit space, cached by Shape and stretched by
 * Part to the prop's size, while Slab places plain boxes in real units. Props have their origin on
 * the ground, so heights there run from 0 up to about 1; the gate is centred instead.
 */
#include "scenes/ArenaDressing.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "enemies/DoorScript.h"
#include "game/GameLayers.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/physics/Rigidbody.h"
#include "platform/core/Layers.h"
#include "platform/physics/Collider.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"

namespace gh {
namespace {

// Fixed colours of the parts a prop's own colour does not set; few, so runs stay instanced.
constexpr Color kCharred{0.07f, 0.065f, 0.06f, 1};
constexpr Color kDarkWood{0.27f, 0.19f, 0.12f, 1};
constexpr Color kWood{0.45f, 0.33f, 0.21f, 1};
constexpr Color kIron{0.22f, 0.2f, 0.19f, 1};
constexpr Color kWhitePaint{0.86f, 0.84f, 0.8f, 1};
constexpr Color kLampGlass{1.0f, 0.86f, 0.6f, 1};

// A small fixed generator: the dressing must not draw from the game's seeded source (that would
// change every traced run), and a layout must look the same each time.
struct Lcg {
  uint32_t state;
  // Multiplying by a large odd constant spreads neighbouring seeds far apart, so they do not begin
  // with similar numbers. Unsigned overflow simply wraps.
  explicit Lcg(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
  float Next() {  // 0..1
    // The step relies on wrapping at 32 bits. Dropping the low 8 bits leaves 24, which a float
    // holds exactly, and dividing by 2^24 keeps the result below 1.
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
  // Every call advances the shared state, so adding or removing one draw changes all the draws
  // after it.
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// Appends a box turned by `r` about its own centre.
void Box(Mesh& m, Vec3 c, Vec3 size, Quat r = Quat(1, 0, 0, 0)) {
  // AddBox appends to a mesh that may already hold other boxes, so only the vertices from this
  // index on are moved. The box is made around the origin first so that the turn is about its own
  // centre. Normals are turned but not shifted, and share the vertices' index.
  const std::size_t first = m.vertices.size();
  m.AddBox(Vec3(0), size);
  for (std::size_t i = first; i < m.vertices.size(); ++i) {
    m.vertices[i] = c + r * m.vertices[i];
    m.normals[i] = r * m.normals[i];
  }
}
// A beam of `thick` x `thick` from a to b (in the shape's unit space).
void Beam(Mesh& m, Vec3 a, Vec3 b, Vec2 thick) {
  const Vec3 d = b - a;
  const float len = glm::length(d);
  // Points this close give no usable direction, and d / len would divide by almost zero.
  if (len < 1e-5f) return;
  // The box is made upright with its length on y, then turned so that y points from a to b. The
  // two thicknesses are therefore the box's x and z before the turn.
  Box(m, (a + b) * 0.5f, Vec3(thick.x, len, thick.y), Q::FromToRotation(Vec3(0, 1, 0), d / len));
}

// Each shape's meshes are built once and shared by every prop of that shape.
std::shared_ptr<Mesh> Shape(const std::string& key, const std::function<void(Mesh&)>& build) {
  // The key alone picks the mesh: a second call with a used key returns the first mesh and does
  // not run its build. A build must therefore not depend on a prop's size or colour; those come in
  // through Part. The map's own reference keeps each mesh alive after the props using it are gone.
  static std::map<std::string, std::shared_ptr<Mesh>> cache;
  auto& slot = cache[key];
  if (!slot) {
    slot = std::make_shared<Mesh>();
    build(*slot);
    slot->RecalculateBounds();
    slot->MarkChanged();
  }
  return slot;
}

// A drawn part: a child scaled to the prop's box, drawing a unit-space mesh.
MeshRenderer* Part(Scene& s, SceneObject* parent, const char* name, std::shared_ptr<Mesh> mesh, Vec3 scale, Color c,
                   std::string_view surfaceTag = {}) {
  SceneObject* o = s.CreateObject(name, parent);
  o->layer = parent->layer;
  if (!surfaceTag.empty()) o->tag = std::string(surfaceTag);
  // Unit coordinates are fractions of the prop's box: in a tower 10 high, a leg top at 0.72 ends
  // at 7.2. The scale sits on this child and not on the prop, so siblings and colliders must be
  // given real sizes.
  o->transform().SetLocalScale(scale);
  auto* r = o->AddComponent<MeshRenderer>();
  r->mesh = std::move(mesh);
  r->materials.push_back(Material::Create(c));
  return r;
}
// A Part that also emits its own colour at 0.9 strength and casts no shadow.
MeshRenderer* Glow(Scene& s, SceneObject* parent, const char* name, std::shared_ptr<Mesh> mesh, Vec3 scale, Color c) {
  MeshRenderer* r = Part(s, parent, name, std::move(mesh), scale, c);
  r->material().emission = true;
  r->material().emissionColor = c * 0.9f;
  r->castShadows = false;
  return r;
}

// Four posts from the ground up to `top`. `inset` is measured from the middle, not from the edge:
// 0.42 with a width of 0.08 puts the outer faces at 0.46, inside the unit box's 0.5.
void Legs(Mesh& m, float top, float inset, float w) {
  for (float x : {-inset, inset})
    for (float z : {-inset, inset}) Box(m, Vec3(x, top * 0.5f, z), Vec3(w, top, w));
}

void BuildTower(Scene& s, SceneObject* o, Vec3 sz, Color roofColor) {
  auto wood = Shape("tower.wood", [](Mesh& m) {
    Legs(m, 0.72f, 0.42f, 0.08f);
    for (float y : {0.22f, 0.48f}) {
      for (float z : {-0.42f, 0.42f}) Box(m, Vec3(0, y, z), Vec3(0.84f, 0.025f, 0.04f));
      for (float x : {-0.42f, 0.42f}) Box(m, Vec3(x, y, 0), Vec3(0.04f, 0.025f, 0.84f));
    }
    for (float z : {-0.43f, 0.43f}) Beam(m, Vec3(-0.42f, 0.04f, z), Vec3(0.42f, 0.68f, z), Vec2(0.035f, 0.03f));
    // The thicknesses are swapped against the braces above because the thin side must face
    // outward, which is x here and z there. Both pairs end at 0.445, just past the rails' 0.44, so
    // the faces do not share a plane and flicker.
    for (float x : {-0.43f, 0.43f}) Beam(m, Vec3(x, 0.04f, 0.42f), Vec3(x, 0.68f, -0.42f), Vec2(0.03f, 0.035f));
    Box(m, Vec3(0, 0.705f, 0), Vec3(1.02f, 0.03f, 1.02f));
    for (float x : {-0.47f, 0.47f})
      for (float z : {-0.47f, 0.47f}) Box(m, Vec3(x, 0.83f, z), Vec3(0.05f, 0.22f, 0.05f));
    for (float y : {0.78f, 0.84f}) {
      for (float z : {-0.48f, 0.48f}) Box(m, Vec3(0, y, z), Vec3(0.96f, 0.035f, 0.03f));
      for (float x : {-0.48f, 0.48f}) Box(m, Vec3(x, y, 0), Vec3(0.03f, 0.035f, 0.96f));
    }
  });
  auto roof = Shape("tower.roof", [](Mesh& m) {
    // At 1.18 the roof overhangs the prop's box, and so its collider, by 0.09 of the width on each
    // side.
    Box(m, Vec3(0, 0.955f, 0), Vec3(1.18f, 0.03f, 1.18f));
    Box(m, Vec3(0, 0.985f, 0), Vec3(0.8f, 0.03f, 0.8f));
    for (float x : {-0.47f, 0.47f})
      for (float z : {-0.47f, 0.47f}) Box(m, Vec3(x, 0.9f, z), Vec3(0.035f, 0.1f, 0.035f));
  });
  Part(s, o, "Frame", wood, sz, kWood, "Wood");
  Part(s, o, "Roof", roof, sz, roofColor, "Metal");
}

// The prop's colour goes to the light alone; post and glass keep fixed colours.
void BuildLamp(Scene& s, SceneObject* o, Vec3 sz, Color light) {
  auto post = Shape("lamp.post", [](Mesh& m) {
    // The post stands off-centre at x -0.4 so that the arm can reach over to the glass at 0.36.
    // BuildProp's collider for a lamp repeats this post's position and thickness, so change them
    // together.
    Box(m, Vec3(-0.4f, 0.5f, 0), Vec3(0.12f, 1.0f, 0.24f));
    Box(m, Vec3(-0.4f, 0.02f, 0), Vec3(0.3f, 0.04f, 0.6f));
    Box(m, Vec3(0, 0.975f, 0), Vec3(0.94f, 0.02f, 0.14f));
    Beam(m, Vec3(-0.38f, 0.82f, 0), Vec3(0.1f, 0.97f, 0), Vec2(0.04f, 0.08f));
    Box(m, Vec3(0.36f, 0.96f, 0), Vec3(0.36f, 0.03f, 0.5f));
  });
  auto glass = Shape("lamp.glass", [](Mesh& m) { Box(m, Vec3(0.36f, 0.94f, 0), Vec3(0.3f, 0.012f, 0.42f)); });
  Part(s, o, "Post", post, sz, kIron, "Metal");
  Glow(s, o, "Glass", glass, sz, kLampGlass);
  SceneObject* bulb = s.CreateObject("Light", o);
  // The bulb's object is not scaled like a Part, so the fractions are multiplied by the size here.
  // It hangs just below the glass, at 0.9 of the height against 0.94.
  bulb->transform().SetLocalPosition(Vec3(0.36f * sz.x, 0.9f * sz.y, 0));
  auto* l = bulb->AddComponent<PointLight>();
  l->color = light;
  l->intensity = 2.2f;
  // The reach grows with the lamp: one 5 high lights up to 11 units away.
  l->range = 2.2f * sz.y;
}

// Length runs along x and width along z. Both the standing wrecks and the moving car use this
// look, and BuildArenaCar turns it to fit its heading.
void BuildCar(Scene& s, SceneObject* o, Vec3 sz, Color c) {
  auto body = Shape("car.body", [](Mesh& m) {
    Box(m, Vec3(0, 0.36f, 0), Vec3(1.0f, 0.3f, 0.92f));
    Box(m, Vec3(-0.06f, 0.64f, 0), Vec3(0.5f, 0.22f, 0.8f), Q::AngleAxis(2.5f, Vec3(1, 0, 0)));
    Box(m, Vec3(0.36f, 0.52f, 0.1f), Vec3(0.26f, 0.05f, 0.5f), Q::AngleAxis(-9, Vec3(0, 0, 1)));  // sprung bonnet
  });
  auto dark = Shape("car.dark", [](Mesh& m) {
    for (float x : {-0.32f, 0.32f})
      for (float z : {-0.43f, 0.43f}) Box(m, Vec3(x, 0.15f, z), Vec3(0.2f, 0.28f, 0.1f));
    // The band shares the cabin's centre line and tilt but is 0.02 larger in length and width, so
    // it shows on the outside as dark windows. The sills below stand out from the body by half as
    // much.
    Box(m, Vec3(-0.06f, 0.66f, 0), Vec3(0.52f, 0.11f, 0.82f), Q::AngleAxis(2.5f, Vec3(1, 0, 0)));  // empty windows
    Box(m, Vec3(0, 0.22f, 0), Vec3(1.01f, 0.05f, 0.93f));  // scorched sills
  });
  Part(s, o, "Body", body, sz, c, "Metal");
  Part(s, o, "Char", dark, sz, kCharred);
}

void BuildSandbags(Scene& s, SceneObject* o, Vec3 sz, Color c) {
  auto bags = Shape("sandbags", [](Mesh& m) {
    // With a fixed seed, and the mesh cached, every sandbag wall shows the same slight disorder.
    Lcg rnd(11);
    for (int row = 0; row < 3; ++row) {
      // Higher rows are shallower, 0.95, 0.77 and 0.59, so the stack narrows toward the top.
      const float depth = 0.95f - 0.18f * static_cast<float>(row);
      const int n = row % 2 == 0 ? 5 : 4;
      const float w = 1.0f / 5.0f;
      for (int i = 0; i < n; ++i) {
        // Odd rows hold one bag fewer and start half a bag further in, so the joints are
        // staggered: the first bag's centre is at -0.4 in rows 0 and 2 and at -0.3 in row 1.
        const float x = -0.5f + w * (static_cast<float>(i) + (row % 2 == 0 ? 0.5f : 1.0f));
        const Quat tilt = Q::AngleAxis(rnd.Range(-6, 6), Vec3(0, 1, 0)) * Q::AngleAxis(rnd.Range(-4, 4), Vec3(0, 0, 1));
        Box(m, Vec3(x, (static_cast<float>(row) + 0.5f) / 3.0f, rnd.Range(-0.04f, 0.04f)), Vec3(w * 0.96f, 0.3f, depth),
            tilt);
      }
    }
  });
  Part(s, o, "Bags", bags, sz, c, "Cloth");
}

void BuildBarricade(Scene& s, SceneObject* o, Vec3 sz, Color c) {
  auto planks = Shape("barricade.planks", [](Mesh& m) {
    for (float x : {-0.44f, 0.44f}) Box(m, Vec3(x, 0.5f, 0), Vec3(0.07f, 1.0f, 0.3f));
    const float ys[] = {0.22f, 0.5f, 0.8f};
    const float tilt[] = {3.0f, -4.0f, 2.0f};
    for (int i = 0; i < 3; ++i) Box(m, Vec3(0, ys[i], -0.2f), Vec3(1.04f, 0.14f, 0.2f), Q::AngleAxis(tilt[i], Vec3(0, 0, 1)));
  });
  auto brace = Shape("barricade.brace", [](Mesh& m) {
    Beam(m, Vec3(-0.44f, 0.05f, 0.22f), Vec3(0.44f, 0.92f, 0.22f), Vec2(0.09f, 0.2f));
    // The crossing beam is set further out: their outer faces lie at 0.32 and 0.38, so one visibly
    // passes over the other.
    Beam(m, Vec3(0.44f, 0.05f, 0.3f), Vec3(-0.44f, 0.92f, 0.3f), Vec2(0.08f, 0.16f));
  });
  Part(s, o, "Planks", planks, sz, c, "Wood");
  Part(s, o, "Brace", brace, sz, kDarkWood, "Wood");
}

void BuildCrates(Scene& s, SceneObject* o, Vec3 sz, Color c) {
  auto boxes = Shape("crates.boxes", [](Mesh& m) {
    Box(m, Vec3(-0.25f, 0.25f, 0), Vec3(0.48f, 0.5f, 0.94f));
    Box(m, Vec3(0.25f, 0.25f, 0.03f), Vec3(0.47f, 0.5f, 0.9f), Q::AngleAxis(5, Vec3(0, 1, 0)));
    Box(m, Vec3(-0.08f, 0.74f, 0), Vec3(0.44f, 0.48f, 0.84f), Q::AngleAxis(-9, Vec3(0, 1, 0)));
  });
  auto bands = Shape("crates.bands", [](Mesh& m) {
    // Each pair of bands repeats its crate's centre and turn and is 0.02 wider and deeper, so it
    // wraps the crate. Moving or turning a crate above means doing the same here.
    for (float y : {0.04f, 0.46f}) Box(m, Vec3(-0.25f, y, 0), Vec3(0.5f, 0.06f, 0.96f));
    for (float y : {0.04f, 0.46f}) Box(m, Vec3(0.25f, y, 0.03f), Vec3(0.49f, 0.06f, 0.92f), Q::AngleAxis(5, Vec3(0, 1, 0)));
    for (float y : {0.53f, 0.95f}) Box(m, Vec3(-0.08f, y, 0), Vec3(0.46f, 0.06f, 0.86f), Q::AngleAxis(-9, Vec3(0, 1, 0)));
  });
  Part(s, o, "Boxes", boxes, sz, c, "Wood");
  Part(s, o, "Bands", bands, sz, kDarkWood, "Wood");
}

void BuildWaterTank(Scene& s, SceneObject* o, Vec3 sz, Color c) {
  auto legs = Shape("watertank.legs", [](Mesh& m) {
    Legs(m, 0.62f, 0.36f, 0.05f);
    for (float z : {-0.37f, 0.37f}) Beam(m, Vec3(-0.36f, 0.04f, z), Vec3(0.36f, 0.58f, z), Vec2(0.025f, 0.025f));
    for (float x : {-0.37f, 0.37f}) Beam(m, Vec3(x, 0.04f, -0.36f), Vec3(x, 0.58f, 0.36f), Vec2(0.025f, 0.025f));
    Box(m, Vec3(0, 0.61f, 0), Vec3(0.9f, 0.02f, 0.9f));
  });
  auto tank = Shape("watertank.tank", [](Mesh& m) {
    // Two equal square boxes, one turned by 45 degrees, overlap into an eight-cornered body that
    // reads as round. Their corners reach about 0.495 from the middle, so the tank still fits the
    // unit box.
    for (float a : {0.0f, 45.0f}) Box(m, Vec3(0, 0.79f, 0), Vec3(0.7f, 0.34f, 0.7f), Q::AngleAxis(a, Vec3(0, 1, 0)));
    for (float a : {0.0f, 45.0f}) Box(m, Vec3(0, 0.975f, 0), Vec3(0.5f, 0.05f, 0.5f), Q::AngleAxis(a, Vec3(0, 1, 0)));
  });
  Part(s, o, "Legs", legs, sz, kIron, "Metal");
  Part(s, o, "Tank", tank, sz, c, "Metal");
}

void BuildMast(Scene& s, SceneObject* o, Vec3 sz, Color c) {
  auto bands = [](bool red) {
    // The flag is captured by value because the returned function outlives the call whose
    // parameter it is.
    return [red](Mesh& m) {
      // Red takes the even tenths of the height and white the odd ones, so the two meshes
      // interlock into one shaft. It narrows by 0.05 per band: band 4 is 0.22 * 0.8 = 0.176 wide.
      for (int i = red ? 0 : 1; i < 10; i += 2) {
        const float y0 = static_cast<float>(i) / 10.0f, taper = 1.0f - 0.05f * static_cast<float>(i);
        Box(m, Vec3(0, y0 + 0.05f, 0), Vec3(0.22f * taper, 0.1f, 0.22f * taper));
        Box(m, Vec3(0, y0 + 0.02f, 0), Vec3(0.6f * taper, 0.006f, 0.6f * taper));  // platform rungs
      }
    };
  };
  // The two colours need different keys, or Shape would return the red bands for both.
  Part(s, o, "Red", Shape("mast.red", bands(true)), sz, c, "Metal");
  Part(s, o, "White", Shape("mast.white", bands(false)), sz, kWhitePaint, "Metal");
  Part(s, o, "Base", Shape("mast.base", [](Mesh& m) { Box(m, Vec3(0, 0.01f, 0), Vec3(1, 0.02f, 1)); }), sz, kIron,
       "Concrete");
  Glow(s, o, "Beacon", Shape("mast.beacon", [](Mesh& m) { Box(m, Vec3(0, 1.005f, 0), Vec3(0.2f, 0.012f, 0.2f)); }), sz,
       Color(1, 0.12f, 0.08f, 1));
}

void BuildDebris(Scene& s, SceneObject* o, Vec3 sz, Color c) {
  auto rubble = Shape("debris.rubble", [](Mesh& m) {
    // The fixed seed makes one rubble layout, shared by every debris prop and stretched to its
    // size.
    Lcg rnd(5);
    for (int i = 0; i < 11; ++i) {
      const Vec3 at(rnd.Range(-0.42f, 0.42f), 0, rnd.Range(-0.42f, 0.42f));
      const Vec3 size(rnd.Range(0.06f, 0.22f), rnd.Range(0.25f, 0.9f), rnd.Range(0.06f, 0.2f));
      const Quat r = Q::AngleAxis(rnd.Range(0, 90), Vec3(0, 1, 0)) * Q::AngleAxis(rnd.Range(-25, 25), Vec3(1, 0, 0));
      // Half the height would rest the piece on the ground; 0.35 sinks it a little. Before its
      // tilt, a piece 0.6 tall has its centre at 0.21 and its underside at -0.09.
      Box(m, at + Vec3(0, size.y * 0.35f, 0), size, r);
    }
  });
  auto sticks = Shape("debris.sticks", [](Mesh& m) {
    Beam(m, Vec3(-0.45f, 0.1f, -0.2f), Vec3(0.4f, 0.35f, 0.15f), Vec2(0.05f, 0.12f));
    Beam(m, Vec3(-0.1f, 0.05f, 0.4f), Vec3(0.3f, 0.2f, -0.35f), Vec2(0.04f, 0.1f));
  });
  Part(s, o, "Rubble", rubble, sz, c, "Concrete");
  Part(s, o, "Sticks", sticks, sz, kCharred);
}

// A box of the unit mesh, drawn only.
MeshRenderer* Slab(Scene& s, SceneObject* parent, const char* name, Vec3 localCenter, Vec3 size, Color c,
                   std::string_view tag) {
  // Unlike Part, the centre and size are in the parent's own units, so the parent should be
  // unscaled. The size becomes this object's scale, which anything hung beneath it would inherit.
  SceneObject* o = s.CreateObject(name, parent);
  o->layer = parent->layer;
  o->tag = std::string(tag);
  o->transform().SetLocalPosition(localCenter);
  o->transform().SetLocalScale(size);
  return o->AddComponent<MeshRenderer>(PrimitiveType::Box, c);
}

// An upright rectangle on the ground, used to keep buttresses away from other things.
struct Footprint {
  float x0, x1, z0, z1;
  // They overlap when their ranges cross on both axes. The comparisons are strict, so rectangles
  // that only touch do not count.
  bool Overlaps(const Footprint& o) const { return x0 < o.x1 && o.x0 < x1 && z0 < o.z1 && o.z0 < z1; }
};
// The smallest axis-aligned rectangle around a box turned by yaw, in degrees, widened by the
// margin on each side. A 4 by 2 box at 90 degrees gets half extents 1 and 2; at 45 degrees both
// are about 2.12. At slanted angles it covers more ground than the box does.
Footprint FootOf(Vec3 center, Vec3 size, float yaw, float margin) {
  const float c = std::abs(std::cos(yaw * kDeg2Rad)), sn = std::abs(std::sin(yaw * kDeg2Rad));
  const float hx = 0.5f * (size.x * c + size.z * sn) + margin, hz = 0.5f * (size.x * sn + size.z * c) + margin;
  return {center.x - hx, center.x + hx, center.z - hz, center.z + hz};
}

void DressWall(Scene& s, const ArenaPiece& w, const ArenaWalls& style, const std::vector<Footprint>& taken,
               SceneObject* parent, int index) {
  // The longer side is taken as the wall's run, and a square piece counts as running along x.
  const bool alongX = w.size.x >= w.size.z;
  const float length = alongX ? w.size.x : w.size.z, thick = alongX ? w.size.z : w.size.x;
  const float across = alongX ? w.center.z : w.center.x;
  // This relies on the arena being laid out around the origin: a wall at across = 20 faces -1, one
  // at -20 faces +1.
  const float inward = across > 0 ? -1.0f : 1.0f;  // toward the arena's middle
  const float base = w.center.y - w.size.y * 0.5f, top = w.center.y + w.size.y * 0.5f;
  if (base > 0.3f) return;  // a lintel over the gate, not a wall on the ground
  // With this and extent, the rest is written in terms of along and outward, and the axes are
  // swapped here for walls that run along z.
  auto place = [&](float along, float out) {  // a point on the wall's plane at height 0
    return alongX ? Vec3(along, 0, across + out) : Vec3(across + out, 0, along);
  };
  auto extent = [&](float alongSize, float outSize, float height) {
    return alongX ? Vec3(alongSize, height, outSize) : Vec3(outSize, height, alongSize);
  };
  // This holder is left at its parent's origin, so the table's coordinates serve directly as the
  // slabs' local positions. That matches the wall only while the parent sits unturned at the
  // world's origin.
  SceneObject* d = s.CreateObject(w.name + "Dressing", parent);
  d->layer = GameLayer::Wall;
  // Worn base, capstone and rain stains running down from the top.
  Slab(s, d, "Grime", place(alongX ? w.center.x : w.center.z, 0) + Vec3(0, base + 0.35f, 0),
       extent(length - 0.04f, thick + 0.06f, 0.7f), style.grimeColor, "Concrete");
  Slab(s, d, "Cap", place(alongX ? w.center.x : w.center.z, 0) + Vec3(0, top + 0.07f, 0),
       extent(length, thick + 0.24f, 0.18f), style.capColor, "Concrete");
  // The index gives each wall its own stains, and the same table and seed give the same ones
  // again.
  Lcg rnd(static_cast<uint32_t>(style.seed + 977 * index));
  const float start = (alongX ? w.center.x : w.center.z) - length * 0.5f;
  // One stain per full 5 units of wall: a wall of 23 gets 4, one shorter than 5 gets none.
  const int stains = static_cast<int>(length / 5.0f);
  for (int i = 0; i < stains; ++i) {
    const float h = rnd.Range(0.6f, w.size.y * 0.7f), wide = rnd.Range(0.4f, 1.8f);
    // `along` is the stain's centre, so keeping a full width from each end leaves at least half a
    // width of bare wall there. A wall long enough to have stains exceeds twice the widest, 3.6,
    // so the range cannot turn over.
    const float along = start + rnd.Range(wide, length - wide);
    const Color c = rnd.Next() < 0.5f ? style.grimeColor : Color(0.42f, 0.38f, 0.33f, 1);
    // The stain stands out 0.015 on each face and the grime 0.03, so the grime hides a stain where
    // they meet.
    Slab(s, d, "Stain", place(along, 0) + Vec3(0, top - h * 0.5f, 0), extent(wide, thick + 0.03f, h), c, "Concrete");
  }
  // Buttresses: a deep foot and a shallower upper step, where nothing else stands.
  if (length < 6) return;
  // The spacing must not be zero. It is a target, not an exact distance: a wall of 24 with a
  // spacing of 7 gets 3 buttresses, each in the middle of its third, at 4, 12 and 20.
  const int count = std::max(1, static_cast<int>(length / style.buttressSpacing));
  const Vec3 b = style.buttressSize;
  for (int i = 0; i < count; ++i) {
    const float along = start + (static_cast<float>(i) + 0.5f) * length / static_cast<float>(count);
    // Half the wall's thickness plus half the buttress's depth puts its back flat against the
    // inner face.
    const Vec3 at = place(along, inward * (thick * 0.5f + b.z * 0.5f)) + Vec3(0, base, 0);
    const Footprint fp = FootOf(at, extent(b.x, b.z, b.y), 0, 0.4f);
    // The test comes before anything is created, so a blocked place leaves no empty object, only a
    // gap in the numbered names.
    if (std::any_of(taken.begin(), taken.end(), [&](const Footprint& t) { return t.Overlaps(fp); })) continue;
    SceneObject* o = s.CreateObject(w.name + "Buttress" + std::to_string(i), parent);
    o->layer = GameLayer::Wall;
    o->tag = std::string(Tags::Concrete);
    o->transform().SetPosition(at);
    // One box covers foot and step, so the collider is fuller than the drawn shape at the top.
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(extent(b.x, b.z, b.y));
    box->SetCenter(Vec3(0, b.y * 0.5f, 0));
    Slab(s, o, "Foot", Vec3(0, b.y * 0.3f, 0), extent(b.x, b.z, b.y * 0.6f), style.buttressColor, "Concrete");
    // Subtracting place(0, 0) cancels the wall's position and leaves a pure offset. Moving the
    // step back by 0.2 of the depth lines up its rear with the foot's, as it is 0.6 as deep.
    Slab(s, o, "Step", place(0, -inward * b.z * 0.2f) - place(0, 0) + Vec3(0, b.y * 0.8f, 0),
         extent(b.x * 0.8f, b.z * 0.6f, b.y * 0.4f), style.buttressColor, "Concrete");
  }
}

}  // namespace

namespace {
// A hut: four walls with a doorway in the front one (local +z), a lintel and a roof; the walls
// stand on the obstacle layer so the navmesh bakes around them and through the doorway. The door
// hangs on its right post and swings away from the player (DoorScript); its zones sit a little off
// the wall on each side, with a gap wider than the player between them, so that passing through
// is one zone left after the other. The leaf stands on the gate layer: it stops the player and
// shots but does not bake, so zombies still path through the doorway.
void BuildHut(Scene& s, SceneObject* o, Vec3 sz, Color c) {
  constexpr float t = 0.2f, doorWidth = 1.3f, doorHeight = 2.2f, zoneDepth = 1.4f, zoneGap = 0.5f;
  const Color trim = Color(c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, 1);
  // The wall object itself stays unscaled and carries the collider; the scaled slab is a child of
  // it.
  auto wall = [&](const char* name, Vec3 centre, Vec3 size, Color col) {
    SceneObject* w = s.CreateObject(name, o);
    w->layer = GameLayer::Obstacle;
    w->tag = std::string(Tags::Concrete);
    w->transform().SetLocalPosition(centre);
    w->AddComponent<BoxCollider>()->SetSize(size);
    Slab(s, w, "Face", Vec3(0), size, col, Tags::Concrete);
  };
  // The hut must be wider than the doorway and taller than the door, or the pieces beside and
  // above it get negative sizes. A hut 5 wide leaves 1.85 on each side, and each front piece is
  // then centred at 1.575, covering 0.65 to 2.5.
  const float side = (sz.x - doorWidth) * 0.5f;
  wall("WallBack", Vec3(0, sz.y * 0.5f, -sz.z * 0.5f + t * 0.5f), Vec3(sz.x, sz.y, t), c);
  // The side walls are shorter by two thicknesses so that they fit between the front and back
  // walls without overlapping at the corners.
  wall("WallLeft", Vec3(-sz.x * 0.5f + t * 0.5f, sz.y * 0.5f, 0), Vec3(t, sz.y, sz.z - 2 * t), c);
  wall("WallRight", Vec3(sz.x * 0.5f - t * 0.5f, sz.y * 0.5f, 0), Vec3(t, sz.y, sz.z - 2 * t), c);
  wall("WallFrontLeft", Vec3(-(doorWidth + side) * 0.5f, sz.y * 0.5f, sz.z * 0.5f - t * 0.5f), Vec3(side, sz.y, t), c);
  wall("WallFrontRight", Vec3((doorWidth + side) * 0.5f, sz.y * 0.5f, sz.z * 0.5f - t * 0.5f), Vec3(side, sz.y, t), c);
  wall("Lintel", Vec3(0, (doorHeight + sz.y) * 0.5f, sz.z * 0.5f - t * 0.5f), Vec3(doorWidth, sz.y - doorHeight, t), trim);
  Slab(s, o, "Roof", Vec3(0, sz.y + 0.08f, 0), Vec3(sz.x + 0.4f, 0.16f, sz.z + 0.4f), trim, Tags::Metal);

  SceneObject* doorObj = s.CreateObject("Door", o);
  auto* ds = doorObj->AddComponent<DoorScript>();
  ds->As = doorObj->AddComponent<AudioSource>();
  ds->As->SetSpatialBlend(1);
  ds->openDoorClip = AudioClips::Get("door_open");
  ds->closeDoorClip = AudioClips::Get("door_close");
  SceneObject* hinge = s.CreateObject("Hinge", doorObj);
  // The hinge sits at the doorway's edge and the leaf hangs half a door's width from it, so
  // turning the hinge swings the leaf about its edge and not its middle.
  hinge->transform().SetLocalPosition(Vec3(doorWidth * 0.5f, 0, sz.z * 0.5f - t * 0.5f));
  ds->door = &hinge->transform();
  SceneObject* leaf = s.CreateObject("Leaf", hinge);
  leaf->layer = GameLayer::Gate;
  leaf->tag = std::string(Tags::Metal);
  leaf->transform().SetLocalPosition(Vec3(-doorWidth * 0.5f, doorHeight * 0.5f, 0));
  // The leaf is slightly smaller than the opening, leaving 0.02 free at each side and 0.01 above
  // and below.
  leaf->AddComponent<BoxCollider>()->SetSize(Vec3(doorWidth - 0.04f, doorHeight - 0.02f, 0.06f));
  Slab(s, leaf, "Planks", Vec3(0), Vec3(doorWidth - 0.04f, doorHeight - 0.02f, 0.06f), kWood, Tags::Untagged);
  Slab(s, leaf, "Handle", Vec3(-doorWidth * 0.5f + 0.14f, 0, 0.06f), Vec3(0.05f, 0.14f, 0.05f), kIron, Tags::Metal);
  for (bool inner : {false, true}) {
    // Each zone's centre is 0.5 + 0.7 = 1.2 from the front wall's middle plane, so it covers 0.5
    // to 1.9 on its side and the two lie 1.0 apart.
    const float z = sz.z * 0.5f - t * 0.5f + (inner ? -1.0f : 1.0f) * (zoneGap + zoneDepth * 0.5f);
    SceneObject* zone = s.CreateObject(inner ? "ZoneInner" : "ZoneOuter", doorObj);
    zone->layer = GameLayer::IgnoreRaycast;
    zone->transform().SetLocalPosition(Vec3(0, 1, z));
    auto* box = zone->AddComponent<BoxCollider>();
    box->SetSize(Vec3(doorWidth + 0.6f, 2, zoneDepth));
    box->SetTrigger(true);
    auto* dc = zone->AddComponent<doorCollider>();
    // The link goes both ways: the zone holds the door script, and the script holds both zones.
    dc->innerVal = inner;
    dc->DS = ds;
    (inner ? ds->inner : ds->outer) = dc;
  }
}
}  // namespace

SceneObject* BuildArenaCar(Scene& s, const ArenaCar& car, SceneObject* parent) {
  // The path is a flat list of x, z pairs, and two points are the least that make a route. With
  // fewer no object is created and the caller gets null; past this check, points.front() exists.
  if (car.path.size() < 4) return nullptr;
  SceneObject* o = s.CreateObject(car.name, parent);
  o->layer = GameLayer::Gate;  // stops the player and shots, never bakes into the navmesh
  o->tag = std::string(Tags::Metal);
  auto* loop = o->AddComponent<CarLoop>();
  // {10, 4, -10, 4} becomes (10, 0, 4) and (-10, 0, 4). An odd number left at the end is ignored.
  for (std::size_t i = 0; i + 1 < car.path.size(); i += 2) loop->points.emplace_back(car.path[i], 0, car.path[i + 1]);
  loop->speed = car.speed;
  o->transform().SetPosition(loop->points.front());
  auto* body = o->AddComponent<Rigidbody>();
  // A kinematic body is not pushed by forces or hits; its motion has to come from code.
  body->SetKinematic(true);
  loop->body = body;
  // The car's length runs along its heading (+z); the drawn car is long along its own x.
  SceneObject* look = s.CreateObject("Body", o);
  look->layer = o->layer;
  look->transform().SetLocalRotation(Q::Euler(0, -90, 0));
  BuildCar(s, look, car.size, car.color);
  // Length and width are swapped because this box is on the unturned root, while the drawn body is
  // turned by 90 degrees.
  const Vec3 box(car.size.z, car.size.y, car.size.x);
  auto* solid = o->AddComponent<BoxCollider>();
  solid->SetSize(box);
  solid->SetCenter(Vec3(0, box.y * 0.5f, 0));
  // A sensor a little larger than the body: a zombie is down before it is pushed through.
  SceneObject* bumper = s.CreateObject("Bumper", o);
  bumper->layer = GameLayer::IgnoreRaycast;
  auto* sensor = bumper->AddComponent<BoxCollider>();
  // The sensor reaches 0.15 past each side and 0.25 past the front and the rear.
  sensor->SetSize(box + Vec3(0.3f, 0, 0.5f));
  sensor->SetCenter(Vec3(0, box.y * 0.5f, 0));
  sensor->SetTrigger(true);
  bumper->AddComponent<CarCollisionScript>();
  return o;
}

// Solid unless listed: a new flat kind must be added here, or it gets a collider and the obstacle
// layer in BuildProp and keeps buttresses away in DressArena.
bool PropIsSolid(const std::string& kind) { return kind != "debris" && kind != "stripe" && kind != "patch"; }

// The piece's centre is the middle of the gate, so unit heights here run from -0.5 to 0.5 and the
// collider needs no offset. The root stays unscaled and the size goes to the drawn children.
SceneObject* BuildGate(Scene& s, const ArenaPiece& piece, SceneObject* parent, int layer) {
  SceneObject* o = s.CreateObject(piece.name, parent);
  o->layer = layer;
  o->tag = piece.tag;
  o->transform().SetPosition(piece.center);
  o->AddComponent<BoxCollider>()->SetSize(piece.size);
  // Unit space centred on the leaf: an iron frame with bars above, planks below.
  auto frame = Shape("gate.frame", [](Mesh& m) {
    for (float x : {-0.47f, 0.47f}) Box(m, Vec3(x, 0, 0), Vec3(0.06f, 1.0f, 1.0f));
    for (float y : {-0.475f, 0.0f, 0.475f}) Box(m, Vec3(0, y, 0), Vec3(1.0f, 0.05f, 0.9f));
    for (int i = 0; i < 9; ++i) {
      const float x = -0.4f + 0.1f * static_cast<float>(i);
      Box(m, Vec3(x, 0.25f, 0), Vec3(0.022f, 0.5f, 0.4f));
      Box(m, Vec3(x, 0.52f, 0), Vec3(0.03f, 0.05f, 0.3f), Q::AngleAxis(45, Vec3(0, 0, 1)));  // spikes
    }
    Beam(m, Vec3(-0.44f, -0.45f, -0.42f), Vec3(0.44f, -0.03f, -0.42f), Vec2(0.05f, 0.14f));
    Beam(m, Vec3(-0.44f, -0.45f, 0.42f), Vec3(0.44f, -0.03f, 0.42f), Vec2(0.05f, 0.14f));
  });
  auto planks = Shape("gate.planks", [](Mesh& m) {
    for (int i = 0; i < 5; ++i) {
      const float x = -0.36f + 0.18f * static_cast<float>(i);
      // The remainders vary the planks slightly: heights go 0.46, 0.44, 0.42, 0.46, 0.44, and
      // every second one sits a little lower. A spacing of 0.18 leaves a gap of 0.01 between them.
      Box(m, Vec3(x, -0.24f - 0.008f * static_cast<float>(i % 2), 0), Vec3(0.17f, 0.46f - 0.02f * static_cast<float>(i % 3), 0.6f));
    }
  });
  SceneObject* mesh = s.CreateObject("Mesh", o);
  mesh->layer = layer;
  mesh->transform().SetLocalScale(piece.size);
  auto* r = mesh->AddComponent<MeshRenderer>();
  r->mesh = frame;
  r->materials.push_back(Material::Create(piece.color));
  Part(s, o, "Planks", planks, piece.size, kDarkWood, "Wood");
  return o;
}

SceneObject* BuildProp(Scene& s, const ArenaProp& p, SceneObject* parent) {
  SceneObject* o = s.CreateObject(p.name, parent);
  const bool solid = PropIsSolid(p.kind);
  o->layer = solid ? GameLayer::Obstacle : 0;
  o->tag = std::string(p.kind == "car" || p.kind == "watertank" || p.kind == "mast" || p.kind == "lamp"
                           ? Tags::Metal
                           : Tags::Concrete);
  o->transform().SetPosition(p.center);
  // Position and yaw are set on the root alone; the builders below work in the prop's own space
  // and turn with it.
  o->transform().SetRotation(Q::Euler(0, p.yaw, 0));
  const Vec3 sz = p.size;
  if (solid && p.kind != "hut") {  // a hut's walls bring their own
    auto* box = o->AddComponent<BoxCollider>();
    if (p.kind == "lamp") {  // only the post stops anything
      box->SetSize(Vec3(0.12f * sz.x + 0.05f, sz.y, 0.24f * sz.z));
      box->SetCenter(Vec3(-0.4f * sz.x, sz.y * 0.5f, 0));
    } else if (p.kind == "mast") {
      // The box follows the shaft, 0.22 wide at its foot, so the wide base slab and the rungs stop
      // nothing.
      box->SetSize(Vec3(0.25f * sz.x, sz.y, 0.25f * sz.z));
      box->SetCenter(Vec3(0, sz.y * 0.5f, 0));
    } else {
      box->SetSize(sz);
      box->SetCenter(Vec3(0, sz.y * 0.5f, 0));
    }
  }
  // The kind's text picks the look. A kind that matches none of these keeps its object, and its
  // collider if solid, but draws nothing.
  if (p.kind == "tower") BuildTower(s, o, sz, p.color);
  else if (p.kind == "lamp") BuildLamp(s, o, sz, p.color);
  else if (p.kind == "car") BuildCar(s, o, sz, p.color);
  else if (p.kind == "sandbags") BuildSandbags(s, o, sz, p.color);
  else if (p.kind == "barricade") BuildBarricade(s, o, sz, p.color);
  else if (p.kind == "crates") BuildCrates(s, o, sz, p.color);
  else if (p.kind == "watertank") BuildWaterTank(s, o, sz, p.color);
  else if (p.kind == "mast") BuildMast(s, o, sz, p.color);
  else if (p.kind == "debris") BuildDebris(s, o, sz, p.color);
  else if (p.kind == "stripe") Slab(s, o, "Paint", Vec3(0, sz.y * 0.5f, 0), sz, p.color, "Concrete");
  else if (p.kind == "patch") Slab(s, o, "Earth", Vec3(0, sz.y * 0.5f, 0), sz, p.color, "Dirt");
  else if (p.kind == "hut") BuildHut(s, o, sz, p.color);
  return o;
}

// The footprints must be complete before the first wall is dressed, since DressWall tests its
// buttresses against them.
void DressArena(Scene& s, const ArenaTable& arena, SceneObject* parent) {
  // Buttresses keep clear of whatever else stands against the walls.
  std::vector<Footprint> taken;
  // Walls are left out because a buttress touches its own wall and would always be refused.
  for (const ArenaPiece& p : arena.pieces)
    if (p.layer != "Ground" && p.layer != "Wall") taken.push_back(FootOf(p.center, p.size, 0, 0));
  // Flat props are left out, so a buttress may stand on a painted stripe or a patch of earth.
  for (const ArenaProp& p : arena.props)
    if (PropIsSolid(p.kind)) taken.push_back(FootOf(p.center, p.size, p.yaw, 0));
  // The index counts wall blocks in table order, including a lintel that DressWall skips, so
  // reordering walls changes their stains.
  int index = 0;
  for (const ArenaPiece& p : arena.pieces)
    if (p.kind == "block" && p.layer == "Wall") DressWall(s, p, arena.walls, taken, parent, index++);
  for (const ArenaProp& p : arena.props) BuildProp(s, p, parent);
  BuildArenaCar(s, arena.car, parent);
}

}  // namespace gh
