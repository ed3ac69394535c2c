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
  vec4 grass;  // grass zone radius (m), lead of its centre (m), ground layer on, whole grass up to (m)
} ext;
layout(set = 2, binding = 1) uniform sampler2D surface_map;
layout(set = 2, binding = 2) uniform sampler2D mow_map;
layout(set = 2, binding = 3) uniform sampler2D detail_map;
layout(set = 2, binding = 4) uniform sampler2D base_map;
layout(set = 2, binding = 5) uniform sampler2DArray layer_colour;
layout(set = 2, binding = 6) uniform sampler2DArray layer_nh;
// Surface codes with every cell drawn from a mask (below) filled by the
// nearest other surface: what lies under the outlined surfaces.
layout(set = 2, binding = 7) uniform sampler2D under_map;
// Blurred masks of bunker, path, green and green-or-fringe cells, sampled
// with a cubic B-spline so that their outlines are smooth curves.
layout(set = 2, binding = 8) uniform sampler2D edge_map;
// The water cells' blurred mask: the banks follow its smooth outline.
layout(set = 2, binding = 9) uniform sampler2D water_cells_map;
// Blurred masks of the field surfaces under those: fairway or driving range,
// tee and woods, sampled the same way.
layout(set = 2, binding = 10) uniform sampler2D field_map;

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

// Linear colour of a surface in the painted base image.
vec3 painted_of(int code) {
  vec3 c = vec3(84.0, 116.0, 56.0);
  if (code == 2 || code == 11) c = vec3(92.0, 138.0, 60.0);
  if (code == 3) c = vec3(84.0, 144.0, 64.0);
  if (code == 4) c = vec3(96.0, 140.0, 62.0);
  if (code == 5) c = vec3(214.0, 196.0, 152.0);
  if (code == 6) c = vec3(60.0, 100.0, 150.0);
  if (code == 7) c = vec3(150.0, 146.0, 138.0);
  if (code == 8) c = vec3(90.0, 140.0, 62.0);
  if (code == 9) c = vec3(52.0, 84.0, 40.0);
  if (code == 10) c = vec3(150.0, 120.0, 110.0);
  return pow(c / 255.0, vec3(2.2));
}

int under_at(ivec2 cell) {
  ivec2 size = ivec2(ext.grid.xy);
  cell = clamp(cell, ivec2(0), size - 1);
  return int(texelFetch(under_map, cell, 0).r * 255.0 + 0.5);
}

// A mask image at cell coordinate f (cell centres at integers) through a
// cubic B-spline: four bilinear taps, a field smooth to its second
// derivative, so that every level line is a smooth curve.
vec4 mask_bspline(sampler2D map, vec2 f) {
  vec2 i = floor(f);
  vec2 t = f - i;
  vec2 t2 = t * t, t3 = t2 * t;
  vec2 w0 = (-t3 + 3.0 * t2 - 3.0 * t + 1.0) / 6.0;
  vec2 w1 = (3.0 * t3 - 6.0 * t2 + 4.0) / 6.0;
  vec2 w2 = (-3.0 * t3 + 3.0 * t2 + 3.0 * t + 1.0) / 6.0;
  vec2 w3 = t3 / 6.0;
  vec2 g0 = w0 + w1, g1 = w2 + w3;
  vec2 h0 = (i - 1.0 + w1 / g0 + 0.5) / ext.grid.xy;
  vec2 h1 = (i + 1.0 + w3 / g1 + 0.5) / ext.grid.xy;
  vec4 a = textureLod(map, vec2(h0.x, h0.y), 0.0);
  vec4 b = textureLod(map, vec2(h1.x, h0.y), 0.0);
  vec4 c = textureLod(map, vec2(h0.x, h1.y), 0.0);
  vec4 d = textureLod(map, vec2(h1.x, h1.y), 0.0);
  return g0.y * (g0.x * a + g1.x * b) + g1.y * (g0.x * c + g1.x * d);
}

// The edge masks (bunker, path, green, green or fringe) at cell coordinate f.
vec4 edge_masks(vec2 f) { return mask_bspline(edge_map, f); }

// The water cells' mask at cell coordinate f.
float water_cells(vec2 f) { return mask_bspline(water_cells_map, f).r; }

