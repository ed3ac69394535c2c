// The values a scene surface's vertex (or geometry) stage hands its fragment
// stage, declared with ENGINE_VARYING (`in` or `out`) by the includer.
//
// A software device sets up every interpolated location of every triangle
// one by one, so stages whose surfaces have no tangent frame and a vertex
// colour of alpha 1 (leaf and tuft cards, grass blades) define
// ENGINE_PACKED_VARYINGS 1: the texture coordinates then ride in the spare
// fourth components of the normal and the colour, two locations fewer. Their
// code writes v_uv_u, v_uv_v and v_rgb, and reads varying_uv() and
// varying_color().
#ifndef ENGINE_PACKED_VARYINGS
#define ENGINE_PACKED_VARYINGS 0
#endif

layout(location = 0) ENGINE_VARYING vec3 v_world_pos;
layout(location = 1) ENGINE_VARYING vec3 v_normal;
#if ENGINE_PACKED_VARYINGS
layout(location = 1, component = 3) ENGINE_VARYING float v_uv_u;
layout(location = 4) ENGINE_VARYING vec3 v_rgb;
layout(location = 4, component = 3) ENGINE_VARYING float v_uv_v;
#else
layout(location = 2) ENGINE_VARYING vec2 v_uv;
layout(location = 3) ENGINE_VARYING vec4 v_tangent;
layout(location = 4) ENGINE_VARYING vec4 v_color;
#endif
