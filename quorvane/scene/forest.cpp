/*
 * Plans trees in two ways: procedural ones assembled from shapes, and a planted forest that fits
 * ready models to each spec. Both pick a species with `decide_species` and take their variety from
 * the spec's seed, so the same input gives the same tree. For the forest, `plant_forest` places
 * the specs, merges impostor cards into blocks and files trees in a grid; `begin_pass`,
 * `gather_trees` and `far_shown_trees` then tell which trees to add or drop around a camera, and
 * `stream_entities` lists the parts of one. The functions return plans and leave spawning to the
 * caller.
 */
#include "quorvane/scene/forest.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <glm/gtc/quaternion.hpp>

#include "common/format.hpp"
#include "common/random.hpp"
#include "common/saturating_cast.hpp"
#include "quorvane/scene/tree_meshes.hpp"

namespace quorvane::scene::trees {

namespace {
constexpr std::uint64_t G = common::golden_gamma;
constexpr float two_pi = 6.28318530717958647692f;

// Levels above 3 are treated as 2, the same default as in `lod_distances`.
std::uint8_t effective_level(std::uint8_t level) { return level > 3 ? 2 : level; }
}  // namespace

// The value depends only on the base and the index, not on earlier calls. `decide_species` uses
// indices 1 and 2 and `plan_procedural_tree` 3 to 8 on the same base, so a new draw there needs an
// unused index.
float draw_unit(std::uint64_t base, std::uint64_t k) {
  return static_cast<float>(common::unit_from_top24(common::splitmix64_draw(base, k)));
}

SpeciesChoice decide_species(std::uint64_t seed, float height, float crown_radius,
                             bool high_latitude) {
  const std::uint64_t b = seed ^ G;
  const float h = std::max(height, 2.0f);
  const float r = std::max(crown_radius, 0.8f);
  // Height 12 and radius 2 give 2.28, a slender tree, and so a conifer threshold of 0.38, or 0.60
  // at high latitude.
  const float k = std::clamp(0.38f * h / r, 0.6f, 3.0f);
  float p = k > 1.9f ? 0.38f : (k > 1.5f ? 0.16f : 0.05f);
  if (high_latitude) p += 0.22f;
  const float u1 = draw_unit(b, 1);
  const float u2 = draw_unit(b, 2);
  SpeciesChoice c;
  c.slenderness = k;
  if (p > u1) {
    const float t = high_latitude ? 0.7f : (k < 1.6f ? 0.6f : 0.25f);
    c.species = u2 >= t ? TreeSpecies::Fir : TreeSpecies::Pine;
  } else {
    float q = high_latitude ? 0.35f : 0.06f;
    if (k > 1.6f) q += 0.15f;
    c.species = q > u2 ? TreeSpecies::Birch
                       : (q + 0.3f > u2 ? TreeSpecies::Oak : TreeSpecies::Broadleaf);
  }
  return c;
}

// Ties go to the earlier shape, and `first` comes back only when no shape has the species.
float nearest_same_kind(std::span<const TreeShape> shapes, TreeSpecies species, float first,
                        float target) {
  std::optional<float> best;
  for (const TreeShape& s : shapes) {
    if (s.species != species) continue;
    if (!best || std::abs(s.stretch - target) < std::abs(*best - target)) best = s.stretch;
  }
  return best.value_or(first);
}

std::optional<ProcTree> plan_procedural_tree(const TreeSpec& spec, std::span<const TreeShape> shapes,
                                             std::span<const std::uint32_t> leaf_materials,
                                             std::uint8_t level, bool high_latitude) {
  const SpeciesChoice choice = decide_species(spec.seed, spec.height, spec.crown_radius, high_latitude);
  const std::uint64_t b = spec.seed ^ G;
  const float h = std::max(spec.height, 2.0f);
  const float stretch = nearest_same_kind(shapes, choice.species, 1.0f, choice.slenderness);
  std::vector<std::uint32_t> candidates;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    // The exact comparison holds because the stretch was copied from one of these shapes. If the
    // species has no shape it is the fallback 1, nothing matches and no tree is planned.
    if (shapes[i].species == choice.species && shapes[i].stretch == stretch) {
      candidates.push_back(static_cast<std::uint32_t>(i));
    }
  }
  if (candidates.empty()) return std::nullopt;
  ProcTree tree;
  tree.species = choice.species;
  tree.shadows = spec.shadows;
  tree.shape = candidates[common::splitmix64_draw(b, 3) % candidates.size()];
  const auto sp = static_cast<std::size_t>(choice.species);
  const std::uint32_t leaf_count = sp < leaf_materials.size() ? leaf_materials[sp] : 0;
  tree.leaf_material =
      leaf_count == 0 ? 0 : static_cast<std::uint32_t>(common::splitmix64_draw(b, 4) % leaf_count);
  const float horizontal = std::max(spec.crown_radius, 0.8f) * (0.95f + 0.13f * draw_unit(b, 5));
  const float vertical = (0.96f + 0.08f * draw_unit(b, 6)) * crown_half_share * h / shapes[tree.shape].stretch;
  const float yaw = two_pi * draw_unit(b, 7);
  const glm::quat rot = glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f));
  engine::Transform crown;
  crown.translation = spec.position + glm::vec3(0.0f, crown_centre_share * h, 0.0f);
  crown.rotation = rot;
  crown.scale = glm::vec3(horizontal, vertical, horizontal);

  const std::uint8_t lv = effective_level(level);
  constexpr float nears[4] = {0.0f, 80.0f, 110.0f, 170.0f};
  constexpr float fars[4] = {170.0f, 240.0f, 320.0f, 450.0f};
  const float n = nears[lv], d = fars[lv];
  // Below Ultra the crowns cast the shadow of their impostor's cards, as the
  // photographed trees leave theirs to their impostors: a few layers of
  // cut-out picture instead of a thousand leaf cards. That picture holds the
  // branches too, so they cast none of their own.
  const bool own = lv == 3;
  const ProcShadow crown_shadow = own ? ProcShadow::Own : ProcShadow::Impostor;
  if (lv > 0) {
    // Ends over the same stretch where the simpler crown begins: at level 2 from 110 to 116.6,
    // with the next hand-over from 320 to 339.2. Level 0 has no near meshes, so its simpler crown
    // starts at 0.
    const Range near_range{0.0f, 0.0f, n, 1.06f * n};
    tree.entities.push_back({ProcPart::Leaves, crown, near_range, crown_shadow});
    tree.entities.push_back({ProcPart::Branches, crown, near_range, own ? ProcShadow::Own : ProcShadow::None});
  }
  const Range lod_range = lv > 0 ? Range{n, 1.06f * n, d, 1.06f * d} : Range{0.0f, 0.0f, d, 1.06f * d};
  tree.entities.push_back({ProcPart::LeavesLod, crown, lod_range, crown_shadow});
  tree.entities.push_back({ProcPart::Impostor, crown, Range{d, 1.06f * d, 1'000'000.0f, 1'100'000.0f}});

  const bool conifer = species_info(choice.species).conifer;
  float t = 0.22f * (0.85f + 0.3f * draw_unit(b, 8));
  if (choice.species == TreeSpecies::Birch) t *= 0.75f;
  engine::Transform trunk;
  trunk.translation = spec.position;
  trunk.rotation = rot;
  trunk.scale = glm::vec3(t, h * trunk_share(conifer), t);
  // Beyond the impostor's start the baked view already shows the trunk:
  // the flare is dropped there with the crown meshes, so thousands of far
  // trees cost one small draw each, not two.
  tree.entities.push_back({ProcPart::Trunk, trunk, Range{0.0f, 0.0f, d, 1.06f * d}});
  return tree;
}

}  // namespace quorvane::scene::trees

