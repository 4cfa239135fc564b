// The emitter's simulation, headless: how many particles leave and when, how they move and die,
// that a restart and a second run replay the same ones, and what a scene file may not give.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/frame_driver.h"
#include "platform/core/node.h"
#include "platform/io/json_util.h"
#include "platform/math/quat.h"
#include "platform/particles/particle_emitter.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_registry.h"
#include "support/alloc_count.h"

namespace {

using platform::ParticleEmitter;

// Steps a scene at a fixed 60 frames per second and reads an emitter's particle list after each
// run, with no drawing. Make creates an object with an emitter and sets its fields while the
// scene's moments are held; the test then steps the driver and compares counts, ages, positions
// and colours with values worked out from the frame time. Tests that need separate scenes pass
// their own driver, the others use the fixture's. EmitterFiles fills the scene from JSON instead,
// and BadEmitterFields expects such loads to fail and to name the field at fault.
class Emitters : public ::testing::Test {
 protected:
  // An emitter whose fields are set before it is created, as a scene file sets them.
  ParticleEmitter& Make(const std::function<void(ParticleEmitter&)>& set,
                        platform_test::FrameDriver& d, const std::string& name = "Fx") {
    // The hold has to come before the behaviour is added and the release after set has run, or the
    // emitter could start with its default fields.
    d.scene.HoldMoments();
    platform::SceneObject& o = d.scene.CreateObject(name);
    auto& e = d.scene.AddBehaviour<ParticleEmitter>(o);
    set(e);
    d.scene.ReleaseMoments();
    return e;
  }
  ParticleEmitter& Make(const std::function<void(ParticleEmitter&)>& set) {
    return Make(set, driver);
  }

