#version 450
// Leaf cards of the procedural crowns: the standard surface, with a normal
// that is no longer the card's flat one. Each card bulges a little from its
// middle to its edges (its place in its 2 × 2 atlas cell tells where the
// pixel lies on the card) and loses its corners, the leaves of the picture
// stand out of it by their brightness (a bump from how the colour changes
// from texel to texel), and the cards deep inside the crown see less of the
// sky. These leaves carry no normal or occlusion map: that code is left out.
#define PBR_NORMAL_MAP 0
#define PBR_OCCLUSION_MAP 0
#define ENGINE_PACKED_VARYINGS 1
#include "engine_pbr.glsl"

layout(location = 0, component = 3) in float v_crown;

const float BULGE = 0.5;     // tilt of the normal at a card's edge (tangent of the angle)
const float RELIEF = 6.0;    // tilt per change of brightness from one atlas texel to the next
const float ATLAS = 1024.0;  // texels across the leaf atlas

void main() {
  PbrInput p = pbr_input_standard();
  vec3 N = p.N;
  vec3 dpx = dFdx(v_world_pos), dpy = dFdy(v_world_pos);
  vec2 uv = varying_uv();
  vec2 dux = dFdx(uv), duy = dFdy(uv);
  // World directions in which u and v grow on this card.
  vec3 r1 = cross(dpy, N), r2 = cross(N, dpx);
  vec3 T = r1 * dux.x + r2 * duy.x;
  vec3 B = r1 * dux.y + r2 * duy.y;
  float tl = length(T), bl = length(B);
  float det_uv = dux.x * duy.y - dux.y * duy.x;
  if (tl > 0.0 && bl > 0.0 && abs(det_uv) > 1e-14) {
    T /= tl;
    B /= bl;
    vec2 d = fract(uv * 2.0) * 2.0 - 1.0;  // −1…1 across the card
    // The brightness's change per texel along u and v, from its change
    // between neighbouring pixels.
    float h = sqrt(max(dot(p.base_color.rgb, vec3(0.2126, 0.7152, 0.0722)), 0.0));
    vec2 dh = vec2(dFdx(h), dFdy(h));
    vec2 per_uv = vec2(duy.y * dh.x - dux.y * dh.y, dux.x * dh.y - duy.x * dh.x) / det_uv;
    vec2 slope = clamp(per_uv / ATLAS * RELIEF, vec2(-0.6), vec2(0.6));
    N = normalize(N + (BULGE * d.x - slope.x) * T + (BULGE * d.y - slope.y) * B);
    // The card's corners go, along a line made ragged by the leaves'
    // brightness: no straight card edge shows against the sky.
    if (length(d) + 0.6 * (0.32 - h) > 1.02) p.base_color.a = 0.0;
  }
  p.N = N;
  // A bent normal meets the view at grazing angles far more often than the
  // card does: rougher, the sky's sheen does not turn the crown's edge grey.
  p.roughness = max(p.roughness, 0.9);
  p.occlusion *= mix(0.55, 1.0, smoothstep(0.2, 0.95, v_crown));
  out_color = pbr_finish(p);
}
