// The forward renderer: one shadow map from the sun, flat-shaded lit meshes with ambient light
// from sky and ground and distance fog, a sky gradient, then lines, trails and particles as
// camera-facing quads. Every GPU object is made once and reused; per-frame arrays keep their
// capacity, so a steady frame allocates nothing.
#include "platform/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneInternal.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Screen.h"
#include "platform/render/TrailRenderer.h"

namespace gh {
namespace {

Renderer* g_instance = nullptr;

constexpr int kShadowSize = 2048;

const char* kLitVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform mat3 uNormalMat;
uniform vec4 uUvST;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLight;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = uNormalMat * aNormal;
  vUv = aUv * uUvST.xy + uUvST.zw;
  vLight = uLightViewProj * w;
  gl_Position = uViewProj * w;
}
)";

const char* kLitFS = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLight;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform int uUnlit;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform int uShadowMode;  // 0 none, 1 hard, 2 soft
uniform float uShadowStrength;
uniform float uShadowBias;
uniform float uShadowTexel;
uniform vec3 uLightDir;   // the way light travels
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCamPos;
uniform int uFogOn;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;

float Shadow(float ndl) {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = uShadowBias * (1.0 + 3.0 * (1.0 - ndl));
  float z = p.z - bias;
  if (uShadowMode == 1) return texture(uShadow, vec3(p.xy, z));
  float t = uShadowTexel;
  float s = texture(uShadow, vec3(p.xy + vec2(-0.5, -0.5) * t, z));
  s += texture(uShadow, vec3(p.xy + vec2(0.5, -0.5) * t, z));
  s += texture(uShadow, vec3(p.xy + vec2(-0.5, 0.5) * t, z));
  s += texture(uShadow, vec3(p.xy + vec2(0.5, 0.5) * t, z));
  return s * 0.25;
}

void main() {
  // Flat shading: the face normal from the screen-space slope, turned to agree with the mesh.
  vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
  if (dot(n, vNormal) < 0.0) n = -n;
  vec4 base = uColor * texture(uTex, vUv);
  vec3 col = base.rgb;
  if (uUnlit == 0) {
    float ndl = max(dot(n, -uLightDir), 0.0);
    float sh = (uShadowMode > 0 && ndl > 0.0) ? Shadow(ndl) : 1.0;
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    col = base.rgb * (ambient + uLightColor * ndl * mix(1.0, sh, uShadowStrength));
  }
  col += uEmission;
  if (uFogOn == 1) {
    float f = clamp((length(vWorld - uCamPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    col = mix(col, uFogColor, f);
  }
  fragColor = vec4(col, base.a);
}
)";

const char* kDepthVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uMvp;
void main() { gl_Position = uMvp * vec4(aPos, 1.0); }
)";

const char* kDepthFS = R"(#version 330 core
void main() {}
)";

const char* kSkyVS = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFS = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;  // toward the sun
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
  // Below the horizon the sky is the fog that hides where the ground ends.
  vec3 c = d.y >= 0.0 ? mix(uHorizon, uSky, pow(d.y, 0.6)) : uHorizon;
  float sun = max(dot(d, uSunDir), 0.0);
  c += uSunColor * (pow(sun, 600.0) * 1.2 + pow(sun, 12.0) * 0.18);
  fragColor = vec4(c, 1.0);
}
)";

const char* kFxVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec4 uUvST;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vUv = aUv * uUvST.xy + uUvST.zw;
  vColor = aColor;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kFxFS = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTex;
