#version 330 core
#include "frame.glsl"

uniform vec4 _DeepColor;
uniform vec4 _ShalowColor;

in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;

void main() {
  float t = uCameraPos.w;
  vec3 view = normalize(uCameraPos.xyz - vWorld);
  vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
  // Deep looking straight down, shallow towards grazing angles, with a slow rolling wave.
  float facing = clamp(dot(n, view), 0.0, 1.0);
  float wave = sin(vWorld.x * 0.35 + t * 1.3) * sin(vWorld.z * 0.28 - t * 0.9);
  float k = clamp(pow(1.0 - facing, 1.5) + 0.12 * wave, 0.0, 1.0);
  vec3 c = mix(_DeepColor.rgb, _ShalowColor.rgb, k) * AmbientTint();
  fragColor = vec4(ApplyFog(c, vWorld), 1.0);
}
