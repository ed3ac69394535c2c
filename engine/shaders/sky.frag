#version 450
#include "engine_bindings.glsl"
#include "engine_tonemap.glsl"
#include "engine_sky.glsl"

layout(location = 0) in vec2 v_ndc;
layout(location = 0) out vec4 out_color;

void main() {
  vec4 a = frame.inv_view_proj * vec4(v_ndc, 0.0, 1.0);
  vec4 b = frame.inv_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  vec3 color = sky_radiance(dir);
  if (frame.light_color.w > 0.5 && dot(dir, -normalize(frame.light_dir.xyz)) > frame.sky_horizon.w)
    color += frame.light_color.rgb * 4.0;
  out_color = vec4(tonemap(color), 1.0);
}

