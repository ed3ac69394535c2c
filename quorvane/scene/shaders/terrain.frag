#version 450
// The course ground: surfaces blended with organic edges, photo layers mixed
// by height with hexagonal tiling (when bound), colour taken from the base
// image, then mowing stripes, clumps, grain, rake marks and bunker lips, all
// faded with distance and filtered against aliasing.
#include "engine_pbr.glsl"
#include "scene_noise.glsl"

layout(set = 2, binding = 0, std140) uniform TerrainData {
  vec4 grid;  // width, height (cells), cell size (m), detail strength
  vec4 fade;  // detail fade start, end, stripes end, orthophoto flag
  vec4 tex;   // photo layers on, hex tiling, photo fade start, end
  vec4 layers[8];  // mean linear colour, tile size (m)
} ext;
layout(set = 2, binding = 1) uniform sampler2D surface_map;
layout(set = 2, binding = 2) uniform sampler2D mow_map;
layout(set = 2, binding = 3) uniform sampler2D detail_map;
layout(set = 2, binding = 4) uniform sampler2D base_map;
layout(set = 2, binding = 5) uniform sampler2DArray layer_colour;
layout(set = 2, binding = 6) uniform sampler2DArray layer_nh;

struct Surf {
  float stripe_w;
  float stripe_amp;
  float fine;
  float clumps;
  float grain;
  float relief;
  float rough;
  float sat;
  vec3 tint;
};

Surf surf_of(int code) {
  if (code == 2 || code == 11) return Surf(6.0, 0.13, 0.10, 0.04, 0.0, 0.35, 0.92, 1.15, vec3(0.98, 1.02, 0.95));
  if (code == 3) return Surf(1.1, 0.10, 0.05, 0.0, 0.0, 0.12, 0.84, 1.18, vec3(0.90, 1.04, 0.92));
  if (code == 8) return Surf(0.0, 0.0, 0.08, 0.03, 0.0, 0.25, 0.9, 1.15, vec3(0.98, 1.02, 0.95));
  if (code == 4) return Surf(2.5, 0.12, 0.08, 0.0, 0.0, 0.25, 0.9, 1.12, vec3(0.98, 1.02, 0.95));
  if (code == 5) return Surf(0.0, 0.0, 0.0, 0.0, 0.10, 0.45, 0.92, 0.95, vec3(1.05, 1.02, 0.96));
  if (code == 6) return Surf(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.8, vec3(0.6));
  if (code == 7) return Surf(0.0, 0.0, 0.0, 0.0, 0.06, 0.15, 0.85, 0.85, vec3(1.0));
  if (code == 9) return Surf(0.0, 0.0, 0.10, 0.12, 0.0, 0.9, 0.95, 1.0, vec3(0.92, 0.94, 0.90));
  if (code == 10) return Surf(0.0, 0.0, 0.0, 0.0, 0.04, 0.0, 0.85, 1.0, vec3(1.0));
  return Surf(0.0, 0.0, 0.20, 0.14, 0.0, 0.85, 0.95, 1.10, vec3(0.95, 0.98, 0.92));
}

Surf surf_mix(Surf a, Surf b, float t) {
  Surf r;
  r.stripe_w = 0.0;
  r.stripe_amp = mix(a.stripe_amp, b.stripe_amp, t);
  r.fine = mix(a.fine, b.fine, t);
  r.clumps = mix(a.clumps, b.clumps, t);
  r.grain = mix(a.grain, b.grain, t);
  r.relief = mix(a.relief, b.relief, t);
  r.rough = mix(a.rough, b.rough, t);
  r.sat = mix(a.sat, b.sat, t);
  r.tint = mix(a.tint, b.tint, t);
  return r;
}

int layer_of(int code) {
  if (code == 3) return 0;
  if (code == 2 || code == 4 || code == 8 || code == 11) return 1;
  if (code == 5) return 3;
  if (code == 6) return 4;
  if (code == 7 || code == 10) return 6;
  if (code == 9) return 5;
  return 2;
}

