// Noise shared by the terrain and water shaders: an integer lattice hash in
// [-1, 1] and value noise with analytic derivatives.

float lattice_hash(vec2 cell) {
  ivec2 c = ivec2(cell);
  uint x = uint(c.x), y = uint(c.y);
  uint h = (x * 0x8da6b343u) ^ (y * 0xd8163841u);
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return float(h) * (2.0 / 4294967295.0) - 1.0;
}

// x: value, yz: derivatives.
vec3 vnoise_d(vec2 q) {
  vec2 i = floor(q);
  vec2 f = fract(q);
  vec2 u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
  vec2 du = 30.0 * f * f * (f * (f - 2.0) + 1.0);
  float a = lattice_hash(i);
  float b = lattice_hash(i + vec2(1.0, 0.0));
  float c = lattice_hash(i + vec2(0.0, 1.0));
  float d = lattice_hash(i + vec2(1.0, 1.0));
  float k1 = b - a, k2 = c - a, k4 = a - b - c + d;
  return vec3(a + k1 * u.x + k2 * u.y + k4 * u.x * u.y, du * vec2(k1 + k4 * u.y, k2 + k4 * u.x));
}

float vnoise(vec2 q) { return vnoise_d(q).x; }

// Octave of frequency `freq` (cycles per metre) turned by `rot` radians:
// value and derivatives in world metres.
vec3 octave(vec2 p, float freq, float rot) {
  float c = cos(rot), s = sin(rot);
  vec2 r = vec2(c * p.x - s * p.y, s * p.x + c * p.y);
  vec3 n = vnoise_d(r * freq);
  vec2 d = vec2(c * n.y + s * n.z, -s * n.y + c * n.z) * freq;
  return vec3(n.x, d);
}

float aa_weight(float fw, float freq) { return 1.0 - smoothstep(0.18, 0.5, fw * freq); }

float luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
