#version 330 core
#include "frame.glsl"

uniform vec4 _SkyColor;
uniform vec4 _EquatorColor;
uniform vec4 _GroundColor;
uniform vec4 _CloudsLightColor;
uniform vec4 _CloudsShadowColor;
// The cloud deck drawn at a lower resolution, colour already weighted by cover (the renderer's).
uniform sampler2D uDeck;
uniform float uDeckOn;

in vec2 vNdc;
out vec4 fragColor;

void main() {
  vec3 dir = normalize(uCameraForward.xyz + vNdc.x * uCameraRight.xyz + vNdc.y * uCameraUp.xyz);
  float h = dir.y;
  vec3 c = h >= 0.0 ? mix(_EquatorColor.rgb, _SkyColor.rgb, sqrt(smoothstep(0.0, 0.6, h)))
                    : mix(_EquatorColor.rgb, _GroundColor.rgb, smoothstep(0.0, 0.15, -h));
  // A soft band of clouds above the horizon, drifting slowly.
  float around = atan(dir.x, dir.z);
  vec2 q = vec2(around * 5.0 + uCameraPos.w * 0.01, h * 14.0);
  float n = Fbm(q);
  float band = smoothstep(0.02, 0.1, h) * (1.0 - smoothstep(0.22, 0.42, h));
  float cover = smoothstep(0.48, 0.68, n) * band;
  vec3 cloud = mix(_CloudsShadowColor.rgb, _CloudsLightColor.rgb, smoothstep(0.5, 0.8, n));
  c = mix(c, cloud, cover * 0.9);
  // The horizon meets the fogged far ground.
  if (uFogParams.z > 0.5) c = mix(c, uFogColor.rgb, 0.85 * (1.0 - smoothstep(0.0, 0.08, abs(h))));
  if (uDeckOn > 0.5) {
    vec4 deck = texture(uDeck, vNdc * 0.5 + 0.5);
    c = deck.rgb + c * (1.0 - deck.a);
  }
  fragColor = vec4(c, 1.0);
}
