#version 450
// Post-process anti-aliasing on the display image: finds the direction of a
// contrasted edge through each pixel, walks along it both ways to its ends,
// and re-samples the pixel across the edge by how far it sits from the
// nearer end (plus a small blend for sub-pixel detail).
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
layout(set = 0, binding = 0) uniform sampler2D src;  // sRGB view: linear values
layout(push_constant) uniform Post {
  vec4 texel;  // xy: 1 / size; z: steps of the edge walk
} pc;

float luma(vec3 c) { return sqrt(dot(c, vec3(0.299, 0.587, 0.114))); }
float luma_at(vec2 uv) { return luma(textureLod(src, uv, 0.0).rgb); }

void main() {
  vec2 t = pc.texel.xy;
  vec3 centre = textureLod(src, v_uv, 0.0).rgb;
  float lm = luma(centre);
  float ln = luma_at(v_uv + vec2(0, -t.y)), ls = luma_at(v_uv + vec2(0, t.y));
  float le = luma_at(v_uv + vec2(t.x, 0)), lw = luma_at(v_uv + vec2(-t.x, 0));
  float lo = min(lm, min(min(ln, ls), min(le, lw)));
  float hi = max(lm, max(max(ln, ls), max(le, lw)));
  float range = hi - lo;
  if (range < max(0.0312, hi * 0.125)) {
    out_color = vec4(centre, 1.0);
    return;
  }
  float lnw = luma_at(v_uv + vec2(-t.x, -t.y)), lne = luma_at(v_uv + vec2(t.x, -t.y));
  float lsw = luma_at(v_uv + vec2(-t.x, t.y)), lse = luma_at(v_uv + vec2(t.x, t.y));
  float edge_h = abs(lnw + lne - 2.0 * ln) + 2.0 * abs(lw + le - 2.0 * lm) + abs(lsw + lse - 2.0 * ls);
  float edge_v = abs(lnw + lsw - 2.0 * lw) + 2.0 * abs(ln + ls - 2.0 * lm) + abs(lne + lse - 2.0 * le);
  bool horizontal = edge_h >= edge_v;
  float l1 = horizontal ? ln : lw, l2 = horizontal ? ls : le;
  float g1 = abs(l1 - lm), g2 = abs(l2 - lm);
  float step_len = horizontal ? t.y : t.x;
  float local;
  if (g1 >= g2) {
    step_len = -step_len;
    local = 0.5 * (l1 + lm);
  } else {
    local = 0.5 * (l2 + lm);
  }
  float gradient = 0.25 * max(g1, g2);
  vec2 uv = v_uv;
  if (horizontal) uv.y += 0.5 * step_len; else uv.x += 0.5 * step_len;
  vec2 along = horizontal ? vec2(t.x, 0.0) : vec2(0.0, t.y);
  vec2 a = uv - along, b = uv + along;
  float ea = luma_at(a) - local, eb = luma_at(b) - local;
  bool done_a = abs(ea) >= gradient, done_b = abs(eb) >= gradient;
  const float quality[8] = float[](1.0, 1.5, 2.0, 2.0, 2.0, 4.0, 8.0, 8.0);
  for (int i = 0; i < 8 && !(done_a && done_b); ++i) {
    if (!done_a) { a -= along * quality[i]; ea = luma_at(a) - local; done_a = abs(ea) >= gradient; }
    if (!done_b) { b += along * quality[i]; eb = luma_at(b) - local; done_b = abs(eb) >= gradient; }
  }
  float da = horizontal ? v_uv.x - a.x : v_uv.y - a.y;
  float db = horizontal ? b.x - v_uv.x : b.y - v_uv.y;
  bool a_nearer = da < db;
  float span = da + db;
  bool centre_below = lm - local < 0.0;
  bool right_side = ((a_nearer ? ea : eb) < 0.0) != centre_below;
  float offset = right_side ? 0.5 - min(da, db) / span : 0.0;
  // Sub-pixel: a pixel much brighter or darker than its neighbours.
  float avg = (2.0 * (ln + ls + le + lw) + lnw + lne + lsw + lse) / 12.0;
  float sub = clamp(abs(avg - lm) / range, 0.0, 1.0);
  sub = smoothstep(0.0, 1.0, sub);
  offset = max(offset, sub * sub * 0.75);
  vec2 final_uv = v_uv;
  if (horizontal) final_uv.y += offset * step_len; else final_uv.x += offset * step_len;
  out_color = vec4(textureLod(src, final_uv, 0.0).rgb, 1.0);
}
