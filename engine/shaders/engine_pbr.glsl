// Fragment stage of the scene shaders: inputs, the standard material's
// surface, lighting, fog and tone mapping. Extensions include this file and
// call what they need.
#include "engine_bindings.glsl"
#include "engine_tonemap.glsl"
#include "engine_sky.glsl"

#define ENGINE_VARYING in
#include "engine_varyings.glsl"

layout(location = 0) out vec4 out_color;

const float PI = 3.14159265359;

// A stage whose material never takes a normal map, an occlusion map or
// light passing through defines these as 0 before this file: that code goes,
// which a software device would otherwise run for every pixel.
#ifndef PBR_NORMAL_MAP
#define PBR_NORMAL_MAP 1
#endif
#ifndef PBR_OCCLUSION_MAP
#define PBR_OCCLUSION_MAP 1
#endif
#ifndef PBR_TRANSMISSION
#define PBR_TRANSMISSION 1
#endif
#if ENGINE_PACKED_VARYINGS && PBR_NORMAL_MAP
#error "packed stage values carry no tangent frame"
#endif

// A test of a frame or material record value alone (a switch, a count). A
// software driver (lavapipe, Mesa 22) folds record values into a stage
// whose branches test them, compiling it again at every draw and keeping
// every copy; its bookkeeping of which values those are is broken, so it
// may fold others (the view matrix), and the copies pile up frame after
// frame. A stage that shows it (the reflecting water) defines
// PBR_RECORD_TESTS_PER_PIXEL: each test then also reads the pixel's
// position, which is never negative, so the result is the same and the
// driver has nothing to fold. Elsewhere the test is left as it is.
#ifdef PBR_RECORD_TESTS_PER_PIXEL
#define RECORD_TEST(c) ((c) || gl_FragCoord.x < 0.0)
#else
#define RECORD_TEST(c) (c)
#endif

#if ENGINE_PACKED_VARYINGS
vec2 varying_uv() { return vec2(v_uv_u, v_uv_v); }
vec4 varying_color() { return vec4(v_rgb, 1.0); }
#else
vec2 varying_uv() { return v_uv; }
vec4 varying_color() { return v_color; }
#endif

struct PbrInput {
  vec4 base_color;  // linear, alpha
  float metallic;
  float roughness;  // perceptual
  float reflectance;
  vec3 emissive;
  vec3 N;           // world normal, facing the viewer on double-sided faces
  vec3 world_pos;
  float occlusion;
};

PbrInput pbr_input_standard() {
  PbrInput p;
  vec2 uv = varying_uv();
  // Untextured surfaces (grass blades) skip the lookup of the white stand-in.
  vec4 picture = material_has(MATERIAL_BASE_TEXTURE) ? texture(base_color_texture, uv) : vec4(1.0);
  p.base_color = material.base_color * varying_color() * picture;
  p.metallic = material.params.x;
  p.roughness = material.params.y;
  p.reflectance = material.params.z;
  p.emissive = material.emissive.rgb;
  vec3 N = normalize(v_normal);
  if ((material.flags.x & MATERIAL_DOUBLE_SIDED) != 0u && !gl_FrontFacing) N = -N;
#if PBR_NORMAL_MAP
  if (material_has(MATERIAL_NORMAL_MAP)) {
    vec3 T = normalize(v_tangent.xyz - N * dot(N, v_tangent.xyz));
    vec3 B = cross(N, T) * v_tangent.w;
    // z rebuilt from x and y: two-channel maps (RG8) have no blue, and
    // normal-height maps keep a height there.
    vec3 t;
    t.xy = texture(normal_map_texture, uv).xy * 2.0 - 1.0;
    t.z = sqrt(max(1.0 - dot(t.xy, t.xy), 0.0));
    N = normalize(mat3(T, B, N) * t);
  }
#endif
  p.N = N;
  p.world_pos = v_world_pos;
  p.occlusion = PBR_OCCLUSION_MAP != 0 && material_has(MATERIAL_OCCLUSION_MAP) ? texture(occlusion_texture, uv).r : 1.0;
  return p;
}

// Depth of the opaque scene behind this fragment (1: nothing), to compare
// with gl_FragCoord.z. For blended materials only.
float scene_depth_here() { return texelFetch(scene_depth, ivec2(gl_FragCoord.xy), 0).r; }

// Screen-space ambient occlusion here (1 when off).
float ssao_here() {
  if (!frame_path(FRAME_SSAO, frame.post.y > 0.5)) return 1.0;
  return textureLod(ssao_texture, gl_FragCoord.xy / frame.view_params.zw, 0.0).r;  // half size, filtered
}

// View distance (metres along the view axis) of a depth value 0…1.
float view_distance_of(float depth) {
  float n = frame.view_params.x, f = frame.view_params.y;
  return n * f / max(f - depth * (f - n), 1e-6);
}

