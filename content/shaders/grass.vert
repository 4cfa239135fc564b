#version 330 core
#include "frame.glsl"
#include "wind.glsl"

// The lawn (game/effects/lawn/grass_field.cpp): the bed and its blades. A vertex's colour alpha
// is its height up its blade (0 at the root and on the bed); its uv is its place in the mask
// "_NoGrassTex", where 1 means mown: a mown blade folds down to a stub.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aModel;  // per instance: locations 4 to 7

uniform sampler2D _NoGrassTex;
uniform float _BladeHeight;  // the blades' usual height, for their roots and the stub

out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out float vMown;

void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  float up = aColor.a;
  float mown = smoothstep(0.25, 0.75, textureLod(_NoGrassTex, aUv, 0.0).r);
  // A stub of a fifth of the blade stays; the mown bed shows through.
  world.y -= up * _BladeHeight * 0.8 * mown;
  // The wind bends the standing grass (and only where a level publishes the grass distance).
  if (GrassRenderDist > 0.0) {
    vec3 root = world.xyz - vec3(0.0, up * _BladeHeight, 0.0);
    world.xyz += WindOffset(3.0, world.xyz, root) * (1.0 - mown);
  }
  vWorld = world.xyz;
  vNormal = mat3(aModel) * aNormal;
  vUv = aUv;
  vColor = aColor;
  vMown = mown;
  gl_Position = uViewProj * world;
}
