// The forward renderer. One shadow map from the sun (filtered for soft edges); lit meshes drawn
// instanced, one draw for every run of the same mesh and material, flat-shaded with hemisphere
// ambient, tiling surface textures with relief and a close-up detail layer, a contact term where
// walls meet the ground, and distance fog that glows toward the sun; decals multiplied onto what
// lies under them; a sky of gradient, sun disc and drifting clouds; then lines, trails and
// particles as camera-facing quads. Every shader ends in the same filmic tone curve and colour
// grade of the RenderLook, so there is no extra full-screen pass. Every GPU object is made once
// and reused; per-frame arrays keep their capacity, so a steady frame allocates nothing.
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
#include "platform/render/RenderLook.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Screen.h"
#include "platform/render/Surfaces.h"
#include "platform/render/TrailRenderer.h"

namespace gh {
namespace {

// The renderer whose Init succeeded, handed out by EngineServices::renderer(). It is null before
// that and again after that renderer's Shutdown or destruction.
Renderer* g_instance = nullptr;

// Side of the square shadow map in texels. The texture, the pass's viewport, the texel snapping
// and the shader's filter step all use it. With a shadow distance of 60 the map covers 60 m, so a
// texel is 60 / 2048, about 0.03 m.
constexpr int kShadowSize = 2048;

// Shared by every colour shader: exposure, a filmic curve applied in linear light, split toning,
// saturation, contrast and a vignette.
const char* kGradeGLSL = R"(
uniform float uExposure;
uniform int uToneMap;
uniform vec3 uShadowsTint;
uniform vec3 uHighlightsTint;
uniform float uSaturation;
uniform float uContrast;
uniform float uVignette;
uniform vec4 uScreenRect;  // x, y, w, h of the whole picture in pixels
vec3 Grade(vec3 c) {
  c = max(c, vec3(0.0));
  if (uToneMap == 1) {
    // Gamma 2 stands in for 2.2: a square and a root are far cheaper on a software rasteriser.
    vec3 x = c * c * uExposure;
    x = (x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14);
    c = sqrt(clamp(x, 0.0, 1.0));
  } else {
    c *= uExposure;
  }
  float l = dot(c, vec3(0.299, 0.587, 0.114));
  c *= mix(uShadowsTint, uHighlightsTint, smoothstep(0.05, 0.75, l));
  l = dot(c, vec3(0.299, 0.587, 0.114));
  c = mix(vec3(l), c, uSaturation);
  c = (c - 0.45) * uContrast + 0.45;
  vec2 q = (gl_FragCoord.xy - uScreenRect.xy) / uScreenRect.zw - 0.5;
  c *= 1.0 - uVignette * smoothstep(0.15, 1.0, dot(q, q) * 2.0);
  return clamp(c, 0.0, 1.0);
}
)";

// Fog colour along a view direction: brighter toward the sun. The sky below the horizon uses it
// too, so distant ground melts into the sky.
const char* kFogGLSL = R"(
uniform vec3 uFogColor;
uniform vec3 uSunDir;    // toward the sun
uniform vec3 uSunColor;
uniform float uSunGlow;
vec3 FogTint(vec3 dir) {
  float s = max(dot(dir, uSunDir), 0.0);
  s *= s;
  s *= s;
  return uFogColor + uSunColor * (s * s * 0.3 * uSunGlow);
}
)";

// The attribute locations are a contract with MeshFor: 0 to 2 come per vertex, and the matrix at 3
// takes the four locations 3 to 6, one column each, advancing per instance.
const char* kLitVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec4 uUvST;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec2 vMeshUv;
out vec4 vLight;
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  // Only used to tell the face's outside; the model matrix keeps that side for positive scales.
  vNormal = mat3(iModel) * aNormal;
  vUv = aUv * uUvST.xy + uUvST.zw;
  vMeshUv = aUv;
  vLight = uLightViewProj * w;
  gl_Position = uViewProj * w;
}
)";

// Has no version line of its own, because ColourShader puts it in front together with Grade and
// FogTint, which the body calls. The relief bends n before the lighting reads it, so that order
// matters. The array size 8 must match PointLight::kMaxPointLights. Fog rises as f * (2 - f): with
// a range of 25 to 140, a point at 82.5 m has f = 0.5 and is 75% fog.
const char* kLitFS = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec2 vMeshUv;
in vec4 vLight;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform int uUnlit;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform sampler2D uSurface;
uniform int uShadowMode;  // 0 none, 1 hard, 2 soft
uniform float uShadowStrength;
uniform float uShadowBias;
uniform float uShadowTexel;
uniform float uShadowSoft;
uniform vec3 uLightDir;   // the way light travels
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCamPos;
uniform int uFogOn;
uniform vec2 uFogRange;
uniform int uSurfaceMode;  // 0 none, 1 world, 2 uv
uniform float uSurfaceScale;
uniform vec3 uSurfaceGain;
uniform float uBump;
uniform float uDetail;
uniform float uContact;
uniform float uGroundY;
uniform int uPointCount;
uniform vec4 uPointPos[8];    // xyz, range
uniform vec3 uPointColor[8];  // colour times intensity
out vec4 fragColor;

float Shadow(float ndl) {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = uShadowBias * (1.0 + 3.0 * (1.0 - ndl));
  float z = p.z - bias;
  if (uShadowMode == 1) return texture(uShadow, vec3(p.xy, z));
  // Four bilinear comparisons on a rotated square: a 16-texel footprint for four taps.
  float t = uShadowTexel * uShadowSoft;
  float s = texture(uShadow, vec3(p.xy + vec2(-0.4, -1.0) * t, z));
  s += texture(uShadow, vec3(p.xy + vec2(1.0, -0.4) * t, z));
  s += texture(uShadow, vec3(p.xy + vec2(0.4, 1.0) * t, z));
  s += texture(uShadow, vec3(p.xy + vec2(-1.0, 0.4) * t, z));
  return s * 0.25;
}

void main() {
  // Flat shading: the face normal from the screen-space slope, turned to agree with the mesh.
  vec3 dpdx = dFdx(vWorld), dpdy = dFdy(vWorld);
  vec3 n = normalize(cross(dpdx, dpdy));
  if (dot(n, vNormal) < 0.0) n = -n;
  vec4 base = uColor * texture(uTex, vUv);
  if (uSurfaceMode > 0) {
    vec2 suv;
    if (uSurfaceMode == 1) {
      vec3 a = abs(n);
      suv = (a.y >= max(a.x, a.z) ? vWorld.xz : (a.x >= a.z ? vWorld.zy : vWorld.xy)) * uSurfaceScale;
    } else {
      suv = vMeshUv * uSurfaceScale;
    }
    vec4 s = texture(uSurface, suv);
    vec4 d = texture(uSurface, suv * 4.37 + vec2(0.31, 0.73));
    base.rgb *= s.rgb * uSurfaceGain * mix(1.0, 0.7 + 0.6 * d.a, uDetail);
    // Relief from the height's screen-space slope, with no tangents needed.
    float h = s.a + 0.3 * uDetail * d.a;
    vec3 r1 = cross(dpdy, n), r2 = cross(n, dpdx);
    float det = dot(dpdx, r1);
    vec3 g = sign(det) * (dFdx(h) * r1 + dFdy(h) * r2);
    n = normalize(abs(det) * n - uBump * g);
  }
  vec3 col = base.rgb;
  if (uUnlit == 0) {
    float ndl = max(dot(n, -uLightDir), 0.0);
    float sh = (uShadowMode > 0 && ndl > 0.0) ? Shadow(ndl) : 1.0;
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    // Walls and props darken toward the ground they stand on; floors do not.
    float contact = mix(1.0 - uContact, 1.0, smoothstep(0.0, 0.9, vWorld.y - uGroundY));
    contact = mix(contact, 1.0, smoothstep(0.5, 0.9, n.y));
    vec3 lamps = vec3(0.0);
    for (int i = 0; i < uPointCount; ++i) {
      vec3 d = uPointPos[i].xyz - vWorld;
      float fall = clamp(1.0 - dot(d, d) / (uPointPos[i].w * uPointPos[i].w), 0.0, 1.0);
      lamps += uPointColor[i] * (fall * fall * max(dot(n, d) * inversesqrt(max(dot(d, d), 0.0001)), 0.0));
    }
    col = base.rgb * (ambient * contact + uLightColor * ndl * mix(1.0, sh, uShadowStrength) * mix(1.0, contact, 0.4) + lamps);
  }
  col += uEmission;
  if (uFogOn == 1) {
    vec3 v = vWorld - uCamPos;
    float dist = length(v);
    float f = clamp((dist - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    col = mix(col, FogTint(v / max(dist, 0.0001)), f * (2.0 - f));
  }
  fragColor = vec4(Grade(col), base.a);
}
)";

// Uses the same locations 0 and 3 as the lit shader, so one vertex array per mesh serves both the
// shadow pass and the colour pass.
const char* kDepthVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 iModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (iModel * vec4(aPos, 1.0)); }
)";

// Writes no colour: the shadow framebuffer has only a depth attachment, and the rasteriser fills
// that by itself.
const char* kDepthFS = R"(#version 330 core
void main() {}
)";

// Makes one triangle from gl_VertexID alone, with corners (-1, -1), (3, -1) and (-1, 3), which
// covers the whole viewport without a vertex buffer. Depth comes out as exactly 1, the cleared
// value, so the sky passes a less-or-equal test only where no surface was drawn.
const char* kSkyVS = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec3 vDir;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  // The view ray through this corner, interpolated and normalised per pixel.
  vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
  vDir = b.xyz / b.w - a.xyz / a.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Below the horizon the result is the plain fog tint, and the first 0.1 of upward direction blends
