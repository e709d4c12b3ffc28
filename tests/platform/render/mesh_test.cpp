// Built-in meshes face outward with the engine's winding, and generated meshes are checked.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneInternal.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace gh {
namespace {

struct ShapeCase {
  PrimitiveType type;
  const char* name;
  Vec3 min, max;
  bool closed;   // every face points away from the centre
  Vec3 facing;   // for open shapes: where every face points
};

TEST(Meshes, BuiltinShapesHaveTheirSizeAndFaceOutward) {
  const ShapeCase cases[] = {
      {PrimitiveType::Box, "box", Vec3(-0.5f), Vec3(0.5f), true, Vec3(0)},
      {PrimitiveType::Sphere, "sphere", Vec3(-0.5f), Vec3(0.5f), true, Vec3(0)},
      {PrimitiveType::Capsule, "capsule", Vec3(-0.5f, -1, -0.5f), Vec3(0.5f, 1, 0.5f), true, Vec3(0)},
      {PrimitiveType::Cylinder, "cylinder", Vec3(-0.5f, -1, -0.5f), Vec3(0.5f, 1, 0.5f), true, Vec3(0)},
      {PrimitiveType::Plane, "plane", Vec3(-5, 0, -5), Vec3(5, 0, 5), false, kUp},
      {PrimitiveType::Quad, "quad", Vec3(-0.5f, -0.5f, 0), Vec3(0.5f, 0.5f, 0), false, -kForward},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = Mesh::Builtin(c.type);
    ASSERT_TRUE(m);
    ASSERT_FALSE(m->triangles.empty());
    EXPECT_EQ(m->triangles.size() % 3, 0u);
    EXPECT_EQ(m->normals.size(), m->vertices.size());
    EXPECT_EQ(m->uv.size(), m->vertices.size());
    // Round shapes are polygons inside their circle: within 5 %.
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(m->bounds().min[k], c.min[k], 0.025f) << k;
      EXPECT_NEAR(m->bounds().max[k], c.max[k], 0.025f) << k;
    }
    int wrong = 0;
    for (std::size_t t = 0; t < m->triangles.size(); t += 3) {
      const Vec3 a = m->vertices[m->triangles[t]], b = m->vertices[m->triangles[t + 1]], d = m->vertices[m->triangles[t + 2]];
      // A front face runs clockwise seen from the front: cross(b - a, c - a) points out of it.
      const Vec3 front = glm::cross(b - a, d - a);
      const Vec3 out = c.closed ? (a + b + d) / 3.0f : c.facing;
      if (glm::dot(front, out) <= 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Mesh::Builtin(c.type).get(), m.get());  // built once
  }
}

TEST(Meshes, GeneratedMeshesAreCopiesThatTrackTheirChanges) {
  auto m = Mesh::Create(PrimitiveType::Box);
  EXPECT_NE(m->id(), Mesh::Builtin(PrimitiveType::Box)->id());
  const uint32_t v = m->version();
  m->AddBox(Vec3(0, 2, 0), Vec3(1, 2, 1));
  EXPECT_GT(m->version(), v);
  EXPECT_EQ(m->triangles.size(), 2 * Mesh::Builtin(PrimitiveType::Box)->triangles.size());
  EXPECT_NEAR(m->bounds().max.y, 3.0f, 1e-5f);

  Mesh tri;
  tri.vertices = {Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(1, 0, 0)};
  tri.triangles = {0, 1, 2};
  tri.RecalculateNormals();
  // Clockwise seen from -Z, so it faces -Z.
  EXPECT_NEAR(glm::distance(tri.normals[0], -kForward), 0, 1e-5f);
  EXPECT_EQ(tri.subMeshCount(), 1);
  EXPECT_EQ(tri.GetSubMesh(0).indexCount, 3u);
  EXPECT_EQ(tri.GetSubMesh(5).indexCount, 0u);
  // Indices past the vertices are skipped rather than read.
  tri.triangles = {0, 1, 7};
  tri.RecalculateNormals();
  EXPECT_EQ(tri.normals[0], Vec3(0));
}

TEST(Meshes, DeadMeshesAreReportedForTheirGpuCopies) {
  std::vector<uint32_t> ids;
  Mesh::TakeReleased(ids);
  ids.clear();
  uint32_t id = 0;
  {
    auto m = Mesh::Create(PrimitiveType::Quad);
    id = m->id();
  }
  Mesh::TakeReleased(ids);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0], id);
}

TEST(Textures, CodeDrawnPatterns) {
  auto white = Texture::Builtin(TexturePattern::White);
  EXPECT_EQ(white->GetPixel(0, 0), Colors::White);
  auto dot = Texture::Builtin(TexturePattern::SoftDot);
  EXPECT_GT(dot->GetPixel(dot->width() / 2, dot->height() / 2).a, 0.9f);
  EXPECT_LT(dot->GetPixel(0, 0).a, 0.05f);
  auto stripes = Texture::Builtin(TexturePattern::Stripes);
  float lo = 1, hi = 0;
  for (int x = 0; x < stripes->width(); ++x) {
    lo = std::min(lo, stripes->GetPixel(x, 0).r);
    hi = std::max(hi, stripes->GetPixel(x, 0).r);
  }
  EXPECT_GT(hi - lo, 0.3f);
  Texture t(0, 99999);  // clamped to 1..4096
  EXPECT_EQ(t.width(), 1);
  EXPECT_EQ(t.height(), 4096);
  t.SetPixel(-1, 5, Colors::Red);  // outside: ignored
  EXPECT_EQ(t.GetPixel(-1, 5), Colors::Clear);
}

// The window times the physics and navigation phases through this hook.
class Stepper : public SceneService {
 public:
  explicit Stepper(Scene&) {}
  std::vector<std::string>* log = nullptr;
  void OnFixedStep(float) override { log->push_back("physics"); }
  void OnPreUpdate(float) override { log->push_back("pre-update"); }
  void OnPostUpdate(float) override { log->push_back("navigation"); }
};

std::vector<std::string>* g_log = nullptr;

TEST(FramePhases, TheHookBracketsPhysicsStepsAndNavigation) {
  Engine::Reset();
  std::vector<std::string> log;
  g_log = &log;
  {
    Scene scene(1, "Phases");
    Scene::SetCurrent(&scene);
    detail::SceneAccess::Service<Stepper>(scene).log = &log;
    Engine::SetPhaseHook([](FramePhase p, bool begin) {
      g_log->push_back(std::string(begin ? "begin " : "end ") + (p == FramePhase::Physics ? "physics" : "navigation"));
    });
    Engine::Frame(0.045f);  // two physics steps owed
    Scene::SetCurrent(nullptr);
  }
  Engine::Reset();
  // Navigation is timed where agents move, after the update (the pre-update is not inside it).
  const std::vector<std::string> want = {"begin physics", "physics",    "end physics", "begin physics",
                                         "physics",       "end physics", "pre-update",  "begin navigation",
                                         "navigation",    "end navigation"};
  EXPECT_EQ(log, want);
  log.clear();
  Engine::Frame(0.05f);  // Reset cleared the hook
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace gh
