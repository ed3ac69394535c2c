#version 450
// The cloud layer, drawn on the inside of a dome centred on the camera: each
// view ray meets a horizontal plane at the cloud altitude, where drifting,
// warped fractal-noise cumulus are evaluated and lit by the sun.
#include "engine_pbr.glsl"

layout(set = 2, binding = 0, std140) uniform CloudData {
  vec4 layer;  // altitude (m), noise scale (m), coverage 0..1, opacity
  vec4 wind;   // drift x, z (m/s); z: elapsed time (s)
} ext;

float hash01(vec2 cell) {
  ivec2 c = ivec2(cell);
  uint h = (uint(c.x) * 0x8da6b343u) ^ (uint(c.y) * 0xd8163841u);
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return float(h) / 4294967295.0;
}

float cloud_vnoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = hash01(i), b = hash01(i + vec2(1.0, 0.0)), c = hash01(i + vec2(0.0, 1.0)), d = hash01(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

float fbm(vec2 p) {
  const mat2 M = mat2(vec2(1.6, 1.2), vec2(-1.2, 1.6));
  float sum = 0.0, a = 0.5;
  vec2 q = p;
  for (int k = 0; k < 6; ++k) {
    sum += a * cloud_vnoise(q);
    a *= 0.5;
    q = M * q + vec2(17.3, 9.1);
  }
  return sum / 0.984375;
}

float cloud_density(vec2 q, float thr, bool detail) {
  vec2 warp = vec2(fbm(0.55 * q + vec2(3.1, 7.7)), fbm(0.55 * q + vec2(11.4, 2.3))) - 0.5;
  float n = fbm(q + 0.9 * warp);
  float d = smoothstep(thr, thr + 0.09, n);
  if (detail) {
    float e = fbm(4.3 * q + 2.0 * warp);
    d = clamp(d - (1.0 - d) * 0.9 * e - 0.08 * e, 0.0, 1.0);
  }
  return d;
}

void main() {
  PbrInput pin = pbr_input_standard();
  vec3 cam = frame.camera_pos.xyz;
  vec3 dir = normalize(v_world_pos - cam);
  float up = max(dir.y, 0.0);
  float t = (ext.layer.x - cam.y) / max(up, 0.02);
  vec2 p = cam.xz + dir.xz * t + ext.wind.xy * ext.wind.z;
  vec2 q = p / ext.layer.y;
  float c = ext.layer.z;
  float thr = 0.5 + 0.2 * (0.5 - c);
  float density = cloud_density(q, thr, true);

  vec3 l = frame.light_color.w > 0.5 ? -normalize(frame.light_dir.xyz) : vec3(0.0, 1.0, 0.0);
  vec2 step = normalize(l.xz + vec2(0.0001, 0.0)) * 0.06 * (1.0 - 0.6 * l.y);
  float tau = 0.0;
  for (int k = 1; k <= 3; ++k) tau += cloud_density(q + float(k) * step, thr, false);
  float lit = exp(-0.75 * tau) * 0.8 + 0.2;
  float body = mix(1.0, 0.72, smoothstep(0.4, 1.0, density));
  float powder = 1.0 - exp(-4.0 * density);
  float mu = max(dot(dir, l), 0.0);
  float phase = 0.8 + 1.4 * pow(mu, 8.0) * (1.0 - 0.7 * density);
  float warm = 1.0 - smoothstep(0.02, 0.35, l.y);
  // Our light colour is lux / π (see the sun): back to lux here.
  vec3 light = frame.light_color.rgb * PI;
  vec3 sun_colour = light * mix(vec3(1.0), vec3(1.0, 0.62, 0.38), warm);
  vec3 sky_light = light * vec3(0.085, 0.10, 0.135);
  vec3 radiance = sun_colour * (0.95 / 3.14159265) * lit * body * mix(0.7, 1.0, powder) * phase + sky_light * body;
  float fade = smoothstep(0.02, 0.14, up) * (1.0 - smoothstep(20000.0, 34000.0, t)) * smoothstep(0.0, 0.05, c);

  // Unlit and blended: pbr_finish applies the exposure and tone mapping.
  pin.base_color = vec4(radiance, density * ext.layer.w * fade);
  pin.emissive = vec3(0.0);
  out_color = pbr_finish(pin);
}
