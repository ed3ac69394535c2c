// Leaves, twigs and bark of the trees: the standard transform plus the wind
// sway of foliage_sway.glsl (shared with their shadow and motion stages).
// Leaf cards each take a slightly different tint, so a crown seen up close is
// made of leaves rather than one painted sheet; a procedural crown's cards
// (second UV set: the shape's stretch) also turn their normals corner by
// corner towards the crown's rounded surface, and tell foliage_leaf.frag how
// deep inside the crown they stand.
#include "engine_vertex.glsl"
#include "foliage_sway.glsl"

// The card tint (FoliageParams::mode.y above 0) and the crown's rounded
// normals (a procedural tree's leaf cards): constants in the stages made for
// one kind of material.
#ifndef FOLIAGE_TINT
#define FOLIAGE_TINT (foliage.mode.y > 0.0)
#endif
#ifndef FOLIAGE_CROWN
#define FOLIAGE_CROWN (foliage.mode.x < 0.5 && foliage.mode.y > 0.0)
#endif
// Impostor cards fade out when seen edge-on (their own stage).
#ifndef FOLIAGE_FACING
#define FOLIAGE_FACING false
#endif

// 1 at the crown's envelope, 0 at its centre (leaf cards of a procedural
// crown only; 1 elsewhere). It rides in the world position's spare fourth
// component: one interpolated input fewer to set up for every leaf triangle.
layout(location = 0, component = 3) out float v_crown;

// The normal matrix of a tree's placement, a rotation times a scale (trees
// are placed so, without shear): its inverse transpose is the matrix itself
// with each column divided by its squared length.
mat3 normal_matrix_of(mat4 model) {
  mat3 m = mat3(model);
  return mat3(m[0] / dot(m[0], m[0]), m[1] / dot(m[1], m[1]), m[2] / dot(m[2], m[2]));
}

// 0…1, the same for every vertex of one card: a procedural card's four
// corners share its normal, a photographed cluster its phase.
float card_hash(float salt) {
  vec3 k = FOLIAGE_MODEL ? vec3(in_uv1.y, in_uv1.y * 1.618, 0.37) : in_normal;
  return fract(sin(dot(k, vec3(12.9898, 78.233, 45.164)) + salt) * 43758.5453);
}

// Lighter or darker by up to 10 %, a touch yellower or bluer.
vec3 card_tint() {
  float light = 0.9 + 0.2 * card_hash(0.0);
  float warm = card_hash(1.7) - 0.5;
  return mix(vec3(1.0), light * vec3(1.0 + 0.12 * warm, 1.0, 1.0 - 0.16 * warm), clamp(foliage.mode.y, 0.0, 1.0));
}

// The card's normal blended, at this corner, with the crown envelope's
// normal through the corner (the ellipsoid of horizontal semi-axis 1 and
// vertical semi-axis `stretch`): the corners of one card no longer share
// one normal, so the crown is lit as a rounded mass, not as flat cards.
vec3 crown_normal(float stretch) {
  vec3 p = in_position;
  vec3 rim = vec3(p.x, p.y / (stretch * stretch), p.z);
  if (dot(rim, rim) < 1e-8) return in_normal;
  return normalize(mix(in_normal, normalize(rim), 0.55));
}

void main() {
  mat4 model = instance_model();
  vec3 n = in_normal;
  v_crown = 1.0;
  float stretch = in_uv1.x;
  if (FOLIAGE_CROWN && stretch > 0.0) {
    n = crown_normal(stretch);
    v_crown = clamp(length(in_position / vec3(1.0, stretch, 1.0)), 0.0, 1.0);
  }
  v_normal = normalize(normal_matrix_of(model) * n);
  vec4 color = in_color;
  if (FOLIAGE_TINT) color.rgb *= card_tint();
  v_world_pos = foliage_world_position(model, frame.globals.x);
  if (FOLIAGE_FACING) {
    // Second UV set: the card's facing across the ground, (0, 0) for the
    // flat card. Seen nearly edge-on a card would only show as a line
    // through the crown; the upright card across it then faces the view.
    vec3 f = dot(in_uv1, in_uv1) > 0.25 ? vec3(in_uv1.x, 0.0, in_uv1.y) : vec3(0.0, 1.0, 0.0);
    vec3 facing = normalize(normal_matrix_of(model) * f);
    float c = abs(dot(facing, normalize(frame.camera_pos.xyz - v_world_pos)));
    color.a *= smoothstep(0.12, 0.3, c);
  }
  varyings_surface(in_uv, color, vec4(normalize(mat3(model) * in_tangent.xyz), in_tangent.w));
  gl_Position = frame.view_proj * vec4(v_world_pos, 1.0);
}
