// The grass blades and tuft cards placed on the GPU, shared by their colour
// and motion stages (included after the engine's vertex inputs): the tile
// meshes only give each blade's foot in its 4 m tile and four random numbers;
// the blade stands on the exact terrain triangle under it, its height
// follows the surface code under its foot, it fades out at the edge of the
// zone, opens round the ball, takes its colour from the ground image and
// sways in a fixed breeze.
// GRASS_CARDS tells blades from cards: a stage that draws one kind only
// defines it as a constant, so the other kind's work is compiled out (a
// software device runs both sides of a branch whichever its lanes take).
#include "grass_corner.glsl"

#ifndef GRASS_CARDS
#define GRASS_CARDS (grass.surf.w > 0.5)
#endif
layout(set = 2, binding = 0, std140) uniform GrassParams {
  vec4 grid;    // samples along x, along z, spacing (m), maximum blade height (m)
  vec4 origin;  // scene x, z of sample (0, 0), zone radius (m), sway amplitude
  vec4 extent;  // scene x, z of the course grid's north-west corner, grid size x, z (m)
  vec4 surf;    // surface map width, height (cells), lead of the zone centre (m), kind (0 blades, 1 cards)
  vec4 ball;    // ball scene x, z, cleared radius (m)
} grass;
layout(set = 2, binding = 1) uniform sampler2D height_tex;   // scene heights, one float per sample
layout(set = 2, binding = 2) uniform sampler2D surface_tex;  // surface code / 255 in red
layout(set = 2, binding = 3) uniform sampler2D color_tex;    // the ground colour image

float hash2(ivec2 p) {
  uint h = (uint(p.x) * 0x8DA6B343u) ^ (uint(p.y) * 0xD8163841u);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return float(h) * (2.0 / 4294967295.0) - 1.0;
}

float vnoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
  ivec2 ii = ivec2(i);
  float a = hash2(ii), b = hash2(ii + ivec2(1, 0)), c = hash2(ii + ivec2(0, 1)), d = hash2(ii + ivec2(1, 1));
  return a + (b - a) * u.x + (c - a) * u.y + (a - b - c + d) * u.x * u.y;
}

float terrain_height(vec2 xz) {
  vec2 g = (xz - grass.origin.xy) / grass.grid.z;
  ivec2 n = ivec2(grass.grid.xy);
  ivec2 i = clamp(ivec2(floor(g)), ivec2(0), max(n - 2, ivec2(0)));
  vec2 f = clamp(g - vec2(i), 0.0, 1.0);
  ivec2 hi = min(i + 1, n - 1);
  float h00 = texelFetch(height_tex, i, 0).r;
  float h10 = texelFetch(height_tex, ivec2(hi.x, i.y), 0).r;
  float h01 = texelFetch(height_tex, ivec2(i.x, hi.y), 0).r;
  float h11 = texelFetch(height_tex, hi, 0).r;
  if (f.x + f.y <= 1.0) return h00 + (h10 - h00) * f.x + (h01 - h00) * f.y;
  return h11 + (h01 - h11) * (1.0 - f.x) + (h10 - h11) * (1.0 - f.y);
}

float surface_height(int code) {
  if (code == 0 || code == 1) return 1.0;
  if (code == 9) return 0.85;
  if (code == 8) return 0.18;
  if (code == 2 || code == 11) return 0.13;
  if (code == 4) return 0.12;
  return 0.0;
}

int surface_at(vec2 xz) {
  vec2 rel = (xz - grass.extent.xy) / grass.extent.zw;
  if (rel.x < 0.0 || rel.y < 0.0 || rel.x >= 1.0 || rel.y >= 1.0) return 255;
  ivec2 cell = ivec2(rel * grass.surf.xy);
  return int(texelFetch(surface_tex, cell, 0).r * 255.0 + 0.5);
}

// The rank of the blade standing at `foot` (tile-local x, z) and the share
// of blades kept at a distance: the same as grass_lod.cpp's, so that a
// tile's thinned mesh holds every blade kept here. Full density up to a
// fifth of the zone radius from the camera, then falling with the square
// of the distance down to 1/16 (with the narrowing band of 1.15).
float blade_rank(vec2 foot) {
  uvec2 b = floatBitsToUint(foot);
  uint h = (b.x * 0x9E3779B1u) ^ (b.y * 0x85EBCA77u);
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return float(h >> 8) * (1.0 / 16777216.0);
}

