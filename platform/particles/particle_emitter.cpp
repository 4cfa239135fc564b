/*
 * Simulates the particles of one emitter on the CPU and gathers the live ones of a scene for
 * drawing. Restart clears the particles and reseeds the random numbers; each OnFrame then ages and
 * moves what is alive before it emits the burst and the steady rate through Emit and Spawn.
 * Prepare must have set room_ and reserved storage before anything is emitted, because Emit drops
 * what does not fit. CollectParticleSources runs over the enabled emitters and turns each
 * non-empty one into a source with a centre, a count and a padded box.
 */
#include "platform/particles/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/math/mathf.h"
#include "platform/math/trig.h"
#include "platform/path/number_text.h"
#include "platform/render/render_codecs.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/type_registry.h"

namespace platform {

void ParticleEmitter::Describe(TypeBuilder<ParticleEmitter>& t) {
  t.Field("maxParticles", &ParticleEmitter::maxParticles)
      .Range(1, 10000)
      .Help("Room made once when created; emission beyond it is dropped.");
  t.Field("duration", &ParticleEmitter::duration).Help("Seconds of the steady rate.");
  t.Field("loop", &ParticleEmitter::loop).Help("Emit at the rate for ever.");
  t.Field("burst", &ParticleEmitter::burst)
      .Range(0, 10000)
      .Help("Particles emitted at once on every restart.");
  t.Field("rate", &ParticleEmitter::rate).Range(0, 100000).Help("Particles per second.");
  t.Field("lifetimeMin", &ParticleEmitter::lifetimeMin).Group("Life").Help("Seconds.");
  t.Field("lifetimeMax", &ParticleEmitter::lifetimeMax).Group("Life");
  t.Field("speedMin", &ParticleEmitter::speedMin).Group("Motion").Help("Units per second.");
  t.Field("speedMax", &ParticleEmitter::speedMax).Group("Motion");
  t.Field("gravity", &ParticleEmitter::gravity)
      .Group("Motion")
      .Help("Times 9.81 u/s² downwards; below 0 rises.");
  t.Field("drag", &ParticleEmitter::drag)
      .Group("Motion")
      .Range(0, 100)
      .Help("Fraction of speed lost per second.");
  t.Field("sizeMin", &ParticleEmitter::sizeMin).Group("Look").Help("World units at birth.");
  t.Field("sizeMax", &ParticleEmitter::sizeMax).Group("Look");
  t.Field("endSize", &ParticleEmitter::endSize)
      .Group("Look")
      .Range(0, 100)
      .Help("Size at death as a fraction of the size at birth.");
  t.Field("colors", &ParticleEmitter::colors)
      .Group("Look")
      .Help("Birth colours, one picked at random per particle; none: white.");
  t.Field("endColor", &ParticleEmitter::endColor)
      .Group("Look")
      .Help("Reached at the end of a life; alpha 0 fades out.");
  t.Field("stretch", &ParticleEmitter::stretch)
      .Group("Look")
      .Help("Drawn long along the velocity.");
  t.Field("material", &ParticleEmitter::material).Group("Look");
  t.Field("shape", &ParticleEmitter::shape).Group("Shape");
  t.Field("radius", &ParticleEmitter::radius).Group("Shape").Range(0, 1000);
  t.Field("coneAngle", &ParticleEmitter::coneAngle)
      .Group("Shape")
      .Range(0, 180)
      .Help("Degrees from the object's up.");
  t.Field("boxSize", &ParticleEmitter::boxSize).Group("Shape").Help("In the object's axes.");
  t.Field("seed", &ParticleEmitter::seed).Help("The same seed gives the same particles.");
  t.State("time", &ParticleEmitter::time_);
}

namespace {

constexpr float kGravity = 9.81f;
// The rate's carry sums many frame times; without it 10/s over 60 frames of 1/60 s can come
// to 9.9999 and owe the tenth particle a frame late.
constexpr float kCarrySlack = 1e-4f;
// Likewise the clock, a sum of frame times: 60 frames of 1/60 s may fall short of 1 s.
constexpr float kTimeSlack = 1e-4f;

// The result is false in every case, so a failed check can fill in both texts and return in one
// statement.
bool Refuse(std::string& field, std::string& reason, const char* name, std::string why) {
  field = name;
  reason = std::move(why);
  return false;
}

bool Ordered(const char* minName, float min, const char* maxName, float max, std::string& field,
             std::string& reason) {
  // Equal ends pass and give a fixed value. A NaN on either side fails the comparison and is
  // refused.
  if (min <= max) return true;
  return Refuse(field, reason, maxName,
                std::string(maxName) + " must be at least " + minName + " (" + NumberText(min) +
                    "), found " + NumberText(max));
}

// A unit vector uniform over the sphere.
Vec3 AnyDirection(Random& random) {
  // Slices of equal height cut equal areas from a sphere, so a uniform height with a uniform turn
  // is uniform over the surface. A height of 0.6 leaves a ring of radius 0.8. The max below stops
  // rounding from putting a negative number under the root.
  const float z = random.Range(-1.0f, 1.0f);
  const float phi = random.Range(0.0f, 2 * kPi);
  const float r = std::sqrt(std::max(0.0f, 1 - z * z));
  return {r * Cos(phi), z, r * Sin(phi)};
}

}  // namespace

// Stops at the first failing check and leaves field and reason untouched when all pass. The
// minimums come first, so the Ordered calls at the end also keep the maximums out of the forbidden
// range.
bool ParticleEmitter::Validate(const ParticleEmitter& e, std::string& field, std::string& reason) {
  if (e.maxParticles < 1 || e.maxParticles > 10000)
    return Refuse(field, reason, "maxParticles",
                  "maxParticles must be from 1 to 10000, found " + std::to_string(e.maxParticles));
  // Written as a negated comparison so that NaN is refused too; the checks below do the same.
  if (!(e.lifetimeMin > 0))
    return Refuse(field, reason, "lifetimeMin",
                  "lifetimeMin must be above 0, found " + NumberText(e.lifetimeMin));
  if (!(e.duration >= 0))
    return Refuse(field, reason, "duration",
                  "duration must be 0 or more, found " + NumberText(e.duration));
  if (!(e.speedMin >= 0))
    return Refuse(field, reason, "speedMin",
                  "speedMin must be 0 or more, found " + NumberText(e.speedMin));
  if (!(e.sizeMin >= 0))
    return Refuse(field, reason, "sizeMin",
                  "sizeMin must be 0 or more, found " + NumberText(e.sizeMin));
  return Ordered("lifetimeMin", e.lifetimeMin, "lifetimeMax", e.lifetimeMax, field, reason) &&
         Ordered("speedMin", e.speedMin, "speedMax", e.speedMax, field, reason) &&
         Ordered("sizeMin", e.sizeMin, "sizeMax", e.sizeMax, field, reason);
}

void ParticleEmitter::Prepare(ParticleEmitter& e) {
  // The limit is copied here, so a later change to maxParticles has no effect on Emit until
  // Prepare runs again. With the reserve, push_back in Spawn never has to reallocate.
  e.room_ = std::clamp(e.maxParticles, int32_t{1}, int32_t{10000});
  e.particles_.reserve(static_cast<size_t>(e.room_));
}

void ParticleEmitter::OnCreate() {
  // Emitters made in code never went through a file or a copy.
  if (particles_.capacity() < static_cast<size_t>(std::clamp(maxParticles, 1, 10000)))
    Prepare(*this);
}

void ParticleEmitter::OnEnable() {
  Restart();
}

void ParticleEmitter::Restart() {
  particles_.clear();
  // Going through 32 bits unsigned avoids sign extension: a seed of -1 becomes 4294967295.
  random_.Seed(static_cast<uint64_t>(static_cast<uint32_t>(seed)));
  time_ = 0;
  carry_ = 0;
  // Only marks the burst. The particles appear in the next OnFrame, so Restart itself spawns
  // nothing.
  burstDue_ = true;
}

bool ParticleEmitter::IsEmitting() const {
  return loop || time_ + kTimeSlack < duration;
}

void ParticleEmitter::OnFrame() {
  const float dt = FrameTime();
  const Vec3 fall = Vec3::Down() * (gravity * kGravity * dt);
  // Drag 2 over a frame of 0.1 s keeps 0.8 of the speed. The floor at 0 stops a long frame with
  // high drag from reversing the flight.
  const float keep = std::max(0.0f, 1 - drag * dt);
  // The index moves on only for survivors. After a removal the same slot holds the former last
  // particle, which still needs its update this frame.
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // Order does not matter to additive quads; swapping keeps removal free of moves.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    // Velocity changes before position, so the move uses this frame's new speed. Drag also scales
    // the gravity just added.
    p.velocity = (p.velocity + fall) * keep;
    p.position += p.velocity * dt;
    ++i;
  }