uniform vec4 uTint;
uniform vec3 uEmission;
uniform int uAdditive;
uniform vec3 uCamPos;
uniform int uFogOn;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
  vec4 c = vColor * uTint * texture(uTex, vUv);
  c.rgb += uEmission * c.a;
  if (uFogOn == 1) {
    float f = clamp((length(vWorld - uCamPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    if (uAdditive == 1) c.rgb *= 1.0 - f; else c.rgb = mix(c.rgb, uFogColor, f);
  }
  fragColor = c;
}
)";

GLuint Compile(GLenum type, const char* src, std::string* error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    if (error) *error = std::string("shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, std::string* error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = std::string("program: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  uint32_t version = 0;
  int indexCount = 0;
};

struct GpuTexture {
  GLuint tex = 0;
  uint32_t version = 0;
};

struct MeshVertex {
  Vec3 p, n;
  Vec2 uv;
};

struct FxVertex {
  Vec3 p;
  Vec2 uv;
  Color c;
};

// One batch of effect vertices drawn with one material.
struct FxBatch {
  int first = 0, count = 0;
  const Material* material = nullptr;
  const Texture* texture = nullptr;
  bool additive = false;
  Vec4 uvST{1, 1, 0, 0};
};

struct DrawItem {
  const MeshRenderer* renderer;
  Mat4 model;
  float distance;
};

struct Frustum {
  Vec4 planes[6];
  void From(const Mat4& m) {
    const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    for (Vec4& p : planes) p /= glm::length(Vec3(p));
  }
  bool Sphere(Vec3 c, float r) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

bool Visible(const SceneObject* o, LayerMask mask) { return (mask & Layers::Bit(o->layer)) != 0; }

}  // namespace

struct Renderer::Impl {
  GLuint lit = 0, depth = 0, sky = 0, fx = 0;
  GLuint emptyVao = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  int sceneW = 0, sceneH = 0;
  GLuint fxVao = 0, fxVbo = 0;
  std::size_t fxCapacity = 0;
  GLuint whiteTex = 0;

  std::unordered_map<uint32_t, GpuMesh> meshes;
  std::unordered_map<uint32_t, GpuTexture> textures;
  std::vector<uint32_t> released;
  std::vector<MeshVertex> upload;
  std::vector<Camera*> cameras;
  std::vector<DrawItem> opaque, transparent;
  std::vector<FxVertex> fxVerts;
  std::vector<FxBatch> fxBatches;

  Mat4 lightViewProj{1};
  bool shadowsOn = false;
  const Light* sun = nullptr;
  float shadowTexel = 1.0f / kShadowSize;

  // Uniform locations of the lit program.
  struct {
    GLint model, viewProj, lightViewProj, normalMat, uvST, color, emission, unlit, tex, shadow, shadowMode,
        shadowStrength, shadowBias, shadowTexel, lightDir, lightColor, ambientSky, ambientGround, camPos, fogOn,
        fogColor, fogRange;
  } L{};
  struct {
    GLint viewProj, uvST, tex, tint, emission, additive, camPos, fogOn, fogColor, fogRange;
  } F{};
  GLint depthMvp = -1;
  struct {
    GLint invViewProj, sky, horizon, ground, sunDir, sunColor;
  } S{};

  bool Init(std::string* error);
  void Shutdown();
  GpuMesh* MeshFor(const Mesh& m);
  GLuint TextureFor(const Texture* t);
  void EnsureSceneTarget(int w, int h);
  void ShadowPass(RenderWorld& w, const Camera* focus);
  void DrawCamera(RenderWorld& w, Camera& cam, int vx, int vy, int vw, int vh, RenderStats& stats);
  void DrawMeshItem(const DrawItem& item, RenderStats& stats);
  void BuildEffects(RenderWorld& w, const Camera& cam, RenderStats& stats);
  void DrawEffects(const Mat4& viewProj, RenderStats& stats);
};

bool Renderer::Impl::Init(std::string* error) {
  lit = Link(kLitVS, kLitFS, error);
  depth = lit ? Link(kDepthVS, kDepthFS, error) : 0;
  sky = depth ? Link(kSkyVS, kSkyFS, error) : 0;
  fx = sky ? Link(kFxVS, kFxFS, error) : 0;
  if (!fx) return false;

  auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  L = {u(lit, "uModel"),         u(lit, "uViewProj"),      u(lit, "uLightViewProj"), u(lit, "uNormalMat"),
       u(lit, "uUvST"),          u(lit, "uColor"),         u(lit, "uEmission"),      u(lit, "uUnlit"),
       u(lit, "uTex"),           u(lit, "uShadow"),        u(lit, "uShadowMode"),    u(lit, "uShadowStrength"),
       u(lit, "uShadowBias"),    u(lit, "uShadowTexel"),   u(lit, "uLightDir"),      u(lit, "uLightColor"),
       u(lit, "uAmbientSky"),    u(lit, "uAmbientGround"), u(lit, "uCamPos"),        u(lit, "uFogOn"),
       u(lit, "uFogColor"),      u(lit, "uFogRange")};
  F = {u(fx, "uViewProj"), u(fx, "uUvST"),   u(fx, "uTex"),      u(fx, "uTint"),     u(fx, "uEmission"),
       u(fx, "uAdditive"), u(fx, "uCamPos"), u(fx, "uFogOn"),    u(fx, "uFogColor"), u(fx, "uFogRange")};
  depthMvp = u(depth, "uMvp");
  S = {u(sky, "uInvViewProj"), u(sky, "uSky"), u(sky, "uHorizon"), u(sky, "uGround"), u(sky, "uSunDir"),
       u(sky, "uSunColor")};

  glGenVertexArrays(1, &emptyVao);

  // Shadow map: a depth texture compared in the shader.
  glGenTextures(1, &shadowTex);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    if (error) *error = "the shadow map framebuffer is incomplete";
    return false;
  }

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex);
  glBindTexture(GL_TEXTURE_2D, whiteTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // Effects: one stream buffer, refilled each frame.
  glGenVertexArrays(1, &fxVao);
  glGenBuffers(1, &fxVbo);
  glBindVertexArray(fxVao);
  glBindBuffer(GL_ARRAY_BUFFER, fxVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(offsetof(FxVertex, p)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(offsetof(FxVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(offsetof(FxVertex, c)));
  glBindVertexArray(0);

  fxVerts.reserve(16384);
  fxBatches.reserve(256);
  opaque.reserve(1024);
  transparent.reserve(256);
  cameras.reserve(8);
  return true;
}

void Renderer::Impl::Shutdown() {
  for (auto& [id, m] : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  meshes.clear();
  for (auto& [id, t] : textures) glDeleteTextures(1, &t.tex);
  textures.clear();
  GLuint progs[] = {lit, depth, sky, fx};
  for (GLuint p : progs)
    if (p) glDeleteProgram(p);
  lit = depth = sky = fx = 0;
  glDeleteVertexArrays(1, &emptyVao);
  glDeleteVertexArrays(1, &fxVao);
  glDeleteBuffers(1, &fxVbo);
  glDeleteFramebuffers(1, &shadowFbo);
  glDeleteTextures(1, &shadowTex);
  glDeleteTextures(1, &whiteTex);
  if (sceneFbo) {
    glDeleteFramebuffers(1, &sceneFbo);
    glDeleteRenderbuffers(1, &sceneColor);
    glDeleteRenderbuffers(1, &sceneDepth);
  }
  sceneFbo = 0;
}

GpuMesh* Renderer::Impl::MeshFor(const Mesh& m) {
  GpuMesh& g = meshes[m.id()];
  if (g.vao && g.version == m.version()) return g.indexCount > 0 ? &g : nullptr;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, p)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, n)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  }
  // Normals are needed to orient the flat faces; work them out when a generated mesh has none.
  Mesh withNormals;
  const Mesh* src = &m;
  if (m.normals.size() != m.vertices.size()) {
    withNormals.vertices = m.vertices;
    withNormals.triangles = m.triangles;
    withNormals.RecalculateNormals();
    src = &withNormals;
  }
  upload.resize(m.vertices.size());
  for (std::size_t i = 0; i < m.vertices.size(); ++i)
    upload[i] = {m.vertices[i], src->normals[i], i < m.uv.size() ? m.uv[i] : Vec2(0)};
  // Indices past the vertices would read outside the buffer: drop such triangles.
  std::vector<uint32_t> indices;
  const uint32_t* idx = m.triangles.data();
  std::size_t count = m.triangles.size() - m.triangles.size() % 3;
  bool bad = false;
  for (std::size_t i = 0; i < count; ++i) bad |= m.triangles[i] >= m.vertices.size();
  if (bad) {
    for (std::size_t t = 0; t < count; t += 3)
      if (m.triangles[t] < m.vertices.size() && m.triangles[t + 1] < m.vertices.size() &&
          m.triangles[t + 2] < m.vertices.size())
        indices.insert(indices.end(), {m.triangles[t], m.triangles[t + 1], m.triangles[t + 2]});
    idx = indices.data();
    count = indices.size();
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload.size() * sizeof(MeshVertex)), upload.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(uint32_t)), idx, GL_STATIC_DRAW);
  glBindVertexArray(0);
  g.version = m.version();
  g.indexCount = static_cast<int>(count);
  return g.indexCount > 0 ? &g : nullptr;
}

