// A grass blade's corners from what they share (its shape): used where the
// blade is placed, and by the geometry stage that makes a blade of a point.
struct Blade {
  vec3 p;
  vec3 normal;
  vec3 color;
  vec3 sway;  // how far `p` moves per unit of grass_wind
  vec3 foot;  // where the blade stands (grass_vertex)
};

// What every corner of one blade shares: a blade is its foot, a height, a
// bend and a width narrowing to the tip, its shade rising from foot to tip.
struct BladeShape {
  vec3 root;         // the foot, 4 mm into the ground
  vec2 face;         // across the blade
  vec2 lean;         // the way it bends
  float h;           // height (m)
  float bend;        // how far the tip bends (m)
  float half_width;  // at the foot (m)
  float low;         // shade at the foot (1.12 at the tip)
  vec3 tint;         // colour at shade 1
  bool gone;         // too short to show: sunk under the ground
};

// The corner of blade `s` at `side` (−1 … 1, times the mesh's width scale)
// and `t` (0 foot, 1 tip).
Blade blade_corner(BladeShape s, float side, float t) {
  vec3 face = vec3(s.face.x, 0.0, s.face.y), lean = vec3(s.lean.x, 0.0, s.lean.y);
  Blade b;
  b.p = s.root + face * side * s.half_width * (1.0 - 0.92 * t);
  b.p.y += t * s.h;
  b.p += lean * s.bend * t * t;
  b.sway = lean * t * t * s.h;
  b.normal = normalize(vec3(lean.x * 0.35, 1.0, lean.z * 0.35) + face * side * 0.15);
  if (s.gone) {
    b.p = s.root - vec3(0.0, 0.196, 0.0);
    b.sway = vec3(0.0);
  }
  b.color = s.tint * mix(s.low, 1.12, t);
  b.foot = vec3(s.root.x, s.root.y + 0.004, s.root.z);
  return b;
}

// What the four corners of a tuft card's quad share.
struct CardShape {
  vec3 root;         // the foot, 4 mm into the ground
  vec2 face;         // across the quad
  vec2 lean;         // the way it sways
  float h;           // height (m)
  float half_width;  // (m)
  float wind;        // the breeze's sway now
  vec3 color;
  bool gone;         // too short to show: sunk under the ground
};

// The corner of quad `c` at `side` (−1, 1) and `t` (0 foot, 1 top).
Blade card_corner(CardShape c, float side, float t) {
  Blade b;
  b.p = c.root + vec3(c.face.x, 0.0, c.face.y) * side * c.half_width;
  b.p.y += t * c.h - 0.012;
  b.sway = vec3(c.lean.x, 0.0, c.lean.y) * t * c.h * 0.5;
  b.p += b.sway * c.wind;
  b.normal = normalize(vec3(c.lean.x * 0.3, 1.0, c.lean.y * 0.3));
  if (c.gone) {
    b.p = c.root - vec3(0.0, 0.196, 0.0);
    b.sway = vec3(0.0);
  }
  b.color = c.color;
  b.foot = c.root;
  return b;
}