  // Frame counts in the tests stand for time at this step: 30 frames are 0.5 s. Changing it shifts
  // nearly all the expected numbers.
  platform_test::FrameDriver driver{1.0 / 60};
};

TEST_F(Emitters, BurstLeavesOnTheFirstFrameWithinTheRoom) {
  struct Case {
    int32_t burst, room, rate;
    int frames;
    size_t expected;
  };
  // The second case cuts a burst of 100 to its room of 20. In the third, 600 per second is 10 a
  // frame, so the burst of 10 and the first frames' output fill all 15 places, and the count then
  // stays there.
  for (const Case& c : {Case{5, 64, 0, 1, 5}, Case{100, 20, 0, 1, 20}, Case{10, 15, 600, 30, 15}}) {
    platform_test::FrameDriver d{1.0 / 60};
    ParticleEmitter& e = Make(
        [&](ParticleEmitter& x) {
          x.burst = c.burst;
          x.maxParticles = c.room;
          x.rate = static_cast<float>(c.rate);
          // At 100 s nothing dies during the run, so the count is purely what has been emitted.
          x.lifetimeMin = x.lifetimeMax = 100;
        },
        d);
    EXPECT_TRUE(e.Particles().empty());  // not before the first frame: the object may yet move
    d.Steps(c.frames);
    EXPECT_EQ(e.Particles().size(), c.expected) << "burst " << c.burst << " room " << c.room;
    // The storage has exactly the room's size from the start, even when only 5 of 64 places are
    // used; SteadyEmissionAllocatesNothing relies on this.
    EXPECT_EQ(e.Particles().capacity(), static_cast<size_t>(c.room));
  }
}

TEST_F(Emitters, RateCarriesFractionsAndStopsAfterTheDuration) {
  struct Case {
    float rate, duration;
    bool loop;
    int frames;
    size_t expected;
  };
  // Expected counts are rate times emitting time, rounded down: 7.5 for 1 s gives 7, for 2 s gives
  // 15. The 120-frame run at rate 10 stays at 10 because emission ended after 1 s. The looping
  // case makes 1.5 per half-second cycle and must carry the half across the restart: four cycles
  // give 6, where dropping it each time would give 4.
  for (const Case& c :
       {Case{10, 1, false, 30, 5}, Case{10, 1, false, 60, 10}, Case{10, 1, false, 120, 10},
        Case{7.5f, 1, false, 60, 7}, Case{7.5f, 2, false, 120, 15}, Case{3, 0.5f, true, 120, 6},
        Case{0.5f, 10, false, 240, 2}}) {
    platform_test::FrameDriver d{1.0 / 60};
    ParticleEmitter& e = Make(
        [&](ParticleEmitter& x) {
          x.rate = c.rate;
          x.duration = c.duration;
          x.loop = c.loop;
          x.maxParticles = 1000;
          x.lifetimeMin = x.lifetimeMax = 100;
        },
        d);
    size_t before = 0;
    for (int f = 0; f < c.frames; ++f) {
      d.Step();
      // A steady rate never bunches: at most one more per frame for rates under 60/s.
      ASSERT_LE(e.Particles().size(), before + 1) << "frame " << f;
      before = e.Particles().size();
    }
    EXPECT_EQ(e.Particles().size(), c.expected)
        << "rate " << c.rate << " for " << c.duration << " s, " << c.frames << " frames";
    // The end is exclusive: with a duration of 1 s, emission is already over after frame 60, while
    // a looping emitter never stops.
    EXPECT_EQ(e.IsEmitting(), c.loop || c.frames < c.duration * 60);
  }
}

TEST_F(Emitters, ParticlesDieAtTheirLifetime) {
  ParticleEmitter& fixed = Make([](ParticleEmitter& x) {
    x.burst = 10;
    x.lifetimeMin = x.lifetimeMax = 0.5f;
  });
  ParticleEmitter& spread = Make([](ParticleEmitter& x) {
    x.burst = 50;
    x.lifetimeMin = 0.25f;
    x.lifetimeMax = 1;
  });
  // The particles are born in this step with age 0, so the ages below count only the steps after
  // it.
  driver.Step();
  ASSERT_EQ(fixed.Particles().size(), 10u);
  ASSERT_EQ(spread.Particles().size(), 50u);
  driver.Steps(28);  // aged 28/60 s
  EXPECT_EQ(fixed.Particles().size(), 10u);
  driver.Steps(2);  // aged 30/60 s: at their lifetime
  EXPECT_EQ(fixed.Particles().size(), 0u);

  size_t before = spread.Particles().size();
  bool shrank = false;
  // These 60 frames take the age from 30/60 to 90/60 s, well past the longest lifetime of 1 s.
  // With no new particles after the burst, the count may only fall.
  for (int f = 0; f < 60; ++f) {
    driver.Step();
    for (const platform::Particle& p : spread.Particles()) {
      // Strictly less: a particle whose age reaches its lifetime is removed in that same step and
      // is never seen in the list.
      ASSERT_LT(p.age, p.lifetime);
      ASSERT_GE(p.lifetime, 0.25f);
      ASSERT_LE(p.lifetime, 1);
    }
    ASSERT_LE(spread.Particles().size(), before);
    shrank = shrank || spread.Particles().size() < before;
    before = spread.Particles().size();
  }
  EXPECT_TRUE(shrank);
  EXPECT_EQ(spread.Particles().size(), 0u);  // all past 1 s
}

TEST_F(Emitters, GravityAndDragActOnVelocityInTheObjectsAxes) {
  // A cone with no spread on an object turned so its up is world +x, moved to (3, 4, 5).
  ParticleEmitter& e = Make([](ParticleEmitter& x) {
    x.burst = 1;
    x.shape = platform::EmitterShape::kCone;
    x.coneAngle = 0;
    x.radius = 0;
    x.speedMin = x.speedMax = 10;
    x.drag = 0.5f;
    x.lifetimeMin = x.lifetimeMax = 100;
  });
  // Moving the object after it is made still counts, because the burst leaves on the first step
  // and takes the object's pose at that time.
  e.GetNode().SetLocalPosition({3, 4, 5});
  e.GetNode().SetLocalRotation(platform::Quat::Euler({0, 0, -90}));
  ASSERT_NEAR(e.GetNode().Up().x, 1, 1e-5f);
  ParticleEmitter& falling = Make([](ParticleEmitter& x) {
    x.burst = 1;
    x.speedMin = x.speedMax = 0;
    x.gravity = 1;
    x.lifetimeMin = x.lifetimeMax = 100;
  });

  driver.Step();
  ASSERT_EQ(e.Particles().size(), 1u);
  // This refers to an element of the emitter's own list, so its birth values have to be checked
  // before the next steps change them.
  const platform::Particle& born = e.Particles()[0];
  EXPECT_NEAR(platform::Distance(born.position, {3, 4, 5}), 0, 1e-5f);
  EXPECT_NEAR(platform::Distance(born.velocity, {10, 0, 0}), 0, 1e-4f);

  driver.Steps(60);
  const platform::Particle& p = e.Particles()[0];
  // Drag is applied once per frame, each step keeping 1 - 0.5/60 of the speed. Sixty steps keep
  // about 0.605, so 10 ends near 6.05. The continuous formula exp(-0.5) would give 6.065 and miss
  // the tolerance.
  const float keep = std::pow(1 - 0.5f / 60, 60.0f);
  EXPECT_NEAR(p.velocity.x, 10 * keep, 1e-3f);
  EXPECT_NEAR(p.velocity.y, 0, 1e-5f);
  EXPECT_GT(p.position.x, 3 + 10 * keep);  // it travelled faster than it ends
  EXPECT_LT(p.position.x, 3 + 10);

  const platform::Particle& q = falling.Particles()[0];
  // Gravity is a factor on 9.81 and acts in the 60 steps after birth, not in the birth step
  // itself. Each step changes the velocity first and then moves by the new velocity, so the fall
  // is 9.81/3600 * 1830, about 4.987, rather than the 4.905 of the exact parabola.
  EXPECT_NEAR(q.velocity.y, -9.81f, 1e-3f);
  EXPECT_NEAR(q.velocity.x, 0, 1e-6f);
  // Explicit steps: the sum of 1..60 frames of speed gain.
  EXPECT_NEAR(q.position.y, -9.81f / 60 / 60 * (60 * 61 / 2), 1e-3f);
}

// Returns a copy, so that a restart or further steps cannot change what is compared later.
std::vector<platform::Particle> Snapshot(const ParticleEmitter& e) {
  return e.Particles();
}

// Compares without a tolerance, since a replay has to make the same draws in the same order. The
// size check comes first because the loop indexes both lists; when it fails, it leaves only this
// helper, not the calling test.
void ExpectSame(const std::vector<platform::Particle>& a,
                const std::vector<platform::Particle>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position) << i;
    EXPECT_EQ(a[i].velocity, b[i].velocity) << i;
    EXPECT_EQ(a[i].lifetime, b[i].lifetime) << i;
    EXPECT_EQ(a[i].size, b[i].size) << i;
    EXPECT_EQ(a[i].color, b[i].color) << i;
    EXPECT_EQ(a[i].age, b[i].age) << i;
  }
}