// One cascade's 3×3 percentage-closer filtered lookup (a single one for
// cut-out surfaces); 1 outside its map.
float shadow_cascade_sample(int i, vec3 world_pos, vec3 N, vec3 L) {
  float slope = 1.0 - clamp(dot(N, L), 0.0, 1.0);
  float texel_world = frame.cascade_texel[i];
  vec3 p = world_pos + N * (frame.shadow_params.y * texel_world * (0.5 + slope)) + L * frame.shadow_params.x;
  // The cascade differs from pixel to pixel: its matrix is picked rather
  // than indexed (no gather from the frame record).
  mat4 m = frame.cascade_view_proj[0];
  for (int k = 1; k < 4; ++k) m = i == k ? frame.cascade_view_proj[k] : m;
  vec4 c = m * vec4(p, 1.0);
  vec3 s = c.xyz / c.w;
  vec2 uv = s.xy * 0.5 + 0.5;
  if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0 || s.z > 1.0) return 1.0;
  // A cut-out surface (leaves, tufts) breaks every shadow's edge into its
  // own holes: one filtered lookup shades it as well as nine, and these are
  // the pixels most often drawn over each other.
  if (ENGINE_CUT_OUT) return texture(shadow_map, vec4(uv, float(i), s.z));
  float texel = frame.shadow_params.z;
  float sum = 0.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) sum += texture(shadow_map, vec4(uv + vec2(x, y) * texel, float(i), s.z));
  return sum / 9.0;
}

