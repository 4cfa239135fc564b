#version 330 core
#include "frame.glsl"
#include "wind.glsl"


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
  c *= AmbientTint();
  fragColor = vec4(ApplyFog(c, vWorld), vMainColor.a * vColor.a);
  if (_WINDDEBUGVIEW_ON > 0.5) fragColor.rgb = WindDebugColor(vWind);
}
