// The colour stage of the grass blades or the photographed tuft cards
// around the camera (GRASS_CARDS), placed and swayed by grass_blade.glsl;
// both hand grass.frag the packed values (no tangent frame, alpha 1).
#define ENGINE_PACKED_VARYINGS 1
#include "engine_vertex.glsl"
#include "grass_blade.glsl"

void main() {
  Blade b;
  // A blade that the zone fade or the ball clears is a degenerate point
  // outside the view: its triangles draw nothing.
  if (!grass_vertex(instance_model(), frame.globals.x, b)) {
    gl_Position = vec4(0.0, 0.0, -2.0, 1.0);
    v_world_pos = b.p;
    v_normal = vec3(0.0, 1.0, 0.0);
    varyings_surface(in_uv, vec4(0.0), vec4(1.0, 0.0, 0.0, 1.0));
    return;
  }
  v_world_pos = b.p;
  v_normal = b.normal;
  varyings_surface(in_uv, vec4(b.color, 1.0), vec4(1.0, 0.0, 0.0, 1.0));
  gl_Position = frame.view_proj * vec4(b.p, 1.0);
}