namespace quorvane::scene::treemodels {

namespace {
constexpr std::uint64_t G = common::golden_gamma;
constexpr float two_pi = 6.28318530717958647692f;

// Key of the IEEE 754 total order.
std::int32_t total_order_key(float f) {
  const auto bits = std::bit_cast<std::int32_t>(f);
  // Negative floats have bit patterns that rise as the value falls away from zero in magnitude, so
  // their lower 31 bits are flipped; -0.0 becomes -1, just under 0.0. NaN gets a fixed place too,
  // which keeps the sort comparison consistent.
  return bits < 0 ? bits ^ std::numeric_limits<std::int32_t>::max() : bits;
}
}  // namespace

std::uint8_t class_of_species_word(std::string_view word) {
  if (word == "pine") return 1;
  if (word == "fir") return 2;
  if (word == "bush") return 3;
  return 0;
}

std::vector<Candidate> model_candidates(std::span<const ModelFit> models, std::uint8_t model_class,
                                        float ratio, float height) {
  std::vector<Candidate> out;
  for (std::size_t i = 0; i < models.size(); ++i) {
    const ModelFit& m = models[i];
    if (m.model_class != model_class) continue;
    const float model_ratio = m.crown_radius / std::max(m.height, 0.5f);
    // Logarithms make double and half the size cost the same, and lower is better; a height off by
    // a factor of two with equal proportions scores about 0.42.
    const float score =
        std::abs(std::log(ratio / model_ratio)) + 0.6f * std::abs(std::log(height / m.height));
    out.push_back({score, static_cast<std::uint32_t>(i)});
  }
  return out;
}

// Ranks the candidates by score and takes the best for draws under 0.55, the second up to 0.85 and
// the third otherwise, so trees of similar size can differ. Shorter lists use their last entry
// instead, and ties keep the models' order.
std::optional<std::uint32_t> pick_model(std::span<const ModelFit> models, std::uint8_t model_class,
                                        float height, float crown_radius, std::uint64_t& state) {
  const float ratio = crown_radius / std::max(height, 0.5f);
  std::vector<Candidate> c = model_candidates(models, model_class, ratio, height);
  if (c.empty()) return std::nullopt;
  std::stable_sort(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) {
    return total_order_key(a.score) < total_order_key(b.score);
  });
  // Advanced only once a candidate exists, so a second try with another class starts from the
  // untouched state.
  state += G;
  const double u = common::unit_from_top24(common::splitmix64_mix(state));
  const std::size_t n = c.size();
  std::size_t idx = 2;
  if (n == 1 || u < 0.55) idx = 0;
  else if (u < 0.85 || n == 2) idx = 1;
  return c[idx].model;
}

