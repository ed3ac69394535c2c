// The analytic sky's radiance along a direction (needs engine_frame.glsl):
// horizon to zenith above, horizon to ground below, times its brightness.
vec3 sky_radiance(vec3 dir) {
  vec3 color;
  if (dir.y >= 0.0) {
    float t = pow(clamp(dir.y, 0.0, 1.0), 0.5);
    color = mix(frame.sky_horizon.rgb, frame.sky_zenith.rgb, t);
  } else {
    float t = pow(clamp(-dir.y, 0.0, 1.0), 0.3);
    color = mix(frame.sky_horizon.rgb, frame.sky_ground.rgb, t);
  }
  return color * frame.sky_ground.w;
}

// Light arriving from the whole sky on a surface facing `n` (cosine-weighted
// mean of the radiance, from three directions of the gradient).
vec3 sky_irradiance(vec3 n) {
  vec3 up = sky_radiance(vec3(0.0, 1.0, 0.0)) * 0.35 + sky_radiance(normalize(vec3(1.0, 0.35, 0.0))) * 0.65;
  vec3 side = sky_radiance(normalize(vec3(1.0, 0.05, 0.0)));
  vec3 down = sky_radiance(vec3(0.0, -1.0, 0.0));
  float y = clamp(n.y, -1.0, 1.0);
  return y >= 0.0 ? mix(side, up, y) : mix(side, down, -y);
}
