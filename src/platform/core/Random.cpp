/*
 * Every random draw comes from one shared four-word state, which InitState fills from a seed and
 * NextU32 advances by one step. The integer, float, vector and rotation helpers all reduce to
 * NextU32, so the number and order of calls decide every later result. PerlinNoise stands apart:
 * it reads only the constant table, so it neither depends on the seed nor uses up a draw.
 */
#include "platform/core/Random.h"

namespace gh {
namespace {
// xoshiro128** seeded through splitmix64.
uint32_t s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x12345678u};
// k must stay within 1 to 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit value.
inline uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

const uint8_t kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask lets callers add offsets freely: 255 + 255 + 1 = 511 reads entry 255.
inline int P(int i) { return kPerm[i & 255]; }
// Runs from 0 to 1 with zero slope at both ends, so neighbouring cells join without a crease;
// Fade(0.5) is 0.5.
inline float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
inline float Grad(int h, float x, float y) {
  switch (h & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}
}  // namespace

void Random::InitState(uint64_t seed) {
  uint64_t z = seed;
  for (auto& w : s) {
    z += 0x9E3779B97F4A7C15ull;
    uint64_t x = z;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    w = static_cast<uint32_t>((x ^ (x >> 31)) >> 16);
  }
  // An all-zero state would stay zero through every xor, shift and rotate, and NextU32 would
  // return 0 forever.
  if ((s[0] | s[1] | s[2] | s[3]) == 0) s[0] = 1;
}

uint32_t Random::NextU32() {
  uint32_t result = Rotl(s[1] * 5, 7) * 9;
  // Saved before s[1] changes below; the step needs the old value.
  uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

int Random::Range(int min, int max) {
  // This path consumes no draw, so the sequence does not advance.
  if (max <= min) return min;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Scales by the high half of the product: for 0 to 6, a draw of 0x80000000 gives 3.
  return static_cast<int>(min + static_cast<int64_t>((static_cast<uint64_t>(NextU32()) * span) >> 32));
}

// Keeps 24 bits, which a float holds exactly.
float Random::value() { return static_cast<float>(NextU32() >> 8) / static_cast<float>(0xFFFFFF); }

float Random::Range(float min, float max) { return min + (max - min) * value(); }

Vec3 Random::insideUnitSphere() {
  // Retries until the point falls inside, so the number of draws used varies.
  for (;;) {
    Vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vec2 Random::insideUnitCircle() {
  for (;;) {
    Vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vec3 Random::onUnitSphere() {
  for (;;) {
    Vec3 p = insideUnitSphere();
    float l = glm::length(p);
    // Near-zero vectors are redrawn, since dividing by their length would be unstable.
    if (l > 1e-3f) return p / l;
  }
}

Quat Random::rotation() {
  float u1 = value(), u2 = value() * 2 * kPi, u3 = value() * 2 * kPi;
  float a = std::sqrt(1 - u1), b = std::sqrt(u1);
  return glm::normalize(Quat(a * std::cos(u2), a * std::sin(u2), b * std::sin(u3), b * std::cos(u3)));
}

float Random::PerlinNoise(float x, float y) {
  float fx = std::floor(x), fy = std::floor(y);
  // The mask repeats the pattern every 256 units and handles negatives: x = -0.25 gives cell 255,
  // offset 0.75.
  int xi = static_cast<int>(fx) & 255, yi = static_cast<int>(fy) & 255;
  x -= fx;
  y -= fy;
  float u = Fade(x), v = Fade(y);
  int aa = P(P(xi) + yi), ab = P(P(xi) + yi + 1), ba = P(P(xi + 1) + yi), bb = P(P(xi + 1) + yi + 1);
  float l1 = Mathf::LerpUnclamped(Grad(aa, x, y), Grad(ba, x - 1, y), u);
  float l2 = Mathf::LerpUnclamped(Grad(ab, x, y - 1), Grad(bb, x - 1, y - 1), u);
  float n = Mathf::LerpUnclamped(l1, l2, v);  // within about [-1, 1]
  return Mathf::Clamp01((n + 1.0f) * 0.5f);
}

}  // namespace gh
