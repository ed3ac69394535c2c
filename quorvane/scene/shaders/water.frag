#version 450
// Water surfaces: animated normals from five octaves of value noise, colour
// and opacity from the depth carried in the vertex colour's alpha, and a
// Fresnel term. The transmissive look with screen-space reflections needs
// the renderer's transmission texture; until the renderer offers one every
// level draws the alpha-blended water.
#include "engine_pbr.glsl"
#include "scene_noise.glsl"

layout(set = 2, binding = 0, std140) uniform WaterData {
  vec4 deep;     // linear colour, opacity
  vec4 shallow;  // linear colour, opacity
  vec4 waves;    // base frequency, normal strength, speed, depth range
  vec4 ssr;      // x: high quality; y: elapsed time (s)
} ext;

void main() {
  PbrInput pin = pbr_input_standard();
  vec2 p = v_world_pos.xz;
  float t = ext.ssr.y * ext.waves.z;
  float fw = max(length(dFdx(p)), length(dFdy(p)));
  float freq = ext.waves.x;
  float amp = 1.0;
  vec2 dir = vec2(1.0, 0.3);
  vec2 g = vec2(0.0);
  for (int k = 0; k < 5; ++k) {
    float a = 1.0 - smoothstep(0.08, 0.3, fw * freq);
    g += vnoise_d(p * freq + dir * t * (1.0 + 0.35 * float(k))).yz * freq * amp * a;
    freq *= 2.03;
    amp *= 0.55;
    dir = vec2(-dir.y, dir.x) * 1.1;
  }
  g *= ext.waves.y / ext.waves.x;
  vec3 N = normalize(vec3(-g.x, 1.0, -g.y));
  vec3 V = normalize(frame.camera_pos.xyz - v_world_pos);

  float depth = v_color.a;
  float dw = smoothstep(0.0, 0.5 * ext.waves.w, depth);
  float fresnel = pow(1.0 - clamp(dot(N, V), 0.0, 1.0), 5.0);
  float shore = smoothstep(0.0, 0.03, depth);
  vec3 rgb = mix(ext.shallow.rgb, ext.deep.rgb, dw);
  float alpha = mix(mix(ext.shallow.a, ext.deep.a, dw), 1.0, 0.85 * fresnel) * shore;

  pin.base_color = vec4(rgb, alpha);
  pin.N = N;
  out_color = pbr_finish(pin);
}