  // Stands outside the IsEmitting test, so an emitter with duration 0 still gives its burst.
  // Coming first, the burst also takes free room ahead of the steady rate.
  if (burstDue_) {
    burstDue_ = false;
    Emit(burst);
  }
  if (IsEmitting() && rate > 0) {
    // Only the part of the frame inside the duration emits.
    const float span = loop ? dt : std::min(dt, duration - time_);
    // Fractions wait for later frames: a rate of 90 at 1/60 s adds 1.5, which emits 1 and carries
    // 0.5, and the next frame reaches 2 and emits 2.
    carry_ += rate * span;
    const float whole = std::floor(carry_ + kCarrySlack);
    // May leave the carry slightly below zero when the slack rounded up, so the early particle is
    // paid back. Particles that Emit drops are subtracted as well and do not pile up.
    carry_ -= whole;
    Emit(static_cast<int32_t>(whole));
  }
  // Advanced last, so the emission test and span above measure from the start of the frame.
  time_ += dt;
}

void ParticleEmitter::Emit(int32_t n) {
  const int32_t left = room_ - static_cast<int32_t>(particles_.size());
  n = std::min(n, left);
  for (int32_t i = 0; i < n; ++i)
    Spawn();
}

// The draws form one sequence from the seed, so adding, removing or reordering any of them changes
// the particles that follow.
void ParticleEmitter::Spawn() {
  const Node& node = GetNode();
  Vec3 offset;  // in the object's axes
  Vec3 direction = Vec3::Up();
  switch (shape) {
    case EmitterShape::kPoint:
      direction = AnyDirection(random_);
      break;
    case EmitterShape::kSphere:
      // One direction serves both place and flight, so particles leave straight out from the
      // centre.
      direction = AnyDirection(random_);
      // Cube root: uniform through the ball, not crowded at its centre.
      offset = direction * (radius * platform::Cbrt(random_.Value()));
      break;
    case EmitterShape::kBox:
      // Braces fix the evaluation order from left to right, which keeps the three draws repeatable
      // across compilers.
      offset = {boxSize.x * (random_.Value() - 0.5f), boxSize.y * (random_.Value() - 0.5f),
                boxSize.z * (random_.Value() - 0.5f)};
      break;
    case EmitterShape::kCone: {
      // A base disc of `radius`, directions uniform over the cap within coneAngle of up.
      const float r = radius * std::sqrt(random_.Value());
      const float around = random_.Range(0.0f, 2 * kPi);
      offset = {r * Cos(around), 0, r * Sin(around)};
      // The cosine is drawn uniformly, not the angle, which would crowd the axis. A coneAngle of
      // 60 gives cosines from 0.5 to 1, and 0 sends everything straight up.
      const float cosMax = Cos(coneAngle * kDeg2Rad);
      const float cosT = random_.Range(cosMax, 1.0f);
      const float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
      const float phi = random_.Range(0.0f, 2 * kPi);
      direction = {sinT * Cos(phi), cosT, sinT * Sin(phi)};
      break;
    }
  }
  Particle p;
  // The node is read only at birth. OnFrame never looks at it again, so moving the object leaves
  // live particles on their own paths.
  p.position = node.Position() + node.TransformDirection(offset);
  p.velocity = node.TransformDirection(direction) * random_.Range(speedMin, speedMax);
  // The floor keeps ColorOf and SizeOf from dividing by zero if the fields were set without
  // Validate.
  p.lifetime = std::max(1e-4f, random_.Range(lifetimeMin, lifetimeMax));
  p.size = random_.Range(sizeMin, sizeMax);
  p.rotation = random_.Range(0.0f, 360.0f);
  p.color = colors.empty()
                ? ColorRGBA::White()
                : colors[static_cast<size_t>(random_.Below(static_cast<int32_t>(colors.size())))];
  particles_.push_back(p);
}

