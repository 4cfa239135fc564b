#version 330 core
#include "frame.glsl"
#include "wind.glsl"

uniform vec4 _Color;
uniform vec4 _HColor;
uniform vec4 _SColor;

in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vWind;
out vec4 fragColor;

void main() {
  vec3 n = gl_FrontFacing ? vNormal : -vNormal;
  vec3 c = ToonRamp(n, _Color.rgb, _HColor.rgb, _SColor.rgb) * vColor.rgb * AmbientTint();
  fragColor = vec4(ApplyFog(c, vWorld), _Color.a * vColor.a);
  if (_WINDDEBUGVIEW_ON > 0.5) fragColor.rgb = WindDebugColor(vWind);
}
