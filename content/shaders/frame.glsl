// What every scene shader reads: the camera, the light, the fog and the ambient colour, set once
// a frame. Shaders take this file in with an include line.
layout(std140) uniform Frame {
  mat4 uViewProj;
  vec4 uCameraPos;      // xyz; w: time in seconds
  vec4 uLightDir;       // towards the light, unit length
  vec4 uFogColor;
  vec4 uFogParams;      // x: start, y: end (view distance), z: 1 when fog is on
  vec4 uAmbient;
  vec4 uCameraRight;    // scaled by tan(fov / 2) * aspect
  vec4 uCameraUp;       // scaled by tan(fov / 2)
  vec4 uCameraForward;  // unit length
};

float FogAmount(vec3 world) {
  if (uFogParams.z < 0.5) return 0.0;
  float d = distance(world, uCameraPos.xyz);
  return clamp((d - uFogParams.x) / max(uFogParams.y - uFogParams.x, 1e-3), 0.0, 1.0);
}

vec3 ApplyFog(vec3 c, vec3 world) {
  return mix(c, uFogColor.rgb, FogAmount(world));
}

// A mid-grey ambient (0.5) leaves the designed colours as they are; darker dims, tinted tints.
vec3 AmbientTint() {
  return mix(vec3(1.0), 2.0 * uAmbient.rgb, 0.35);
}

float Hash(vec2 p) {
  return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

float ValueNoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), u.x),
             mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

float Fbm(vec2 p) {
  float sum = 0.0;
  float amp = 0.5;
  for (int i = 0; i < 4; ++i) {
    sum += amp * ValueNoise(p);
    p = p * 2.03 + vec2(17.0, 9.0);
    amp *= 0.5;
  }
  return sum;
}

// The toon light ramp: the shadow colour below a threshold, the main colour in the middle, the
// highlight on the side facing the light; narrow smooth steps keep the edges from stair-stepping.
vec3 ToonRamp(vec3 n, vec3 mainColor, vec3 highColor, vec3 shadowColor) {
  float ndl = dot(normalize(n), uLightDir.xyz);
  vec3 c = mix(shadowColor, mainColor, smoothstep(0.05, 0.12, ndl));
  return mix(c, highColor, smoothstep(0.62, 0.68, ndl));
}
