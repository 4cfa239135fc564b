#version 330 core
#include "frame.glsl"
#include "wind.glsl"

layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aModel;  // per instance: locations 4 to 7
// Per instance too: the toon colours, main, highlight and shadow (the material's, or a prop's
// own under the world's mood).
layout(location = 8) in vec4 aMainColor;
layout(location = 9) in vec4 aHighColor;
layout(location = 10) in vec4 aShadowColor;
layout(location = 11) in float aMorphWeight;  // per instance: blend shape 0's weight, 0 to 1
// Blend shape 0's offsets, for a mesh of one shape (0 for the others).
layout(location = 12) in vec3 aMorphPosition;
layout(location = 13) in vec3 aMorphNormal;

uniform float _Wind;  // how the material sways (wind.glsl); 0 for most

out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out float vWind;  // the wind's strength here, for the debug view
flat out vec4 vMainColor;
flat out vec4 vHighColor;
flat out vec4 vShadowColor;

void main() {
  vec4 world = aModel * vec4(aPosition + aMorphPosition * aMorphWeight, 1.0);
  world.xyz += WindOffset(_Wind, world.xyz, aModel[3].xyz);
  vWorld = world.xyz;
  vWind = _WINDDEBUGVIEW_ON > 0.5 ? WindStrength(world.xyz) : 0.0;
  // The inverse transpose keeps normals upright under a non-uniform scale; its direction is the
  // cofactor matrix's, turned by the determinant's sign (the length goes: shaders normalise), at
  // three cross products a vertex instead of an inverse.
  mat3 m = mat3(aModel);
  mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  float side = dot(m[0], cofactor[0]) < 0.0 ? -1.0 : 1.0;
  vNormal = cofactor * (side * (aNormal + aMorphNormal * aMorphWeight));
  vUv = aUv;
  vColor = aColor;
  vMainColor = aMainColor;
  vHighColor = aHighColor;
  vShadowColor = aShadowColor;
  gl_Position = uViewProj * world;
}