float layer_relief(int l) {
  if (l == 0) return 0.35;
  if (l == 1) return 0.55;
  if (l == 2) return 0.9;
  if (l == 3) return 0.7;
  return 0.9;
}

int code_at(ivec2 cell) {
  ivec2 size = ivec2(ext.grid.xy);
  cell = clamp(cell, ivec2(0), size - 1);
  return int(texelFetch(surface_map, cell, 0).r * 255.0 + 0.5);
}

// Bilinear share of bunker cells around cell coordinate f.
float sand_share(vec2 f) {
  ivec2 i0 = ivec2(floor(f));
  vec2 t = fract(f);
  float s00 = code_at(i0) == 5 ? 1.0 : 0.0;
  float s10 = code_at(i0 + ivec2(1, 0)) == 5 ? 1.0 : 0.0;
  float s01 = code_at(i0 + ivec2(0, 1)) == 5 ? 1.0 : 0.0;
  float s11 = code_at(i0 + ivec2(1, 1)) == 5 ? 1.0 : 0.0;
  return mix(mix(s00, s10, t.x), mix(s01, s11, t.x), t.y);
}

// Bilinear share of cells of surface `code` around cell coordinate f.
float code_share(vec2 f, int code) {
  ivec2 i0 = ivec2(floor(f));
  vec2 t = fract(f);
  float s00 = code_at(i0) == code ? 1.0 : 0.0;
  float s10 = code_at(i0 + ivec2(1, 0)) == code ? 1.0 : 0.0;
  float s01 = code_at(i0 + ivec2(0, 1)) == code ? 1.0 : 0.0;
  float s11 = code_at(i0 + ivec2(1, 1)) == code ? 1.0 : 0.0;
  return mix(mix(s00, s10, t.x), mix(s01, s11, t.x), t.y);
}

// Mean share of `code` at four points `r` metres diagonally around f.
float share_around(vec2 f, int code, float r) {
  float k = r / ext.grid.z;
  return 0.25 * (code_share(f + vec2(k, k), code) + code_share(f + vec2(-k, k), code) +
                 code_share(f + vec2(k, -k), code) + code_share(f + vec2(-k, -k), code));
}

struct LayerSample {
  vec3 colour;
  vec2 normal;
  float height;
};

LayerSample layer_fetch(int l, vec2 uv, vec2 gx, vec2 gy) {
  LayerSample s;
  s.colour = textureGrad(layer_colour, vec3(uv, float(l)), gx, gy).rgb;
  vec3 nh = textureGrad(layer_nh, vec3(uv, float(l)), gx, gy).rgb;
  s.normal = nh.rg * 2.0 - 1.0;
  s.height = nh.b;
  return s;
}

vec2 hex_offset(vec2 q) { return vec2(lattice_hash(q), lattice_hash(q + vec2(91.0, 37.0))) * 0.5 + 0.5; }

LayerSample layer_sample(int l, vec2 p, vec2 dpx, vec2 dpy) {
  float tile = max(ext.layers[l].w, 0.1);
  vec2 uv = p / tile;
  vec2 gx = dpx / tile, gy = dpy / tile;
  if (ext.tex.y <= 0.5) return layer_fetch(l, uv, gx, gy);
  vec2 st = uv * 1.7320508;
  vec2 skewed = vec2(st.x - 0.57735027 * st.y, 1.15470054 * st.y);
  vec2 base = floor(skewed);
  vec2 fr = fract(skewed);
  float z = 1.0 - fr.x - fr.y;
  float s = z < 0.0 ? 1.0 : 0.0;
  float s2 = 2.0 * s - 1.0;
  vec3 w = vec3(-z * s2, s - fr.y * s2, s - fr.x * s2);
  vec2 salt = vec2(17.0 * float(l), 0.0);
  LayerSample a = layer_fetch(l, uv + hex_offset(base + vec2(s, s) + salt), gx, gy);
  LayerSample b = layer_fetch(l, uv + hex_offset(base + vec2(s, 1.0 - s) + salt), gx, gy);
  LayerSample c = layer_fetch(l, uv + hex_offset(base + vec2(1.0 - s, s) + salt), gx, gy);
  vec3 k = w * w * w * (0.25 + vec3(a.height, b.height, c.height));
  k = pow(max(k, vec3(0.0)), vec3(1.6));
  k /= max(k.x + k.y + k.z, 1e-5);
  LayerSample r;
  r.colour = a.colour * k.x + b.colour * k.y + c.colour * k.z;
  r.normal = a.normal * k.x + b.normal * k.y + c.normal * k.z;
  r.height = a.height * k.x + b.height * k.y + c.height * k.z;
  return r;
}

