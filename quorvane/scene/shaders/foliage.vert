#version 450
// Leaves, twigs and bark of the trees: the standard transform plus the wind
// sway of foliage_sway.glsl (shared with their shadow and motion stages).
// Leaf cards each take a slightly different tint, so a crown seen up close is
// made of leaves rather than one painted sheet.
#include "engine_vertex.glsl"
#include "foliage_sway.glsl"

// 0…1, the same for every vertex of one card: a procedural card's four
// corners share its normal, a photographed cluster its phase.
float card_hash(float salt) {
  vec3 k = foliage.mode.x > 0.5 ? vec3(in_uv1.y, in_uv1.y * 1.618, 0.37) : in_normal;
  return fract(sin(dot(k, vec3(12.9898, 78.233, 45.164)) + salt) * 43758.5453);
}

// Lighter or darker by up to 10 %, a touch yellower or bluer.
vec3 card_tint() {
  float light = 0.9 + 0.2 * card_hash(0.0);
  float warm = card_hash(1.7) - 0.5;
  return mix(vec3(1.0), light * vec3(1.0 + 0.12 * warm, 1.0, 1.0 - 0.16 * warm), clamp(foliage.mode.y, 0.0, 1.0));
}

void main() {
  standard_vertex();
  v_color.rgb *= card_tint();
  v_world_pos = foliage_world_position(instance_model(), frame.globals.x);
  gl_Position = frame.view_proj * vec4(v_world_pos, 1.0);
}