float keep_share(float d) {
  float full = 0.2 * max(grass.origin.z, 0.0);
  if (!(d > full)) return 1.0;
  float q = full / d;
  return max(q * q, 0.0625 / 1.15);
}

bool is_rough(int code) { return code <= 1 || code == 9; }

// The breeze on the blade standing at `base` at `now` seconds.
float grass_wind(vec3 base, float now) {
  return sin(now * 1.9 + base.x * 0.8 + base.z * 0.55) * grass.origin.w +
         sin(now * 3.7 + base.x * 2.1 - base.z * 1.3) * grass.origin.w * 0.35;
}

// The zone fade and the ball clearing of a foot: cheap, so a blade they
// remove costs no noise or texture reads.
float zone_and_ball(vec2 xz) {
  vec4 near_c = frame.inv_view_proj * vec4(0.0, 0.0, 0.0, 1.0);
  vec4 far_c = frame.inv_view_proj * vec4(0.0, 0.0, 1.0, 1.0);
  vec3 fwd = far_c.xyz / far_c.w - near_c.xyz / near_c.w;
  vec2 fh = normalize(fwd.xz / max(length(fwd), 1e-6) + vec2(0.0001, 0.0));
  vec2 focus = frame.camera_pos.xz + fh * grass.surf.z;
  return (1.0 - smoothstep(grass.origin.z * 0.55, grass.origin.z, distance(xz, focus))) *
         smoothstep(grass.ball.z * 0.45, grass.ball.z * 1.5, distance(xz, grass.ball.xy));
}

// The surface code under the blade standing at `xz` (its foot jittered
// across cell edges, so that surfaces do not meet in straight lines).
int blade_surface(vec2 xz) {
  vec2 jitter = vec2(vnoise(xz * 0.9), vnoise(xz * 0.9 + vec2(37.1, 11.7))) * 0.45 +
                vec2(vnoise(xz * 3.1 + 5.0), vnoise(xz * 3.1 - 9.0)) * 0.2;
  float cell_m = grass.extent.z / grass.surf.x;
  return surface_at(xz + jitter * cell_m * 0.5);
}

// True when the surface grows nothing there for this blade or card: no
// grass on it, short grass 8 m or more from the camera, a card off the rough.
// Such a blade is shrunk to nothing by `blade`; finding it first spares a
// software device the rest of the blade's work.
bool grows_nothing(int id, vec2 xz, bool card) {
  float h = id == 255 ? 0.0 : surface_height(id);
  if (h == 0.0) return true;
  if (card) return !(id == 0 || id == 1 || id == 9);
  return h < 0.3 && distance(xz, frame.camera_pos.xz) >= 8.0;
}

// True when no part of a blade or card standing at `foot` can reach into
// the view: a sphere round the foot holding every height, bend and sway it
// may take lies wholly outside one of the frustum's four sides. The tiles
// nearest the camera, drawn whole, reach far outside the view; their blades
// there are left before their costly part.
bool outside_view(vec3 foot, bool card, float card_size) {
  // 2.7: the largest height factor; 1.45: the tallest blade; the bend and
  // sway at most as far again; a card leans out by half its height.
  float reach = card ? card_size * (1.7 * 1.3 * 1.1) * 2.0 + 0.05 : grass.grid.w * 2.7 * 1.45 * 2.2 + 0.05;
  mat4 m = frame.view_proj;
  vec4 r0 = vec4(m[0][0], m[1][0], m[2][0], m[3][0]);
  vec4 r1 = vec4(m[0][1], m[1][1], m[2][1], m[3][1]);
  vec4 r3 = vec4(m[0][3], m[1][3], m[2][3], m[3][3]);
  vec4 c = vec4(foot, 1.0);
  vec4 planes[4] = vec4[4](r3 + r0, r3 - r0, r3 + r1, r3 - r1);
  for (int i = 0; i < 4; ++i)
    if (dot(planes[i], c) < -reach * length(planes[i].xyz)) return true;
  return false;
}