// from it into the sky, which hides the seam. The halo is a wide lobe (s to the 5th) plus a narrow
// one (s to the 48th). Cloud cover dims the sun's disc through 1 - cover.
const char* kSkyFS = R"(
in vec3 vDir;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform float uSunCos;  // cosine of the disc's radius; above 1: no disc
uniform sampler2D uNoise;
uniform float uCloudCover;
uniform float uCloudScale;
uniform vec2 uCloudOffset;
uniform vec3 uCloudLit;
uniform vec3 uCloudShade;
out vec4 fragColor;
void main() {
  vec3 d = normalize(vDir);
  vec3 fog = FogTint(d);
  vec3 c = fog;
  if (d.y > 0.0) {
    float sd = dot(d, uSunDir);
    float s = max(sd, 0.0);
    float s2 = s * s, s4 = s2 * s2, s16 = s4 * s4 * s4 * s4;
    c = mix(uHorizon, uZenith, smoothstep(0.0, 1.0, sqrt(d.y)));
    c += uSunColor * uSunGlow * (s4 * s * 0.22 + s16 * s16 * s16 * 0.5);
    // Clouds on a plane overhead, thinning toward the horizon, lit from the sun's side.
    vec2 p = d.xz / (d.y + 0.15) * uCloudScale + uCloudOffset;
    float n = texture(uNoise, p).r;
    float cover = smoothstep(1.0 - uCloudCover, 1.0 - uCloudCover + 0.28, n) * smoothstep(0.0, 0.3, d.y);
    vec3 cloud = mix(uCloudShade, uCloudLit, clamp(s2 * s * 0.7 + (n - 0.45) * 1.2, 0.0, 1.0));
    c = mix(c, cloud, cover * 0.92);
    float disc = uSunCos <= 1.0 ? smoothstep(uSunCos - 0.00008, uSunCos + 0.00002, sd) : 0.0;
    c += uSunColor * disc * (1.0 - cover) * 3.0;
    c = mix(fog, c, smoothstep(0.0, 0.1, d.y));
  }
  fragColor = vec4(Grade(c), 1.0);
}
)";

// Takes no model matrix, because BuildEffects has already put the vertices in world space.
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

// The three blend modes meet the fog differently. Alpha quads take on the fog colour, additive
// ones fade to black and so add nothing, and multiplied ones fade to white, which leaves the
// picture under them unchanged.
const char* kFxFS = R"(
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTex;
uniform vec4 uTint;
uniform vec3 uEmission;
uniform int uBlend;  // 0 alpha, 1 additive, 2 multiply (decals)
uniform vec3 uCamPos;
uniform int uFogOn;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
  vec4 c = vColor * uTint * texture(uTex, vUv);
  float f = 0.0;
  if (uFogOn == 1) {
    vec3 v = vWorld - uCamPos;
    float dist = length(v);
    f = clamp((dist - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    f = f * (2.0 - f);
    if (uBlend == 0) c.rgb = mix(c.rgb, FogTint(v / max(dist, 0.0001)), f);
  }
  if (uBlend == 2) {
    // The surface under the decal is already graded: multiply it, fading out into the fog.
    fragColor = vec4(mix(vec3(1.0), c.rgb, c.a * (1.0 - f)), 1.0);
    return;
  }
  c.rgb += uEmission * c.a;
  if (uBlend == 1) c.rgb *= 1.0 - f;
  fragColor = vec4(Grade(c.rgb), c.a);
}
)";

// A colour shader: the version line, the shared grade and fog code, then its own body.
std::string ColourShader(const char* body) { return std::string("#version 330 core\n") + kGradeGLSL + kFogGLSL + body; }

// Returns 0 on failure, after copying the compiler's log to *error when error is given. The failed
// shader is deleted here, so the caller has nothing to release.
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

// Returns a linked program or 0, and frees the shader objects on each path. When the fragment
// shader fails, the vertex shader compiled before it has to be deleted by hand.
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
  // Deleting right after the link is fine: GL only marks attached shaders and drops them when the
  // program itself is deleted.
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


// The GPU copy of one Mesh. `version` is the mesh version last uploaded, and a difference from
// Mesh::version() triggers a new upload. indexCount is what was really uploaded, after unusable
// triangles were dropped, and may be 0.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  uint32_t version = 0;
  int indexCount = 0;
};

// The GPU copy of one Texture, refreshed when its version differs. Entries stay in the map until
// Shutdown.
struct GpuTexture {
  GLuint tex = 0;
  uint32_t version = 0;
};

// The interleaved layout of the mesh buffers. MeshFor takes stride and offsets from it with sizeof
// and offsetof, so reordering fields is harmless, but changing a field's type also needs its
// attribute call changed.
struct MeshVertex {
  Vec3 p, n;
  Vec2 uv;
};

// A vertex of the effects stream, in world space. Init describes this layout to GL once, for
// attributes 0 to 2.
struct FxVertex {
  Vec3 p;
  Vec2 uv;
  Color c;
};

// The numeric values go straight into uBlend, so their order must stay 0 alpha, 1 additive, 2
// multiply, as the shader's branches expect.
enum class FxBlend { Alpha, Additive, Multiply };

// One batch of effect vertices drawn with one material.
struct FxBatch {
  // A range counted in vertices, six to a quad: two quads placed after three others give first =
  // 18 and count = 12.
  int first = 0, count = 0;
  // Null means a white tint, no emission and the identity uvST below.
  const Material* material = nullptr;
  const Texture* texture = nullptr;
  FxBlend blend = FxBlend::Alpha;
  Vec4 uvST{1, 1, 0, 0};
};

// One mesh renderer seen by the current camera. The pointers are borrowed and the lists are
// refilled by each DrawCamera, so nothing here outlives that call. `material` is never null, since
// a missing one is replaced by a white default.
struct DrawItem {
  const MeshRenderer* renderer;
  const Material* material;  // of slot 0
  Mat4 model;
  // Squared distance from the camera to the centre of the bounds. Only the sort order uses it, so
  // the root is spared.
  float distance;
  uint64_t key;  // items of one run sort together
  Surface surface;
  // True when the model matrix has a negative determinant. Such a scale reverses the triangles'
  // winding, and DrawRun must swap the front face or culling would remove the wrong sides.
  bool mirrored;
};

// A shadow caster and its matrix. The mesh pointer is borrowed for the length of one ShadowPass.
struct ShadowItem {
  const Mesh* mesh;
  Mat4 model;
};

// Six planes with their normals pointing inward, taken from a view-projection matrix. It serves
// the cameras' perspective and the sun's orthographic box alike.
struct Frustum {
  Vec4 planes[6];
  void From(const Mat4& m) {
    // GLM stores columns first, so m[column][row] has to be gathered across columns to get a row.
    // A clip-space point is inside when -w <= x <= w, and likewise for y and z, which gives the
    // planes r3 + r0 >= 0, r3 - r0 >= 0 and so on.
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
    // Unit normals turn the plane value into a distance in world units. Without this step Sphere
    // could not compare it with a radius.
    for (Vec4& p : planes) p /= glm::length(Vec3(p));
  }
  // A conservative test: it says false only when the sphere lies wholly behind one plane. A sphere
  // just outside a corner can still pass, which costs a draw but never drops something visible.
  bool Sphere(Vec3 c, float r) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

// A camera shows an object when the bit of the object's layer is set in its culling mask.
bool Visible(const SceneObject* o, LayerMask mask) { return (mask & Layers::Bit(o->layer)) != 0; }

// Highest world height of a mesh's bounds under a transform.
float TopOf(const Mat4& model, const MeshBounds& b) {
  // The y parts of the three model axes, made positive and weighted by the half-sizes, give the
  // box's world half-height. For half-sizes (1, 2, 3) turned 90 degrees about x, the z axis stands
  // upright and the top lies 3 above the centre.
  const Vec3 c = Vec3(model * Vec4(b.center(), 1));
  const Vec3 e = b.extents();
  return c.y + std::fabs(model[0][1]) * e.x + std::fabs(model[1][1]) * e.y + std::fabs(model[2][1]) * e.z;
}

// Auto surfaces come from the object's tag or its parent's (a mesh is often the child of the
// object that carries the collider and the tag).
Surface ResolveSurface(const Material& m, const SceneObject* o) {
  // A surface named on the material wins outright, even on an unlit or transparent one. The checks
  // below apply to Auto only.
  if (m.surface != Surface::Auto) return m.surface;
  if (m.unlit || m.transparent || m.emission) return Surface::None;
  // Looks at the object and then its parent, and stops there. A tag that names no surface counts
  // as no answer, so the search moves on to the parent.
  for (int depth = 0; o && depth < 2; ++depth, o = o->parent()) {
    const Surface s = Surfaces::FromName(o->tag);
    if (s != Surface::None) return s;
  }
  return Surface::None;
}

// Materials that draw alike share a run, even when each object made its own copy.
bool SameLook(const Material& a, const Material& b) {
  // Decides whether two items may go into one instanced draw, since the draw sets its uniforms
  // from the first item alone. A field added to Material that changes the picture must be compared
  // here as well. Emission colours count only while emission is on, and textures are compared by
  // pointer.
  return a.color == b.color && a.emission == b.emission && (!a.emission || a.emissionColor == b.emissionColor) &&
         a.unlit == b.unlit && a.transparent == b.transparent && a.mainTexture == b.mainTexture &&
         a.textureScale == b.textureScale && a.textureOffset == b.textureOffset &&
         a.surfaceMapping == b.surfaceMapping && a.surfaceTile == b.surfaceTile;
}

// Folds one more value into a running hash. The result depends on the order of the calls, so equal
// looks must feed their values in the same order.
uint32_t Mix32(uint32_t h, uint32_t v) {
  h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
  return h;
}
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Gives the low half of the sort key, so that items which look alike end up side by side.
// Different looks may share a hash, which is why DrawItems compares the real values again before
// it joins items.
uint32_t LookHash(const Material& m, Surface surface, bool mirrored, bool receive) {
  uint32_t h = 0;
  for (int i = 0; i < 4; ++i) h = Mix32(h, Bits(m.color[i]));
  if (m.emission)
    for (int i = 0; i < 3; ++i) h = Mix32(h, Bits(m.emissionColor[i]));
  // Packs the switches into one word: bits 0 to 3 hold flags, the surface starts at bit 4 and the
  // mapping at bit 9, leaving the surface 32 values. Surface 3 with mapping 1 and shadows received
  // gives 8 + 48 + 512 = 568.
  h = Mix32(h, static_cast<uint32_t>(m.emission) | static_cast<uint32_t>(m.unlit) << 1 | static_cast<uint32_t>(mirrored) << 2 |
                   static_cast<uint32_t>(receive) << 3 | static_cast<uint32_t>(surface) << 4 |
                   static_cast<uint32_t>(m.surfaceMapping) << 9);
  h = Mix32(h, m.mainTexture ? m.mainTexture->id() : 0u);
  h = Mix32(h, Bits(m.surfaceTile));
  // Only part of the offset and scale goes in. Materials that differ in the other components sort
  // together and are told apart by SameLook.
  h = Mix32(h, Bits(m.textureOffset.x) ^ Bits(m.textureScale.y));
  return h;
}

// The colours and light of one frame, from the look or from the scene's own environment.
struct FrameLook {
  // Points at the look in force and is set by ResolveLook. ShadowPass, DrawRun and DrawCamera
  // dereference it unchecked, so ResolveLook must run before them.
  const RenderLook* look = nullptr;
  Vec3 zenith{0}, horizon{0}, fog{0}, ambientSky{0}, ambientGround{0};
  Vec3 sunDir{0, 1, 0};  // toward the sun
  Vec3 sunColor{0};
  float saturation = 1;  // the look's, less the scene's desaturation
};

// Uniforms that every colour program has: the grade and the fog tint.
struct CommonLocs {
  GLint exposure, toneMap, shadowsTint, highlightsTint, saturation, contrast, vignette, screenRect, fogColor, sunDir,
      sunColor, sunGlow;
  // A uniform that the linker removed gives -1, and GL ignores writes to location -1. One list
  // therefore serves all three colour programs, whatever each of them really uses.
  void Find(GLuint p) {
    auto u = [p](const char* n) { return glGetUniformLocation(p, n); };
    exposure = u("uExposure");
    toneMap = u("uToneMap");
    shadowsTint = u("uShadowsTint");
    highlightsTint = u("uHighlightsTint");
    saturation = u("uSaturation");
    contrast = u("uContrast");
    vignette = u("uVignette");
    screenRect = u("uScreenRect");
    fogColor = u("uFogColor");
    sunDir = u("uSunDir");
    sunColor = u("uSunColor");
    sunGlow = u("uSunGlow");
  }
  // Writes to the program currently in use, so glUseProgram with the matching program must come
  // first. Settings outside their limits are clamped here, before they reach the shaders.
  void Set(const FrameLook& f, int screenW, int screenH) const {
    const RenderLook& l = *f.look;
    glUniform1f(exposure, std::max(l.exposure, 0.01f));
    glUniform1i(toneMap, l.toneMap ? 1 : 0);
    glUniform3fv(shadowsTint, 1, &l.shadowsTint[0]);
    glUniform3fv(highlightsTint, 1, &l.highlightsTint[0]);
    glUniform1f(saturation, f.saturation);
    glUniform1f(contrast, Mathf::Clamp(l.contrast, 0.5f, 2.0f));
    glUniform1f(vignette, Mathf::Clamp01(l.vignette));
    // The whole picture's size, not the camera's rect. With a split screen the vignette then
    // darkens the corners of the picture and not those of each part.
    glUniform4f(screenRect, 0, 0, static_cast<float>(screenW), static_cast<float>(screenH));
    glUniform3fv(fogColor, 1, &f.fog[0]);
    glUniform3fv(sunDir, 1, &f.sunDir[0]);
    glUniform3fv(sunColor, 1, &f.sunColor[0]);
    glUniform1f(sunGlow, std::max(l.sunGlow, 0.0f));
  }
};

}  // namespace