// Gives speed, size, lifetime and colour a real range, so a difference in the draws shows up in
// the particles. The 2 s duration outlasts the 40 and 50 frame runs, which therefore compare
// emitters still at work, and the room of 200 is never reached there.
void Sparks(ParticleEmitter& x) {
  x.burst = 8;
  x.rate = 30;
  x.duration = 2;
  x.maxParticles = 200;
  x.shape = platform::EmitterShape::kSphere;
  x.radius = 1;
  x.speedMin = 1;
  x.speedMax = 4;
  x.sizeMin = 0.1f;
  x.sizeMax = 0.3f;
  x.lifetimeMin = 0.3f;
  x.lifetimeMax = 0.9f;
  x.gravity = 0.5f;
  x.colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  x.seed = 7;
}

TEST_F(Emitters, SwitchingOffAndOnReplaysTheSameParticles) {
  ParticleEmitter& e = Make(Sparks);
  driver.Steps(40);
  const auto first = Snapshot(e);
  // More than the burst's 8 means the rate has added particles too, so the replay covers both
  // kinds of emission.
  ASSERT_GT(first.size(), 8u);
  const float t = e.Time();

  // Off and on with no step between: the list and the clock must be reset by the switching itself,
  // as the two checks below show before any frame runs.
  e.GetObject().SetActive(false);
  e.GetObject().SetActive(true);
  EXPECT_TRUE(e.Particles().empty());
  EXPECT_EQ(e.Time(), 0);
  driver.Steps(40);
  EXPECT_EQ(e.Time(), t);
  ExpectSame(first, Snapshot(e));
}