// How deep in the rough the foot at `xz` on surface `id` stands (0 to 1:
// rough all round, 3.5 m out, and the noise), and in `woods` whether woods
// lie at one of those four points.
float rough_depth(int id, vec2 xz, out bool woods) {
  woods = false;
  if (!(id == 0 || id == 1)) return 0.0;
  int p0 = surface_at(xz + vec2(3.5, 0.0)), p1 = surface_at(xz + vec2(-3.5, 0.0));
  int p2 = surface_at(xz + vec2(0.0, 3.5)), p3 = surface_at(xz + vec2(0.0, -3.5));
  woods = p0 == 5 || p1 == 5 || p2 == 5 || p3 == 5;
  if (is_rough(p0) && is_rough(p1) && is_rough(p2) && is_rough(p3))
    return smoothstep(-0.15, 0.35, vnoise(xz * 0.21 + 4.0));
  return 0.0;
}

// Whether a card of kind r.a (0 rough tuft, 0.5 tall grass, 1 flower)
// shows at the rough depth `deep`: the deeper, the more of each kind.
bool card_shows(vec4 r, float deep, int id) {
  if (!(id == 0 || id == 1 || id == 9)) return false;
  int k = int(r.a * 2.0 + 0.5);
  if (k == 0) return r.b < 0.7 + 0.3 * deep;
  if (k == 1) return r.b < 0.06 + 0.75 * deep;
  return r.b < 0.35 * deep;
}

// The direction (x, z) across the quad `quad` (0, 1) of a card whose own
// angle gives `face`, turned by `single` (0 to 1) of the way towards the
// pair's first quad facing the camera from `foot`: far, the first quad alone
// shows the tuft whole and the second, edge-on by then, narrows away.
vec2 card_face(vec2 face, float quad, float single, vec2 foot) {
  if (!(single > 0.0)) return face;
  vec2 first = quad > 0.5 ? vec2(face.y, -face.x) : face;
  vec2 v = foot - frame.camera_pos.xz;
  vec2 across = vec2(-v.y, v.x) / max(length(v), 1e-4);
  if (dot(across, first) < 0.0) across = -across;  // cards show both faces: the nearer turn
  first = normalize(mix(first, across, single) + vec2(1e-5, 0.0));
  return quad > 0.5 ? vec2(-first.y, first.x) : first;
}

// How tall the grass standing at `xz` on surface `id` grows (1: the rough's
// height), before the zone fade: `deep` and `woods` are rough_depth's.
float height_scale(vec2 xz, int id, float deep, bool woods) {
  float hscale = id == 255 ? 0.0 : surface_height(id);
  if (woods) hscale *= 1.25;
  hscale *= 1.0 + 0.8 * deep;
  bool rough = id != 255 && is_rough(id);
  float clump = vnoise(xz * 1.9 + 13.0) * 0.6 + vnoise(xz * 5.3 - 7.0) * 0.4;
  if (rough) hscale *= 0.85 + 0.35 * clump;
  bool short_grass = (id == 255 ? 0.0 : surface_height(id)) < 0.3;
  if (short_grass) hscale *= 1.0 - smoothstep(4.0, 8.0, distance(xz, frame.camera_pos.xz));
  return hscale;
}

// The ground colour under `xz` (its coarse level) and how golden the grass
// may turn there (0 where the ground is already dry).
vec3 ground_colour(vec2 xz, out float golden) {
  vec2 rel = (xz - grass.extent.xy) / grass.extent.zw;
  vec3 G = textureLod(color_tex, rel, 3.0).rgb;
  golden = 1.0 - smoothstep(1.05, 1.35, G.g / max(G.r, 0.0001));
  return G;
}

