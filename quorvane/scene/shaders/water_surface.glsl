// Water surfaces: animated normals from five octaves of value noise, colour
// and opacity from the depth carried in the vertex colour's alpha, and a
// Fresnel term. At high quality (when the renderer offers the opaque scene
// drawn so far) the water lets that scene through, refracted and filtered by
// its colour, and mirrors it by a march of the reflected ray through the
// depth prepass; the sky's reflection comes from the sky light.
//
// The water's fragment stage, in two builds: water.frag, and
// water_reflections.frag (high quality) with WATER_REFLECTIONS,
// which lets the opaque scene through and marches the reflected ray. Two
// builds rather than a test of the record: a software driver (lavapipe)
// folds record values into a stage whose branches test them, again at
// every draw, keeping each compiled copy (some MiB a frame) unless the
// first copy came out much smaller. The reflecting build also has its
// record tests read per pixel (PBR_RECORD_TESTS_PER_PIXEL, engine_pbr.glsl);
// otherwise that driver folds the view matrix it projects with, and those
// copies never shrink.
#include "engine_pbr.glsl"
#include "scene_noise.glsl"

layout(set = 2, binding = 0, std140) uniform WaterData {
  vec4 deep;     // linear colour, opacity
  vec4 shallow;  // linear colour, opacity
  vec4 waves;    // base frequency, normal strength, speed, depth range
  vec4 ssr;      // x: high quality; y: elapsed time (s)
  vec4 ground;   // scene x, z of the ground image's first texel, texels per metre, 1 when bound
} ext;
// Bed heights at the terrain mesh's vertices (scene metres).
layout(set = 2, binding = 1) uniform sampler2D ground_map;
// The water cells' blurred mask, one texel per cell.
layout(set = 2, binding = 2) uniform sampler2D water_cells_map;

// The water cells' mask at cell coordinate f (cell centres at integers)
// through a cubic B-spline: a smooth field whose level lines are smooth
// curves round the cells' steps.
float water_cells(vec2 f) {
  vec2 size = vec2(textureSize(water_cells_map, 0));
  vec2 i = floor(f);
  vec2 t = f - i;
  vec2 t2 = t * t, t3 = t2 * t;
  vec2 w0 = (-t3 + 3.0 * t2 - 3.0 * t + 1.0) / 6.0;
  vec2 w1 = (3.0 * t3 - 6.0 * t2 + 4.0) / 6.0;
  vec2 w2 = (-3.0 * t3 + 3.0 * t2 + 3.0 * t + 1.0) / 6.0;
  vec2 w3 = t3 / 6.0;
  vec2 g0 = w0 + w1, g1 = w2 + w3;
  vec2 h0 = (i - 1.0 + w1 / g0 + 0.5) / size;
  vec2 h1 = (i + 1.0 + w3 / g1 + 0.5) / size;
  float a = textureLod(water_cells_map, vec2(h0.x, h0.y), 0.0).r;
  float b = textureLod(water_cells_map, vec2(h1.x, h0.y), 0.0).r;
  float c = textureLod(water_cells_map, vec2(h0.x, h1.y), 0.0).r;
  float d = textureLod(water_cells_map, vec2(h1.x, h1.y), 0.0).r;
  return g0.y * (g0.x * a + g1.x * b) + g1.y * (g0.x * c + g1.x * d);
}

// The ground under a point as a smooth surface: a cubic B-spline through
// the mesh's vertex heights, so that its level line with the water is a
// smooth curve instead of the mesh's straight pieces and corners.
float ground_texel(ivec2 i, ivec2 size) { return texelFetch(ground_map, clamp(i, ivec2(0), size - 1), 0).r; }
vec4 bspline(float t) {
  float t2 = t * t, t3 = t2 * t;
  return vec4(-t3 + 3.0 * t2 - 3.0 * t + 1.0, 3.0 * t3 - 6.0 * t2 + 4.0, -3.0 * t3 + 3.0 * t2 + 3.0 * t + 1.0, t3) / 6.0;
}
float ground_height(vec2 p) {
  ivec2 size = textureSize(ground_map, 0);
  vec2 f = (p - ext.ground.xy) * ext.ground.z;
  ivec2 i = ivec2(floor(f));
  vec2 t = f - vec2(i);
  vec4 wx = bspline(t.x), wy = bspline(t.y);
  float h = 0.0;
  for (int y = 0; y < 4; ++y) {
    float row = 0.0;
    for (int x = 0; x < 4; ++x) row += wx[x] * ground_texel(i + ivec2(x - 1, y - 1), size);
    h += wy[y] * row;
  }
  return h;
}

// Where the opaque scene is along the view at a target pixel, in metres.
float scene_distance_at(vec2 pixel) {
  ivec2 p = clamp(ivec2(pixel), ivec2(0), ivec2(frame.view_params.zw) - 1);
  return view_distance_of(texelFetch(scene_depth, p, 0).r);
}
bool scene_at(vec2 pixel) {
  ivec2 p = clamp(ivec2(pixel), ivec2(0), ivec2(frame.view_params.zw) - 1);
  return texelFetch(scene_depth, p, 0).r < 1.0;
}

#ifdef WATER_REFLECTIONS
// Projects a world point: target pixel, screen uv of the camera's viewport,
// view distance (w); w <= 0 behind the camera.
vec4 project(vec3 p, out vec2 pixel) {
  vec4 c = frame.view_proj * vec4(p, 1.0);
  vec2 uv = c.xy / max(c.w, 1e-6) * 0.5 + 0.5;
  pixel = frame.viewport_rect.xy + uv * frame.viewport_rect.zw;
  return vec4(uv, 0.0, c.w);
}

