#version 430 core
// How much of a mask is marked: one value per texel, its red channel held to 0..1, written to
// diffSum at row * resolution + column; the mean of the entries is the marked share. Its C++
// twin, which the CPU device runs, is game/effects/lawn/coverage_kernel.cpp: change both.
#pragma kernel CSMain

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(std430) buffer diffSum {
  float values[];
};
uniform float resolution;
layout(r32f) uniform image2D Input;

void CSMain() {
  ivec2 id = ivec2(gl_GlobalInvocationID.xy);
  ivec2 size = imageSize(Input);
  if (id.x >= size.x || id.y >= size.y) return;
  int i = id.y * int(resolution) + id.x;
  if (i < 0 || i >= values.length()) return;
  values[i] = clamp(imageLoad(Input, id).r, 0.0, 1.0);
}