// Owns all the GL objects and the per-frame scratch lists. Its methods need the GL context to be
// current. A frame runs FindSun, ResolveLook, ShadowPass and then DrawCamera for each camera, and
// each step reads what the ones before it left in these fields.
struct Renderer::Impl {
  GLuint lit = 0, depth = 0, sky = 0, fx = 0;
  GLuint emptyVao = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  // An off-screen target, made the first time the picture's size differs from the window's and
  // kept from then on.
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  GLuint resolveFbo = 0, resolveColor = 0;  // single-sample copy of a multisampled scene target
  int sceneW = 0, sceneH = 0;
  int samples = 0;  // of the window's framebuffer; 0 or 1: no multisampling
  GLuint fxVao = 0, fxVbo = 0;
  std::size_t fxCapacity = 0;
  GLuint instanceVbo = 0;
  std::size_t instanceCapacity = 0;
  GLuint whiteTex = 0;

  // Both maps are keyed by the resource's id() and not by its address, so a new object that lands
  // at an old address is not mistaken for the old one.
  std::unordered_map<uint32_t, GpuMesh> meshes;
  std::unordered_map<uint32_t, GpuTexture> textures;
  std::vector<uint32_t> released;
  std::vector<MeshVertex> upload;
  std::vector<Camera*> cameras;
  std::vector<DrawItem> opaque, transparent;
  std::vector<ShadowItem> casters;
  // Matrices in draw order, shared by the shadow pass and the cameras: item i of a list finds its
  // matrix at the same index, plus the list's start. Refill it and call UploadInstances after
  // sorting, or objects are drawn at each other's places.
  std::vector<Mat4> instances;
  std::vector<FxVertex> fxVerts;
  std::vector<FxBatch> fxBatches;
  int decalBatches = 0;  // the first fxBatches, drawn right after the opaque surfaces

  // Meaningful only while shadowsOn is true. It is sent to the lit shader regardless, but shadow
  // mode 0 keeps it from being used.
  Mat4 lightViewProj{1};
  bool shadowsOn = false;
  // Borrowed from the scene and looked up again on each frame that has a RenderWorld. Null when no
  // directional light is enabled.
  const Light* sun = nullptr;
  float shadowTexel = 1.0f / kShadowSize;
  FrameLook frame;
  int screenW = 1, screenH = 1;

  // Uniform locations of the lit program.
  struct {
    // Init fills these by position from one braced list, so a name added or moved here must be
    // added or moved there too. All are GLint, so a mismatch would compile and send values to the
    // wrong uniforms.
    GLint viewProj, lightViewProj, uvST, color, emission, unlit, tex, shadow, surface, shadowMode, shadowStrength,
        shadowBias, shadowTexel, shadowSoft, lightDir, lightColor, ambientSky, ambientGround, camPos, fogOn, fogRange,
        surfaceMode, surfaceScale, surfaceGain, bump, detail, contact, groundY, pointCount, pointPos, pointColor;
  } L{};
  // The lamps that light this frame, nearest the camera first.
  std::vector<std::pair<float, const PointLight*>> nearLamps;
  struct {
    // Filled by position in Init, like the lit program's locations.
    GLint viewProj, uvST, tex, tint, emission, blend, camPos, fogOn, fogRange;
  } F{};
  GLint depthLightViewProj = -1;
  struct {
    GLint invViewProj, zenith, horizon, sunCos, noise, cloudCover, cloudScale, cloudOffset, cloudLit, cloudShade;
  } S{};
  CommonLocs litCommon{}, skyCommon{}, fxCommon{};

  bool Init(std::string* error);
  void Shutdown();
  GpuMesh* MeshFor(const Mesh& m);
  GLuint TextureFor(const Texture* t);
  void EnsureSceneTarget(int w, int h);
  void FindSun(RenderWorld& w);
  void ResolveLook(const RenderEnvironment& env);
  void UploadInstances();
  void PointInstances(std::size_t first);
  void ShadowPass(RenderWorld& w, const Camera* focus);
  void DrawCamera(RenderWorld& w, Camera& cam, int vx, int vy, int vw, int vh, RenderStats& stats);
  void DrawRun(const DrawItem* items, int count, std::size_t firstInstance, RenderStats& stats);
  void DrawItems(const std::vector<DrawItem>& items, std::size_t firstInstance, bool group, RenderStats& stats);
  void BuildEffects(RenderWorld& w, const Camera& cam, const Frustum& fr, RenderStats& stats);
  void DrawEffects(const Mat4& viewProj, int from, int to, RenderStats& stats);
};

