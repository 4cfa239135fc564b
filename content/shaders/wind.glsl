// The wind every swaying surface shares, from the shader globals the level's EnvironmentManager
// publishes. Include after frame.glsl (it needs the time and the noise).
//
// A material says how it sways with its float _Wind: 0 not at all, 1 a trunk (bends with the
// base wind, more the higher above its object's origin), 2 leaves (the trunk's bend at their
// height plus the micro wind's flutter), 3 grass (bends like a trunk, faster, and sinks into the
// ground towards GrassRenderDist from the camera).
uniform float WindPower;
uniform float WindSpeed;
uniform float WindBurstsPower;
uniform float WindBurstsSpeed;
uniform float WindBurstsScale;
uniform float MicroPower;
uniform float MicroSpeed;
uniform float MicroFrequency;
uniform float GrassRenderDist;
uniform float _WINDDEBUGVIEW_ON;  // 1 while the keyword is enabled

const vec3 kWindDirection = vec3(0.94, 0.0, 0.34);

// Gusts: a world-space noise drifting downwind, 1 where calm and up to 1 + the bursts' power
// inside a gust; it multiplies the base wind.
float WindBursts(vec3 world) {
  vec2 p = world.xz / max(WindBurstsScale, 0.01) -
           kWindDirection.xz * (uCameraPos.w * WindBurstsSpeed / max(WindBurstsScale, 0.01));
  return 1.0 + WindBurstsPower * ValueNoise(p);
}

// The wind's strength at a point: what the debug view shows.
float WindStrength(vec3 world) {
  return WindPower * WindBursts(world);
}

// Grass shrinks away between 80% and all of the render distance (no distance set: none shows).
float GrassFade(vec3 world) {
  if (GrassRenderDist <= 0.0) return 0.0;
  float d = distance(world.xz, uCameraPos.xz);
  return 1.0 - smoothstep(GrassRenderDist * 0.8, GrassRenderDist, d);
}

// How far a vertex moves: `kind` is the material's _Wind, `pivot` its object's origin in world
// space, `world` the vertex before the wind.
vec3 WindOffset(float kind, vec3 world, vec3 pivot) {
  if (kind < 0.5) return vec3(0.0);
  float t = uCameraPos.w;
  // Each object sways in its own time.
  float phase = dot(pivot.xz, vec2(0.37, 0.61));
  float strength = WindStrength(pivot);
  float height = max(world.y - pivot.y, 0.0);
  if (kind > 2.5) {
    float lean = 0.55 + 0.45 * sin(t * WindSpeed * 2.6 + phase + dot(world.xz, vec2(0.8, 0.5)));
    vec3 bent = kWindDirection * (strength * 0.08 * height * lean);
    float fade = GrassFade(world);
    return bent * fade - vec3(0.0, height * (1.0 - fade), 0.0);
  }
  // Trunks lean downwind and back; leaves ride the trunk's bend at their own height.
  float lean = 0.5 + 0.5 * sin(t * WindSpeed + phase);
  if (kind > 1.5) height = max(world.y - pivot.y, 0.0) + 2.0;
  vec3 offset = kWindDirection * (strength * 0.012 * height * height * lean);
  if (kind > 1.5) {
    float flutter = sin(t * MicroSpeed * 6.2832 + dot(world, vec3(MicroFrequency)));
    offset += vec3(0.3, 1.0, 0.2) * (MicroPower * 0.25 * flutter);
  }
  return offset;
}

// The debug view: calm blue through green to a strong red, over the base wind's range with its
// strongest gusts (0 to 5 times up to 11).
vec3 WindDebugColor(float strength) {
  float k = clamp(strength / 15.0, 0.0, 1.0);
  return k < 0.5 ? mix(vec3(0.1, 0.2, 0.9), vec3(0.1, 0.9, 0.2), k * 2.0)
                 : mix(vec3(0.1, 0.9, 0.2), vec3(0.95, 0.15, 0.1), k * 2.0 - 1.0);
}
