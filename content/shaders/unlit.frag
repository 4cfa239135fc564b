#version 330 core
#include "frame.glsl"

in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vMainColor;  // "_Color", per instance (mesh.vert)
out vec4 fragColor;

void main() {
  vec4 c = vMainColor * vColor;
  fragColor = vec4(ApplyFog(c.rgb, vWorld), c.a);
}
