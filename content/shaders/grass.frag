#version 330 core
#include "frame.glsl"

// Long grass from dark roots (_SColor) through the blade (_Color) to light tips (_HColor); the
// mown lawn in _CutColor with the faint stripes a mower leaves. Lit by the toon ramp's light
// side only: grass blades are thin and lit through.
uniform vec4 _Color;
uniform vec4 _HColor;
uniform vec4 _SColor;
uniform vec4 _CutColor;

in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vMown;
out vec4 fragColor;

void main() {
  float up = vColor.a;
  vec3 blade = mix(_SColor.rgb, _Color.rgb, smoothstep(0.0, 0.55, up));
  blade = mix(blade, _HColor.rgb, smoothstep(0.55, 1.0, up));
  // Patches of lighter and darker grass, so the lawn does not read as a flat sheet.
  float mottle = Fbm(vWorld.xz * 0.35);
  blade *= 0.85 + 0.3 * mottle;
  float stripe = 0.5 + 0.5 * sin(vWorld.x * 2.2);
  vec3 cut = _CutColor.rgb * (0.9 + 0.12 * stripe) * (0.92 + 0.16 * mottle);
  vec3 c = mix(blade * vColor.rgb, cut, vMown);
  vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
  float light = 0.75 + 0.25 * clamp(dot(n, uLightDir.xyz), 0.0, 1.0);
  c *= light * AmbientTint();
  fragColor = vec4(ApplyFog(c, vWorld), 1.0);
}
