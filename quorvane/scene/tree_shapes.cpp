/*
 * Grows tree skeletons and leaf cards as plain data, without touching the renderer. The crown is
 * an ellipsoid around the origin with horizontal radius 1 and half-height `stretch`, and trunks
 * start just below it. shape_specs lists species, stretch and seed, and generate_shape hands a
 * seeded generator to the grower for that species, which builds limbs with grow_branch and hangs
 * cards along or around them. Every random value comes from that one generator in sequence, so
 * adding, dropping or reordering a draw changes the rest of the tree.
 */
#include "quorvane/scene/tree_shapes.hpp"

#include <algorithm>
#include <cmath>

namespace quorvane::scene::trees {

namespace {

constexpr float two_pi = 6.28318530717958647692f;

struct BroadleafParams {
  // The least number of main limbs; r % 3 adds 0 to 2, so an oak has 6 to 8.
  std::uint64_t base_branches;
  float bend;
  float card_size;
  // Lowers the rise of the limbs. For e = 0.6 an oak's 0.45 gives 0.6 * 0.55 + 0.25 = 0.58, a
  // birch's 0.175 gives 0.745.
  float flatness;
  // The final card count, tip clusters included. Seven oak limbs have 7 tips of 6 cards each, 294
  // cards, and the filler loop adds the other 856.
  std::size_t total_cards;
  bool cards_down;
};

BroadleafParams broadleaf_params(TreeSpecies species) {
  switch (species) {
    case TreeSpecies::Oak:
      return {6, 0.15f, 0.14f, 0.45f, 1150, false};
    case TreeSpecies::Birch:
      return {5, 0.55f, 0.12f, 0.175f, 1400, true};
    default:
      return {5, 0.2f, 0.13f, 0.275f, 1150, false};
  }
}

// Equals 1 on the crown's surface and less inside. With s = 2 the point (0, 1, 0) gives 0.5 and
// (0, 2, 0) gives 1. s must not be zero.
float envelope_norm(glm::vec3 p, float s) {
  return std::sqrt(p.x * p.x + (p.y / s) * (p.y / s) + p.z * p.z);
}

float reach(glm::vec3 from, glm::vec3 dir, float s, float start, float limit, float cap) {
  return grow_length(from, dir, s, start, limit, cap);
}

// The outward normal of the ellipsoid through p, hence the division by s squared. With s = 2,
// (0.5, 1, 0) gives the direction (0.5, 0.25, 0), flatter than the position itself. The centre has
// no normal and faces up.
glm::vec3 crown_facing(glm::vec3 p, float s) {
  return normalize_or(glm::vec3(p.x, p.y / (s * s), p.z), glm::vec3(0.0f, 1.0f, 0.0f));
}

void grow_broadleaf(TreeShape& shape, TreeRng& rng) {
  const float s = shape.stretch;
  const BroadleafParams par = broadleaf_params(shape.species);
  const std::uint64_t r = rng.next();
  const std::uint64_t n = par.base_branches + r % 3;
  const float jx = 0.1f * rng.unit() - 0.05f;
  const float jz = 0.1f * rng.unit() - 0.05f;
  shape.branches.push_back(
      {{{0.0f, -1.05f * s, 0.0f}, {jx / 2, -0.35f * s, jz / 2}, {jx, 0.35f * s, jz}},
       {0.06f, 0.045f, 0.02f}});
  struct Tip {
    glm::vec3 point;
    glm::vec3 dir;
  };
  std::vector<Tip> tips;
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  for (std::uint64_t k = 0; k < n; ++k) {
    // Places the limb on the trunk line at height (0.9 * k / n - 0.75) * s: the first at -0.75 s,
    // the last still below 0.15 s, under the trunk's end at 0.35 s.
    const float t = std::clamp((0.9f * static_cast<float>(k) / static_cast<float>(n) + 0.3f) / 1.4f,
                               0.0f, 1.0f);
    const glm::vec3 a(jx * t, -1.05f * s * (1.0f - t) + 0.35f * s * t, jz * t);
    const float j = 0.8f * rng.unit() - 0.4f;
    const float e = 0.35f + 0.55f * rng.unit();
    // Steps of 2.39996 radians, about 137.5 degrees (the golden angle), keep successive limbs from
    // lining up; j shifts each by at most 0.4.
    const float phi = j + 2.39996f * static_cast<float>(k);
    const glm::vec3 d = normalize_or(
        glm::vec3(std::cos(phi), e * (1.0f - par.flatness) + 0.25f, std::sin(phi)), up);
    const float length = reach(a, d, s, 0.3f, 0.85f, 2.5f);
    const float radius = (0.8f + 0.4f * rng.unit()) * 0.032f;
    Branch main = grow_branch(rng, a, d, length, radius, par.bend, 4);
    // The four segments give points 0 to 4. Twigs sit on 2, 3 and 4, leaving the inner part bare;
    // the upper bound must match the segment count passed above.
    for (std::size_t i = 2; i <= 4; ++i) {
      const glm::vec3 pi = main.points[i];
      const glm::vec3 tau = normalize_or(pi - main.points[i - 1], up);
      for (int twig_index = 0; twig_index < 2; ++twig_index) {
        const glm::vec3 w = rng.unit_vector();
        const glm::vec3 d2 = normalize_or(tau + 0.9f * w, up);
        const float l2 = reach(pi, d2, s, 0.15f, 0.95f, 1.2f);
        Branch twig = grow_branch(rng, pi, d2, l2, main.radii[i] * 0.55f, 1.3f * par.bend, 2);
        const glm::vec3 tip = twig.points.back();
        tips.push_back({tip, normalize_or(tip - pi, up)});
        shape.branches.push_back(std::move(twig));
      }
    }
    // The end point is read before the branch is moved away on the next line.
    tips.push_back({main.points.back(), d});
    shape.branches.push_back(std::move(main));
  }
  for (const Tip& tip : tips) {
    for (int c = 0; c < 6; ++c) {
      const glm::vec3 p = tip.point + 0.16f * rng.unit_vector();
      const glm::vec3 facing = normalize_or(0.7f * crown_facing(p, s) + 0.3f * tip.dir, up);
      shape.cards.push_back(make_leaf_card(rng, p, facing, par.card_size, 0.5f));
    }
  }
  while (shape.cards.size() < par.total_cards) {
    const float y0 = 2.0f * rng.unit() - 1.0f;
    const float theta = two_pi * rng.unit();
    // The power above 1 favours the outer crown: a draw of 0.5 gives about 0.76 where an even
    // spread would give 0.7. rho stays between 0.4 and 1.
    const float rho = 1.0f - 0.6f * std::pow(rng.unit(), 1.3f);
    const float sigma = std::sqrt(std::max(0.0f, 1.0f - y0 * y0));
    glm::vec3 p(std::cos(theta) * sigma * rho, y0 * rho * s, std::sin(theta) * sigma * rho);
    // Folds cards below -0.55 s back above that line at 0.3 of their depth, which closes the
    // crown's underside: -0.9 s becomes -0.445 s.
    if (p.y < -0.55f * s) p.y = -0.55f * s - 0.3f * (p.y + 0.55f * s);
    LeafCard card = make_leaf_card(rng, p, crown_facing(p, s), par.card_size, 0.55f);
    if (par.cards_down) {
      card.up = normalize_or(card.up - glm::vec3(0.0f, 0.9f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f));
      // The downward pull tilts `up` out of the card's plane, so the part along the normal is
      // removed again.
      const glm::vec3 flat = card.up - card.normal * glm::dot(card.normal, card.up);
      card.up = normalize_or(flat, card.up);
    }
    shape.cards.push_back(card);
  }
}

Branch straight_trunk(float s) {
  return {{{0.0f, -1.05f * s, 0.0f}, {0.0f, 0.18f * s, 0.0f}, {0.0f, s, 0.0f}},
          {0.05f, 0.03f, 0.006f}};
}

void grow_pine(TreeShape& shape, TreeRng& rng) {
  const float s = shape.stretch;
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  const std::uint64_t r = rng.next();
  const std::uint64_t n = 5 + r % 4;
  shape.branches.push_back(straight_trunk(s));
  for (std::uint64_t l = 0; l < n; ++l) {
    const float jitter = 0.6f * rng.unit() - 0.3f;
    // Limbs leave the trunk between -0.6 s and 0.3 s, in no order of height.
    const float h = (0.9f * rng.unit() - 0.6f) * s;
    const float e = 0.5f + 0.7f * rng.unit();
    const float phi = jitter + 2.39996f * static_cast<float>(l);
    const glm::vec3 d = normalize_or(glm::vec3(std::cos(phi), e, std::sin(phi)), up);
    const glm::vec3 start(0.0f, h, 0.0f);
    const float length = reach(start, d, s, 0.3f, 0.75f, 2.5f);
    Branch branch = grow_branch(rng, start, d, length, 0.022f, 0.05f, 3);
    const glm::vec3 tip = branch.points.back();
    shape.branches.push_back(std::move(branch));
    const float q = 0.32f + 0.18f * rng.unit();
    // The 70 cards lie on the surface of a flattened ball around the limb's tip, its height 0.45
    // of its width, giving separate pads of needles.
    for (int c = 0; c < 70; ++c) {
      const float y0 = 2.0f * rng.unit() - 1.0f;
      const float theta = two_pi * rng.unit();
      const float sigma = std::sqrt(std::max(0.0f, 1.0f - y0 * y0));
      const glm::vec3 p =
          tip + q * glm::vec3(std::cos(theta) * sigma, 0.45f * y0, std::sin(theta) * sigma);
      // The upward part is at least 0.4, so cards on the pad's underside are also aimed upward
      // before make_leaf_card adds its jitter.
      const glm::vec3 facing =
          normalize_or(glm::vec3(0.4f * p.x + std::cos(theta) * sigma,
                                 1.5f * std::max(y0, 0.0f) + 0.4f,
                                 0.4f * p.z + std::sin(theta) * sigma),
                       up);
      shape.cards.push_back(make_leaf_card(rng, p, facing, 0.13f, 0.4f));
    }
  }
}

void grow_fir(TreeShape& shape, TreeRng& rng) {
  const float s = shape.stretch;
  shape.branches.push_back(straight_trunk(s));
  for (int l = 0; l < 16; ++l) {
    const float phi = static_cast<float>(l) / 16.0f;
    const float y = 1.9f * s * phi - 0.98f * s + 0.08f;
    const float droop = -0.2f * (1.0f - phi) - 0.15f;
    // Tiers shorten towards the top, which makes the cone: about 1.06 at l = 0 and 0.11 at l = 15.
    const float reach_l = 1.02f * std::pow(1.0f - phi, 0.95f) + 0.04f;
    const float card_l = 0.1f * reach_l + 0.16f;
    const std::uint64_t r = rng.next();
    const float beta = two_pi * rng.unit();
    const std::uint64_t m = 6 + r % 3;
    for (std::uint64_t b = 0; b < m; ++b) {
      const float jitter = 0.4f * rng.unit() - 0.2f;
      const float factor = rng.unit();
      const float alpha = jitter + two_pi * static_cast<float>(b) / static_cast<float>(m) + beta;
      const glm::vec3 dir(std::cos(alpha), droop, std::sin(alpha));
      const float length = (0.85f + 0.2f * factor) * reach_l;
      const glm::vec3 start(0.0f, y, 0.0f);
      Branch branch = grow_branch(rng, start, dir, length, 0.012f, 0.15f, 2);
      const glm::vec3 tip = branch.points.back();
      shape.branches.push_back(std::move(branch));
      // About one card for each 0.22 of length: a branch of 1.0 gets 5, and the shortest still get
      // one.
      const auto count = std::max<int>(1, static_cast<int>(std::ceil(length / 0.22f)));
      const glm::vec3 d0 = normalize_or(dir, glm::vec3(0.0f, 1.0f, 0.0f));
      const glm::vec3 lean = 0.3f * d0 + glm::vec3(0.0f, 0.85f, 0.0f);
      for (int i = 0; i < count; ++i) {
        const glm::vec3 w = rng.unit_vector();
        const float size_factor = 0.85f + 0.3f * rng.unit();
        const std::uint64_t cell = rng.next();
        const bool mirrored = rng.unit() < 0.5f;
        LeafCard card;
        card.normal = normalize_or(lean + 0.25f * w, glm::vec3(0.0f, 1.0f, 0.0f));
        card.up = normalize_or(d0 - card.normal * glm::dot(card.normal, d0), d0);
        // Cards follow the straight line from trunk to tip, not the bent branch. With 5 cards they
        // sit at 0.12, 0.32, 0.52, 0.72 and 0.92 of it.
        card.position = start + (tip - start) * ((static_cast<float>(i) + 0.6f) / count);
        card.size = card_l * size_factor;
        card.cell = static_cast<std::uint8_t>(cell & 3u);
        card.mirrored = mirrored;
        shape.cards.push_back(card);
      }
    }
  }
  // Four upright cards around the top of the trunk, between 0.82 s and 0.95 s, cover the tip above
  // the last tier.
  for (int a = 0; a < 4; ++a) {
    const float height_factor = 0.82f + 0.13f * rng.unit();
    const float x0 = 2.0f * rng.unit() - 1.0f;
    const float z0 = 2.0f * rng.unit() - 1.0f;
    const std::uint64_t cell = rng.next();
    const bool mirrored = rng.unit() < 0.5f;
    LeafCard card;
    card.position = {0.0f, height_factor * s, 0.0f};
    // 0.01 is the square of the 0.1 used as y below, so this is that vector's length and stays at
    // 0.1 or more even when x0 and z0 are 0.
    const float len = std::sqrt(x0 * x0 + z0 * z0 + 0.01f);
    card.normal = normalize_or(glm::vec3(x0, 0.1f, z0) / len, glm::vec3(1.0f, 0.0f, 0.0f));
    card.up = {0.0f, 1.0f, 0.0f};
    card.size = 0.12f;
    card.cell = static_cast<std::uint8_t>(cell & 3u);
    card.mirrored = mirrored;
    shape.cards.push_back(card);
  }
}

}  // namespace

const SpeciesInfo& species_info(TreeSpecies species) {
  static const std::array<SpeciesInfo, species_count> table = {{
      {"Broadleaf", {1.0f, 1.4f, 1.9f}, "oak", "broad", false},
      {"Oak", {0.85f, 1.25f}, "oak", "oak", false},
      {"Birch", {1.6f, 2.3f}, "birch", "birch", false},
      {"Pine", {0.9f, 1.4f}, "pine", "conifer", true},
      {"Fir", {1.8f, 2.5f}, "fir", "conifer", true},
  }};
  // Rows are found by the enum's number, so their order must follow TreeSpecies. A value past the
  // end gets the last row instead of reading outside the table.
  return table[std::min<std::size_t>(static_cast<std::size_t>(species), species_count - 1)];
}

// Returns the first length whose end point reaches `limit`, so it can overshoot by part of a step.
// A start already past the limit comes back unchanged. From 0.3 to a cap of 2.5 there are at most
// 44 steps.
float grow_length(glm::vec3 from, glm::vec3 dir, float stretch, float start, float limit,
                  float cap) {
  // Counted in whole steps so that the cap is met exactly.
  const int max_steps = static_cast<int>(std::lround((cap - start) / 0.05f));
  int steps = 0;
  float length = start;
  while (steps < max_steps && envelope_norm(from + length * dir, stretch) < limit) {
    ++steps;
    length = start + 0.05f * static_cast<float>(steps);
  }
  return length;
}

// An even height and an even angle give directions spread evenly over the sphere. Each call uses
// two draws, height first.
glm::vec3 TreeRng::unit_vector() {
  const float y = 2.0f * unit() - 1.0f;
  const float theta = two_pi * unit();
  const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
  return {std::cos(theta) * r, y, std::sin(theta) * r};
}

glm::vec3 normalize_or(glm::vec3 v, glm::vec3 fallback) {
  const float len = std::sqrt(glm::dot(v, v));
  // Written as a negated comparison so that NaN also takes the fallback, along with zero and
  // overflowing lengths.
  if (!(len > 1e-12f) || !std::isfinite(len)) return fallback;
  return v / len;
}

Branch grow_branch(TreeRng& rng, glm::vec3 start, glm::vec3 direction, float length,
                   float base_radius, float bend, std::uint32_t segments) {
  Branch b;
  glm::vec3 d = normalize_or(direction, glm::vec3(0.0f, 1.0f, 0.0f));
  glm::vec3 p = start;
  b.points.push_back(p);
  b.radii.push_back(base_radius);
  const float n = static_cast<float>(segments);
  for (std::uint32_t k = 1; k <= segments; ++k) {
    const glm::vec3 w = rng.unit_vector();
    const float kk = static_cast<float>(k);
    // The wander builds on the previous direction, and the downward pull grows with k, so a branch
    // droops most at its end.
    d = normalize_or(d + 0.25f * w - glm::vec3(0.0f, bend * kk / n, 0.0f), d);
    p = p + (length / n) * d;
    b.points.push_back(p);
    // Radii run from the base value to a fifth of it: 0.022 over 3 segments ends at 0.0044. There
    // is one radius for each point.
    b.radii.push_back(base_radius * (1.0f - 0.8f * kk / n));
  }
  return b;
}

LeafCard make_leaf_card(TreeRng& rng, glm::vec3 position, glm::vec3 direction, float size,
                        float jitter) {
  LeafCard card;
  card.position = position;
  const glm::vec3 w1 = rng.unit_vector();
  card.normal = normalize_or(direction + jitter * w1, direction);
  const glm::vec3 w2 = rng.unit_vector();
  const glm::vec3 g = normalize_or(direction + glm::vec3(0.0f, 0.4f, 0.0f) + 0.5f * w2,
                                   glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::vec3 n = card.normal;
  const glm::vec3 sigma_ref = n;
  // Taking the sign of n.z keeps sigma + n.z at a magnitude of 1 or more, so the division below
  // holds even for n.z = -1.
  const float sigma = sigma_ref.z >= 0.0f ? 1.0f : -1.0f;
  const float a = -1.0f / (sigma + n.z);
  const glm::vec3 duff(n.x * n.y * a, sigma + n.y * n.y * a, -n.y);
  // `up` is g laid into the card's plane. When g is parallel to the normal nothing is left of it,
  // and duff, perpendicular to n by construction, takes over.
  card.up = normalize_or(g - n * glm::dot(n, g), duff);
  card.size = size * (0.8f + 0.4f * rng.unit());
  card.cell = static_cast<std::uint8_t>(rng.next() & 3u);
  card.mirrored = rng.unit() < 0.5f;
  return card;
}

TreeShape generate_shape(TreeSpecies species, float stretch, std::uint64_t seed) {
  TreeShape shape;
  shape.species = species;
  shape.stretch = stretch;
  TreeRng rng{common::SplitMix64{seed}};
  switch (species) {
    case TreeSpecies::Pine:
      grow_pine(shape, rng);
      break;
    case TreeSpecies::Fir:
      grow_fir(shape, rng);
      break;
    default:
      grow_broadleaf(shape, rng);
      break;
  }
  return shape;
}

std::vector<ShapeSpec> shape_specs() {
  std::vector<ShapeSpec> out;
  for (std::uint64_t sp = 0; sp < species_count; ++sp) {
    const auto species = static_cast<TreeSpecies>(sp);
    const auto& stretches = species_info(species).stretches;
    for (std::uint64_t v = 0; v < stretches.size(); ++v) {
      for (std::uint64_t c = 0; c < 2; ++c) {
        // The sums are all different: the variant and stretch terms reach at most 101 + 34 = 135,
        // well under the species step of 977, and the exclusive or with a constant keeps them
        // distinct. Changing a factor regrows the trees.
        const std::uint64_t seed = (c * 101 + v * 17 + sp * 977 + 1000) ^ common::golden_gamma;
        out.push_back({species, stretches[v], seed});
      }
    }
  }
  return out;
}

std::vector<TreeShape> generate_all_shapes() {
  std::vector<TreeShape> out;
  for (const ShapeSpec& spec : shape_specs()) {
    out.push_back(generate_shape(spec.species, spec.stretch, spec.seed));
  }
  return out;
}

}  // namespace quorvane::scene::trees