GLuint Renderer::Impl::TextureFor(const Texture* t) {
  if (!t) return whiteTex;
  GpuTexture& g = textures[t->id()];
  if (g.tex && g.version == t->version()) return g.tex;
  if (!g.tex) glGenTextures(1, &g.tex);
  glBindTexture(GL_TEXTURE_2D, g.tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels().data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->filter ? GL_LINEAR : GL_NEAREST);
  const GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  g.version = t->version();
  return g.tex;
}

void Renderer::Impl::EnsureSceneTarget(int w, int h) {
  if (sceneFbo && sceneW == w && sceneH == h) return;
  if (!sceneFbo) {
    glGenFramebuffers(1, &sceneFbo);
    glGenRenderbuffers(1, &sceneColor);
    glGenRenderbuffers(1, &sceneDepth);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  sceneW = w;
  sceneH = h;
}

void Renderer::Impl::ShadowPass(RenderWorld& w, const Camera* focus) {
  shadowsOn = false;
  sun = nullptr;
  for (const Light* l : w.lights.items())
    if (!sun) sun = l;
  if (!sun || sun->shadows == LightShadows::None || !focus) return;

  // A box around the part of the view nearest the camera, snapped to whole texels so that the
  // shadow edges do not crawl as the camera moves.
  const float radius = std::max(sun->shadowDistance, 1.0f) * 0.5f;
  const Transform& ct = focus->transform();
  const Vec3 center = ct.position() + ct.forward() * radius * 0.8f;
  const Vec3 dir = V3::Normalized(sun->transform().forward());
  const Vec3 up = std::fabs(dir.y) > 0.99f ? kForward : kUp;
  Mat4 view = glm::lookAt(Vec3(0), dir, up);
  Vec4 c = view * Vec4(center, 1);
  const float texel = 2 * radius / kShadowSize;
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  const float depthRange = radius * 4;
  const Mat4 proj = glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius, -c.z - depthRange, -c.z + depthRange);
  lightViewProj = proj * view;
  shadowTexel = 1.0f / kShadowSize;

  const LayerMask mask = focus->cullingMask;
  Frustum fr;
  fr.From(lightViewProj);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);  // thin walls and planes must cast from either side
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(depth);
  for (const MeshRenderer* r : w.meshes.items()) {
    if (!r->castShadows || !r->mesh || !Visible(r->object(), mask)) continue;
    const Material* m = r->materialAt(0);
    if (m && m->transparent) continue;
    const Mat4 model = r->transform().localToWorldMatrix();
    const MeshBounds& b = r->mesh->bounds();
    const Vec3 wc = Vec3(model * Vec4(b.center(), 1));
    const float wr = glm::length(Vec3(model * Vec4(b.extents(), 0)));
    const float sx = glm::length(Vec3(model[0])), sy = glm::length(Vec3(model[1])), sz = glm::length(Vec3(model[2]));
    const float rr = glm::length(b.extents()) * std::max({sx, sy, sz});
    if (!fr.Sphere(wc, std::max(wr, rr))) continue;
    GpuMesh* g = MeshFor(*r->mesh);
    if (!g) continue;
    const Mat4 mvp = lightViewProj * model;
    glUniformMatrix4fv(depthMvp, 1, GL_FALSE, &mvp[0][0]);
    glBindVertexArray(g->vao);
    glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  shadowsOn = true;
}

