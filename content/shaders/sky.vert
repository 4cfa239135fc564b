#version 330 core
#include "frame.glsl"

out vec2 vNdc;

// One triangle over the whole screen, at the far plane.
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
