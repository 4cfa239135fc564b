#version 330 core
#include "frame.glsl"

uniform vec4 _Color;

in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;

void main() {
  vec4 c = _Color * vColor;
  fragColor = vec4(ApplyFog(c.rgb, vWorld), c.a);
}
