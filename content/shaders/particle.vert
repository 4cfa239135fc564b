#version 330 core
#include "frame.glsl"

layout(location = 0) in vec4 aPosSize;  // per particle: world position, size
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec4 aVelRot;   // velocity, rotation in degrees

uniform int uStretch;         // long along the velocity
uniform float uStretchTime;   // seconds of travel the streak covers

out vec2 vCorner;
out vec4 vColor;
out vec3 vWorld;

const vec2 kCorners[6] = vec2[](vec2(-1, -1), vec2(1, -1), vec2(1, 1),
                                vec2(-1, -1), vec2(1, 1), vec2(-1, 1));

void main() {
  vec2 corner = kCorners[gl_VertexID];
  float halfSize = 0.5 * aPosSize.w;
  vec3 fwd = uCameraForward.xyz;
  vec3 right = normalize(uCameraRight.xyz);
  vec3 up = normalize(uCameraUp.xyz);
  vec3 offset;
  vec3 v = aVelRot.xyz - dot(aVelRot.xyz, fwd) * fwd;
  float len = length(v);
  if (uStretch != 0 && len > 1e-4) {
    vec3 axis = v / len;
    vec3 side = normalize(cross(fwd, axis));
    offset = side * (corner.x * halfSize) + axis * (corner.y * (halfSize + 0.5 * len * uStretchTime));
  } else {
    float a = radians(aVelRot.w);
    vec2 r = vec2(cos(a) * corner.x - sin(a) * corner.y, sin(a) * corner.x + cos(a) * corner.y);
    offset = (right * r.x + up * r.y) * halfSize;
  }
  vWorld = aPosSize.xyz + offset;
  vCorner = corner;
  vColor = aColor;
  gl_Position = uViewProj * vec4(vWorld, 1.0);
}
