#version 330 core
#include "frame.glsl"
#include "wind.glsl"

uniform float _Blend;  // 0: a clean road; towards 1 worn, dirty and darker

in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vWind;
// "_Color", "_HColor" and "_SColor", per instance (mesh.vert).
flat in vec4 vMainColor;
flat in vec4 vHighColor;
flat in vec4 vShadowColor;
out vec4 fragColor;

void main() {
  vec3 n = gl_FrontFacing ? vNormal : -vNormal;
  vec3 c = ToonRamp(n, vMainColor.rgb, vHighColor.rgb, vShadowColor.rgb) * vColor.rgb;
  // Blotches of grime and darker cracks, in world space so they stay put along the road.
  // A clean road skips the noise: the whole frame takes the same branch.
  if (_Blend > 0.0) {
    float blotch = Fbm(vWorld.xz * 0.45);
    float crack = 1.0 - smoothstep(0.0, 0.06, abs(ValueNoise(vWorld.xz * 1.7) - 0.5));
    vec3 dirty = c * vec3(0.5, 0.45, 0.38);
    float amount = clamp(_Blend * (0.55 + 0.9 * blotch) + _Blend * 0.5 * crack, 0.0, 1.0);
    c = mix(c, dirty, amount);
  }
  c *= AmbientTint();
  fragColor = vec4(ApplyFog(c, vWorld), vMainColor.a > 0.0 ? vMainColor.a : 1.0);
  if (_WINDDEBUGVIEW_ON > 0.5) fragColor.rgb = WindDebugColor(vWind);
}
