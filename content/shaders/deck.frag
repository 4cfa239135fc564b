#version 330 core
#include "frame.glsl"

// The cloud deck, drawn at a lower resolution with its colour already weighted by its cover,
// laid over the background where nothing stands in front (the far plane's depth) when there is
// no sky to lay it over itself (sky.frag).
uniform sampler2D uDeck;

in vec2 vNdc;
out vec4 fragColor;

void main() {
  fragColor = texture(uDeck, vNdc * 0.5 + 0.5);
}
