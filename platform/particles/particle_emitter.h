#pragma once
// A particle emitter on a scene object: bursts and a steady rate of small camera-facing quads that
// fly, fall and fade. Its simulation is headless and seeded, so a run gives the same particles
// every time; the window's renderer draws what Particles() holds with the emitter's material.
// Switching its object off and on again restarts it from the beginning.
//
// Where they leave: point and sphere throw particles outwards in every direction; box and cone
// along the object's up (the cone within coneAngle of it). The burst leaves on the first frame
// after a restart, from where the object stands by then: a pool places an effect only after
// switching it on.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/math/color.h"
#include "platform/math/vec3.h"
#include "platform/random/random.h"
#include "platform/render/draw_list.h"
#include "platform/render/material.h"
#include "platform/scene/describe.h"
#include "platform/scene/enum_names.h"

namespace platform {

class TypeRegistry;

enum class EmitterShape : int32_t { kPoint, kSphere, kBox, kCone };
template <>
struct EnumNames<EmitterShape> {
  static constexpr std::pair<EmitterShape, const char*> kNames[] = {
      {EmitterShape::kPoint, "point"},
      {EmitterShape::kSphere, "sphere"},
      {EmitterShape::kBox, "box"},
      {EmitterShape::kCone, "cone"}};
};

struct Particle {
  Vec3 position;  // world space
  Vec3 velocity;  // world units per second
  float age = 0;
  float lifetime = 1;
  float size = 0.1f;   // world units, at birth
  float rotation = 0;  // degrees about the view axis
  ColorRGBA color;     // at birth; the renderer fades it towards endColor over its life
};

class ParticleEmitter : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "ParticleEmitter";
  // Seconds of travel a stretched particle's streak covers, as drawn.
  static constexpr float kStretchSeconds = 0.06f;
  ParticleEmitter() { ListIn(SceneList::kEmitters); }
  static void Describe(TypeBuilder<ParticleEmitter>& t);
  static bool Validate(const ParticleEmitter& e, std::string& field, std::string& reason);

  // The particles' room, made when the emitter is read or copied (pooled effects are inactive
  // until played, and playing one must not allocate).
  static void Prepare(ParticleEmitter& e);
  void OnCreate() override;
  void OnEnable() override;  // restarts: no particles, time 0, the burst again
  void OnFrame() override;

  // Starts over as if just switched on.
  void Restart();
  // Emits n particles now from where the object stands (within the room left).
  void Emit(int32_t n);

  const std::vector<Particle>& Particles() const { return particles_; }
  // The room made when created.
  int32_t Room() const { return room_; }
  // Seconds since the last restart.
  float Time() const { return time_; }
  bool IsEmitting() const;
  // The colour and size a particle is drawn with now (over its life, towards end colour and size).
  ColorRGBA ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;

  // Set in the scene.
  int32_t maxParticles = 64;  // room made once, when created; never grows
  float duration = 1;         // seconds of the steady rate
  bool loop = false;          // emit at `rate` for ever
  int32_t burst = 0;          // particles emitted at once on every restart
  float rate = 0;             // particles per second while emitting
  float lifetimeMin = 1, lifetimeMax = 1;
  float speedMin = 1, speedMax = 1;
  float sizeMin = 0.1f, sizeMax = 0.1f;
  float endSize = 1;  // size at death as a fraction of the size at birth
  float gravity = 0;  // times 9.81 u/s² downwards
  float drag = 0;     // fraction of speed lost per second
  EmitterShape shape = EmitterShape::kPoint;
  float radius = 0.5f;             // sphere and cone
  float coneAngle = 25;            // degrees from the object's up
  Vec3 boxSize = Vec3::One();      // box, in the object's axes
  std::vector<ColorRGBA> colors;   // a particle's birth colour, picked at random (none: white)
  ColorRGBA endColor{1, 1, 1, 0};  // reached at the end of a life (alpha 0: fades out)
  bool stretch = false;            // drawn long along its velocity (rain streaks)
  Material* material = nullptr;    // drawn with; the "Particle" shader
  int32_t seed = 1;

 private:
  void Spawn();

  std::vector<Particle> particles_;
  Random random_;
  float time_ = 0;
  float carry_ = 0;  // fractional particles owed by the rate
  int32_t room_ = 0;
  bool burstDue_ = false;
};

// The scene's emitters with live particles as the draw list takes them, each with its particles'
// centre, which orders it back to front, and the box their quads cover as drawn. `emitters` is room
// to search in, kept between frames so a steady scene allocates nothing.
void CollectParticleSources(const Scene& scene, std::vector<ParticleEmitter*>& emitters,
                            std::vector<ParticleSource>& out);

// Registers ParticleEmitter with `types`.
void RegisterParticleBehaviours(TypeRegistry& types);

}  // namespace platform