void Renderer::Impl::DrawMeshItem(const DrawItem& item, RenderStats& stats) {
  const MeshRenderer* r = item.renderer;
  GpuMesh* g = MeshFor(*r->mesh);
  if (!g) return;
  const Mat3 normalMat = glm::transpose(glm::inverse(Mat3(item.model)));
  glUniformMatrix4fv(L.model, 1, GL_FALSE, &item.model[0][0]);
  glUniformMatrix3fv(L.normalMat, 1, GL_FALSE, &normalMat[0][0]);
  // A mirroring scale turns the winding around.
  glFrontFace(glm::determinant(Mat3(item.model)) < 0 ? GL_CCW : GL_CW);
  glUniform1i(L.shadowMode, shadowsOn && r->receiveShadows ? (sun->shadows == LightShadows::Soft ? 2 : 1) : 0);
  glBindVertexArray(g->vao);
  const int subs = r->mesh->subMeshCount();
  for (int s = 0; s < subs; ++s) {
    SubMesh sm = r->mesh->GetSubMesh(s);
    if (sm.indexStart >= static_cast<uint32_t>(g->indexCount)) continue;
    sm.indexCount = std::min(sm.indexCount, static_cast<uint32_t>(g->indexCount) - sm.indexStart);
    static const Material kDefault;
    const Material* m = r->materialAt(s);
    if (!m) m = &kDefault;
    glUniform4fv(L.color, 1, &m->color[0]);
    const Vec3 e = m->emission ? Vec3(m->emissionColor) : Vec3(0);
    glUniform3fv(L.emission, 1, &e[0]);
    glUniform1i(L.unlit, m->unlit ? 1 : 0);
    glUniform4f(L.uvST, m->textureScale.x, m->textureScale.y, m->textureOffset.x, m->textureOffset.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(m->mainTexture.get()));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(sm.indexStart) * sizeof(uint32_t)));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(sm.indexCount / 3);
  }
}