ColorRGBA ParticleEmitter::ColorOf(const Particle& p) const {
  return Lerp(p.color, endColor, p.age / p.lifetime);
}

float ParticleEmitter::SizeOf(const Particle& p) const {
  // With endSize 0.5, a particle halfway through its life has 0.75 of its birth size.
  return p.size * Lerp(1.0f, endSize, p.age / p.lifetime);
}

void CollectParticleSources(const Scene& scene, std::vector<ParticleEmitter*>& emitters,
                            std::vector<ParticleSource>& out) {
  out.clear();
  emitters.clear();
  // The cast is unchecked and relies on the kEmitters list holding nothing but ParticleEmitter
  // objects.
  for (Behaviour* b : scene.ListedInSceneOrder(SceneList::kEmitters))
    emitters.push_back(static_cast<ParticleEmitter*>(b));
  for (const ParticleEmitter* e : emitters) {
    // Skipping empty emitters is also what makes front() and the division by the count below
    // valid.
    if (!e->ActiveAndEnabled() || e->GetObject().PendingDestroy() || e->Particles().empty())
      continue;
    Vec3 sum;
    MeshBounds box;
    // Starts at a real particle, since a box begun at zero would stretch to the world origin.
    box.min = box.max = e->Particles().front().position;
    box.empty = false;
    float reach = 0;
    for (const Particle& p : e->Particles()) {
      sum += p.position;
      box.min = {std::min(box.min.x, p.position.x), std::min(box.min.y, p.position.y),
                 std::min(box.min.z, p.position.z)};
      box.max = {std::max(box.max.x, p.position.x), std::max(box.max.y, p.position.y),
                 std::max(box.max.z, p.position.z)};
      // A quad's corner lies within half its size times the square root of 2 of its centre; a
      // streak reaches half its travel further along the flight.
      float r = 0.70711f * e->SizeOf(p);
      if (e->stretch) r += 0.5f * p.velocity.Length() * ParticleEmitter::kStretchSeconds;
      reach = std::max(reach, r);
    }
    // The largest reach pads all sides, so the box may be loose but covers every quad, whichever
    // particle lies at its edge.
    const Vec3 pad = {reach, reach, reach};
    box.min = box.min - pad;
    box.max = box.max + pad;
    out.push_back({e, e->material, sum * (1.0f / static_cast<float>(e->Particles().size())),
                   static_cast<uint32_t>(e->Particles().size()), box, e->stretch});
  }
}

void RegisterParticleBehaviours(TypeRegistry& types) {
  types.Register<ParticleEmitter>();
}

}  // namespace platform