// The luminance wave of one set of mowing bands (across `perp`).
float stripe_wave(vec2 p, vec2 dpx, vec2 dpy, vec2 perp, vec2 along_dir, vec2 vh, float width) {
  float band = dot(p, perp) / width;
  float bw = max((abs(dot(dpx, perp)) + abs(dot(dpy, perp))) / width, 1e-4);
  float wave = clamp(sin(PI * band) * clamp(0.35 / bw, 0.0, 6.0), -1.0, 1.0) * (1.0 - smoothstep(0.25, 0.6, bw));
  float along = dot(-vh, along_dir);
  return wave * (0.35 + 0.65 * abs(along)) * (along >= 0.0 ? 1.0 : -1.0);
}

void main() {
  PbrInput pin = pbr_input_standard();
  vec2 p = v_world_pos.xz;
  float dist = distance(v_world_pos, frame.camera_pos.xyz);
  vec2 dpx = dFdx(p), dpy = dFdy(p);
  float fw = max(length(dpx), length(dpy));
  float strength = ext.grid.w;
  bool has_tex = ext.tex.x > 0.5;
  vec2 uv = v_uv;

  // Surface cells with organic edges.
  vec2 jitter = vec2(vnoise(0.9 * p), vnoise(0.9 * p + vec2(37.1, 11.7))) * 0.45 +
                vec2(vnoise(3.1 * p + 5.0), vnoise(3.1 * p - 9.0)) * 0.2;
  vec2 f = uv * ext.grid.xy - 0.5 + jitter * 0.5 / ext.grid.z;
  ivec2 i0 = ivec2(floor(f));
  vec2 t = fract(f);
  int c00 = code_at(i0), c10 = code_at(i0 + ivec2(1, 0)), c01 = code_at(i0 + ivec2(0, 1)),
      c11 = code_at(i0 + ivec2(1, 1));
  float w00 = (1.0 - t.x) * (1.0 - t.y), w10 = t.x * (1.0 - t.y), w01 = (1.0 - t.x) * t.y, w11 = t.x * t.y;
  Surf s00 = surf_of(c00), s10 = surf_of(c10), s01 = surf_of(c01), s11 = surf_of(c11);
  Surf surf = surf_mix(surf_mix(s00, s10, t.x), surf_mix(s01, s11, t.x), t.y);
  float best = -1.0;
  surf.stripe_w = 0.0;
  if (s00.stripe_w > 0.0 && w00 > best) { best = w00; surf.stripe_w = s00.stripe_w; }
  if (s10.stripe_w > 0.0 && w10 > best) { best = w10; surf.stripe_w = s10.stripe_w; }
  if (s01.stripe_w > 0.0 && w01 > best) { best = w01; surf.stripe_w = s01.stripe_w; }
  if (s11.stripe_w > 0.0 && w11 > best) { best = w11; surf.stripe_w = s11.stripe_w; }

  // Sand around the point (bunker lips).
  vec2 fc = uv * ext.grid.xy - 0.5;
  float k = 0.6 / ext.grid.z;
  float wb = 0.25 * (sand_share(fc + vec2(k, k)) + sand_share(fc + vec2(-k, k)) + sand_share(fc + vec2(k, -k)) +
                     sand_share(fc + vec2(-k, -k)));

  // Detail samples, outside any branch.
  mat2 R1 = mat2(vec2(0.8, 0.6), vec2(-0.6, 0.8));
  mat2 R2 = mat2(vec2(0.28, -0.96), vec2(0.96, 0.28));
  vec4 fine = texture(detail_map, 2.0 * p) * 2.0 - 1.0;
  vec4 fine2 = texture(detail_map, 0.83 * (R1 * p)) * 2.0 - 1.0;
  vec4 mid = texture(detail_map, 0.25 * (R2 * p)) * 2.0 - 1.0;
  vec4 clump = texture(detail_map, 0.5 * (R1 * p)) * 2.0 - 1.0;
  vec3 base_blur = texture(base_map, uv, 5.0).rgb;

  float near = (1.0 - smoothstep(ext.fade.x, ext.fade.y, dist)) * strength;
  float midw = (1.0 - smoothstep(ext.fade.y, 2.0 * ext.fade.y, dist)) * strength;
  float proc = has_tex ? 0.0 : 1.0;

  // Photo layers.
  float lw[8] = float[8](0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
  lw[layer_of(c00)] += w00;
  lw[layer_of(c10)] += w10;
  lw[layer_of(c01)] += w01;
  lw[layer_of(c11)] += w11;
  vec3 mean = vec3(0.0);
  for (int l = 0; l < 7; ++l) mean += ext.layers[l].rgb * lw[l];
  float tex_amount = has_tex ? (1.0 - smoothstep(ext.tex.z, ext.tex.w, dist)) * strength : 0.0;
  vec3 colour = mean;
  vec2 tn = vec2(0.0);
  float th = 0.5;
  float relief = 0.0;
  float sand_w = lw[3];
  if (tex_amount > 0.001) {
    float hs[7];
    LayerSample ls[7];
    float ma = -1e9;
    for (int l = 0; l < 7; ++l) {
      hs[l] = -1e9;
      if (lw[l] > 0.003) {
        ls[l] = layer_sample(l, p, dpx, dpy);
        hs[l] = lw[l] + 0.55 * ls[l].height;
        ma = max(ma, hs[l]);
      }
    }
    vec3 bc = vec3(0.0);
    vec2 bn = vec2(0.0);
    float bh = 0.0, br = 0.0, bs = 0.0, sw = 0.0;
    for (int l = 0; l < 7; ++l) {
      if (lw[l] <= 0.003) continue;
      float w = max(hs[l] - (ma - 0.22), 0.0);
      bc += ls[l].colour * w;
      bn += ls[l].normal * w;
      bh += (hs[l] - lw[l]) / 0.55 * w;
      br += layer_relief(l) * w;
      if (l == 3) bs += w;
      sw += w;
    }
    sw = max(sw, 1e-5);
    colour = mix(mean, bc / sw, tex_amount);
    tn = bn / sw * tex_amount;
    th = mix(0.5, bh / sw, tex_amount);
    relief = br / sw;
    sand_w = mix(sand_w, bs / sw, tex_amount);
  }

  float m = 0.6 * vnoise(0.045 * p) + 0.4 * vnoise(0.13 * p + 3.7);
  vec3 macro = vec3(1.0 + 0.05 * m, 1.0 + 0.06 * m, 1.0 + 0.02 * m);

  vec3 base = pin.base_color.rgb;
  if (has_tex) {
    vec3 photo_near = mix(base, base_blur, 0.75 * near);
    vec3 photo = max(mix(vec3(luminance(photo_near)), photo_near, surf.sat * mix(0.6, 1.0, ext.fade.w)), 0.0) * surf.tint;
    float lt = max(luminance(colour), 1e-4);
    float lm = max(luminance(mean), 1e-4);
    vec3 chroma = clamp((colour / lt) / max(mean / lm, vec3(1e-3)), 0.6, 1.6);
    vec3 from_photo = photo * clamp(lt / lm, 0.3, 2.5) * mix(vec3(1.0), chroma, 0.35);
    float wear = 1.0 + 0.11 * vnoise(0.018 * p + 1.3) + 0.06 * vnoise(0.07 * p - 2.1);
    vec3 painted = colour * macro * wear * mix(1.0, 0.86, clamp(lw[2] + 0.6 * lw[5], 0.0, 1.0));
    base = mix(painted, from_photo, ext.fade.w);
    vec3 green_ref = vec3(0.13, 0.33, 0.08);
    float kg = lw[0] * mix(0.6, 0.45, ext.fade.w) + lw[1] * mix(0.55, 0.4, ext.fade.w);
    base = mix(base, green_ref / luminance(green_ref) * luminance(base), kg);
    vec3 rough_ref = vec3(0.075, 0.17, 0.05);
    float greenness = smoothstep(1.05, 1.35, from_photo.g / max(from_photo.r, 1e-4));
    float kr = (lw[2] + 0.4 * lw[5]) * mix(0.55, 0.45 * greenness, ext.fade.w);
    base = mix(base, rough_ref / luminance(rough_ref) * luminance(base), kr);
  } else {
    float grassy = clamp(6.0 * surf.fine, 0.0, 1.0);
    base = mix(base, base_blur, 0.4 * grassy * near);
    base = max(mix(vec3(luminance(base)), base, surf.sat * mix(0.78, 1.0, ext.fade.w)), 0.0) * surf.tint;
  }

  // Banks: within about two metres of a pond the grass gives way to damp
  // soil, darkest at the water line and under the shallows, with a ragged
  // edge so that the band does not trace the grid.
  float ww = share_around(fc, 6, 1.8);
  float bank = 0.0;
  if (ww > 0.0 || lw[4] > 0.0) {
    float ragged = vnoise(0.8 * p) * 0.1 + vnoise(3.3 * p + 4.1) * 0.05;
    bank = smoothstep(0.02, 0.3, max(ww, lw[4]) + ragged);
    vec3 soil = vec3(0.052, 0.040, 0.026) * (0.8 + 0.35 * vnoise(2.1 * p - 1.7));
    base = mix(base, soil, 0.85 * bank);
  }

  // Bunkers: sand a shade darker and warmer than bleached paper, and a face
  // that falls away from the lip into the hollow.
  float deep_sand = share_around(fc, 5, 1.6);
  base *= mix(vec3(1.0), vec3(0.8, 0.76, 0.68), sand_w);
  float face = sand_w * (1.0 - smoothstep(0.5, 1.0, deep_sand));
  // Greens: a collar of longer, darker grass along the putting surface's
  // edge, and the surface itself finer and a touch lighter than the fairway.
  float green_in = share_around(fc, 3, 0.9);
  float collar = lw[0] * (1.0 - smoothstep(0.55, 0.95, green_in)) + (1.0 - lw[0]) * lw[1] * smoothstep(0.0, 0.3, green_in);
  base *= mix(1.0, 1.07, lw[0] * smoothstep(0.9, 1.0, green_in));

  // Cart paths: a worn asphalt grey rather than pale haze, darker where the
  // tyres run along each edge.
  float path_in = share_around(fc, 7, 0.45);
  float path_w = path_in > 0.0 ? lw[6] : 0.0;
  base *= mix(vec3(1.0), vec3(0.58, 0.57, 0.54), path_w);
  float path_edge = path_w * (1.0 - smoothstep(0.45, 0.9, path_in));

  float d = 0.0;
  vec2 g = vec2(0.0);
  vec3 V = normalize(frame.camera_pos.xyz - v_world_pos);
  if (surf.stripe_w > 0.01) {
    vec2 mw = textureLod(mow_map, uv, 0.0).rg * 2.0 - 1.0;
    float theta = atan(mw.y, mw.x + 1e-5) / 2.0;
    vec2 dir = vec2(cos(theta), sin(theta));
    vec2 perp = vec2(-dir.y, dir.x);
    vec2 vh = normalize(V.xz + vec2(1e-4, 0.0));
    float stripe = stripe_wave(p, dpx, dpy, perp, dir, vh, surf.stripe_w);
    if (surf.stripe_w < 1.5) stripe += 0.5 * stripe_wave(p, dpx, dpy, dir, perp, vh, surf.stripe_w);
    d += stripe * surf.stripe_amp * (1.0 - smoothstep(0.5 * ext.fade.z, ext.fade.z, dist)) * strength;
  }
  // Clumps.
  vec3 o1 = octave(p, 0.35, 0.3);
  vec3 o2 = octave(p, 1.6, 1.1);
  d += (0.5 * o1.x + 0.5 * mid.g) * surf.clumps * midw * mix(0.5, 1.0, proc);
  d += clump.a * surf.clumps * 1.8 * near * proc;
  g += (0.6 * o1.yz + 0.4 * o2.yz * aa_weight(fw, 1.6)) * surf.clumps * 0.25 * near;
  base *= vec3(1.0 + 0.6 * mid.g * surf.clumps * midw, 1.0, 1.0 - 0.72 * mid.g * surf.clumps * midw);
  // Fine grass grain.
  d += (0.6 * fine.r + 0.4 * fine2.r + 0.35 * mid.g) * surf.fine * near * 4.0 * proc;
  vec3 o3 = octave(p, 7.0, 0.7);
  g += o3.yz * aa_weight(fw, 7.0) * surf.fine * 0.05 * near * proc;
  // Sand and asphalt grain.
  vec3 o4 = octave(p, 0.6, 0.2);
  d += (0.7 * fine.b + 0.3 * fine2.b) * surf.grain * near * 3.0 * proc + o4.x * surf.grain * 0.4 * strength;
  g += o4.yz * 0.8 * surf.grain * near;
  // Rake marks in bunkers.
  float angle = 2.4 * vnoise(0.11 * p) + 1.5 * vnoise(0.031 * p + 7.0);
  vec2 rd = vec2(cos(angle), sin(angle));
  vec2 rperp = vec2(-rd.y, rd.x);
  float ru = dot(p, rperp) + 0.04 * vnoise(0.9 * p);
  float pass_w = smoothstep(-0.2, 0.35, vnoise(0.45 * p + 2.0));
  float amount = sand_w * aa_weight(fw, 20.0) * near * pass_w * strength;
  d += 0.05 * sin(2.0 * PI * 20.0 * ru) * amount;
  g += rperp * 0.18 * cos(2.0 * PI * 20.0 * ru) * amount;
  d -= sand_w * smoothstep(0.95, 0.6, wb) * 0.18 * strength;
  // Bunker lip shadow, rough foot near the camera.
  float lip = smoothstep(0.02, 0.25, wb) * (1.0 - smoothstep(0.3, 0.6, wb));
  d -= lip * mix(0.30, 0.42, proc) * strength;
  d -= lw[2] * (1.0 - smoothstep(10.0, 24.0, dist)) * 0.3 * strength;
  d -= face * 0.4 * strength;
  d -= collar * 0.22 * strength;
  d -= path_edge * 0.3 * strength;
  base *= exp2(d);

  pin.base_color = vec4(base, pin.base_color.a);
  pin.roughness = clamp(surf.rough + (0.5 - th) * 0.1 * tex_amount - 0.3 * bank, 0.3, 1.0);
  pin.N = normalize(pin.N - vec3(g.x, 0.0, g.y) * surf.relief + vec3(tn.x, 0.0, -tn.y) * relief);
  pin.occlusion *= min(mix(1.0, 0.6 + 0.55 * th, 0.6 * tex_amount), 1.0);
  out_color = pbr_finish(pin);
}