// Coverage of an outlined surface from its mask value (level 0.5 is the
// outline), anti-aliased over about a pixel.
vec4 outline_cover(vec4 m, vec4 level, vec4 aa) {
  return smoothstep(level - aa, level + aa, m);
}

// Lays surface `code` over the blend with coverage e.
void overlay(inout Surf s, inout float lw[8], int code, float e) {
  Surf o = surf_of(code);
  float w = s.stripe_w;
  s = surf_mix(s, o, e);
  s.stripe_w = w;
  for (int l = 0; l < 8; ++l) lw[l] *= 1.0 - e;
  lw[layer_of(code)] += e;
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
  int c00 = under_at(i0), c10 = under_at(i0 + ivec2(1, 0)), c01 = under_at(i0 + ivec2(0, 1)),
      c11 = under_at(i0 + ivec2(1, 1));
  float w00 = (1.0 - t.x) * (1.0 - t.y), w10 = t.x * (1.0 - t.y), w01 = (1.0 - t.x) * t.y, w11 = t.x * t.y;
  Surf s00 = surf_of(c00), s10 = surf_of(c10), s01 = surf_of(c01), s11 = surf_of(c11);
  Surf surf = surf_mix(surf_mix(s00, s10, t.x), surf_mix(s01, s11, t.x), t.y);
  float best = -1.0;
  surf.stripe_w = 0.0;
  if (s00.stripe_w > 0.0 && w00 > best) { best = w00; surf.stripe_w = s00.stripe_w; }
  if (s10.stripe_w > 0.0 && w10 > best) { best = w10; surf.stripe_w = s10.stripe_w; }
  if (s01.stripe_w > 0.0 && w01 > best) { best = w01; surf.stripe_w = s01.stripe_w; }
  if (s11.stripe_w > 0.0 && w11 > best) { best = w11; surf.stripe_w = s11.stripe_w; }

  float lw[8] = float[8](0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
  lw[layer_of(c00)] += w00;
  lw[layer_of(c10)] += w10;
  lw[layer_of(c01)] += w01;
  lw[layer_of(c11)] += w11;

  // Field surfaces over that blend, from their masks: woods, tees and
  // fairways. The mown edges keep close to their outline;
  // the woods' edge wanders most.
  vec2 fc = uv * ext.grid.xy - 0.5;
  vec4 fm = mask_bspline(field_map, fc);
  float field_wander = vnoise(0.3 * p + vec2(7.1, 2.9)) * 0.06 + vnoise(1.9 * p + 3.4) * 0.015;
  vec3 fmn = fm.rgb + field_wander * vec3(0.3, 0.2, 1.0);
  vec3 field_aa = max(fwidth(fm.rgb) * 0.75, vec3(0.02));
  vec3 field_cover = smoothstep(vec3(0.5) - field_aa, vec3(0.5) + field_aa, fmn);
  float e_fairway = field_cover.r, e_tee = field_cover.g;
  overlay(surf, lw, 9, field_cover.b);
  overlay(surf, lw, 4, e_tee);
  overlay(surf, lw, 2, e_fairway);
  // Mowing bands of the field under the point: its own width (not a blend,
  // which would narrow the bands into moiré at the edge); their contrast
  // fades out across the edge with the blend.
  if (max(e_fairway, e_tee) > 0.001) surf.stripe_w = e_fairway >= e_tee ? 6.0 : 2.5;

  // Outlined surfaces over that blend: the fringe (a collar about a metre
  // wide round every green, wider where the course has fringe cells), the
  // green, paths and bunkers. Their outlines wander a little, bunkers most,
  // the mown and paved edges least.
  vec4 em = edge_masks(fc);
  float wander = vnoise(0.35 * p + vec2(3.3, 8.1)) * 0.06 + vnoise(2.3 * p - 6.2) * 0.012;
  vec4 emn = em + wander * vec4(1.0, 0.3, 0.4, 0.4);
  vec4 aa = max(fwidth(em) * 0.75, vec4(0.02));
  vec4 cover = outline_cover(emn, vec4(0.5), aa);
  float e_green = cover.b;
  float e_fringe = max(cover.a, outline_cover(emn.bbbb, vec4(0.14), aa.bbbb).x);
  float e_path = cover.g, e_bunker = cover.r;
  // Painted courses take the surfaces' colours from the same blend, so that
  // the base image's cells do not show through at the outlines.
  vec3 painted_base = painted_of(c00) * w00 + painted_of(c10) * w10 + painted_of(c01) * w01 + painted_of(c11) * w11;
  painted_base = mix(painted_base, painted_of(9), field_cover.b);
  painted_base = mix(painted_base, painted_of(4), e_tee);
  painted_base = mix(painted_base, painted_of(2), e_fairway);
  painted_base = mix(painted_base, painted_of(8), e_fringe);
  painted_base = mix(painted_base, painted_of(3), e_green);
  painted_base = mix(painted_base, painted_of(7), e_path);
  painted_base = mix(painted_base, painted_of(5), e_bunker);
  overlay(surf, lw, 8, e_fringe);
  overlay(surf, lw, 3, e_green);
  overlay(surf, lw, 7, e_path);
  overlay(surf, lw, 5, e_bunker);
  if (max(e_path, e_bunker) > 0.5) surf.stripe_w = 0.0;
  else if (e_green > 0.5) surf.stripe_w = 1.1;
  else if (e_fringe > 0.5) surf.stripe_w = 0.0;
  // Sand around the point (bunker lips).
  float wb = clamp(emn.r, 0.0, 1.0);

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
  vec3 mean = vec3(0.0);
  for (int l = 0; l < 7; ++l) mean += ext.layers[l].rgb * lw[l];
  float tex_amount = has_tex ? (1.0 - smoothstep(ext.tex.z, ext.tex.w, dist)) * strength : 0.0;
  vec3 colour = mean;
  vec2 tn = vec2(0.0);
  float th = 0.5;
  float relief = 0.0;
  float sand_w = lw[3];
  if (tex_amount > 0.001) {
    // The three heaviest layers at the fragment (each above 0.003): where
    // more surfaces meet, the lighter ones are under a few per cent and
    // would cost three more lookups each for nothing visible.
    int top[3] = int[3](-1, -1, -1);
    float topw[3] = float[3](0.003, 0.003, 0.003);
    for (int l = 0; l < 7; ++l) {
      float x = lw[l];
      if (x <= topw[2]) continue;
      if (x > topw[0]) {
        top[2] = top[1]; topw[2] = topw[1];
        top[1] = top[0]; topw[1] = topw[0];
        top[0] = l; topw[0] = x;
      } else if (x > topw[1]) {
        top[2] = top[1]; topw[2] = topw[1];
        top[1] = l; topw[1] = x;
      } else {
        top[2] = l; topw[2] = x;
      }
    }
    float hs[3];
    LayerSample ls[3];
    float ma = -1e9;
    for (int k = 0; k < 3; ++k) {
      hs[k] = -1e9;
      if (top[k] >= 0) {
        ls[k] = layer_sample(top[k], p, dpx, dpy);
        hs[k] = topw[k] + 0.55 * ls[k].height;
        ma = max(ma, hs[k]);
      }
    }
    vec3 bc = vec3(0.0);
    vec2 bn = vec2(0.0);
    float bh = 0.0, br = 0.0, bs = 0.0, sw = 0.0;
    for (int k = 0; k < 3; ++k) {
      if (top[k] < 0) continue;
      float w = max(hs[k] - (ma - 0.22), 0.0);
      bc += ls[k].colour * w;
      bn += ls[k].normal * w;
      bh += (hs[k] - topw[k]) / 0.55 * w;
      br += layer_relief(top[k]) * w;
      if (top[k] == 3) bs += w;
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
    if (ext.fade.w < 0.5) base = painted_base;
    float grassy = clamp(6.0 * surf.fine, 0.0, 1.0);
    base = mix(base, base_blur, 0.4 * grassy * near);
    base = max(mix(vec3(luminance(base)), base, surf.sat * mix(0.78, 1.0, ext.fade.w)), 0.0) * surf.tint;
  }

  // Grass ground layer: where the blades thin out with distance (as
  // grass.vert keeps them, a share falling with the square of the distance,
  // the kept ones widened by its inverse root), the ground takes what the
  // dropped blades covered: their colour and a fine grain. It fades with
  // the blades at the edge of the grass zone.
  if (ext.grass.z > 0.5) {
    float zr = ext.grass.x;
    float full = ext.grass.w;
    float gd = distance(p, frame.camera_pos.xz);
    float share = gd > full ? max((full / gd) * (full / gd), 0.0625 / 1.15) : 1.0;
    vec4 near_c = frame.inv_view_proj * vec4(0.0, 0.0, 0.0, 1.0);
    vec4 far_c = frame.inv_view_proj * vec4(0.0, 0.0, 1.0, 1.0);
    vec3 fwd = far_c.xyz / far_c.w - near_c.xyz / near_c.w;
    vec2 fh = normalize(fwd.xz / max(length(fwd), 1e-6) + vec2(0.0001, 0.0));
    float zone = 1.0 - smoothstep(0.55 * zr, zr, distance(p, frame.camera_pos.xz + fh * ext.grass.y));
    float tall = clamp(lw[2] + 0.85 * lw[5], 0.0, 1.0);
    float layer = (1.0 - sqrt(share)) * zone * tall;
    if (layer > 0.001) {
      vec3 blades = textureLod(base_map, uv, 3.0).rgb * vec3(0.94, 1.06, 0.94) * (0.95 + 0.12 * (0.6 * fine.r + 0.4 * fine2.r));
      base = mix(base, blades, layer);
    }
  }

  // Banks: within about two metres of a pond the grass gives way to damp
  // soil, darkest at the water line and under the shallows, with a ragged
  // edge so that the band does not trace the grid.
  float ww = water_cells(fc);
  float bank = 0.0;
  if (ww > 0.0 || lw[4] > 0.0) {
    float ragged = vnoise(0.8 * p) * 0.06 + vnoise(3.3 * p + 4.1) * 0.03;
    bank = smoothstep(0.03, 0.3, ww + ragged);
    vec3 soil = vec3(0.052, 0.040, 0.026) * (0.8 + 0.35 * vnoise(2.1 * p - 1.7));
    base = mix(base, soil, 0.85 * bank);
  }

  // Bunkers: sand a shade darker and warmer than bleached paper, and a face
  // that falls away from the lip into the hollow.
  base *= mix(vec3(1.0), vec3(0.8, 0.76, 0.68), sand_w);
  float face = sand_w * (1.0 - smoothstep(0.6, 0.97, wb));

  float d = 0.0;
  vec2 g = vec2(0.0);
  vec3 V = normalize(frame.camera_pos.xyz - v_world_pos);

  // Greens: the putting surface finer and a touch lighter than the fairway;
  // round it the collar, left longer and mown in two laps that follow the
  // edge in opposite directions, so that it reads as a darker ring with its
  // own sheen between the green and the fairway.
  float collar = e_fringe * (1.0 - e_green);
  base *= mix(1.0, 1.07, e_green);
  if (collar > 0.001) {
    float hx = 0.35 / ext.grid.z;
    vec2 grad = vec2(edge_masks(fc + vec2(hx, 0.0)).b - edge_masks(fc - vec2(hx, 0.0)).b,
                     edge_masks(fc + vec2(0.0, hx)).b - edge_masks(fc - vec2(0.0, hx)).b) / 0.7;
    float slope = max(length(grad), 0.05);
    vec2 tangent = vec2(-grad.y, grad.x) / slope;
    float out_m = max(0.5 - emn.b, 0.0) / slope;
    float lap_sign = out_m < 0.7 ? 1.0 : -1.0;
    vec2 vh = normalize(V.xz + vec2(1e-4, 0.0));
    float sheen = dot(-vh, tangent) * lap_sign;
    d += collar * (sheen * 0.12 - 0.34) * strength;
    base *= mix(vec3(1.0), vec3(0.9, 1.0, 0.82), collar);
  }

  // Cart paths: a worn asphalt grey rather than pale haze, darker where the
  // tyres run along each edge.
  float path_w = e_path;
  base *= mix(vec3(1.0), vec3(0.58, 0.57, 0.54), path_w);
  float path_edge = path_w * (1.0 - smoothstep(0.55, 0.85, em.g));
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
  d -= path_edge * 0.3 * strength;
  base *= exp2(d);

  pin.base_color = vec4(base, pin.base_color.a);
  pin.roughness = clamp(surf.rough + (0.5 - th) * 0.1 * tex_amount - 0.3 * bank, 0.3, 1.0);
  pin.N = normalize(pin.N - vec3(g.x, 0.0, g.y) * surf.relief + vec3(tn.x, 0.0, -tn.y) * relief);
  pin.occlusion *= min(mix(1.0, 0.6 + 0.55 * th, 0.6 * tex_amount), 1.0);
  out_color = pbr_finish(pin);
}