// The shape of the blade standing at `base` (rough_depth's `deep` and
// `woods` at its foot).
BladeShape blade_shape(vec3 base, vec4 r, float fade, float widen, float now, int id, float ground, float deep,
                       bool woods) {
  vec2 xz = base.xz;
  float hscale = height_scale(xz, id, deep, woods) * fade;  // zone fade, ball clearing
  float angle = r.r * 6.2831853;
  BladeShape s;
  s.face = vec2(cos(angle), sin(angle));
  s.lean = vec2(-s.face.y, s.face.x);
  s.root = vec3(base.x, ground - 0.004, base.z);
  s.h = grass.grid.w * hscale * (0.55 + 0.9 * r.g);
  s.bend = (0.15 + 0.55 * r.b + grass_wind(base, now)) * s.h;
  s.half_width = 0.0030 * (0.7 + 0.6 * r.g) * (0.55 + 0.45 * min(hscale, 1.4)) * widen;
  s.gone = hscale < 0.02;
  bool rough = id != 255 && is_rough(id);
  bool short_grass = (id == 255 ? 0.0 : surface_height(id)) < 0.3;
  float golden;
  vec3 G = ground_colour(xz, golden);
  float dry_patch = smoothstep(0.1, 0.8, vnoise(xz * 0.6 + 3.0));
  float dry = (smoothstep(0.7, 1.0, r.a) * 0.5 + 0.35 * dry_patch * (rough ? 1.0 : 0.0)) * golden;
  vec3 hue = mix(vec3(0.94, 1.06, 0.94), vec3(1.25, 1.12, 0.70), dry);
  s.low = short_grass ? 0.88 : 0.62;
  s.tint = G * hue * (0.88 + 0.24 * r.a);
  return s;
}

// The shape of a tuft card's quad standing at `base`: `deep` and `woods` are
// rough_depth's at the foot; `quad` and `single` the quad's (card_face).
CardShape card_shape(vec3 base, vec4 r, float card_size, float fade, float now, int id, float ground, float deep,
                     bool woods, float quad, float single) {
  vec2 xz = base.xz;
  float hscale = card_shows(r, deep, id) ? min(height_scale(xz, id, deep, woods), 1.3) * (0.8 + 0.3 * deep) : 0.0;
  hscale *= fade;  // zone fade round the point ahead of the camera, ball clearing

  float angle = r.r * 6.2831853;
  CardShape c;
  c.face = card_face(vec2(cos(angle), sin(angle)), quad, single, xz);
  c.lean = vec2(-c.face.y, c.face.x);
  c.wind = grass_wind(base, now);
  c.root = vec3(base.x, ground - 0.004, base.z);
  c.h = card_size * (1.0 + 0.7 * r.g) * hscale;
  c.half_width = c.h * 0.5 * (quad > 0.5 ? 1.0 - single : 1.0);
  c.gone = hscale < 0.02;
  float golden;
  vec3 G = ground_colour(xz, golden);
  const vec3 g_ref = vec3(0.075, 0.125, 0.040);
  const vec3 w = vec3(0.2126, 0.7152, 0.0722);
  float lum = clamp(dot(G, w) / dot(g_ref, w), 0.6, 1.6);
  vec3 chroma = clamp((G / max(dot(G, w), 0.0001)) / (g_ref / dot(g_ref, w)), vec3(0.75), vec3(1.25));
  vec3 tint = lum * mix(vec3(1.0), chroma, 0.35);
  c.color = (0.92 + 0.14 * r.g) * mix(vec3(1.0), tint, 0.6) * vec3(0.94, 1.04, 0.96) *
            mix(vec3(1.0), vec3(1.12, 1.02, 0.78), smoothstep(0.6, 1.0, r.b) * 0.6 * golden);
  return c;
}