// Makes the GPU objects that do not depend on scene content. It returns false with *error set when
// a program fails to build or the shadow framebuffer is incomplete. Objects made before the
// failure stay in the fields, where Shutdown can release them.
bool Renderer::Impl::Init(std::string* error) {
  const std::string litFS = ColourShader(kLitFS), skyFS = ColourShader(kSkyFS), fxFS = ColourShader(kFxFS);
  lit = Link(kLitVS, litFS.c_str(), error);
  // Each link runs only if the one before it succeeded. That keeps the first error message from
  // being overwritten, and a non-zero fx proves that all four programs exist.
  depth = lit ? Link(kDepthVS, kDepthFS, error) : 0;
  sky = depth ? Link(kSkyVS, skyFS.c_str(), error) : 0;
  fx = sky ? Link(kFxVS, fxFS.c_str(), error) : 0;
  if (!fx) return false;

  auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  // The order must follow the declaration of L exactly.
  L = {u(lit, "uViewProj"),      u(lit, "uLightViewProj"), u(lit, "uUvST"),          u(lit, "uColor"),
       u(lit, "uEmission"),      u(lit, "uUnlit"),         u(lit, "uTex"),           u(lit, "uShadow"),
       u(lit, "uSurface"),       u(lit, "uShadowMode"),    u(lit, "uShadowStrength"), u(lit, "uShadowBias"),
       u(lit, "uShadowTexel"),   u(lit, "uShadowSoft"),    u(lit, "uLightDir"),      u(lit, "uLightColor"),
       u(lit, "uAmbientSky"),    u(lit, "uAmbientGround"), u(lit, "uCamPos"),        u(lit, "uFogOn"),
       u(lit, "uFogRange"),      u(lit, "uSurfaceMode"),   u(lit, "uSurfaceScale"),  u(lit, "uSurfaceGain"),
       u(lit, "uBump"),          u(lit, "uDetail"),        u(lit, "uContact"),       u(lit, "uGroundY"),
       u(lit, "uPointCount"),    u(lit, "uPointPos"),      u(lit, "uPointColor")};
  F = {u(fx, "uViewProj"), u(fx, "uUvST"),   u(fx, "uTex"),   u(fx, "uTint"),    u(fx, "uEmission"),
       u(fx, "uBlend"),    u(fx, "uCamPos"), u(fx, "uFogOn"), u(fx, "uFogRange")};
  depthLightViewProj = u(depth, "uLightViewProj");
  S = {u(sky, "uInvViewProj"), u(sky, "uZenith"),     u(sky, "uHorizon"),     u(sky, "uSunCos"),
       u(sky, "uNoise"),       u(sky, "uCloudCover"), u(sky, "uCloudScale"),  u(sky, "uCloudOffset"),
       u(sky, "uCloudLit"),    u(sky, "uCloudShade")};
  litCommon.Find(lit);
  skyCommon.Find(sky);
  fxCommon.Find(fx);

  // The core profile refuses to draw without a bound vertex array, even for the sky's triangle,
  // which reads no attributes.
  glGenVertexArrays(1, &emptyVao);
  // Must exist before the first MeshFor call, which points the matrix attributes of each new mesh
  // at this buffer.
  glGenBuffers(1, &instanceVbo);

  // Multisampling is the window's: its framebuffer has samples or not.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Asks the window's framebuffer, bound on the line before. EnsureSceneTarget later reuses the
  // count, so a scaled picture gets the same smoothing as a direct one.
  glGetIntegerv(GL_SAMPLES, &samples);
  if (samples > 1) glEnable(GL_MULTISAMPLE);

  // Shadow map: a depth texture compared in the shader.
  glGenTextures(1, &shadowTex);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
               nullptr);
  // With a comparison mode set, linear filtering blends the results of neighbouring depth
  // comparisons and not the depths themselves. That is what makes each of the shader's taps soft.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  // A lookup gives 1 when the reference depth is at or before the stored one, meaning lit, and 0
  // when something nearer the sun was recorded.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
  // The framebuffer has no colour attachment, so drawing and reading colour are switched off for
  // it. Otherwise some drivers would report it incomplete.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    if (error) *error = "the shadow map framebuffer is incomplete";
    return false;
  }

  // One white texel stands in for a missing texture, so the shaders can multiply by a texture
  // without a branch.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex);
  glBindTexture(GL_TEXTURE_2D, whiteTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // GL's default minifying filter expects mipmaps. This texture has a single level, so keeping the
  // default would make it incomplete and it would sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // The generated textures are drawn and uploaded now, not at the first frame that shows them.
  for (int s = 0; s < kSurfaceCount; ++s) TextureFor(Surfaces::Get(static_cast<Surface>(s)).texture.get());
  TextureFor(&Surfaces::SkyNoise());
  TextureFor(&Surfaces::DecalAtlas());

  // Effects: one stream buffer, refilled each frame.
  glGenVertexArrays(1, &fxVao);
  glGenBuffers(1, &fxVbo);
  // The vertex array remembers the buffer and the layout. Later refills replace the contents of
  // the same buffer name, so this setup is not repeated per frame.
  glBindVertexArray(fxVao);
  glBindBuffer(GL_ARRAY_BUFFER, fxVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(offsetof(FxVertex, p)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(offsetof(FxVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(offsetof(FxVertex, c)));
  glBindVertexArray(0);

  // Starting room that growing lists can exceed: 16384 vertices hold about 2730 quads.
  fxVerts.reserve(16384);
  fxBatches.reserve(256);
  opaque.reserve(1024);
  transparent.reserve(256);
  casters.reserve(1024);
  instances.reserve(2048);
  cameras.reserve(8);
  return true;
}

// Needs the context still current. GL's delete calls ignore the name 0, so this also works after
// an Init that stopped partway, where the later objects were not made.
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
  glDeleteBuffers(1, &instanceVbo);
  glDeleteFramebuffers(1, &shadowFbo);
  glDeleteTextures(1, &shadowTex);
  glDeleteTextures(1, &whiteTex);
  // Present only if some frame was drawn at a size other than the window's. The resolve target
  // further needs a multisampled window.
  if (sceneFbo) {
    glDeleteFramebuffers(1, &sceneFbo);
    glDeleteRenderbuffers(1, &sceneColor);
    glDeleteRenderbuffers(1, &sceneDepth);
  }
  if (resolveFbo) {
    glDeleteFramebuffers(1, &resolveFbo);
    glDeleteRenderbuffers(1, &resolveColor);
  }
  sceneFbo = resolveFbo = 0;
}

// Returns the mesh's GPU copy, uploading it on first use or when its version has changed, or null
// when there is nothing to draw. The pointer stays good until Render erases the entry, because an
// unordered_map does not move its elements when it grows.
GpuMesh* Renderer::Impl::MeshFor(const Mesh& m) {
  GpuMesh& g = meshes[m.id()];
  // The usual path. An empty mesh also ends here on later calls, since its entry keeps the
  // version, so it is not uploaded again and again.
  if (g.vao && g.version == m.version()) return g.indexCount > 0 ? &g : nullptr;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // The index buffer's binding is part of the vertex array's state, so the array has to be bound
    // first. Draws then need only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, p)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, n)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // The model matrix comes per instance from the shared instance buffer (pointed per draw).
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // GL splits a mat4 attribute into four vec4s. Columns 0 to 3 go to locations 3 to 6, at byte
    // offsets 0, 16, 32 and 48 of each 64-byte matrix.
    for (int c = 0; c < 4; ++c) {
      glEnableVertexAttribArray(static_cast<GLuint>(3 + c));
      glVertexAttribPointer(static_cast<GLuint>(3 + c), 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                            reinterpret_cast<void*>(static_cast<uintptr_t>(c) * sizeof(Vec4)));
      // A divisor of 1 advances the matrix once per instance. With the default of 0 each vertex
      // would read another matrix.
      glVertexAttribDivisor(static_cast<GLuint>(3 + c), 1);
    }
  }
  // Normals are needed to orient the flat faces; work them out when a generated mesh has none.
  Mesh withNormals;
  const Mesh* src = &m;
  if (m.normals.size() != m.vertices.size()) {
    // Works on a copy, because the mesh is const here and must not change just by being drawn.
    withNormals.vertices = m.vertices;
    withNormals.triangles = m.triangles;
    withNormals.RecalculateNormals();
    src = &withNormals;
  }
  // A scratch list kept between uploads for its capacity. It is filled and consumed within this
  // call.
  upload.resize(m.vertices.size());
  for (std::size_t i = 0; i < m.vertices.size(); ++i)
    upload[i] = {m.vertices[i], src->normals[i], i < m.uv.size() ? m.uv[i] : Vec2(0)};
  // Indices past the vertices would read outside the buffer: drop such triangles.
  std::vector<uint32_t> indices;
  const uint32_t* idx = m.triangles.data();
  // Drops an incomplete last triangle: 8 indices become 6.
  std::size_t count = m.triangles.size() - m.triangles.size() % 3;
  bool bad = false;
  // Checks everything first, so a well-formed mesh is uploaded straight from its own array and
  // only a bad one pays for a filtered copy.
  for (std::size_t i = 0; i < count; ++i) bad |= m.triangles[i] >= m.vertices.size();
  if (bad) {
    for (std::size_t t = 0; t < count; t += 3)
      if (m.triangles[t] < m.vertices.size() && m.triangles[t + 1] < m.vertices.size() &&
          m.triangles[t + 2] < m.vertices.size())
        indices.insert(indices.end(), {m.triangles[t], m.triangles[t + 1], m.triangles[t + 2]});
    idx = indices.data();
    count = indices.size();
  }
  // Bound again because the setup above is skipped on a re-upload. Without it the index data would
  // go to whichever vertex array is bound, or fail when none is.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload.size() * sizeof(MeshVertex)), upload.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(uint32_t)), idx, GL_STATIC_DRAW);
  glBindVertexArray(0);
  g.version = m.version();
  g.indexCount = static_cast<int>(count);
  return g.indexCount > 0 ? &g : nullptr;
}

// Returns a GL texture for t, uploading on first use or after a version change, and the white
// texel for null. An upload binds to the active texture unit, so callers choose their unit first.
// A cached texture is returned unbound, so they must also bind the result themselves.
GLuint Renderer::Impl::TextureFor(const Texture* t) {
  if (!t) return whiteTex;
  GpuTexture& g = textures[t->id()];
  if (g.tex && g.version == t->version()) return g.tex;
  if (!g.tex) glGenTextures(1, &g.tex);
  glBindTexture(GL_TEXTURE_2D, g.tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels().data());
  glGenerateMipmap(GL_TEXTURE_2D);
  // Filter and wrap are applied only on an upload. Changing those fields without a new version has
  // no effect on a texture already on the GPU.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  t->filter ? (t->blendMips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST) : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->filter ? GL_LINEAR : GL_NEAREST);
  const GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  g.version = t->version();
  return g.tex;
}


// Makes the off-screen target or resizes it, and returns at once when the size is unchanged. It
// leaves the window's framebuffer bound, so Render binds its own target afterwards.
void Renderer::Impl::EnsureSceneTarget(int w, int h) {
  if (sceneFbo && sceneW == w && sceneH == h) return;
  const bool multi = samples > 1;
  if (!sceneFbo) {
    glGenFramebuffers(1, &sceneFbo);
    glGenRenderbuffers(1, &sceneColor);
    glGenRenderbuffers(1, &sceneDepth);
    if (multi) {
      glGenFramebuffers(1, &resolveFbo);
      glGenRenderbuffers(1, &resolveColor);
    }
  }
  // Zero samples makes glRenderbufferStorageMultisample allocate ordinary storage, so the same
  // calls serve both cases.
  const GLsizei n = multi ? samples : 0;
  glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH24_STENCIL8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
  // A multisampled buffer cannot be blitted to another size in core GL, so a single-sample copy is
  // kept to do the scaling from.
  if (multi) {
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  sceneW = w;
  sceneH = h;
}

// Takes the first light in the list. The list fills gaps from its end, so with lights A, B and C,
// disabling A makes C the sun and not B.
void Renderer::Impl::FindSun(RenderWorld& w) {
  sun = nullptr;
  for (const Light* l : w.lights.items())
    if (!sun) sun = l;
}

// Settles the frame's colours for the shaders. It reads `sun`, so FindSun must have run for this
// scene first.
void Renderer::Impl::ResolveLook(const RenderEnvironment& env) {
  const RenderLook& look = RenderLook::Current();
  frame.look = &look;
  if (env.useLook) {
    frame.zenith = Vec3(look.zenith);
    frame.horizon = Vec3(look.horizon);
    frame.fog = Vec3(look.fogColor);
    frame.ambientSky = Vec3(look.ambientSky);
    frame.ambientGround = Vec3(look.ambientGround);
  } else {
    frame.zenith = Vec3(env.skyColor);
    frame.horizon = Vec3(env.horizonColor);
    frame.fog = Vec3(env.fogColor);
    frame.ambientSky = Vec3(env.ambientLight);
    // The environment has no separate ambient from below, so it is mixed from two colours. With
    // the defaults the red part is 0.56 * 0.6 + 0.45 * 0.15, about 0.40.
    frame.ambientGround = Vec3(env.ambientLight) * 0.6f + Vec3(env.groundColor) * 0.15f;
  }
  // The scene can only take colour away from the look: Dusk's 0.88 with a desaturate of 0.5 gives
  // 0.44. This applies whether or not useLook is on.
  frame.saturation = Mathf::Clamp(look.saturation, 0.0f, 2.0f) * (1.0f - Mathf::Clamp01(env.desaturate));
  // Reversed, because a light's forward is the way the light travels and the shaders want the way
  // back to the sun. With no sun it points up, and the black colour below keeps it from lighting
  // anything.
  frame.sunDir = sun ? -V3::Normalized(sun->transform().forward()) : kUp;
  frame.sunColor = sun ? Vec3(sun->color) * sun->intensity : Vec3(0);
  // The look scales the light and does not replace it. The default light under Dusk has a green
  // part of 0.96 * 0.72 * 0.8, about 0.55.
  if (env.useLook) frame.sunColor *= Vec3(look.sunTint) * std::max(look.sunIntensity, 0.0f);
}

// Sends `instances` to the shared buffer and replaces what was there. A pass must therefore issue
// its draws before the next pass uploads, as ShadowPass does before the first camera.
void Renderer::Impl::UploadInstances() {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  const std::size_t bytes = instances.size() * sizeof(Mat4);
  // At least doubles, so a slowly growing scene does not change the size each frame. Going from
  // 100 matrices to 101 needs 6464 bytes and reserves 12800.
  if (bytes > instanceCapacity) instanceCapacity = std::max(bytes, instanceCapacity * 2);
  // A fresh store each time, so the driver need not wait for draws still reading the old one.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
}

// glDrawElementsInstanced has no argument for the first instance, so the attribute pointers are
// moved instead. Starting at instance 3 puts the first column at byte 192. The pointers belong to
// the bound vertex array, so bind the mesh before calling this.
void Renderer::Impl::PointInstances(std::size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  for (int c = 0; c < 4; ++c)
    glVertexAttribPointer(static_cast<GLuint>(3 + c), 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                          reinterpret_cast<void*>(first * sizeof(Mat4) + static_cast<uintptr_t>(c) * sizeof(Vec4)));
}

// Draws the sun's depth map around one camera, and leaves lightViewProj and shadowsOn for the
// colour pass. All cameras share the result. It also leaves the shadow framebuffer and viewport in
// force, so the caller has to bind its target again.
void Renderer::Impl::ShadowPass(RenderWorld& w, const Camera* focus) {
  // Cleared first, so the early return leaves the frame without shadows and not with the map of an
  // earlier frame.
  shadowsOn = false;
  if (!sun || sun->shadows == LightShadows::None || !focus) return;

  // A box around the part of the view nearest the camera, snapped to whole texels so that the
  // shadow edges do not crawl as the camera moves.
  const float radius = std::max(sun->shadowDistance, 1.0f) * 0.5f;
  const Transform& ct = focus->transform();
  // Moves the box ahead of the camera, where the view is. For a distance of 60 the radius is 30
  // and the centre lies 24 m ahead, which leaves about 6 m behind the camera for casters just out
  // of sight.
  const Vec3 center = ct.position() + ct.forward() * radius * 0.8f;
  const Vec3 dir = V3::Normalized(sun->transform().forward());
  // lookAt needs an up vector that is not parallel to the view direction. A sun almost straight
  // overhead switches to the forward axis, since a cross product near zero would ruin the matrix.
  const Vec3 up = std::fabs(dir.y) > 0.99f ? kForward : kUp;
  // Looks from the origin, so the view depends on the sun's direction alone. The camera's movement
  // enters only through c, and that is what makes the snapping below work.
  Mat4 view = glm::lookAt(Vec3(0), dir, up);
  Vec4 c = view * Vec4(center, 1);
  const float texel = 2 * radius / kShadowSize;
  // Moves the box in whole texels: with a texel near 0.03 m, smaller camera steps leave the map
  // exactly where it was.
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  // Reaches well beyond the box along the light, 120 m to either side for a radius of 30, so tall
  // or distant casters between the sun and the view are not cut off.
  const float depthRange = radius * 4;
  const Mat4 proj = glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius, -c.z - depthRange, -c.z + depthRange);
  lightViewProj = proj * view;
  shadowTexel = 1.0f / kShadowSize;

  // The focus camera's mask chooses the casters for all cameras, so an object on a layer it leaves
  // out casts no shadow anywhere.
  const LayerMask mask = focus->cullingMask;
  Frustum fr;
  fr.From(lightViewProj);
  casters.clear();
  const float groundY = frame.look->groundHeight;
  for (const MeshRenderer* r : w.meshes.items()) {
    if (!r->castShadows || !r->mesh || !Visible(r->object(), mask)) continue;
    const Material* m = r->materialAt(0);
    // The first material decides for the whole mesh. A missing one counts as opaque.
    if (m && m->transparent) continue;
    const Mat4 model = r->transform().localToWorldMatrix();
    const MeshBounds& b = r->mesh->bounds();
    const Vec3 wc = Vec3(model * Vec4(b.center(), 1));
    const float wr = glm::length(Vec3(model * Vec4(b.extents(), 0)));
    const float sx = glm::length(Vec3(model[0])), sy = glm::length(Vec3(model[1])), sz = glm::length(Vec3(model[2]));
    // Half the box's diagonal times the largest axis scale, which holds however the object is
    // turned. Half-sizes (1, 2, 2) have length 3, so a scale of (1, 1, 2) gives a radius of 6.
    const float rr = glm::length(b.extents()) * std::max({sx, sy, sz});
    if (!fr.Sphere(wc, std::max(wr, rr))) continue;
    // Nothing lies under the ground: a floor would fill the whole map for no shadow.
    if (TopOf(model, b) <= groundY + 0.05f) continue;
    casters.push_back({r->mesh.get(), model});
  }
  // One instanced draw for every mesh.
  std::sort(casters.begin(), casters.end(), [](const ShadowItem& a, const ShadowItem& b) { return a.mesh->id() < b.mesh->id(); });
  // Filled after the sort, so that caster i has instance i. The loop below relies on this when it
  // starts a run at instance i.
  instances.clear();
  for (const ShadowItem& s : casters) instances.push_back(s.model);
  UploadInstances();

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, kShadowSize, kShadowSize);
  // glClear obeys the scissor test and the depth mask. Render turns the one off and opens the
  // other before this pass, otherwise parts of the old map could remain.
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);  // thin walls and planes must cast from either side
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth away from the sun, more so on steep slopes. Together with the shader's
  // bias this keeps lit faces from shadowing themselves.
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(depth);
  glUniformMatrix4fv(depthLightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
  // Each turn takes a run of equal meshes, i up to but not including j, and draws it at once. A
  // mesh without a usable triangle is skipped, but i still moves past its run.
  for (std::size_t i = 0; i < casters.size();) {
    std::size_t j = i + 1;
    while (j < casters.size() && casters[j].mesh == casters[i].mesh) ++j;
    if (GpuMesh* g = MeshFor(*casters[i].mesh)) {
      glBindVertexArray(g->vao);
      PointInstances(i);
      glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
    }
    i = j;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  shadowsOn = true;
}

// Draws `count` items that share mesh and look, with one call per sub-mesh. State comes from the
// first item and the other items differ only in their matrices. The lit program must be in use
// with its per-camera uniforms already set.
void Renderer::Impl::DrawRun(const DrawItem* items, int count, std::size_t firstInstance, RenderStats& stats) {
  const DrawItem& first = items[0];
  const MeshRenderer* r = first.renderer;
  GpuMesh* g = MeshFor(*r->mesh);
  if (!g) return;
  // A mirroring scale turns the winding around.
  glFrontFace(first.mirrored ? GL_CCW : GL_CW);
  // `sun` can be read unchecked here, because shadowsOn is true only after ShadowPass found one.
  // The numbers are the shader's modes: 2 soft, 1 hard, 0 none.
  glUniform1i(L.shadowMode, shadowsOn && r->receiveShadows ? (sun->shadows == LightShadows::Soft ? 2 : 1) : 0);
  glBindVertexArray(g->vao);
  PointInstances(firstInstance);
  const RenderLook& look = *frame.look;
  const int subs = r->mesh->subMeshCount();
  for (int s = 0; s < subs; ++s) {
    SubMesh sm = r->mesh->GetSubMesh(s);
    // Keeps the range inside what was uploaded. The start is tested first, since the unsigned
    // subtraction on the next line would wrap around otherwise. A part starting at 30 with 12
    // indices in a buffer of 36 draws 6.
    if (sm.indexStart >= static_cast<uint32_t>(g->indexCount)) continue;
    sm.indexCount = std::min(sm.indexCount, static_cast<uint32_t>(g->indexCount) - sm.indexStart);
    static const Material kDefault;
    // Slot 0 was settled when the item was gathered. Other slots are looked up now from the first
    // renderer, which is enough because meshes of several parts are drawn alone.
    const Material* m = s == 0 ? first.material : r->materialAt(s);
    if (!m) m = &kDefault;
    glUniform4fv(L.color, 1, &m->color[0]);
    const Vec3 e = m->emission ? Vec3(m->emissionColor) : Vec3(0);
    glUniform3fv(L.emission, 1, &e[0]);
    glUniform1i(L.unlit, m->unlit ? 1 : 0);
    glUniform4f(L.uvST, m->textureScale.x, m->textureScale.y, m->textureOffset.x, m->textureOffset.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(m->mainTexture.get()));
    const Surface surface = s == 0 ? first.surface : ResolveSurface(*m, r->object());
    const SurfaceTexture& st = Surfaces::Get(surface);
    if (st.texture) {
      const bool world = m->surfaceMapping == SurfaceMapping::World;
      const float tile = std::max(m->surfaceTile, 0.01f);
      glUniform1i(L.surfaceMode, world ? 1 : 2);
      // The setting has two meanings. Under world mapping it is metres per tile, so 2 becomes a
      // scale of 0.5 tiles a metre; under uv mapping it is already tiles per unit.
      glUniform1f(L.surfaceScale, world ? 1.0f / tile : tile);
      // Auto keeps the object's own colour as the average; a chosen surface shows its colours.
      const Vec3 gain = m->surface == Surface::Auto ? Vec3(1) / glm::max(st.mean, Vec3(0.02f)) : Vec3(1);
      // For Auto the gain divides by the texture's mean, which is floored at 0.02 so that a very
      // dark channel does not blow up.
      glUniform3fv(L.surfaceGain, 1, &gain[0]);
      // Larger world tiles need deeper relief to keep the same slope, so the strength grows with
      // the tile. At the default tile of 2 m and strength 1 it comes to 0.02.
      glUniform1f(L.bump, 0.02f * Mathf::Clamp(look.bumpStrength, 0.0f, 4.0f) * (world ? tile * 0.5f : 1.0f));
      // Selected before TextureFor runs, so that an upload there binds to unit 2 and leaves the
      // shadow map on unit 1 alone.
      glActiveTexture(GL_TEXTURE2);
      glBindTexture(GL_TEXTURE_2D, TextureFor(st.texture.get()));
    } else {
      glUniform1i(L.surfaceMode, 0);
    }
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(sm.indexStart) * sizeof(uint32_t)), count);
    ++stats.drawCalls;
    // Counts the triangles of all instances: 36 indices drawn 5 times add 60.
    stats.triangles += static_cast<int>(sm.indexCount / 3) * count;
  }
  stats.instances += count;
}

