// The wind sway of the trees' leaves, twigs and bark, shared by their
// colour, shadow and motion stages (included after the engine's vertex
// inputs): a sway of the whole crown that grows with height and a flutter of
// the twigs, phased by the tree's position so that no two trees move in
// step. Photographed models carry their own sway amplitude and cluster phase
// in the second UV set.
layout(set = 2, binding = 0, std140) uniform FoliageParams {
  vec4 wind;  // xy: direction blown towards (scene x, z); z: strength 0…1; w: softness
  vec4 mode;  // x: 1 photographed model, 0 procedural tree; y: per-card tint variation 0…1
} foliage;

// Whether the mesh is a photographed model's (else a procedural tree's): a
// stage for one kind defines it as a constant, so the other's sway is
// compiled out (a software device runs both sides of a branch).
#ifndef FOLIAGE_MODEL
#define FOLIAGE_MODEL (foliage.mode.x > 0.5)
#endif

vec3 sway(vec3 lp, vec3 origin, float scale_y, float t) {
  float hf = clamp(lp.y + 1.0, 0.0, 3.0);
  float phase = origin.x * 0.131 + origin.z * 0.077;
  float s = foliage.wind.z;
  float soft = foliage.wind.w;
  float gust = sin(t * (0.7 + 0.6 * s) + phase) * (0.025 + 0.09 * s) +
               sin(t * (1.7 + 0.8 * s) + phase * 2.3) * (0.01 + 0.03 * s);
  float flutter = sin(t * (4.5 + 4.0 * s) + lp.x * 6.1 + lp.y * 4.3 + lp.z * 5.7 + phase * 7.0) *
                  (0.006 + 0.012 * s) * soft;
  vec3 dir = vec3(foliage.wind.x, 0.0, foliage.wind.y);
  return (dir * gust * hf * 0.5 + vec3(flutter, 0.6 * flutter, 0.8 * flutter)) * scale_y;
}

vec3 sway_model(vec2 w, vec3 origin, float scale_y, float t) {
  float phase = origin.x * 0.131 + origin.z * 0.077;
  float s = foliage.wind.z;
  float soft = foliage.wind.w;
  vec3 dir = vec3(foliage.wind.x, 0.0, foliage.wind.y);
  float gust = sin(t * (0.6 + 0.5 * s) + phase) * (0.006 + 0.03 * s) +
               sin(t * (1.5 + 0.7 * s) + phase * 2.3) * (0.003 + 0.012 * s);
  float flutter = sin(t * (4.0 + 4.0 * s) + w.y * 6.2831853 + phase * 7.0) * (0.03 + 0.06 * s) * soft;
  float a = w.x * scale_y;
  return dir * gust * a + vec3(flutter, 0.5 * flutter, 0.8 * flutter) * min(a, 2.0) * 0.06;
}

// Where this vertex is at `t` seconds of the app's clock.
vec3 foliage_world_position(mat4 model, float t) {
  vec3 origin = model[3].xyz;
  float scale_y = length(model[1].xyz);
  vec3 d = FOLIAGE_MODEL ? sway_model(in_uv1, origin, scale_y, t) : sway(in_position, origin, scale_y, t);
  return (model * vec4(in_position, 1.0)).xyz + d;
}