void Renderer::Impl::BuildEffects(RenderWorld& w, const Camera& cam, RenderStats& stats) {
  fxVerts.clear();
  fxBatches.clear();
  const Vec3 camPos = cam.transform().position();
  const Vec3 camRight = cam.transform().right(), camUp = cam.transform().up();
  const LayerMask mask = cam.cullingMask;
  static const Texture* kDot = Texture::Builtin(TexturePattern::SoftDot).get();

  auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color ca, Color cb, float u0, float u1) {
    // a, b at u0 (two sides), c, d at u1.
    fxVerts.push_back({a, {u0, 0}, ca});
    fxVerts.push_back({b, {u0, 1}, ca});
    fxVerts.push_back({c, {u1, 1}, cb});
    fxVerts.push_back({a, {u0, 0}, ca});
    fxVerts.push_back({c, {u1, 1}, cb});
    fxVerts.push_back({d, {u1, 0}, cb});
  };
  auto side = [&](Vec3 p, Vec3 tangent) {
    Vec3 s = glm::cross(tangent, camPos - p);
    const float l = glm::length(s);
    return l > 1e-6f ? s / l : camRight;
  };
  auto batch = [&](int first, const Material* m, const Texture* t, bool additive) {
    const int count = static_cast<int>(fxVerts.size()) - first;
    if (count <= 0) return;
    FxBatch b;
    b.first = first;
    b.count = count;
    b.material = m;
    b.texture = t;
    b.additive = additive;
    if (m) b.uvST = Vec4(m->textureScale, m->textureOffset);
    fxBatches.push_back(b);
  };

  for (const LineRenderer* l : w.lines.items()) {
    const int n = l->positionCount();
    if (n < 2 || !Visible(l->object(), mask)) continue;
    const int first = static_cast<int>(fxVerts.size());
    float total = 0;
    for (int i = 1; i < n; ++i) total += V3::Distance(l->WorldPosition(i - 1), l->WorldPosition(i));
    float run = 0;
    for (int i = 0; i + 1 < n; ++i) {
      const Vec3 p0 = l->WorldPosition(i), p1 = l->WorldPosition(i + 1);
      const float seg = V3::Distance(p0, p1);
      const float t0 = total > 0 ? run / total : 0, t1 = total > 0 ? (run + seg) / total : 1;
      run += seg;
      const Vec3 tan = p1 - p0;
      const Vec3 s0 = side(p0, tan) * (l->WidthAt(t0) * 0.5f), s1 = side(p1, tan) * (l->WidthAt(t1) * 0.5f);
      const Color c0 = l->startColor + (l->endColor - l->startColor) * t0;
      const Color c1 = l->startColor + (l->endColor - l->startColor) * t1;
      quad(p0 - s0, p0 + s0, p1 + s1, p1 - s1, c0, c1, t0, t1);
    }
    batch(first, &l->material, l->material.mainTexture.get(), false);
  }

  const float now = Time::time();
  for (TrailRenderer* tr : w.trails.items()) {
    tr->Sample(now);
    const int n = tr->positionCount();
    if (n < 2 || !Visible(tr->object(), mask)) continue;
    const int first = static_cast<int>(fxVerts.size());
    for (int i = 0; i + 1 < n; ++i) {
      const Vec3 p0 = tr->GetPosition(i), p1 = tr->GetPosition(i + 1);
      // Age 0 at the head (start), 1 at the oldest point (end).
      const float a0 = Mathf::Clamp01((now - tr->GetPointTime(i)) / tr->time);
      const float a1 = Mathf::Clamp01((now - tr->GetPointTime(i + 1)) / tr->time);
      const Vec3 tan = p1 - p0;
      const float w0 = tr->startWidth + (tr->endWidth - tr->startWidth) * a0;
      const float w1 = tr->startWidth + (tr->endWidth - tr->startWidth) * a1;
      const Vec3 s0 = side(p0, tan) * (w0 * 0.5f), s1 = side(p1, tan) * (w1 * 0.5f);
      const Color c0 = tr->startColor + (tr->endColor - tr->startColor) * a0;
      const Color c1 = tr->startColor + (tr->endColor - tr->startColor) * a1;
      quad(p0 - s0, p0 + s0, p1 + s1, p1 - s1, c0, c1, a0, a1);
    }
    batch(first, &tr->material, tr->material.mainTexture.get(), true);
  }

  for (ParticleSystem* ps : w.particles.items()) {
    if (!Visible(ps->object(), mask)) continue;
    const int first = static_cast<int>(fxVerts.size());
    const bool stretch = ps->stretch;
    ps->ForEachAlive([&](const ParticleSystem::View& v) {
      const float h = v.size * 0.5f;
      Vec3 right = camRight * h, up = camUp * h;
      if (stretch && glm::dot(v.velocity, v.velocity) > 1e-4f) {
        const Vec3 along = V3::Normalized(v.velocity);
        up = along * (h + glm::length(v.velocity) * 0.02f);
        right = side(v.position, along) * h;
      }
      const Vec3 p = v.position;
      fxVerts.push_back({p - right - up, {0, 0}, v.color});
      fxVerts.push_back({p - right + up, {0, 1}, v.color});
      fxVerts.push_back({p + right + up, {1, 1}, v.color});
      fxVerts.push_back({p - right - up, {0, 0}, v.color});
      fxVerts.push_back({p + right + up, {1, 1}, v.color});
      fxVerts.push_back({p + right - up, {1, 0}, v.color});
      ++stats.particles;
    });
    batch(first, nullptr, kDot, ps->additive);
  }
}

