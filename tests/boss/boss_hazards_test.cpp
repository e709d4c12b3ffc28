// What of the attacks touches the player, in a real Bullet world with a real capsule controller:
// the beam's hit volume and the meteor's hit window.
#include "BossFixture.h"
#include "platform/render/LineRenderer.h"

namespace gh::test {
namespace {

class BossHazardsTest : public BossFixture {
 protected:
  // A low beam across where the player stands (x = 0, z = 10), with its hit volume.
  LineCollider* Beam(int beamDamage) {
    SceneObject* o = scene->CreateObject("BeamLine");
    line = o->AddComponent<LineRenderer>();
    line->SetPositions({Vec3(-8, 1.2f, 10), Vec3(8, 0.8f, 10)});
    SceneObject* h = scene->CreateObject("BeamHit");
    h->layer = GameLayer::IgnoreRaycast;
    h->AddComponent<CapsuleCollider>();
    auto* lc = h->AddComponent<LineCollider>();
    lc->lineRenderer = line;
    lc->colliderRadius = 0.6f;
    lc->currentDamage = beamDamage;
    return lc;
  }
  // Walks the player along z at 3 m/s to `z`.
  void WalkTo(float z) {
    for (int f = 0; f < 600 && std::abs(player->transform().position().z - z) > 0.02f; ++f) {
      const float dz = std::clamp(z - player->transform().position().z, -3 * kDt, 3 * kDt);
      cc->Move(Vec3(0, -0.01f, dz));
      Step(1, kDt);
    }
  }
  LineRenderer* line = nullptr;
};

// The aimed burn (1) costs 1 on entry and 1 every physics step inside; a 25-damage beam costs 25
// once per entry however long the player stays, also while the beam's length changes.
TEST_F(BossHazardsTest, TheBurnCostsOnePerStepTheHeavyBeamsOncePerEntry) {
  for (int beamDamage : {1, 25}) {
    SCOPED_TRACE(beamDamage);
    if (beamDamage != 1) {
      TearDown();
      SetUp();
    }
    LineCollider* lc = nullptr;
    Build(Vec3(0, 0.05f, 10), false, [&] { lc = Beam(beamDamage); });
    EXPECT_FALSE(lc->object()->activeSelf()) << "off from its creation";
    // The attack switches it on.
    lc->object()->SetActive(true);
    for (int i = 0; i < 50; ++i) {
      Step(1, 0.02f);  // one physics step a frame
      line->SetPosition(0, Vec3(-8, 1.2f + 0.005f * static_cast<float>(i), 10));  // the beam keeps moving
    }
    EXPECT_NEAR(damage, beamDamage == 1 ? 50 : 25, beamDamage == 1 ? 1 : 0) << "a second inside";
    WalkTo(13);  // off the beam
    const int out = damage;
    Step(30, 0.02f);
    EXPECT_EQ(damage, out) << "nothing while outside";
    WalkTo(10);
    const int in = damage;
    for (int i = 0; i < 50; ++i) Step(1, 0.02f);
    if (beamDamage == 1) {
      EXPECT_NEAR(damage - in, 50, 1) << "every step inside";
    } else {
      EXPECT_EQ(damage, 50) << "once more for the second entry";
    }
    for (const Hurt& h : hits) EXPECT_EQ(h.source, "beam");
  }
}

// Standing still, in or out of the end of a beam that is off, costs nothing.
TEST_F(BossHazardsTest, ASwitchedOffBeamHurtsNobody) {
  LineCollider* lc = nullptr;
  Build(Vec3(0, 0.05f, 10), false, [&] { lc = Beam(25); });
  EXPECT_FALSE(lc->object()->activeSelf()) << "off from its creation";
  Step(60, 0.02f);
  EXPECT_EQ(damage, 0);
}

// A meteor hurts a player entering its blast only in the 0.1 s that open 0.4 s after it lands:
// one standing there all along takes 25 once; one arriving after the window nothing.
TEST_F(BossHazardsTest, AMeteorHurtsOnlyInItsWindow) {
  const struct {
    float arriveAt;  // seconds after landing the player steps in (0: already there)
    int damage;
  } cases[] = {{0, 25}, {0.2f, 25}, {0.7f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arriveAt);
    if (&c != cases) {
      TearDown();
      SetUp();
    }
    Build(Vec3(c.arriveAt > 0 ? 8.0f : 0.0f, 0.05f, 10));
    EffectSound* meteor = boss->meteorites[0];
    meteor->object()->transform().SetPosition(Vec3(0, 0, 10));
    meteor->object()->SetActive(true);
    const float landed = Time::time();
    bool moved = c.arriveAt == 0;
    for (int f = 0; f < 90; ++f) {
      if (!moved && Time::time() - landed >= c.arriveAt) {
        player->transform().SetPosition(Vec3(0, 0.05f, 10));
        moved = true;
      }
      Step(1, 0.02f);
    }
    EXPECT_EQ(damage, c.damage);
    for (const Hurt& h : hits) {
      EXPECT_EQ(h.source, "meteor");
      EXPECT_GE(h.t - landed, EffectSound::kWindowDelay - 0.001f);
      EXPECT_LE(h.t - landed, EffectSound::kWindowDelay + EffectSound::kWindowLength + 0.021f);
    }
  }
}

// The sky fall: warning marks within 20 m of where the player stood, each meteor landing on its
// mark 2 s after it was shown, wherever the player has gone since.
TEST_F(BossHazardsTest, MeteorsLandOnTheirMarksTwoSecondsLater) {
  Build(Vec3(0, 0.05f, 10));
  ToFirstWindUp();
  const Vec3 stood = player->transform().position();
  boss->StopAllSequences();
  boss->StartSequence(boss->SkyFall());
  player->transform().SetPosition(Vec3(30, 0.05f, 30));
  std::vector<Vec3> marks;
  for (SceneObject* m : boss->beforeMeteorites) {
    if (!m->activeSelf()) break;
    marks.push_back(m->transform().position());
  }
  ASSERT_EQ(marks.size(), 1u) << "one mark at once, the next 0.2 s later";
  StepSeconds(2.0f + 0.2f * static_cast<float>(boss->beforeMeteorites.size()), kDt);
  for (std::size_t i = 0; i < boss->beforeMeteorites.size(); ++i) {
    const Vec3 mark = boss->beforeMeteorites[i]->transform().position();
    EXPECT_LE(glm::length(Vec3(mark.x - stood.x, 0, mark.z - stood.z)), 20.01f);
    EXPECT_NEAR(mark.y, 0.05f, 0.01f) << "on the ground";
    const Vec3 landed = boss->meteorites[i]->object()->transform().position();
    EXPECT_LT(glm::length(landed + Vec3(0, 0.05f, 0) - mark), 0.01f);
  }
  // A stun cut that sky fall short, leaving its meteors on: the next one still strikes.
  boss->StopAllSequences();
  player->transform().SetPosition(Vec3(0, 0.05f, 10));
  boss->StartSequence(boss->MeteoritesPositioning(Vec3(0, 0, 10), 0));
  StepSeconds(2.6f, kDt);
  EXPECT_EQ(damage, EffectSound::kDamage);
}

}  // namespace
}  // namespace gh::test