// Splits a list into runs and draws them in order. The list's matrices must lie in the instance
// buffer from firstInstance on, in the same order. Without `group` each item is its own run, which
// keeps the far-to-near order that blending needs.
void Renderer::Impl::DrawItems(const std::vector<DrawItem>& items, std::size_t firstInstance, bool group,
                               RenderStats& stats) {
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i + 1;
    if (group) {
      const DrawItem& a = items[i];
      while (j < items.size()) {
        const DrawItem& b = items[j];
        // The key is compared first because it rules out most neighbours cheaply. The remaining
        // tests guard against two looks that share a hash.
        if (b.key != a.key || b.renderer->mesh != a.renderer->mesh || b.surface != a.surface || b.mirrored != a.mirrored ||
            b.renderer->receiveShadows != a.renderer->receiveShadows || a.renderer->mesh->subMeshCount() != 1 ||
            !SameLook(*b.material, *a.material))
          break;
        ++j;
      }
    }
    DrawRun(&items[i], static_cast<int>(j - i), firstInstance + i, stats);
    i = j;
  }
}

// Turns decals, lines, trails and particles into triangles for one camera. It runs again for each
// camera, because ribbons and particles face the viewer. Decals must come first: decalBatches
// marks where they end, and DrawCamera draws the two parts at different moments.
void Renderer::Impl::BuildEffects(RenderWorld& w, const Camera& cam, const Frustum& fr, RenderStats& stats) {
  fxVerts.clear();
  fxBatches.clear();
  decalBatches = 0;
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
  // Gives a unit vector across the ribbon, at right angles to both the line and the view ray, so
  // the ribbon shows its full width. When the line points straight at the camera the cross product
  // vanishes and the camera's right is used, which avoids dividing by zero.
  auto side = [&](Vec3 p, Vec3 tangent) {
    Vec3 s = glm::cross(tangent, camPos - p);
    const float l = glm::length(s);
    return l > 1e-6f ? s / l : camRight;
  };
  // Closes the vertices added since `first` into one batch. An effect that added none makes no
  // batch and so costs no draw call.
  auto batch = [&](int first, const Material* m, const Texture* t, FxBlend blend) {
    const int count = static_cast<int>(fxVerts.size()) - first;
    if (count <= 0) return;
    FxBatch b;
    b.first = first;
    b.count = count;
    b.material = m;
    b.texture = t;
    b.blend = blend;
    if (m) b.uvST = Vec4(m->textureScale, m->textureOffset);
    fxBatches.push_back(b);
  };

  // Decals: flat quads on their surfaces, a hair off them, cut to the view and the fog.
  {
    const int first = static_cast<int>(fxVerts.size());
    const DecalPool& pool = w.decals;
    const float cell = 0.5f;
    // Decals belong to the world: cameras that leave out the default layer (the weapon's) skip them.
    const int shown = (mask & Layers::Bit(0)) != 0 ? pool.count() : 0;
    for (int i = 0; i < shown; ++i) {
      const Decal& d = pool.at(i);
      const float h = d.size * 0.5f;
      if (!fr.Sphere(d.position, h)) continue;
      const Vec3 n = d.normal;
      // The reference axis must not be parallel to the normal. A floor's normal (0, 1, 0)
      // therefore takes the right axis, while a wall's takes up.
      const Vec3 ref = std::fabs(n.y) < 0.9f ? kUp : kRight;
      const Vec3 t0 = V3::Normalized(glm::cross(ref, n));
      const Vec3 b0 = glm::cross(n, t0);
      const float cs = std::cos(d.angle), sn = std::sin(d.angle);
      // Turns the two edge directions about the normal and scales them to half the width. A blood
      // mark of 0.55 m reaches 0.275 m each way from its centre.
      const Vec3 t = (t0 * cs + b0 * sn) * h, b = (b0 * cs - t0 * sn) * h;
      const Vec3 p = d.position + n * 0.004f;
      // The atlas is read as two by two cells of 0.5. The variant's lowest bit picks the column
      // and the kind picks the row: a bullet hole of variant 3 starts at (0.5, 0.5).
      const float u0 = static_cast<float>(d.variant & 1u) * cell;
      const float v0 = (d.kind == DecalKind::Blood ? 0.0f : 1.0f) * cell;
      const Color c = Colors::White;
      fxVerts.push_back({p - t - b, {u0, v0}, c});
      fxVerts.push_back({p - t + b, {u0, v0 + cell}, c});
      fxVerts.push_back({p + t + b, {u0 + cell, v0 + cell}, c});
      fxVerts.push_back({p - t - b, {u0, v0}, c});
      fxVerts.push_back({p + t + b, {u0 + cell, v0 + cell}, c});
      fxVerts.push_back({p + t - b, {u0 + cell, v0}, c});
      ++stats.decals;
    }
    batch(first, nullptr, &Surfaces::DecalAtlas(), FxBlend::Multiply);
    // Either 0 or 1, since the decals share one batch and an empty one is not added.
    decalBatches = static_cast<int>(fxBatches.size());
  }

  for (const LineRenderer* l : w.lines.items()) {
    const int n = l->positionCount();
    if (n < 2 || !Visible(l->object(), mask)) continue;
    const int first = static_cast<int>(fxVerts.size());
    float total = 0;
    // The full length is needed first, because width, colour and texture follow distance along the
    // line and not the point's index. Points at 0, 1 and 4 m get 0, 0.25 and 1.
    for (int i = 1; i < n; ++i) total += V3::Distance(l->WorldPosition(i - 1), l->WorldPosition(i));
    float run = 0;
    for (int i = 0; i + 1 < n; ++i) {
      const Vec3 p0 = l->WorldPosition(i), p1 = l->WorldPosition(i + 1);
      const float seg = V3::Distance(p0, p1);
      // When all points coincide the length is 0, and fixed ends 0 and 1 replace a division by
      // zero.
      const float t0 = total > 0 ? run / total : 0, t1 = total > 0 ? (run + seg) / total : 1;
      run += seg;
      const Vec3 tan = p1 - p0;
      const Vec3 s0 = side(p0, tan) * (l->WidthAt(t0) * 0.5f), s1 = side(p1, tan) * (l->WidthAt(t1) * 0.5f);
      const Color c0 = l->startColor + (l->endColor - l->startColor) * t0;
      const Color c1 = l->startColor + (l->endColor - l->startColor) * t1;
      quad(p0 - s0, p0 + s0, p1 + s1, p1 - s1, c0, c1, t0, t1);
    }
    batch(first, &l->material, l->material.mainTexture.get(), FxBlend::Alpha);
  }

  const float now = Time::time();
  for (TrailRenderer* tr : w.trails.items()) {
    // Called before the layer test, so a trail that this camera does not show is still brought up
    // to the current time.
    tr->Sample(now);
    const int n = tr->positionCount();
    if (n < 2 || !Visible(tr->object(), mask)) continue;
    const int first = static_cast<int>(fxVerts.size());
    for (int i = 0; i + 1 < n; ++i) {
      const Vec3 p0 = tr->GetPosition(i), p1 = tr->GetPosition(i + 1);
      // Age 0 at the head (start), 1 at the oldest point (end).
      const float a0 = Mathf::Clamp01((now - tr->GetPointTime(i)) / tr->time);
      // Age as a share of the trail's lifetime, clamped to 0..1: a point 0.5 s old in a trail
      // lasting 2 s gets 0.25. Width, colour and the texture's u all follow it.
      const float a1 = Mathf::Clamp01((now - tr->GetPointTime(i + 1)) / tr->time);
      const Vec3 tan = p1 - p0;
      const float w0 = tr->startWidth + (tr->endWidth - tr->startWidth) * a0;
      const float w1 = tr->startWidth + (tr->endWidth - tr->startWidth) * a1;
      const Vec3 s0 = side(p0, tan) * (w0 * 0.5f), s1 = side(p1, tan) * (w1 * 0.5f);
      const Color c0 = tr->startColor + (tr->endColor - tr->startColor) * a0;
      const Color c1 = tr->startColor + (tr->endColor - tr->startColor) * a1;
      quad(p0 - s0, p0 + s0, p1 + s1, p1 - s1, c0, c1, a0, a1);
    }
    batch(first, &tr->material, tr->material.mainTexture.get(), FxBlend::Additive);
  }

  for (ParticleSystem* ps : w.particles.items()) {
    if (!Visible(ps->object(), mask)) continue;
    const int first = static_cast<int>(fxVerts.size());
    const bool stretch = ps->stretch;
    ps->ForEachAlive([&](const ParticleSystem::View& v) {
      const float h = v.size * 0.5f;
      Vec3 right = camRight * h, up = camUp * h;
      // A particle that hardly moves has no usable direction, so below 0.01 m/s it stays an
      // ordinary camera-facing quad.
      if (stretch && glm::dot(v.velocity, v.velocity) > 1e-4f) {
        const Vec3 along = V3::Normalized(v.velocity);
        // The half-length grows by 0.02 m for each m/s: a 0.1 m spark at 3 m/s reaches 0.05 + 0.06
        // = 0.11 m each way.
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
    batch(first, nullptr, kDot, ps->additive ? FxBlend::Additive : FxBlend::Alpha);
  }
}

// Draws the batches from `from` up to but not including `to`. The vertices must be uploaded, and
// the grade, fog and sampler uniforms of the effects program set, before the first call. Batches
// blend in the order they were built, without sorting.
void Renderer::Impl::DrawEffects(const Mat4& viewProj, int from, int to, RenderStats& stats) {
  if (from >= to) return;
  glUseProgram(fx);
  glUniformMatrix4fv(F.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  glBindVertexArray(fxVao);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Effects are tested against the depth of the surfaces but do not write their own, so one
  // transparent quad does not cut holes into those drawn after it.
  glDepthMask(GL_FALSE);
  glActiveTexture(GL_TEXTURE0);
  for (int i = from; i < to; ++i) {
    const FxBatch& b = fxBatches[static_cast<std::size_t>(i)];
    const Color tint = b.material ? b.material->color : Colors::White;
    const Vec3 e = b.material && b.material->emission ? Vec3(b.material->emissionColor) : Vec3(0);
    glUniform4fv(F.tint, 1, &tint[0]);
    glUniform3fv(F.emission, 1, &e[0]);
    glUniform4fv(F.uvST, 1, &b.uvST[0]);
    glUniform1i(F.blend, static_cast<int>(b.blend));
    switch (b.blend) {
      case FxBlend::Alpha: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
      case FxBlend::Additive: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
      // Source times destination: the shader's colour scales what is already in the picture.
      case FxBlend::Multiply: glBlendFunc(GL_DST_COLOR, GL_ZERO); break;
    }
    // Decals lie on their surfaces: pull them toward the camera so they win the depth test.
    if (b.blend == FxBlend::Multiply) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1.0f, -2.0f);
    }
    glBindTexture(GL_TEXTURE_2D, TextureFor(b.texture));
    glDrawArrays(GL_TRIANGLES, b.first, b.count);
    if (b.blend == FxBlend::Multiply) glDisable(GL_POLYGON_OFFSET_FILL);
    ++stats.drawCalls;
    stats.triangles += b.count / 3;
  }
  // Opened again for the drawing that follows, and because a depth clear does nothing while the
  // mask is closed.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Draws one camera into its part of the target. The order is opaque surfaces, sky, decals,
// transparent surfaces and then the other effects, because the later ones blend over what is
// already there. It expects the frame's look, the sun and the shadow map to be ready.
void Renderer::Impl::DrawCamera(RenderWorld& w, Camera& cam, int vx, int vy, int vw, int vh, RenderStats& stats) {
  const RenderEnvironment& env = w.environment;
  const RenderLook& look = *frame.look;
  glViewport(vx, vy, vw, vh);
  // The viewport does not limit glClear, but the scissor does. Without it a camera covering half
  // the screen would wipe the other half too.
  glEnable(GL_SCISSOR_TEST);
  glScissor(vx, vy, vw, vh);
  const float aspect = static_cast<float>(vw) / static_cast<float>(std::max(vh, 1));
  const Mat4 view = cam.worldToCameraMatrix();
  const Mat4 proj = cam.projectionMatrix(aspect);
  const Mat4 viewProj = proj * view;
  const Vec3 camPos = cam.transform().position();

  glDepthMask(GL_TRUE);
  switch (cam.clearFlags) {
    // Colour is not cleared here, because the sky later covers the pixels that no opaque surface
    // took.
    case CameraClearFlags::Skybox: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClearFlags::SolidColor:
      glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClearFlags::Nothing: break;
  }
  // Gather what this camera sees.
  Frustum fr;
  fr.From(viewProj);
  opaque.clear();
  transparent.clear();
  // Stands in for renderers without a material. It is static because the items keep a pointer to
  // it.
  static const Material kWhite;
  for (const MeshRenderer* r : w.meshes.items()) {
    if (!r->mesh || !Visible(r->object(), cam.cullingMask)) continue;
    const Mat4 model = r->transform().localToWorldMatrix();
    const MeshBounds& b = r->mesh->bounds();
    const Vec3 wc = Vec3(model * Vec4(b.center(), 1));
    const float sx = glm::length(Vec3(model[0])), sy = glm::length(Vec3(model[1])), sz = glm::length(Vec3(model[2]));
    const float rr = glm::length(b.extents()) * std::max({sx, sy, sz});
    if (!fr.Sphere(wc, rr)) continue;
    const Material* m = r->materialAt(0);
    if (!m) m = &kWhite;
    DrawItem item{r, m, model, V3::SqrMagnitude(wc - camPos), 0, ResolveSurface(*m, r->object()),
                  glm::determinant(Mat3(model)) < 0};
    // Transparent items keep key 0. They are sorted by distance alone and drawn without grouping,
    // so no hash is needed.
    if (m->transparent) {
      transparent.push_back(item);
      continue;
    }
    uint32_t h = LookHash(*m, item.surface, item.mirrored, r->receiveShadows);
    // Meshes of several parts are drawn one by one.
    if (r->mesh->subMeshCount() != 1) h = Mix32(h, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r)));
    // The mesh id fills the high 32 bits and the look the low 32, so sorting gathers equal meshes
    // first and equal looks within them. Id 5 with hash 9 gives 0x0000000500000009.
    item.key = static_cast<uint64_t>(r->mesh->id()) << 32 | h;
    opaque.push_back(item);
  }
  // Runs of one mesh and look sort together; within a run, nearest first so the depth test spares
  // work behind.
  std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.key != b.key ? a.key < b.key : a.distance < b.distance;
  });
  // Farthest first, since blending is right only when what lies behind is already in the picture.
  std::sort(transparent.begin(), transparent.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
  // One upload holds both lists, the opaque one first. Transparent item i therefore has instance
  // opaque.size() + i, the offset passed to DrawItems below. Both lists must be in their final
  // order by now.
  instances.clear();
  for (const DrawItem& it : opaque) instances.push_back(it.model);
  for (const DrawItem& it : transparent) instances.push_back(it.model);
  UploadInstances();

  // Built before the surfaces are drawn; decals go on right after the opaque ones.
  BuildEffects(w, cam, fr, stats);
  if (!fxBatches.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, fxVbo);
    const std::size_t bytes = fxVerts.size() * sizeof(FxVertex);
    if (bytes > fxCapacity) fxCapacity = std::max(bytes, fxCapacity * 2);
    // A fresh store, as for the instances: a second camera can refill the buffer while the first
    // one's draws are still pending.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fxCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), fxVerts.data());
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glUseProgram(lit);
  litCommon.Set(frame, screenW, screenH);
  glUniformMatrix4fv(L.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  glUniformMatrix4fv(L.lightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
  // The shadow sampler is of another type than the two colour samplers, and GL refuses a draw in
  // which different types share a unit. That is why each gets its own, and why the shadow map is
  // bound even in frames without shadows.
  glUniform1i(L.tex, 0);
  glUniform1i(L.shadow, 1);
  glUniform1i(L.surface, 2);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  glUniform1f(L.shadowStrength, sun ? Mathf::Clamp01(sun->shadowStrength) : 0);
  glUniform1f(L.shadowBias, sun ? sun->shadowBias : 0);
  glUniform1f(L.shadowTexel, shadowTexel);
  glUniform1f(L.shadowSoft, Mathf::Clamp(look.shadowSoftness, 0.0f, 4.0f));
  const Vec3 lightDir = -frame.sunDir;
  glUniform3fv(L.lightDir, 1, &lightDir[0]);
  glUniform3fv(L.lightColor, 1, &frame.sunColor[0]);
  glUniform3fv(L.ambientSky, 1, &frame.ambientSky[0]);
  glUniform3fv(L.ambientGround, 1, &frame.ambientGround[0]);
  glUniform3fv(L.camPos, 1, &camPos[0]);
  glUniform1i(L.fogOn, env.fog ? 1 : 0);
  glUniform2f(L.fogRange, env.fogStartDistance, env.fogEndDistance);
  glUniform1f(L.detail, Mathf::Clamp01(look.detailStrength));
  glUniform1f(L.contact, Mathf::Clamp01(look.contactShadow));
  glUniform1f(L.groundY, look.groundHeight);
  {
    // Lamps whose light reaches into view, nearest first, up to the shader's limit.
    nearLamps.clear();
    for (const PointLight* p : w.pointLights.items()) {
      const Vec3 at = p->transform().position();
      // Lamps without strength or reach are left out. The shader divides by the squared range, so
      // a range of 0 must not get through.
      if (p->intensity <= 0 || p->range <= 0 || !fr.Sphere(at, p->range)) continue;
      nearLamps.emplace_back(V3::SqrMagnitude(at - camPos), p);
    }
    const std::size_t n = std::min<std::size_t>(nearLamps.size(), PointLight::kMaxPointLights);
    // Orders only the n nearest lamps at the front and leaves the rest unsorted, which is all the
    // loop below reads.
    std::partial_sort(nearLamps.begin(), nearLamps.begin() + static_cast<std::ptrdiff_t>(n), nearLamps.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    Vec4 pos[PointLight::kMaxPointLights];
    Vec3 colour[PointLight::kMaxPointLights];
    for (std::size_t i = 0; i < n; ++i) {
      const PointLight* p = nearLamps[i].second;
      pos[i] = Vec4(p->transform().position(), p->range);
      colour[i] = Vec3(p->color.r, p->color.g, p->color.b) * p->intensity;
    }
    // Sent even when it is 0, since the program would otherwise keep the lamps of the camera drawn
    // before.
    glUniform1i(L.pointCount, static_cast<GLint>(n));
    if (n > 0) {
      glUniform4fv(L.pointPos, static_cast<GLsizei>(n), &pos[0][0]);
      glUniform3fv(L.pointColor, static_cast<GLsizei>(n), &colour[0][0]);
    }
  }
  DrawItems(opaque, 0, true, stats);
  // DrawRun may have left the mirrored winding in force after its last run.
  glFrontFace(GL_CW);

  // The sky goes in after the opaque surfaces, only where they left the far plane.
  if (cam.clearFlags == CameraClearFlags::Skybox) {
    glEnable(GL_DEPTH_TEST);
    // The sky's depth equals the cleared value exactly, so a plain less-than test would reject all
    // of it.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky);
    skyCommon.Set(frame, screenW, screenH);
    const Mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(S.invViewProj, 1, GL_FALSE, &inv[0][0]);
    glUniform3fv(S.zenith, 1, &frame.zenith[0]);
    glUniform3fv(S.horizon, 1, &frame.horizon[0]);
    const float disc = Mathf::Clamp(look.sunDiscSize, 0.0f, 10.0f);
    // The setting is a diameter, so half of it gives the angle from the centre: 0.9 degrees
    // becomes cos(0.45 degrees), about 0.99997. A cosine cannot reach 2, which is how the shader
    // knows to draw no disc.
    glUniform1f(S.sunCos, disc > 0 && sun ? std::cos(disc * 0.5f * kDeg2Rad) : 2.0f);
    glUniform1i(S.noise, 0);
    glUniform1f(S.cloudCover, Mathf::Clamp01(look.cloudCover));
    glUniform1f(S.cloudScale, std::max(look.cloudScale, 0.001f));
    // Wrapped so the offset keeps its precision over a long session.
    const Vec2 drift = look.cloudWind * Time::time();
    // Keeps the fraction only: after 300 s a wind of 0.004 has drifted 1.2, which wraps to 0.2. On
    // a repeating texture whole tiles make no difference.
    const Vec2 offset(Mathf::Repeat(drift.x, 1.0f), Mathf::Repeat(drift.y, 1.0f));
    glUniform2fv(S.cloudOffset, 1, &offset[0]);
    glUniform3fv(S.cloudLit, 1, &look.cloudLit[0]);
    glUniform3fv(S.cloudShade, 1, &look.cloudShade[0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(&Surfaces::SkyNoise()));
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
  }


  // Uniforms stay with their program, so setting them once here serves both DrawEffects calls,
  // even though the lit program may run in between.
  glUseProgram(fx);
  fxCommon.Set(frame, screenW, screenH);
  glUniform1i(F.tex, 0);
  glUniform3fv(F.camPos, 1, &camPos[0]);
  glUniform1i(F.fogOn, env.fog ? 1 : 0);
  glUniform2f(F.fogRange, env.fogStartDistance, env.fogEndDistance);
  DrawEffects(viewProj, 0, decalBatches, stats);

  if (!transparent.empty()) {
    glUseProgram(lit);
    // The sky and the effects switch culling and blending off, so both are set again. The lit
    // program's uniforms still hold from the opaque pass.
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces are hidden by opaque ones but do not hide each other, since their depth
    // is not written.
    glDepthMask(GL_FALSE);
    DrawItems(transparent, opaque.size(), false, stats);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glFrontFace(GL_CW);

  DrawEffects(viewProj, decalBatches, static_cast<int>(fxBatches.size()), stats);
  // Left on, the scissor would also clip the next clear and the final blit.
  glDisable(GL_SCISSOR_TEST);
}

// Makes no GL call, so a renderer can be constructed before there is a context. GPU objects start
// with Init.
Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Only withdraws the shared pointer. The GL objects are released by Shutdown, which must be called
// while the context still exists.
Renderer::~Renderer() {
  if (g_instance == this) g_instance = nullptr;
}

Renderer* EngineServices::renderer() const { return g_instance; }

// Publishes the instance only after everything was built, so EngineServices::renderer() does not
// hand out a half-made renderer.
bool Renderer::Init(std::string* error) {
  if (!impl_->Init(error)) return false;
  g_instance = this;
  return true;
}

void Renderer::Shutdown() {
  impl_->Shutdown();
  if (g_instance == this) g_instance = nullptr;
}

// Never below 1: GL reports 0 for a window without multisampling, and that counts as one sample
// per pixel.
int Renderer::samples() const { return impl_->samples > 1 ? impl_->samples : 1; }

void Renderer::OnSceneUnloading(Scene&) {
  // Generated meshes die with the scene; their GPU copies go at the next Render.
}

// Draws one frame of the current scene. The picture has Screen's size; when the window's differs,
// it is drawn off-screen and stretched at the end. Without a scene, or a scene without a
// RenderWorld, the result is plain black.
void Renderer::Render(int windowWidth, int windowHeight) {
  Impl& im = *impl_;
  stats_ = {};
  stats_.samples = samples();
  im.released.clear();
  Mesh::TakeReleased(im.released);
  for (uint32_t id : im.released) {
    auto it = im.meshes.find(id);
    // A released mesh that was never drawn has no GPU copy to delete.
    if (it == im.meshes.end()) continue;
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    im.meshes.erase(it);
  }

  // At least one pixel each way, so a size of zero cannot lead to a division by zero or an empty
  // target.
  const int sw = std::max(Screen::width(), 1), sh = std::max(Screen::height(), 1);
  const bool scaled = sw != windowWidth || sh != windowHeight;
  if (scaled) im.EnsureSceneTarget(sw, sh);
  const GLuint target = scaled ? im.sceneFbo : 0;
  im.screenW = sw;
  im.screenH = sh;

  Scene* scene = SceneManager::current() ? SceneManager::current() : Scene::Current();
  RenderWorld* w = scene ? detail::SceneAccess::Find<RenderWorld>(*scene) : nullptr;

  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, sw, sh);
  // Clearing obeys both the scissor and the depth mask, so both are reset before the glClear
  // below.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  Color bg = Colors::Black;
  if (w) {
    // The order matters: ResolveLook takes the sun's direction and colour from what FindSun
    // stored.
    im.FindSun(*w);
    im.ResolveLook(w->environment);
    bg = Color(im.frame.fog, 1);
  }
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (w) {
    // Sorts a copy of the list. The RenderList must keep its own order, because each component
    // remembers its index there and removal depends on it.
    im.cameras.clear();
    for (Camera* c : w->cameras.items()) im.cameras.push_back(c);
    // Few cameras: an insertion sort keeps equal depths in order without a scratch buffer.
    for (std::size_t i = 1; i < im.cameras.size(); ++i)
      for (std::size_t j = i; j > 0 && im.cameras[j]->depth < im.cameras[j - 1]->depth; --j)
        std::swap(im.cameras[j], im.cameras[j - 1]);
    Camera* focus = Camera::main();
    // Without a main camera the shadow map is centred on the lowest-depth one. With no camera at
    // all focus stays null and ShadowPass returns at once.
    if (!focus && !im.cameras.empty()) focus = im.cameras.front();
    im.ShadowPass(*w, focus);
    // ShadowPass may have left its own framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    for (Camera* c : im.cameras) {
      // The rect's shares become whole pixels: x = 0.5 of 1280 starts at 640. A part that rounds
      // to no width or height is skipped below.
      const int vx = static_cast<int>(std::lround(c->rect.x * static_cast<float>(sw)));
      const int vy = static_cast<int>(std::lround(c->rect.y * static_cast<float>(sh)));
      const int vw = static_cast<int>(std::lround(c->rect.z * static_cast<float>(sw)));
      const int vh = static_cast<int>(std::lround(c->rect.w * static_cast<float>(sh)));
      if (vw <= 0 || vh <= 0) continue;
      im.DrawCamera(*w, *c, vx, vy, vw, vh, stats_);
    }
  }

  if (scaled) {
    GLuint from = im.sceneFbo;
    if (im.resolveFbo) {
      // A multisampled picture is resolved at its own size before it is scaled.
      glBindFramebuffer(GL_READ_FRAMEBUFFER, im.sceneFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, im.resolveFbo);
      // Resolving samples needs source and destination rectangles of the same size, so this step
      // cannot scale as well.
      glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      from = im.resolveFbo;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Stretches the picture over the whole window with linear filtering. The aspect is not kept if
    // the two shapes differ.
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  // Leaves neutral state for whatever draws into the window next: its framebuffer and full
  // viewport, no program or vertex array, and depth test and culling off.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindVertexArray(0);
  glUseProgram(0);
  glViewport(0, 0, windowWidth, windowHeight);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
}

// Copies the window's back buffer into rgba as top-down rows with four bytes a pixel. Call it
// after Render and before the buffers are swapped, since a swap leaves the back buffer undefined.
// Sizes of zero or less return false and leave rgba untouched.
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
  // Swaps rows from the outside in and stops at the middle. With 5 rows, 0 and 4 trade places,
  // then 1 and 3, and row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = &rgba[static_cast<std::size_t>(y) * row];
    uint8_t* b = &rgba[static_cast<std::size_t>(height - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  // Blending leaves arbitrary alpha in the back buffer, which would show as see-through patches in
  // a saved image.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

}  // namespace gh