void Renderer::Impl::DrawEffects(const Mat4& viewProj, RenderStats& stats) {
  if (fxBatches.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, fxVbo);
  const std::size_t bytes = fxVerts.size() * sizeof(FxVertex);
  if (bytes > fxCapacity) {
    fxCapacity = std::max(bytes, fxCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fxCapacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), fxVerts.data());
  glUseProgram(fx);
  glUniformMatrix4fv(F.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  glBindVertexArray(fxVao);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glActiveTexture(GL_TEXTURE0);
  for (const FxBatch& b : fxBatches) {
    const Color tint = b.material ? b.material->color : Colors::White;
    const Vec3 e = b.material && b.material->emission ? Vec3(b.material->emissionColor) : Vec3(0);
    glUniform4fv(F.tint, 1, &tint[0]);
    glUniform3fv(F.emission, 1, &e[0]);
    glUniform4fv(F.uvST, 1, &b.uvST[0]);
    glUniform1i(F.additive, b.additive ? 1 : 0);
    glBlendFunc(GL_SRC_ALPHA, b.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, TextureFor(b.texture));
    glDrawArrays(GL_TRIANGLES, b.first, b.count);
    ++stats.drawCalls;
    stats.triangles += b.count / 3;
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void Renderer::Impl::DrawCamera(RenderWorld& w, Camera& cam, int vx, int vy, int vw, int vh, RenderStats& stats) {
  const RenderEnvironment& env = w.environment;
  glViewport(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  glScissor(vx, vy, vw, vh);
  const float aspect = static_cast<float>(vw) / static_cast<float>(std::max(vh, 1));
  const Mat4 view = cam.worldToCameraMatrix();
  const Mat4 proj = cam.projectionMatrix(aspect);
  const Mat4 viewProj = proj * view;
  const Vec3 camPos = cam.transform().position();

  glDepthMask(GL_TRUE);
  switch (cam.clearFlags) {
    case CameraClearFlags::Skybox: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClearFlags::SolidColor:
      glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClearFlags::Nothing: break;
  }
  if (cam.clearFlags == CameraClearFlags::Skybox) {
    glDisable(GL_DEPTH_TEST);
    glUseProgram(sky);
    const Mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(S.invViewProj, 1, GL_FALSE, &inv[0][0]);
    glUniform3fv(S.sky, 1, &env.skyColor[0]);
    glUniform3fv(S.horizon, 1, &env.horizonColor[0]);
    glUniform3fv(S.ground, 1, &env.groundColor[0]);
    const Vec3 sunDir = sun ? -V3::Normalized(sun->transform().forward()) : kUp;
    const Vec3 sunColor = sun ? Vec3(sun->color) * sun->intensity : Vec3(0);
    glUniform3fv(S.sunDir, 1, &sunDir[0]);
    glUniform3fv(S.sunColor, 1, &sunColor[0]);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
  }

  // Gather what this camera sees.
  Frustum fr;
  fr.From(viewProj);
  opaque.clear();
  transparent.clear();
  for (const MeshRenderer* r : w.meshes.items()) {
    if (!r->mesh || !Visible(r->object(), cam.cullingMask)) continue;
    const Mat4 model = r->transform().localToWorldMatrix();
    const MeshBounds& b = r->mesh->bounds();
    const Vec3 wc = Vec3(model * Vec4(b.center(), 1));
    const float sx = glm::length(Vec3(model[0])), sy = glm::length(Vec3(model[1])), sz = glm::length(Vec3(model[2]));
    const float rr = glm::length(b.extents()) * std::max({sx, sy, sz});
    if (!fr.Sphere(wc, rr)) continue;
    const Material* m = r->materialAt(0);
    DrawItem item{r, model, V3::SqrMagnitude(wc - camPos)};
    (m && m->transparent ? transparent : opaque).push_back(item);
  }
  std::sort(transparent.begin(), transparent.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glUseProgram(lit);
  glUniformMatrix4fv(L.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  glUniformMatrix4fv(L.lightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
  glUniform1i(L.tex, 0);
  glUniform1i(L.shadow, 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  glUniform1f(L.shadowStrength, sun ? Mathf::Clamp01(sun->shadowStrength) : 0);
  glUniform1f(L.shadowBias, sun ? sun->shadowBias : 0);
  glUniform1f(L.shadowTexel, shadowTexel);
  const Vec3 lightDir = sun ? V3::Normalized(sun->transform().forward()) : -kUp;
  const Vec3 lightColor = sun ? Vec3(sun->color) * sun->intensity : Vec3(0);
  glUniform3fv(L.lightDir, 1, &lightDir[0]);
  glUniform3fv(L.lightColor, 1, &lightColor[0]);
  const Vec3 ambientGround = Vec3(env.ambientLight) * 0.6f + Vec3(env.groundColor) * 0.15f;
  glUniform3fv(L.ambientSky, 1, &env.ambientLight[0]);
  glUniform3fv(L.ambientGround, 1, &ambientGround[0]);
  glUniform3fv(L.camPos, 1, &camPos[0]);
  glUniform1i(L.fogOn, env.fog ? 1 : 0);
  glUniform3fv(L.fogColor, 1, &env.fogColor[0]);
  glUniform2f(L.fogRange, env.fogStartDistance, env.fogEndDistance);
  for (const DrawItem& item : opaque) DrawMeshItem(item, stats);

  if (!transparent.empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const DrawItem& item : transparent) DrawMeshItem(item, stats);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glFrontFace(GL_CW);

  BuildEffects(w, cam, stats);
  glUseProgram(fx);
  glUniform1i(F.tex, 0);
  glUniform3fv(F.camPos, 1, &camPos[0]);
  glUniform1i(F.fogOn, env.fog ? 1 : 0);
  glUniform3fv(F.fogColor, 1, &env.fogColor[0]);
  glUniform2f(F.fogRange, env.fogStartDistance, env.fogEndDistance);
  DrawEffects(viewProj, stats);
  glDisable(GL_SCISSOR_TEST);
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() {
  if (g_instance == this) g_instance = nullptr;
}

Renderer* EngineServices::renderer() const { return g_instance; }

bool Renderer::Init(std::string* error) {
  if (!impl_->Init(error)) return false;
  g_instance = this;
  return true;
}

void Renderer::Shutdown() {
  impl_->Shutdown();
  if (g_instance == this) g_instance = nullptr;
}

void Renderer::OnSceneUnloading(Scene&) {
  // Generated meshes die with the scene; their GPU copies go at the next Render.
}

void Renderer::Render(int windowWidth, int windowHeight) {
  Impl& im = *impl_;
  stats_ = {};
  im.released.clear();
  Mesh::TakeReleased(im.released);
  for (uint32_t id : im.released) {
    auto it = im.meshes.find(id);
    if (it == im.meshes.end()) continue;
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    im.meshes.erase(it);
  }

  const int sw = std::max(Screen::width(), 1), sh = std::max(Screen::height(), 1);
  const bool scaled = sw != windowWidth || sh != windowHeight;
  if (scaled) im.EnsureSceneTarget(sw, sh);
  const GLuint target = scaled ? im.sceneFbo : 0;

  Scene* scene = SceneManager::current() ? SceneManager::current() : Scene::Current();
  RenderWorld* w = scene ? detail::SceneAccess::Find<RenderWorld>(*scene) : nullptr;

  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, sw, sh);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  const Color bg = w ? w->environment.horizonColor : Colors::Black;
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (w) {
    im.cameras.clear();
    for (Camera* c : w->cameras.items()) im.cameras.push_back(c);
    // Few cameras: an insertion sort keeps equal depths in order without a scratch buffer.
    for (std::size_t i = 1; i < im.cameras.size(); ++i)
      for (std::size_t j = i; j > 0 && im.cameras[j]->depth < im.cameras[j - 1]->depth; --j)
        std::swap(im.cameras[j], im.cameras[j - 1]);
    Camera* focus = Camera::main();
    if (!focus && !im.cameras.empty()) focus = im.cameras.front();
    im.ShadowPass(*w, focus);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    for (Camera* c : im.cameras) {
      const int vx = static_cast<int>(std::lround(c->rect.x * static_cast<float>(sw)));
      const int vy = static_cast<int>(std::lround(c->rect.y * static_cast<float>(sh)));
      const int vw = static_cast<int>(std::lround(c->rect.z * static_cast<float>(sw)));
      const int vh = static_cast<int>(std::lround(c->rect.w * static_cast<float>(sh)));
      if (vw <= 0 || vh <= 0) continue;
      im.DrawCamera(*w, *c, vx, vy, vw, vh, stats_);
    }
  }

  if (scaled) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, im.sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindVertexArray(0);
  glUseProgram(0);
  glViewport(0, 0, windowWidth, windowHeight);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
}

bool Renderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0) return false;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  rgba.resize(row * static_cast<std::size_t>(height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL's rows run bottom-up; images run top-down.
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = &rgba[static_cast<std::size_t>(y) * row];
    uint8_t* b = &rgba[static_cast<std::size_t>(height - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

}  // namespace gh
