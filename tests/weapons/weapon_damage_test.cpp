// A weapon's damage values from its damage number, the draws of body and head hits, and the
// bullet spawn offsets.
#include <gtest/gtest.h>

#include <algorithm>

#include "SceneTest.h"
#include "platform/core/Random.h"
#include "weapons/WeaponDamage.h"

namespace gh::test {
namespace {

class WeaponDamageTest : public SceneTest {};

struct DamageCase {
  const char* what;
  int myDamage, added;
  bool explosive;
  float min, body, head;        // the derived values
  float drawLow, drawHigh, headHit;  // what hits do
};

TEST_F(WeaponDamageTest, ValuesAndDrawsFollowTheDamageNumber) {
  const DamageCase cases[] = {
      {"damage 120", 120, 0, false, 30, 54, 120, 30, 54, 120},
      {"damage 120, explosive bullets", 120, 0, true, 30, 54, 120, 60, 108, 240},
      {"damage 120 and a level reward of 20", 120, 20, false, 35, 63, 140, 35, 63, 140},
      {"damage 100", 100, 0, false, 25, 45, 100, 25, 45, 100},
      {"damage 100, explosive bullets", 100, 0, true, 25, 45, 100, 50, 90, 200},
      {"damage 0", 0, 0, true, 0, 0, 0, 0, 0, 0},
  };
  Random::InitState(15);
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto* wdc = scene->CreateObject("Gun")->AddComponent<WeaponDamageController>();
    wdc->MyDamage = c.myDamage;
    Step();  // the first frame derives the values
    if (c.added) wdc->UpdateDamageValue(c.added);
    wdc->isExplosionProjectile = c.explosive;
    EXPECT_EQ(wdc->MyDamage, c.myDamage + c.added);
    EXPECT_FLOAT_EQ(wdc->minDamage, c.min);
    EXPECT_FLOAT_EQ(wdc->maxDamageToBody, c.body);
    EXPECT_FLOAT_EQ(wdc->maxDamage, c.head);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 4000; ++i) {
      const float d = wdc->GetDamage();
      ASSERT_EQ(d, static_cast<float>(static_cast<int>(d))) << "a whole number";
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
    EXPECT_EQ(lo, c.drawLow);
    // The top is reached only on an exact top draw: the highest seen is one below it.
    EXPECT_EQ(hi, c.drawHigh > 0 ? c.drawHigh - 1 : 0);
    EXPECT_EQ(wdc->GetHeadshotDamage(), c.headHit);
  }
}

TEST_F(WeaponDamageTest, BulletOffsetsTakeTheWeaponsHipOffsetAndToggleToTheAim) {
  SceneObject* spawn = scene->CreateObject("SpawnBullet");
  auto* offsets = scene->CreateObject("Offsets")->AddComponent<BulletOffsets>();
  offsets->bullPosObject = &spawn->transform();
  offsets->GetOffsetsFromInventory(0.1f, -0.2f, 0.5f, 0, -0.1f, 0.6f);
  EXPECT_EQ(spawn->transform().localPosition(), Vec3(0.1f, -0.2f, 0.5f)) << "a new weapon starts at the hip";
  offsets->SetOffset();  // IHaveAimOffset was off: to the aim
  EXPECT_EQ(spawn->transform().localPosition(), Vec3(0, -0.1f, 0.6f));
  EXPECT_TRUE(offsets->IHaveAimOffset);
  offsets->SetOffset();
  EXPECT_EQ(spawn->transform().localPosition(), Vec3(0.1f, -0.2f, 0.5f));
  EXPECT_FALSE(offsets->IHaveAimOffset);
}

}  // namespace
}  // namespace gh::test