// The reflected ray marched through the depth prepass: (colour, confidence).
vec4 trace_reflection(vec3 origin, vec3 r) {
  float ign = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  float t = 0.25 + 0.25 * ign;
  float prev = 0.0;
  for (int i = 0; i < 40; ++i) {
    vec2 pixel;
    vec4 q = project(origin + r * t, pixel);
    if (q.w <= 0.0 || any(lessThan(q.xy, vec2(0.0))) || any(greaterThan(q.xy, vec2(1.0)))) break;
    if (scene_at(pixel) && q.w > scene_distance_at(pixel)) {
      // Crossed behind the scene: narrow the crossing down.
      float a = prev, b = t;
      vec2 hit_uv = clamp(q.xy, 0.0, 0.999), hit_pixel = pixel;
      float gap = q.w - scene_distance_at(pixel);
      for (int k = 0; k < 6; ++k) {
        float m = 0.5 * (a + b);
        vec2 mp;
        vec4 mq = project(origin + r * m, mp);
        mq.xy = clamp(mq.xy, 0.0, 0.999);
        mp = frame.viewport_rect.xy + mq.xy * frame.viewport_rect.zw;
        if (scene_at(mp) && mq.w > scene_distance_at(mp)) {
          b = m;
          hit_uv = mq.xy;
          hit_pixel = mp;
          gap = mq.w - scene_distance_at(mp);
        } else {
          a = m;
        }
      }
      if (gap >= 0.35 + 0.03 * b) return vec4(0.0);  // passed behind an object
      float edge = min(min(hit_uv.x, 1.0 - hit_uv.x), min(hit_uv.y, 1.0 - hit_uv.y));
      vec3 colour = textureLod(transmission_texture, hit_pixel / frame.view_params.zw, 0.0).rgb;
      return vec4(colour, smoothstep(0.0, 0.08, edge) * (1.0 - smoothstep(120.0, 400.0, b)));
    }
    prev = t;
    t *= 1.2;
  }
  return vec4(0.0);
}

#endif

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
  // The ground under this very pixel gives the water line, fading to
  // nothing along a smooth curve a few centimetres inside the bank, at every
  // quality; the bank's wet soil shows between that curve and the mesh.
  // The water cells' outline, smoothed, keeps it off the cells' steps.
  float edge = 1.0;
  if (RECORD_TEST(ext.ground.w > 0.5)) {
    depth = 0.5 * (v_world_pos.y - ground_height(p) - 0.04);
    float wander = vnoise(0.6 * p + vec2(1.7, 4.2)) * 0.04 + vnoise(2.7 * p) * 0.015;
    edge = smoothstep(0.58, 0.72, water_cells((p - ext.ground.xy) * ext.ssr.z) + wander);
  }
  float shore = smoothstep(0.0, 0.03, depth) * edge;
  depth = clamp(depth, 0.0, 1.0);
  // Where the depth prepass shows the ground behind the surface, the depth
  // of water along this pixel's view gives the water line exactly where the
  // banks meet the level, instead of across the mesh's 1 m cells.
  ivec2 here = clamp(ivec2(gl_FragCoord.xy), ivec2(0), ivec2(frame.view_params.zw) - 1);
  float behind_depth = texelFetch(scene_depth, here, 0).r;
  if (behind_depth < 1.0) {
    float through = max(view_distance_of(behind_depth) - view_distance_of(gl_FragCoord.z), 0.0);
    float below = through * max(V.y, 0.02);
    depth = min(depth, 0.5 * below);
    shore *= smoothstep(0.0, 0.035, below);
  }
  float dw = smoothstep(0.0, 0.5 * ext.waves.w, depth);
  float fresnel = pow(1.0 - clamp(dot(N, V), 0.0, 1.0), 5.0);
#ifdef WATER_REFLECTIONS
  // This build is chosen with the presets that keep the opaque scene drawn
  // so far (frame.post.z is 1): it is not tested here.
  {
    // Transmissive: the surface's own light is its reflections (the base
    // colour filters what comes through instead of being lit).
    vec3 filter_colour = mix(vec3(0.72, 0.80, 0.70), 3.0 * ext.deep.rgb, dw);
    pin.base_color = vec4(0.0, 0.0, 0.0, 1.0);
    pin.N = N;
    vec3 lit = pbr_light(pin) + pin.emissive;
    if (RECORD_TEST((material.flags.x & MATERIAL_FOG) != 0u)) lit = apply_fog(lit, v_world_pos);
    // The bed and banks behind, shifted by the waves where that still lies
    // behind the water.
    vec2 pixel = gl_FragCoord.xy + N.xz * 24.0 * dw;
    if (!(texelFetch(scene_depth, ivec2(clamp(pixel, vec2(0.0), frame.view_params.zw - 1.0)), 0).r > gl_FragCoord.z))
      pixel = gl_FragCoord.xy;
    vec3 behind = textureLod(transmission_texture, pixel / frame.view_params.zw, 0.0).rgb;
    vec3 colour = tonemap(lit) + behind * filter_colour * (1.0 - fresnel);
    vec3 r = reflect(-V, N);
    r.y = abs(r.y);
    vec4 mirrored = trace_reflection(v_world_pos, normalize(r));
    float f0 = 0.02 + 0.98 * fresnel;
    colour = mix(colour, mirrored.rgb, clamp(mirrored.a * (0.45 + 0.55 * f0), 0.0, 1.0));
    out_color = vec4(colour, shore);
    return;
  }
#endif
  vec3 rgb = mix(ext.shallow.rgb, ext.deep.rgb, dw);
  float alpha = mix(mix(ext.shallow.a, ext.deep.a, dw), 1.0, 0.85 * fresnel) * shore;

  pin.base_color = vec4(rgb, alpha);
  pin.N = N;
  out_color = pbr_finish(pin);
}
