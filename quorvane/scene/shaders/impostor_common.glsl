// Shared by the impostor's vertex and fragment stages: its record, its
// atlases and the octahedral view mapping the atlases were baked with.

layout(set = 2, binding = 0, std140) uniform ImpostorParams {
  vec4 center_radius;  // bounding-sphere centre (model frame), radius
  vec4 frames;         // N views per side, 1 / N, view size (px), model height (m)
  vec4 wind;           // direction blown towards (scene x, z), strength
  vec4 extent;         // half-width, half-height of the tree about the centre (m)
  vec4 lod;            // x: LOD0 end when it casts its own shadows (0: never); y: LOD1 end
} imp;
layout(set = 2, binding = 1) uniform sampler2D color_tex;  // rgb colour, a coverage
layout(set = 2, binding = 2) uniform sampler2D nd_tex;     // rg octahedral normal, b depth

// Upper hemisphere ↔ unit square, straight up at the centre.
vec2 hemi_oct_encode(vec3 d) {
  vec2 p = d.xz / (abs(d.x) + abs(d.y) + abs(d.z));
  return vec2((p.x + p.y) * 0.5 + 0.5, (p.x - p.y) * 0.5 + 0.5);
}

vec3 hemi_oct_decode(vec2 uv) {
  vec2 t = uv * 2.0 - 1.0;
  vec2 p = vec2((t.x + t.y) * 0.5, (t.x - t.y) * 0.5);
  float y = max(1.0 - abs(p.x) - abs(p.y), 0.0);
  return normalize(vec3(p.x, y, p.y));
}

vec3 basis_right(vec3 d) { return abs(d.y) < 0.999 ? normalize(cross(vec3(0.0, 1.0, 0.0), d)) : vec3(1.0, 0.0, 0.0); }

// Ordered 4×4 dither of the distance fade; the same thresholds as the
// engine's mesh fades.
const int DITHER_MAP[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);

bool dither_discard(vec2 pixel, int dither) {
  if (dither == 0) return false;
  if (dither <= -16 || dither >= 16) return true;
  int threshold = DITHER_MAP[(int(pixel.y) % 4) * 4 + int(pixel.x) % 4];
  if (dither >= 0) return dither + threshold >= 16;
  return 1 + dither + threshold <= 0;
}
