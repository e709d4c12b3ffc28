// The thin render components: state and registration with their scene's RenderWorld.
#include <algorithm>

#include "platform/core/SceneInternal.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/TrailRenderer.h"

namespace gh {

// ---- MeshRenderer

MeshRenderer::MeshRenderer(PrimitiveType type, Color c) : mesh(Mesh::Builtin(type)) {
  materials.push_back(Material::Create(c));
}

// Slot 0 is filled on demand, so the caller can use the reference without a null check. The list
// grows only when it is empty; a null slot 0 is replaced in place and later slots keep their
// materials.
Material& MeshRenderer::material() {
  if (materials.empty() || !materials[0]) {
    if (materials.empty()) materials.emplace_back();
    materials[0] = Material::Create(Colors::White);
  }
  return *materials[0];
}

// Unlike material(), creates nothing. A slot that is out of range or null falls back to slot 0,
// and the result is null when that is missing too.
const Material* MeshRenderer::materialAt(int slot) const {
  if (slot >= 0 && slot < static_cast<int>(materials.size()) && materials[static_cast<std::size_t>(slot)])
    return materials[static_cast<std::size_t>(slot)].get();
  return !materials.empty() ? materials[0].get() : nullptr;
}

RenderWorld& Scene::renderWorld() { return MakeService<RenderWorld>(); }

// While the scene is still building, its components can't be counted yet, so the reservation is
// left to OnSceneBuilt().
RenderWorld::RenderWorld(Scene& scene) : scene_(&scene) {
  if (!scene.building()) OnSceneBuilt();
}

namespace {
// Sizes the list from the number of T components found in the scene; the vector of pointers is
// needed only for its count.
template <class T>
void ReserveAll(const Scene& scene, RenderList<T>& list) {
  std::vector<T*> all;
  scene.FindAll<T>(all, true);
  list.Reserve(all.size());
}
}  // namespace

void RenderWorld::OnSceneBuilt() {
  const Scene& s = *scene_;
  ReserveAll(s, meshes);
  ReserveAll(s, cameras);
  ReserveAll(s, lights);
  ReserveAll(s, pointLights);
  ReserveAll(s, lines);
  ReserveAll(s, trails);
  ReserveAll(s, particles);
}

// The list is handed a raw pointer, so each Add needs its matching Remove in OnDisable() before
// the component goes away.
void MeshRenderer::OnEnable() { scene().renderWorld().meshes.Add(this); }
void MeshRenderer::OnDisable() { scene().renderWorld().meshes.Remove(this); }

// ---- Camera

Camera* Camera::main() {
  Scene* s = Scene::Current();
  RenderWorld* w = s ? detail::SceneAccess::Find<RenderWorld>(*s) : nullptr;
  if (!w) return nullptr;
  Camera* best = nullptr;
  // The list is unordered; take the lowest depth so the answer does not depend on enable order.
  for (Camera* c : w->cameras.items())
    if (c->object()->CompareTag("MainCamera") && (!best || c->depth < best->depth)) best = c;
  return best;
}

// The floor on the rect's size keeps a zero-height rect from dividing by zero. On a 1920x1080
// screen, a rect of width 0.5 and height 1 gives 960 / 1080, about 0.89.
float Camera::aspect() const {
  const float w = static_cast<float>(Screen::width()) * std::max(rect.z, 1e-4f);
  const float h = static_cast<float>(Screen::height()) * std::max(rect.w, 1e-4f);
  return w / h;
}

Mat4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  // Built from position and rotation only, so the transform's scale doesn't distort the view.
  const Mat4 camToWorld = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
  // The mirror comes after the inverse: a point 5 units ahead is at z = +5 in camera space and
  // ends at -5.
  return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(camToWorld);
}