TEST_F(Emitters, RunsAreAlikeWhateverElseEmits) {
  // Alone, then after another emitter that draws first every frame: the same particles.
  platform_test::FrameDriver alone{1.0 / 60}, crowded{1.0 / 60};
  ParticleEmitter& a = Make(Sparks, alone);
  Make(
      [](ParticleEmitter& x) {
        // Sparks sets seed 7 itself, so the other seed has to be assigned after it.
        Sparks(x);
        x.seed = 99;
      },
      crowded, "Other");
  ParticleEmitter& b = Make(Sparks, crowded);
  alone.Steps(50);
  crowded.Steps(50);
  ExpectSame(Snapshot(a), Snapshot(b));

  // And the seed matters: another one gives other particles.
  platform_test::FrameDriver reseeded{1.0 / 60};
  ParticleEmitter& c = Make(
      [](ParticleEmitter& x) {
        Sparks(x);
        x.seed = 8;
      },
      reseeded);
  reseeded.Steps(50);
  ASSERT_EQ(c.Particles().size(), a.Particles().size());  // counts do not depend on draws
  EXPECT_NE(c.Particles()[0].position, a.Particles()[0].position);
}

TEST_F(Emitters, SphereAndBoxStayWithinTheirShape) {
  ParticleEmitter& sphere = Make([](ParticleEmitter& x) {
    x.burst = 200;
    x.maxParticles = 200;
    x.shape = platform::EmitterShape::kSphere;
    x.radius = 2;
    x.speedMin = x.speedMax = 1;
  });
  sphere.GetNode().SetLocalPosition({0, 10, 0});
  ParticleEmitter& box = Make([](ParticleEmitter& x) {
    x.burst = 200;
    x.maxParticles = 200;
    x.shape = platform::EmitterShape::kBox;
    x.boxSize = {4, 0, 2};
    x.speedMin = x.speedMax = 1;
  });
  box.GetNode().SetLocalRotation(platform::Quat::Euler({0, 90, 0}));  // x and z swap over
  // A single step, because particles are not moved in the frame they are born. At speed 1, one
  // more frame would shift them by 1/60, far beyond the tolerances below.
  driver.Step();
  float far = 0;
  for (const platform::Particle& p : sphere.Particles()) {
    const platform::Vec3 out = p.position - platform::Vec3{0, 10, 0};
    ASSERT_LE(out.Length(), 2 + 1e-4f);
    far = std::max(far, out.Length());
    // Outwards: along the offset from the centre.
    ASSERT_GT(platform::Dot(out, p.velocity), -1e-5f);
  }
  // Guards against passing trivially: particles all born at the centre would satisfy the limits
  // above.
  EXPECT_GT(far, 1.5f);
  float wideZ = 0;
  for (const platform::Particle& p : box.Particles()) {
    // boxSize holds full extents, so {4, 0, 2} reaches 2 in x and 1 in z from the centre. The
    // quarter turn about y swaps them to 1 in x and 2 in z, and the zero height keeps y at 0.
    ASSERT_LE(std::abs(p.position.x), 1 + 1e-4f);
    ASSERT_LE(std::abs(p.position.z), 2 + 1e-4f);
    ASSERT_NEAR(p.position.y, 0, 1e-5f);
    // A box sends its particles along the object's up, which a turn about y leaves unchanged.
    ASSERT_NEAR(platform::Distance(p.velocity, {0, 1, 0}), 0, 1e-4f);
    wideZ = std::max(wideZ, std::abs(p.position.z));
  }
  EXPECT_GT(wideZ, 1.5f);
}