// A tuft card's quad as this vertex gives it (its foot jittered by the world
// cell, its corner and size coded in in_position.y, its quad and the
// distance it turns into one quad in in_uv1), at `now` seconds of the app's
// clock; false when the quad is left out (gone, cleared, outside the view,
// off the rough, or of a kind that does not show there). `corner` is 0 … 3:
// foot left, foot right, top right, top left.
bool grass_card(mat4 model, float now, out CardShape c, out int corner) {
  vec3 base = (model * vec4(in_position.x, 0.0, in_position.z, 1.0)).xyz;
  vec4 rnd = in_color;
  // A card's quad (0, 1), and how far it has turned into its first quad
  // alone (card_face): from in_uv1.y metres on, wholly beyond
  // in_uv1.y × 1.25 (grass_tiles.hpp's single_quad_band); a mesh without a
  // second UV set keeps its cards crossed.
  float quad = in_uv1.x, single = 0.0;
  int code = int(in_position.y + 0.5);
  corner = code % 4;
  float card_size = float(code / 4) * 0.01;
  ivec2 cell = ivec2(floor(base.xz * 8.0));
  base += vec3(hash2(cell), 0.0, hash2(cell + ivec2(17, 5))) * 0.9;
  rnd = vec4(rnd.r, hash2(cell + ivec2(3, 11)) * 0.5 + 0.5, hash2(cell + ivec2(29, 7)) * 0.5 + 0.5, rnd.a);
  if (in_uv1.y > 0.0) single = smoothstep(in_uv1.y, in_uv1.y * 1.25, distance(base.xz, frame.camera_pos.xz));
  // The second quad of a card wholly turned into its first is gone, and so
  // is a card whose kind and number show nowhere, even deepest in the rough.
  bool kept = !((quad > 0.5 && single >= 1.0) || !card_shows(rnd, 1.0, 0));
  float fade = kept ? zone_and_ball(base.xz) : 0.0;
  c.root = base;
  c.gone = true;
  if (fade * 2.7 < 0.02) return false;
  const float ground = terrain_height(base.xz);
  c.root.y = ground;
  if (outside_view(vec3(base.x, ground, base.z), true, card_size)) return false;
  const int id = blade_surface(base.xz);
  if (grows_nothing(id, base.xz, true)) return false;
  // Most cards show only deep in the rough: those that cannot, even as deep
  // as it gets, are left before the depth's four reads, and those that do
  // not at this depth before the rest of the card's work (they would be
  // shrunk to nothing there).
  if (!card_shows(rnd, id == 9 ? 0.0 : 1.0, id)) return false;
  bool woods;
  const float deep = rough_depth(id, base.xz, woods);
  if (!card_shows(rnd, deep, id)) return false;
  c = card_shape(base, rnd, card_size, fade, now, id, ground, deep, woods, quad, single);
  return true;
}

// The blade whose foot this vertex gives, at `now` seconds of the app's
// clock; false when it is dropped far off, the zone fade or the ball clears
// it, or nothing grows there (its corners are then worth nothing).
bool grass_shape(mat4 model, float now, out BladeShape s) {
  vec3 base = (model * vec4(in_position.x, 0.0, in_position.z, 1.0)).xyz;
  // Far blades are thinned out (the kept ones widened about as much as the
  // pixel grows, those about to go narrowing to nothing first).
  float share = keep_share(distance(base.xz, frame.camera_pos.xz));
  float rank = blade_rank(in_position.xz);
  float widen = inversesqrt(share) * clamp((1.15 * share - rank) / (0.15 * share), 0.0, 1.0);
  float fade = rank < 1.15 * share ? zone_and_ball(base.xz) : 0.0;
  s.root = vec3(base.x, base.y - 0.004, base.z);
  s.gone = true;
  // 2.7: the largest height factor before the fade
  if (fade * 2.7 < 0.02) return false;
  const float ground = terrain_height(base.xz);
  s.root.y = ground - 0.004;
  if (outside_view(vec3(base.x, ground, base.z), false, 0.0)) return false;
  const int id = blade_surface(base.xz);
  if (grows_nothing(id, base.xz, false)) return false;
  bool woods;
  const float deep = rough_depth(id, base.xz, woods);
  s = blade_shape(base, in_color, fade, widen, now, id, ground, deep, woods);
  return true;
}

// This vertex of its blade or card at `now` seconds of the app's clock;
// false when the blade is dropped far off, or the zone fade or the ball
// clears it (`b.p` is then its foot).
bool grass_vertex(mat4 model, float now, out Blade b) {
  if (!GRASS_CARDS) {
    BladeShape s;
    const bool shown = grass_shape(model, now, s);
    b = blade_corner(s, in_uv.x, in_uv.y);
    if (!shown) b.p = b.foot;
    return shown;
  }
  CardShape c;
  int corner;
  const bool shown = grass_card(model, now, c, corner);
  b = card_corner(c, (corner == 1 || corner == 2) ? 1.0 : -1.0, (corner == 2 || corner == 3) ? 1.0 : 0.0);
  b.foot = vec3(c.root.x, 0.0, c.root.z);
  if (!shown) {
    b.p = c.root;
    b.normal = vec3(0.0, 1.0, 0.0);
    b.color = vec3(0.0);
    b.sway = vec3(0.0);
  }
  return shown;
}
