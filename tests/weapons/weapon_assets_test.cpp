// What the weapons add to the platform's libraries: pictures and gunshots.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SceneTest.h"
#include "platform/audio/AudioClip.h"
#include "platform/ui/Sprite.h"
#include "weapons/WeaponAssets.h"

namespace gh::test {
namespace {

// Checks the weapon pictures for size and visible content, and the gunshots for a loud start, a
// quiet end and repeatable samples. Rms supports the second part: it turns a span in seconds into
// sample indexes, cuts the end to the clip's size, and scales 16-bit samples so that full scale is
// 1; an empty span gives 0.
float Rms(const AudioClip& c, float from, float to) {
  std::size_t a = static_cast<std::size_t>(from * static_cast<float>(c.frequency()));
  std::size_t b = std::min(c.data().size(), static_cast<std::size_t>(to * static_cast<float>(c.frequency())));
  double sum = 0;
  for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(c.data()[i]) * c.data()[i];
  return b > a ? static_cast<float>(std::sqrt(sum / static_cast<double>(b - a)) / 32767.0) : 0.0f;
}

class WeaponAssets : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    RegisterWeaponAssets();
    RegisterWeaponAssets();  // a second call changes nothing
  }
};

TEST_F(WeaponAssets, EveryWeaponPictureIsDrawn) {
  int pictures = 0;
  for (std::string_view n : Sprites::Names()) {
    // A result of 0 from rfind at position 0 means the name begins with the prefix.
    if (n.rfind("weapon_", 0) != 0) continue;
    ++pictures;
    const Sprite* s = Sprites::Get(n);
    ASSERT_NE(s, nullptr) << n;
    EXPECT_EQ(s->width, 256) << n;
    EXPECT_EQ(s->height, 96) << n;
    int opaque = 0;
    // Pixels are four bytes each, so starting at 3 reads just the alpha.
    for (std::size_t i = 3; i < s->pixels.size(); i += 4) opaque += s->pixels[i] > 128;
    EXPECT_GT(opaque, 500) << n << " draws a weapon";
  }
  EXPECT_EQ(pictures, 9);
}

TEST_F(WeaponAssets, GunshotsStartLoudAndDie) {
  for (const char* n : {"gunshot_pistol", "gunshot_rifle", "gunshot_smg", "gunshot_shotgun", "gunshot_sniper",
                        "gunshot_silenced"}) {
    SCOPED_TRACE(n);
    const AudioClip* shot = AudioClips::Get(n);
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(shot->peak(), 0.3f);
    EXPECT_LE(shot->peak(), 1.0f);
    // The first 50 milliseconds must be over five times as strong as the last 100.
    EXPECT_GT(Rms(*shot, 0, 0.05f), 5 * Rms(*shot, shot->length() - 0.1f, shot->length()));
    EXPECT_EQ(AudioClips::Synthesize(n)->data(), shot->data()) << "the same samples every time";
  }
  EXPECT_GT(AudioClips::Get("gunshot_sniper")->length(), AudioClips::Get("gunshot_smg")->length()) << "a longer tail";
}

}  // namespace
}  // namespace gh::test