TEST_F(Emitters, ColourAndSizeGoTowardsTheirEnds) {
  ParticleEmitter& e = Make([](ParticleEmitter& x) {
    x.burst = 1;
    x.lifetimeMin = x.lifetimeMax = 1;
    x.sizeMin = x.sizeMax = 0.4f;
    // A factor on the birth size, not a size of its own: 0.4 ends at 0.2 and is 0.3 halfway, as
    // checked below.
    x.endSize = 0.5f;
    x.colors = {{1, 0, 0, 1}};
    x.endColor = {0, 0, 1, 0};
  });
  driver.Step();
  const platform::Particle& born = e.Particles()[0];
  EXPECT_EQ(e.ColorOf(born), (platform::ColorRGBA{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(e.SizeOf(born), 0.4f);
  // Thirty steps after birth the age is 0.5 s of a 1 s life. Each channel is then midway between
  // its start and end value, alpha included.
  driver.Steps(30);
  const platform::Particle& half = e.Particles()[0];
  EXPECT_NEAR(e.ColorOf(half).r, 0.5f, 1e-4f);
  EXPECT_NEAR(e.ColorOf(half).b, 0.5f, 1e-4f);
  EXPECT_NEAR(e.ColorOf(half).a, 0.5f, 1e-4f);
  EXPECT_NEAR(e.SizeOf(half), 0.3f, 1e-4f);
}

TEST_F(Emitters, SteadyEmissionAllocatesNothing) {
  ParticleEmitter& e = Make([](ParticleEmitter& x) {
    Sparks(x);
    // Sparks lasts 2 s, but the counted run is 10 s, so without looping it would mostly measure an
    // idle emitter.
    x.loop = true;
    x.rate = 400;  // more than the room holds: always full, always replacing
    x.maxParticles = 100;
  });
  // After five frames about 41 of the 100 places are taken: 8 from the burst and 33 from the rate.
  // The counted frames therefore cover filling the list as well as replacing the dead.
  driver.Steps(5);
  const platform::Particle* storage = e.Particles().data();
  testsupport::ResetAllocCounts();
  {
    // The inner block ends the counting before the checks run, so whatever they allocate is not
    // included.
    testsupport::CountingScope counting;
    driver.Steps(600);
  }
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
  EXPECT_EQ(e.Particles().data(), storage);
  EXPECT_GT(e.Particles().size(), 90u);  // it did keep emitting
}

class EmitterFiles : public Emitters {
 protected:
  EmitterFiles() { platform::RegisterParticleBehaviours(types); }
  // Wraps the given fields in a scene of one object with one emitter. Returns false with error
  // filled in, either when the text is not valid JSON or when the loader refuses a value.
  bool Load(const std::string& fields, std::string& error) {
    platform::Json doc;
    const std::string text =
        R"({"format": 1, "objects": [{"name": "Fx", "behaviours": [{"type": "ParticleEmitter", "fields": )" +
        fields + "}]}]}";
    if (!platform::ParseJson(text, doc, error)) return false;
    platform::SceneLoader loader{platform::ContentRoot("."), types};
    return loader.LoadSceneJson(doc, "fx.json", driver.scene, library, error);
  }
  platform::TypeRegistry types;
  platform::TemplateLibrary library;
};

TEST_F(EmitterFiles, AnEmitterLoadsAndRuns) {
  std::string error;
  ASSERT_TRUE(Load(R"({"maxParticles": 30, "burst": 12, "rate": 6, "duration": 0.5,
      "lifetimeMin": 2, "lifetimeMax": 3, "speedMin": 1, "speedMax": 2, "sizeMin": 0.05,
      "sizeMax": 0.1, "endSize": 0, "gravity": -0.2, "drag": 0.1, "shape": "cone",
      "radius": 0.2, "coneAngle": 40, "boxSize": [1, 2, 3], "colors": ["#ff8800", "#ffffff"],
      "endColor": [1, 1, 1, 0], "stretch": true, "seed": 3, "loop": false})",
                   error))
      << error;
  // Load releases no moments itself, so this comes before the first step.
  driver.scene.ReleaseMoments();
  auto* e = driver.scene.FindObject("Fx")->GetBehaviour<ParticleEmitter>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->shape, platform::EmitterShape::kCone);
  ASSERT_EQ(e->colors.size(), 2u);
  EXPECT_TRUE(e->stretch);
  EXPECT_EQ(e->Room(), 30);
  driver.Steps(60);
  // The burst of 12 plus 6 per second for 0.5 s. The run is 1 s long and the shortest lifetime 2
  // s, so none has died, and 15 is below the room of 30.
  EXPECT_EQ(e->Particles().size(), 12u + 3u);
}

