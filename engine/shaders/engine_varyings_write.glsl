// Writes the texture coordinates, the colour and the tangent frame of
// engine_varyings.glsl, packed or not (the tangent frame is dropped when
// packed, and with it the code that made it).
void varyings_surface(vec2 uv, vec4 color, vec4 tangent) {
#if ENGINE_PACKED_VARYINGS
  v_uv_u = uv.x;
  v_uv_v = uv.y;
  v_rgb = color.rgb;
#else
  v_uv = uv;
  v_tangent = tangent;
  v_color = color;
#endif
}
