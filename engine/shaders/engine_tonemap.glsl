// Exposure, colour grading and tone mapping (needs engine_frame.glsl first).

float tm_luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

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

// AgX: into a slightly desaturated working space, a log2 encoding over
// −12.47…+4.03 stops, a sigmoid fitted by a polynomial, and back out.
vec3 agx_tonemap(vec3 color) {
  const mat3 inset = mat3(0.842479062253094, 0.0423282422610123, 0.0423756549057051, 0.0784335999999992,
                          0.878468636469772, 0.0784336, 0.0792237451477643, 0.0791661274605434, 0.879142973793104);
  const mat3 outset = mat3(1.19687900512017, -0.0528968517574562, -0.0529716355144438, -0.0980208811401368,
                           1.15190312990417, -0.0980434501171241, -0.0990297440797205, -0.0989611768448433,
                           1.15107367264116);
  const float lo = -12.47393, hi = 4.026069;
  vec3 x = inset * max(color, vec3(1e-10));
  x = clamp((log2(x) - lo) / (hi - lo), 0.0, 1.0);
  vec3 x2 = x * x, x4 = x2 * x2;
  x = 15.5 * x4 * x2 - 40.14 * x4 * x + 31.96 * x4 - 6.868 * x2 * x + 0.4298 * x2 + 0.1191 * x - 0.00232;
  x = outset * x;
  return pow(clamp(x, 0.0, 1.0), vec3(2.2));  // the sigmoid's output is display-encoded
}

// Each channel rolled off on its own, with bright colours fading to white
// along their luminance so that lights do not turn into pure primaries.
vec3 tony_tonemap(vec3 color) {
  vec3 c = max(color, vec3(0.0));
  vec3 per_channel = c / (1.0 + c);
  float l = tm_luma(c);
  float white = smoothstep(1.5, 12.0, l);
  vec3 toward_white = vec3(l / (1.0 + l));
  return mix(per_channel * 1.1, toward_white, white * 0.6);
}

// Luminance compressed and the hue kept while it fits; beyond, each channel
// is compressed so that saturated highlights still reach white.
vec3 boring_tonemap(vec3 color) {
  vec3 c = max(color, vec3(0.0));
  float l = tm_luma(c);
  vec3 by_luma = c * ((l / (1.0 + l)) / max(l, 1e-5));
  vec3 by_channel = 1.0 - exp(-c);
  float peak = max(by_luma.r, max(by_luma.g, by_luma.b));
  return mix(by_luma, by_channel, smoothstep(0.7, 1.1, peak));
}

// Filmic S-curve with a long shoulder (about 16 stops of latitude).
vec3 filmic_tonemap(vec3 color) {
  const float a = 0.22, b = 0.30, c = 0.10, d = 0.20, e = 0.01, f = 0.30, white = 16.0;
  vec3 x = max(color, vec3(0.0)) * 2.0;
  vec3 y = ((x * (a * x + c * b) + d * e) / (x * (a * x + b) + d * f)) - e / f;
  float w = ((white * (a * white + c * b) + d * e) / (white * (a * white + b) + d * f)) - e / f;
  return clamp(y / w, 0.0, 1.0);
}

bool grading_on() { return frame_path(FRAME_GRADING, frame.grading.w > 0.5); }

// White balance and contrast (before the curve), saturation (after it).
vec3 grade_before(vec3 color) {
  if (!grading_on()) return color;
  float t = frame.grading.x;
  color *= vec3(1.0 + 0.1 * t, 1.0 + 0.01 * t, 1.0 - 0.1 * t);
  const float grey = 0.18;
  vec3 c = max(color, vec3(1e-6));
  return grey * pow(c / grey, vec3(frame.grading.y));
}

vec3 grade_after(vec3 color) {
  if (!grading_on()) return color;
  return max(mix(vec3(tm_luma(color)), color, frame.grading.z), 0.0);
}

// Scene light already multiplied by the exposure → display value (linear;
// the target stores sRGB).
vec3 display_transform(vec3 color) {
  color = grade_before(color);
  int mode = frame_paths_known() ? int((ENGINE_FRAME_PATHS >> FRAME_TONEMAP_SHIFT) & 7u) : int(frame.fog_params.w + 0.5);
  vec3 c;
  if (mode == 1) c = aces_fitted(color);
  else if (mode == 2) c = neutral_tonemap(color);
  else if (mode == 3) c = agx_tonemap(color);
  else if (mode == 4) c = tony_tonemap(color);
  else if (mode == 5) c = boring_tonemap(color);
  else if (mode == 6) c = filmic_tonemap(color);
  else c = clamp(color, 0.0, 1.0);
  return clamp(grade_after(c), 0.0, 1.0);
}

// Exposure then the camera's grading and tone mapping. When a later pass
// finishes the picture (bloom), the exposed scene light is written as is.
vec3 tonemap(vec3 color) {
  color *= frame.fog_params.z;
  if (frame_path(FRAME_SCENE_LIGHT, frame.post.x > 0.5)) return min(color, vec3(64000.0));
  return display_transform(color);
}