// One refused input: name becomes the test's suffix, fields is the JSON given to Load, field is
// the one the error must point to, and reason is a part of its message. For crossed ranges, field
// is the upper bound.
struct BadField {
  const char* name;
  const char* fields;
  const char* field;
  const char* reason;
};

class BadEmitterFields : public EmitterFiles, public ::testing::WithParamInterface<BadField> {};

TEST_P(BadEmitterFields, AreRefusedNamingTheField) {
  const BadField& c = GetParam();
  std::string error;
  ASSERT_FALSE(Load(c.fields, error));
  // The full path and the closing colon pin the error to exactly this field. They also rule out a
  // failure from unparsable JSON, which would make Load return false as well.
  EXPECT_NE(error.find(std::string("fx.json: at /objects/0/behaviours/0/fields/") + c.field + ": "),
            std::string::npos)
      << error;
  EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  // A refused file leaves nothing behind: the object that held the bad behaviour must not remain
  // in the scene.
  EXPECT_EQ(driver.scene.ObjectCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BadEmitterFields,
    ::testing::Values(BadField{"NoRoom", R"({"maxParticles": 0})", "maxParticles",
                               "expected a value from 1 to 10000"},
                      BadField{"TooMuchRoom", R"({"maxParticles": 20000})", "maxParticles",
                               "expected a value from 1 to 10000"},
                      BadField{"ZeroLifetime", R"({"lifetimeMin": 0})", "lifetimeMin",
                               "lifetimeMin must be above 0"},
                      BadField{"LifetimesCrossed", R"({"lifetimeMin": 2, "lifetimeMax": 1})",
                               "lifetimeMax", "lifetimeMax must be at least lifetimeMin"},
                      BadField{"SpeedsCrossed", R"({"speedMin": 3, "speedMax": 1})", "speedMax",
                               "speedMax must be at least speedMin"},
                      BadField{"SizesCrossed", R"({"sizeMin": 0.5, "sizeMax": 0.2})", "sizeMax",
                               "sizeMax must be at least sizeMin"},
                      BadField{"NegativeRate", R"({"rate": -1})", "rate",
                               "expected a value from 0"},
                      BadField{"WideCone", R"({"coneAngle": 270})", "coneAngle",
                               "expected a value from 0 to 180"},
                      BadField{"UnknownShape", R"({"shape": "ring"})", "shape",
                               "expected one of point, sphere, box, cone"},
                      BadField{"TimeIsState", R"({"time": 3})", "time", "is not set in a scene"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
