#version 330 core
#include "frame.glsl"

uniform vec4 _Color;    // tint
uniform float _Additive;

in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
out vec4 fragColor;

void main() {
  float r = length(vCorner);
  if (r > 1.0) discard;
  vec4 c = vColor * _Color;
  c.a *= 1.0 - smoothstep(0.55, 1.0, r);
  float fog = FogAmount(vWorld);
  // Added light fades out in the fog; blended particles take the fog's colour.
  if (_Additive != 0.0) c.a *= 1.0 - fog;
  else c.rgb = mix(c.rgb, uFogColor.rgb, fog);
  fragColor = c;
}