// This pixel's rank, 0 to 15, in a 4 × 4 ordered dither.
int ordered_dither_rank() {
  const int map[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
  ivec2 px = ivec2(gl_FragCoord.xy) % 4;
  return map[px.y * 4 + px.x];
}

// 1 lit, 0 in shadow. The cascade is chosen by the view depth; across the
// overlap of two cascades each pixel looks up one of them, the farther
// one's share of the pixels (an ordered dither) growing across the overlap
// as a blend's weight would: one lookup, where blending would make two on a
// device that runs both sides of every branch. Nothing beyond the last
// cascade is shadowed. The cascade is counted out rather than searched
// for: a device that runs every pixel of a group down every branch (a
// software one) then looks up one cascade and its neighbour, not each
// cascade up to the farthest pixel's.
float shadow_factor(vec3 world_pos, vec3 N) {
  if (RECORD_TEST(frame.light_dir.w < 0.5)) return 1.0;
  vec3 L = -normalize(frame.light_dir.xyz);
  float depth = dot(world_pos - frame.shadow_eye.xyz, frame.shadow_forward.xyz);
  int count = int(frame.shadow_params.w);
  int i = 0;
  for (int k = 0; RECORD_TEST(k < count); ++k) i += depth >= frame.cascade_far[k] ? 1 : 0;
  if (i >= count) return 1.0;
  if (i + 1 < count && depth > frame.cascade_blend[i]) {
    float t = (depth - frame.cascade_blend[i]) / max(frame.cascade_far[i] - frame.cascade_blend[i], 1e-4);
    if (t * 16.0 > float(ordered_dither_rank()) + 0.5) i += 1;
  }
  return shadow_cascade_sample(i, world_pos, N, L);
}

float d_ggx(float NoH, float a) {
  float a2 = a * a;
  float f = (NoH * a2 - NoH) * NoH + 1.0;
  return a2 / (PI * f * f);
}

float v_smith(float NoV, float NoL, float a) {
  float a2 = a * a;
  float gv = NoL * sqrt(NoV * NoV * (1.0 - a2) + a2);
  float gl = NoV * sqrt(NoL * NoL * (1.0 - a2) + a2);
  return 0.5 / max(gv + gl, 1e-5);
}

vec3 f_schlick(vec3 f0, float VoH) {
  return f0 + (1.0 - f0) * pow(1.0 - VoH, 5.0);
}

// Lit colour (linear, before exposure) of a surface under the directional
// light and the ambient light.
vec3 pbr_light(PbrInput p) {
  vec3 V = normalize(frame.camera_pos.xyz - p.world_pos);
  vec3 N = p.N;
  float roughness = clamp(p.roughness, 0.045, 1.0);
  float a = roughness * roughness;
  vec3 diffuse_color = p.base_color.rgb * (1.0 - p.metallic);
  // Thin surfaces (leaves) also pass part of the diffuse light through: that
  // part comes from the side facing away from the viewer and is added to
  // what the near side reflects (a leaf's colour is the one it shows lit
  // from the front, so the reflected part keeps it whole).
  float transmission = PBR_TRANSMISSION != 0 && material_has(MATERIAL_TRANSMISSION) ? clamp(material.emissive.w, 0.0, 1.0) : 0.0;
  vec3 reflected_color = diffuse_color;
  vec3 transmitted_color = diffuse_color * transmission;
  vec3 f0 = mix(vec3(0.16 * p.reflectance * p.reflectance), p.base_color.rgb, p.metallic);
  float NoV = max(dot(N, V), 1e-4);
  vec3 color = vec3(0.0);
  if (RECORD_TEST(frame.light_color.w > 0.5)) {
    vec3 L = -normalize(frame.light_dir.xyz);
    vec3 H = normalize(V + L);
    float NoL = clamp(dot(N, L), 0.0, 1.0);
    float NoH = clamp(dot(N, H), 0.0, 1.0);
    float VoH = clamp(dot(V, H), 0.0, 1.0);
    vec3 F = f_schlick(f0, VoH);
    vec3 spec = d_ggx(NoH, a) * v_smith(NoV, NoL, a) * F;
    vec3 diff = reflected_color / PI;
    bool shadowed = material_has(MATERIAL_RECEIVES_SHADOWS);
    // Only the side facing the light is lit, from the front or through the
    // surface: one lookup, from that side, serves both.
    float shadow = shadowed ? shadow_factor(p.world_pos, dot(N, L) >= 0.0 ? N : -N) : 1.0;
    color += (diff + spec) * frame.light_color.rgb * NoL * shadow * PI;
    float through = clamp(dot(-N, L), 0.0, 1.0);
    if (PBR_TRANSMISSION != 0 && transmission > 0.0 && through > 0.0) {
      // Shadowed by other leaves, the light still comes through them,
      // weakened by their own share.
      float far_shadow = shadowed ? mix(transmission, 1.0, shadow) : 1.0;
      color += transmitted_color * frame.light_color.rgb * through * far_shadow;
    }
  }
  float occlusion = p.occlusion * ssao_here();
  vec3 ambient_spec = f0 * (1.0 - roughness) * 0.5;
  color += (diffuse_color + ambient_spec) * frame.ambient.rgb * occlusion;
  if (RECORD_TEST(frame.post.w > 0.0)) {
    // Light from the sky: diffuse from the hemisphere the surface faces,
    // reflections of the sky along the mirrored view (rougher: blurrier,
    // taken closer to the normal), with a Fresnel term.
    vec3 R = reflect(-V, N);
    vec3 Rb = normalize(mix(R, N, roughness * roughness));
    vec3 F = f0 + (max(vec3(1.0 - roughness), f0) - f0) * pow(1.0 - NoV, 5.0);
    float horizon = clamp(1.0 + dot(Rb, N), 0.0, 1.0);
    vec3 sky_diffuse = reflected_color * sky_irradiance(N);
    if (PBR_TRANSMISSION != 0 && transmission > 0.0) sky_diffuse += transmitted_color * sky_irradiance(-N);
    color += (sky_diffuse + F * sky_radiance(Rb) * horizon * horizon) * frame.post.w * occlusion;
  }
  return color;
}

vec3 apply_fog(vec3 color, vec3 world_pos) {
  if (!frame_path(FRAME_FOG, frame.fog_color.a > 0.0)) return color;
  float d = distance(world_pos, frame.camera_pos.xyz);
  vec3 fog = frame.fog_color.rgb;
  if (frame_path(FRAME_FOG_GLOW, frame.fog_glow.w > 0.0) && RECORD_TEST(frame.light_color.w > 0.5)) {
    vec3 view = normalize(world_pos - frame.camera_pos.xyz);
    float s = max(dot(view, -normalize(frame.light_dir.xyz)), 0.0);
    fog += frame.fog_glow.rgb * pow(s, frame.fog_glow.w);
  }
  if (frame_path(FRAME_FOG_AIR, frame.fog_extinction.w > 0.5)) {
    // Through the air: the scene fades per channel, the fog builds up.
    vec3 kept = exp(-d * frame.fog_extinction.rgb);
    vec3 gained = 1.0 - exp(-d * frame.fog_inscatter.rgb);
    return mix(color, color * kept + fog * gained, frame.fog_color.a);
  }
  float f = clamp((d - frame.fog_params.x) / max(frame.fog_params.y - frame.fog_params.x, 1e-3), 0.0, 1.0);
  return mix(color, fog, f * frame.fog_color.a);
}

// Whether the distance fade of the item drops this pixel (4 × 4 ordered
// dither: an item fading out and the one fading in over the same margin
// cover complementary pixels).
bool dither_discards(int dither) {
  if (dither == 0) return false;
  if (dither <= -16 || dither >= 16) return true;
  int threshold = ordered_dither_rank();
  if (dither > 0) return dither + threshold >= 16;
  return 1 + dither + threshold <= 0;
}

// The finished fragment of a standard surface: lighting (or not), emissive,
// fog, tone mapping, and the alpha mode.
vec4 pbr_finish(PbrInput p) {
  if (ENGINE_MAY_DISCARD) {
    if (dither_discards(draw.dither)) discard;
    if (material.flags.y == 1u && p.base_color.a < material.params.w) discard;
  }
  vec3 color = material_has(MATERIAL_UNLIT) ? p.base_color.rgb : pbr_light(p);
  color += p.emissive;
  if ((material.flags.x & MATERIAL_FOG) != 0u) color = apply_fog(color, p.world_pos);
  float alpha = material.flags.y == 2u ? p.base_color.a : 1.0;
  return vec4(tonemap(color), alpha);
}
