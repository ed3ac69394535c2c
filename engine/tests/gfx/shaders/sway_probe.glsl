// Test material that sways: the whole mesh slides along x with the clock,
// `probe.sway.x` metres per second (0: still). Included by its colour, shadow
// and motion stages after the engine's inputs.
layout(set = 2, binding = 0, std140) uniform SwayProbe {
  vec4 sway;
} probe;

vec3 sway_probe_position(mat4 model, float seconds) {
  return (model * vec4(in_position, 1.0)).xyz + vec3(probe.sway.x * seconds, 0.0, 0.0);
}