Mat4 Camera::projectionMatrix() const { return projectionMatrix(aspect()); }
Mat4 Camera::projectionMatrix(float aspectRatio) const {
  // Out-of-range settings are clamped here and the fields stay as set. Near 0.3 with far 0.1, for
  // instance, draws with far at about 0.3003, so the depth range never collapses.
  const float fov = Mathf::Clamp(fieldOfView, 1.0f, 179.0f);
  const float n = std::max(nearClipPlane, 1e-4f);
  const float f = std::max(farClipPlane, n * 1.001f);
  return glm::perspective(fov * kDeg2Rad, aspectRatio, n, f);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  const Vec4 clip = projectionMatrix() * worldToCameraMatrix() * Vec4(world, 1);
  // clip.w is the distance along the view axis, so it is zero for points in the camera's own
  // plane. Behind the camera it is negative, which mirrors x and y; check z before using them.
  const float w = std::fabs(clip.w) < 1e-12f ? 1e-12f : clip.w;
  const float distance = glm::dot(world - transform().position(), transform().forward());
  return Vec3((clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, distance);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Vec3 v = WorldToViewportPoint(world);
  const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  return Vec3((rect.x + v.x * rect.z) * sw, (rect.y + v.y * rect.w) * sh, v.z);
}

// At distance z the view reaches tanHalf * z above and below its centre. With a 90 degree field of
// view, viewport y = 1 and z = 10 land 10 units up. The clamp must match projectionMatrix(), or
// this stops being the inverse of WorldToViewportPoint().
Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
  const float tanHalf = std::tan(Mathf::Clamp(fieldOfView, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
  const float y = (viewport.y * 2 - 1) * tanHalf * viewport.z;
  const float x = (viewport.x * 2 - 1) * tanHalf * aspect() * viewport.z;
  return transform().position() + transform().rotation() * Vec3(x, y, viewport.z);
}

// Undoes the rect before the projection: on a 1920 wide screen with rect x and width both 0.5,
// pixel 1440 becomes (0.75 - 0.5) / 0.5 = 0.5.
Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  return ViewportToWorldPoint(Vec3((screen.x / sw - rect.x) / std::max(rect.z, 1e-4f),
                                   (screen.y / sh - rect.y) / std::max(rect.w, 1e-4f), screen.z));
}

bool Camera::IsInView(Vec3 world) const {
  const Vec3 v = WorldToViewportPoint(world);
  // The depth test also rejects points behind the camera, whose mirrored x and y can still fall
  // within 0..1.
  return v.z >= nearClipPlane && v.z <= farClipPlane && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

void Camera::OnEnable() { scene().renderWorld().cameras.Add(this); }
void Camera::OnDisable() { scene().renderWorld().cameras.Remove(this); }

// ---- Light

void Light::OnEnable() { scene().renderWorld().lights.Add(this); }
void Light::OnDisable() { scene().renderWorld().lights.Remove(this); }
void PointLight::OnEnable() { scene().renderWorld().pointLights.Add(this); }
void PointLight::OnDisable() { scene().renderWorld().pointLights.Remove(this); }

// ---- LineRenderer

void LineRenderer::SetPositionCount(int count) { positions_.resize(static_cast<std::size_t>(std::max(count, 0)), Vec3(0)); }
// Never grows the line: an index outside the current count is ignored, so call SetPositionCount()
// first.
void LineRenderer::SetPosition(int index, Vec3 p) {
  if (index >= 0 && index < positionCount()) positions_[static_cast<std::size_t>(index)] = p;
}
Vec3 LineRenderer::GetPosition(int index) const {
  return index >= 0 && index < positionCount() ? positions_[static_cast<std::size_t>(index)] : Vec3(0);
}
void LineRenderer::SetPositions(std::initializer_list<Vec3> points) { positions_.assign(points.begin(), points.end()); }
void LineRenderer::SetPositions(const Vec3* points, int count) {
  positions_.assign(points, points + std::max(count, 0));
}
// In local space an index out of range gives the object's own origin, not the world's, because the
// zero from GetPosition() is transformed too.
Vec3 LineRenderer::WorldPosition(int index) const {
  const Vec3 p = GetPosition(index);
  return useWorldSpace ? p : transform().TransformPoint(p);
}

void LineRenderer::OnEnable() { scene().renderWorld().lines.Add(this); }
void LineRenderer::OnDisable() { scene().renderWorld().lines.Remove(this); }

// ---- TrailRenderer

Vec3 TrailRenderer::GetPosition(int index) const {
  if (index < 0 || index >= count_) return Vec3(0);
  // The points form a ring with index 0 the oldest. If it held 4 points, first_ = 3 and index 2
  // would read slot 1.
  return points_[static_cast<std::size_t>((first_ + index) % kMaxPoints)].p;
}
float TrailRenderer::GetPointTime(int index) const {
  if (index < 0 || index >= count_) return 0;
  return points_[static_cast<std::size_t>((first_ + index) % kMaxPoints)].t;
}
void TrailRenderer::AddPosition(Vec3 p, float t) {
  // When the ring is full the oldest point is dropped, and the new one lands in the slot it freed.
  if (count_ == kMaxPoints) {
    first_ = (first_ + 1) % kMaxPoints;
    --count_;
  }
  points_[static_cast<std::size_t>((first_ + count_) % kMaxPoints)] = {p, t};
  ++count_;
}
void TrailRenderer::Sample(float now) {
  // Stops at the first point still young enough, which relies on points being added in time order.
  // This runs before the emitting test so that a trail that has stopped emitting still fades out.
  while (count_ > 0 && now - points_[static_cast<std::size_t>(first_)].t > time) {
    first_ = (first_ + 1) % kMaxPoints;
    --count_;
  }
  if (!emitting) return;
  const Vec3 p = transform().position();
  // The distance is measured from the newest point. An object at rest adds nothing until that
  // point expires, then starts again with a single one.
  if (count_ == 0 || V3::Distance(GetPosition(count_ - 1), p) >= minVertexDistance) AddPosition(p, now);
}

void TrailRenderer::OnEnable() { scene().renderWorld().trails.Add(this); }
void TrailRenderer::OnDisable() { scene().renderWorld().trails.Remove(this); }

}  // namespace gh
