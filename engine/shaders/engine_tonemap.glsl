// Exposure and tone mapping (needs engine_bindings.glsl first).

vec3 aces_fitted(vec3 color) {
  const mat3 input_m = mat3(0.59719, 0.07600, 0.02840, 0.35458, 0.90834, 0.13383, 0.04823, 0.01566, 0.83777);
  const mat3 output_m = mat3(1.60475, -0.10208, -0.00327, -0.53108, 1.10813, -0.07276, -0.07367, -0.00605, 1.07602);
  color = input_m * color;
  vec3 a = color * (color + 0.0245786) - 0.000090537;
  vec3 b = color * (0.983729 * color + 0.4329510) + 0.238081;
  return clamp(output_m * (a / b), 0.0, 1.0);
}

// The neutral curve: leaves colours below 0.8 alone, compresses the rest
// towards white without shifting hue.
vec3 neutral_tonemap(vec3 color) {
  const float start = 0.8 - 0.04;
  const float desat = 0.15;
  float x = min(color.r, min(color.g, color.b));
  float offset = x < 0.08 ? x - 6.25 * x * x : 0.04;
  color -= offset;
  float peak = max(color.r, max(color.g, color.b));
  if (peak < start) return color;
  float d = 1.0 - start;
  float new_peak = 1.0 - d * d / (peak + d - start);
  color *= new_peak / peak;
  float g = 1.0 - 1.0 / (desat * (peak - new_peak) + 1.0);
  return mix(color, vec3(new_peak), g);
}

// Exposure then the camera's tone mapping; the target stores sRGB.
vec3 tonemap(vec3 color) {
  color *= frame.fog_params.z;
  int mode = int(frame.fog_params.w + 0.5);
  if (mode == 1) return aces_fitted(color);
  if (mode == 2) return neutral_tonemap(color);
  return clamp(color, 0.0, 1.0);
}

