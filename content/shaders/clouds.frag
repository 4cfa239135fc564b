#version 330 core
#include "frame.glsl"

// One layer of the cloud volume. The layers stack from a quarter of the volume's height below
// its position to a quarter above; each is a slice of the same drifting noise, thinner towards
// the top and bottom of the stack, so together they read as one soft, thick deck.
uniform vec4 _Color;            // the lit tops; alpha scales the whole deck
uniform vec4 _ShadowColor;      // the undersides
uniform float _cloudsPosition;  // the volume's world height
uniform float _cloudsHeight;    // the volume's size
uniform float _Coverage;        // 0 clear sky to 1 overcast
uniform float _Scale;           // noise features per world unit

in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;

void main() {
  // -1 at the bottom of the stack, 1 at the top.
  float h = _cloudsHeight > 0.0 ? (vWorld.y - _cloudsPosition) / (_cloudsHeight * 0.25) : 0.0;
  h = clamp(h, -1.0, 1.0);
  // Thick in the middle of the stack: a layer needs denser noise the further it is out.
  float need = mix(1.0 - _Coverage, 1.0, h * h);
  // The deck thins out with distance before the layers' far edges show.
  float far = 1.0 - smoothstep(220.0, 300.0, distance(vWorld.xz, uCameraPos.xz));
  // Most of a layer is clear sky: the noise's octaves come one at a time, and a fragment stops as
  // soon as what is left of them cannot reach the density it needs (the same sums as Fbm, so
  // what is drawn is the same). The noise is below 1 - 0.5^4 everywhere.
  if (far <= 0.0 || need >= 0.9375) discard;
  float t = uCameraPos.w;
  vec2 p = vWorld.xz * _Scale + vec2(t * 0.004, t * 0.0015) + h * 0.15;
  float n = 0.0;
  float amp = 0.5;
  for (int i = 0; i < 4; ++i) {
    n += amp * ValueNoise(p);
    p = p * 2.03 + vec2(17.0, 9.0);
    amp *= 0.5;
    // The octaves still to come add less than amp + amp / 2 + ... + 0.0625.
    if (n + 2.0 * amp - 0.0625 <= need) discard;
  }
  float density = smoothstep(need, need + 0.12, n);
  vec3 c = mix(_ShadowColor.rgb, _Color.rgb, h * 0.5 + 0.5) * AmbientTint();
  // The deck is seen low over the horizon, far off: under the ground's full fog it would vanish,
  // so it takes a lighter share.
  float fog = FogAmount(vWorld) * 0.5;
  float a = density * _Color.a * (1.0 - fog) * far;
  if (a < 0.003) discard;
  fragColor = vec4(mix(c, uFogColor.rgb, fog), a);
}