std::int32_t cell_index(float v, float size) {
  // Floor, not truncation, keeps cells equal in size across zero: -10 in cells of 64 is cell -1,
  // not 0. Saturation handles coordinates too large for the index.
  return common::saturating_cast<std::int32_t>(std::floor(static_cast<double>(v) / size));
}

// Chooses a class, then a model of it, then fits that model to the requested height and crown; no
// model in the class or in class 0 means no tree.
std::optional<ForestTree> place_tree(const TreeSpec& spec, std::span<const ModelFit> models,
                                     bool high_latitude) {
  const auto choice = trees::decide_species(spec.seed, spec.height, spec.crown_radius, high_latitude);
  const float h = std::max(spec.height, 1.0f);
  const float r = std::max(spec.crown_radius, 0.5f);
  std::uint8_t cls = 0;
  if (h < 3.2f) cls = 3;
  else if (choice.species == trees::TreeSpecies::Pine) cls = 1;
  else if (choice.species == trees::TreeSpecies::Fir) cls = 2;
  std::uint64_t s = spec.seed ^ 0x9E3779B921A706FBull;
  auto m = pick_model(models, cls, h, r, s);
  if (!m) m = pick_model(models, 0, h, r, s);
  if (!m || *m > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  const ModelFit& model = models[*m];
  const auto u = [&](std::uint64_t k) { return trees::draw_unit(s, k); };
  const float sy = (0.96f + 0.08f * u(1)) * h / model.height;
  const float f = 0.94f + 0.12f * u(2);
  const float yaw = two_pi * u(3);
  const float a = 0.05f * u(4) - 0.025f;
  const float c = 0.05f * u(5) - 0.025f;
  const auto tint = static_cast<std::uint8_t>(common::splitmix64_draw(s, 6) % 3);
  // Width follows height within limits: with radius 6, a model radius of 2 and `sy` 1.5 the ratio
  // 2 is cut to 1.3, so `sx` is 1.95 times `f`.
  const float sx = f * std::clamp(r / (model.crown_radius * sy), 0.78f, 1.3f) * sy;
  ForestTree t;
  t.transform.translation = spec.position - glm::vec3(0.0f, 0.05f, 0.0f);
  // The rightmost turn applies first, so the tree spins about its own upright axis and is then
  // tilted by up to 0.025 radians on each of the other two.
  t.transform.rotation = glm::angleAxis(a, glm::vec3(1, 0, 0)) * glm::angleAxis(c, glm::vec3(0, 0, 1)) *
                         glm::angleAxis(yaw, glm::vec3(0, 1, 0));
  t.transform.scale = glm::vec3(sx, sy, sx);
  t.yaw = yaw;
  t.model = static_cast<std::uint16_t>(*m);
  t.tint = tint;
  t.lods = spec.lods;
  t.shadows = spec.shadows;
  return t;
}

// Groups trees by 256-wide square, model and shadow flag, and writes one quad per tree with
// positions relative to the block's centre. Each `t.model` must index the same `models` the trees
// were placed with.
std::vector<ImpostorBlock> impostor_blocks(std::span<const ForestTree> trees,
                                           std::span<const ModelFit> models) {
  std::vector<ImpostorBlock> blocks;
  std::map<std::tuple<std::int32_t, std::int32_t, std::uint16_t, bool>, std::size_t> index;
  std::vector<glm::vec3> lo, hi;
  for (const ForestTree& t : trees) {
    const glm::vec3 p = t.transform.translation;
    const std::int32_t bx = cell_index(p.x, 256.0f), bz = cell_index(p.z, 256.0f);
    const auto key = std::make_tuple(bx, bz, t.model, t.shadows);
    auto it = index.find(key);
    if (it == index.end()) {
      it = index.emplace(key, blocks.size()).first;
      ImpostorBlock b;
      b.bx = bx;
      b.bz = bz;
      b.model = t.model;
      b.shadows = t.shadows;
      b.centre = glm::vec3((static_cast<float>(bx) + 0.5f) * 256.0f, 0.0f,
                           (static_cast<float>(bz) + 0.5f) * 256.0f);
      blocks.push_back(std::move(b));
      lo.emplace_back(std::numeric_limits<float>::max());
      hi.emplace_back(std::numeric_limits<float>::lowest());
    }
    // Taken after the possible `push_back` above, which may move the blocks in memory.
    ImpostorBlock& b = blocks[it->second];
    const glm::vec3 v(p.x - b.centre.x, p.y, p.z - b.centre.z);
    const auto base = static_cast<std::uint32_t>(b.positions.size());
    constexpr glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const glm::vec4 colour(std::sin(t.yaw), std::cos(t.yaw), t.tint * 0.5f, static_cast<float>(t.lods));
    for (const glm::vec2 corner : corners) {
      // All four vertices sit on the same point and only `uv0` tells them apart, so positions
      // alone give no extent; the bounds below use the model's scaled radius instead.
      b.positions.push_back(v);
      b.uv0.push_back(corner);
      b.uv1.push_back({t.transform.scale.x, t.transform.scale.y});
      b.colours.push_back(colour);
    }
    b.indices.insert(b.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    const ModelFit& m = models[t.model];
    const glm::vec3 sc = t.transform.scale;
    const glm::vec3 centre = v + m.center * sc;
    const glm::vec3 ext = m.radius * glm::vec3(sc.x, sc.y, sc.x);
    lo[it->second] = glm::min(lo[it->second], centre - ext);
    hi[it->second] = glm::max(hi[it->second], centre + ext);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    blocks[i].aabb_centre = 0.5f * (lo[i] + hi[i]);
    blocks[i].aabb_half = 0.5f * (hi[i] - lo[i]);
  }
  return blocks;
}

// Planting without `replace` appends, and cells hold indices into the whole list, so `first` is
// added to each position in this batch. Specs without a usable model are skipped and not counted.
PlantResult plant_forest(Forest& forest, std::span<const ModelFit> models,
                         std::span<const TreeSpec> specs, bool high_latitude, bool replace,
                         bool no_impostors) {
  if (replace) forest = Forest{};
  const std::size_t first = forest.trees.size();
  std::vector<ForestTree> kept;
  for (const TreeSpec& spec : specs) {
    if (auto t = place_tree(spec, models, high_latitude)) kept.push_back(*t);
  }
  PlantResult result;
  result.planted = kept.size();
  if (!no_impostors) result.blocks = impostor_blocks(kept, models);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const auto idx = static_cast<std::uint32_t>(first + i);
    const ForestTree& t = kept[i];
    forest.trees.push_back(t);
    // Trees with no levels stay out of the grid, so `gather_trees` does not return them.
    if (t.lods > 0) {
      forest.cells[{cell_index(t.transform.translation.x, 64.0f),
                    cell_index(t.transform.translation.z, 64.0f)}]
          .push_back(idx);
    }
  }
  // Forgets the last camera position so that the next pass runs even if the camera has not moved.
  forest.last.reset();
  return result;
}

std::string plant_log_line(const PlantResult& result, std::size_t forest_size) {
  return common::format("arbres : {} plantés ({} au total), {} blocs d'imposteurs", result.planted,
                        forest_size, result.blocks.size());
}

LodDistances lod_distances(std::uint8_t level) {
  switch (level) {
    case 0: return {30.0f, 120.0f, false};
    case 1: return {45.0f, 160.0f, false};
    case 3: return {75.0f, 300.0f, true};
    default: return {60.0f, 220.0f, false};
  }
}

std::vector<std::uint32_t> far_shown_trees(
    const std::unordered_map<std::uint32_t, std::vector<engine::Entity>>& shown,
    std::span<const ForestTree> trees, glm::vec3 camera, float radius) {
  std::vector<std::uint32_t> out;
  for (const auto& [index, entities] : shown) {
    if (index >= trees.size()) continue;
    if (glm::distance(trees[index].transform.translation, camera) > radius) out.push_back(index);
  }
  // The map has no defined order; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

// Skips a pass while the camera is within 4 of the last accepted position. Refused calls leave
// that position alone, so small steps add up until one passes.
bool begin_pass(Forest& forest, glm::vec3 camera) {
  if (forest.last && glm::distance(*forest.last, camera) < 4.0f) return false;
  forest.last = camera;
  return true;
}

std::vector<std::uint32_t> gather_trees(const Forest& forest, glm::vec3 camera, float reach) {
  std::vector<std::uint32_t> out;
  const std::int32_t x0 = cell_index(camera.x - reach, 64.0f), x1 = cell_index(camera.x + reach, 64.0f);
  const std::int32_t z0 = cell_index(camera.z - reach, 64.0f), z1 = cell_index(camera.z + reach, 64.0f);
  // 64-bit counters let the loop end even when the saturated bound is the largest 32-bit value.
  for (std::int64_t x = x0; x <= x1; ++x) {
    for (std::int64_t z = z0; z <= z1; ++z) {
      auto it = forest.cells.find({static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)});
      if (it == forest.cells.end()) continue;
      for (const std::uint32_t i : it->second) {
        if (forest.shown.contains(i) || i >= forest.trees.size()) continue;
        if (glm::distance(forest.trees[i].transform.translation, camera) <= reach) out.push_back(i);
      }
    }
  }
  return out;
}

std::vector<StreamEntity> stream_entities(const ForestTree& tree, const StreamModel& model,
                                          std::uint8_t level, bool no_lod0) {
  const LodDistances d = lod_distances(level);
  const float C = d.lod0_end, C2 = 1.08f * C, D = d.lod1_end, D2 = 1.08f * D;
  std::vector<StreamEntity> out;
  const bool lod0 = tree.lods >= 2 && !no_lod0;
  if (lod0) {
    // Needs both the tree's flag and level 3, the one level whose table entry allows shadows.
    const bool no_shadow = !(tree.shadows && d.lod0_shadows);
    for (std::size_t p = 0; p < model.lod0_materials.size(); ++p) {
      out.push_back({StreamLevel::Lod0, false, static_cast<std::uint32_t>(p), model.lod0_materials[p],
                     0.0f, 0.0f, C, C2, no_shadow});
    }
    if (model.lod0_leaves) {
      out.push_back({StreamLevel::Lod0, true, 0, tree.tint, 0.0f, 0.0f, C, C2, no_shadow});
    }
  }
  // Without the detailed level the simpler one starts at 0 to leave no gap; otherwise it takes
  // over between C and C2, for level 2 from 60 to 64.8.
  const float s0 = lod0 ? C : 0.0f, s1 = lod0 ? C2 : 0.0f;
  for (std::size_t p = 0; p < model.lod1_materials.size(); ++p) {
    out.push_back({StreamLevel::Lod1, false, static_cast<std::uint32_t>(p), model.lod1_materials[p], s0,
                   s1, D, D2, true});
  }
  if (model.lod1_leaves) out.push_back({StreamLevel::Lod1, true, 0, tree.tint, s0, s1, D, D2, true});
  return out;
}

glm::vec3 wind_vector(double from_deg, double speed) {
  // Adding 180 turns the origin into a heading, with north on negative z. A wind from 270 at 5
  // gives about (1, 0, 0.5); the third part is strength, capped at 1 from speed 10.
  const float phi = static_cast<float>(from_deg + 180.0) * (3.14159265358979f / 180.0f);
  const float strength = std::clamp(static_cast<float>(speed / 10.0), 0.0f, 1.0f);
  return {std::sin(phi), -std::cos(phi), strength};
}

std::optional<glm::vec4> impostor_wind_update(glm::vec4 current, glm::vec3 wind) {
  const glm::vec4 next(wind, 0.0f);
  if (next == current) return std::nullopt;
  return next;
}

std::optional<glm::vec4> foliage_wind_update(glm::vec4 current, glm::vec3 wind) {
  // Keeps the fourth component, which `impostor_wind_update` sets to zero.
  const glm::vec4 next(wind, current.w);
  if (next == current) return std::nullopt;
  return next;
}

}  // namespace quorvane::scene::treemodels
