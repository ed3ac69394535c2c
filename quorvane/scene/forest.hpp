// Tree planting and the forest: the species of each planted tree, the
// choice of a photographed model and its placement, the 64 m streaming
// cells and the 256 m impostor blocks, the procedural trees' entities and
// distance ranges, and the streaming pass that decides which trees get
// their full meshes near the camera. Pure logic: the engine side spawns
// what these functions describe.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/entity.hpp"
#include "engine/gfx/mesh.hpp"
#include "engine/transform.hpp"
#include "quorvane/scene/tree_shapes.hpp"

namespace quorvane::scene::trees {

// One tree to plant, in scene coordinates (x east, y up, z south).
struct TreeSpec {
  std::uint64_t seed = 0;
  glm::vec3 position{0.0f};
  float height = 0.0f;
  float crown_radius = 0.0f;
  std::uint8_t lods = 2;  // 0 impostor only, 1 + LOD1, 2 + LOD0
  bool shadows = true;
};

struct SpeciesChoice {
  TreeSpecies species = TreeSpecies::Broadleaf;
  float slenderness = 1.0f;  // k
};

// The species of a tree from its seed, size and latitude.
SpeciesChoice decide_species(std::uint64_t seed, float height, float crown_radius,
                             bool high_latitude);

// A uniform number of draw k from base b.
float draw_unit(std::uint64_t base, std::uint64_t k);

// The stretch of `species`' shapes nearest to `target`: the first shape's
// stretch unless a later one is strictly nearer; `first` when none.
float nearest_same_kind(std::span<const TreeShape> shapes, TreeSpecies species, float first,
                        float target);

// Procedural trees: distance ranges (start and end, each with its fade end).
struct Range {
  float start = 0.0f, start_end = 0.0f;
  float end = 0.0f, end_end = 0.0f;
  friend bool operator==(const Range&, const Range&) = default;
};

enum class ProcPart : std::uint8_t { Leaves, Branches, LeavesLod, Impostor, Trunk };

// Whose shadow an entity casts (when its tree casts any): its own, the
// tree's impostor cards', or none (its shadow is in that picture already).
enum class ProcShadow : std::uint8_t { Own, Impostor, None };

struct ProcEntity {
  ProcPart part = ProcPart::Leaves;
  engine::Transform transform;
  std::optional<Range> range;  // none: always drawn
  ProcShadow shadow = ProcShadow::Own;
};

struct ProcTree {
  TreeSpecies species = TreeSpecies::Broadleaf;
  std::uint32_t shape = 0;        // index into the kit's shapes
  std::uint32_t leaf_material = 0;  // index into the species' leaf materials
  std::vector<ProcEntity> entities;
  bool shadows = true;
};

// A procedural tree, or nothing when its species has no shape.
// `leaf_materials` is the number of leaf materials of each species.
std::optional<ProcTree> plan_procedural_tree(const TreeSpec& spec, std::span<const TreeShape> shapes,
                                             std::span<const std::uint32_t> leaf_materials,
                                             std::uint8_t level, bool high_latitude);

}  // namespace quorvane::scene::trees

namespace quorvane::scene::treemodels {

using trees::TreeSpec;

// What the planting needs of a model: its size, impostor sphere and class
// (0 default, 1 "pine", 2 "fir", 3 "bush").
struct ModelFit {
  float height = 1.0f;
  float crown_radius = 1.0f;
  glm::vec3 center{0.0f};
  float radius = 1.0f;
  std::uint8_t model_class = 0;
};

std::uint8_t class_of_species_word(std::string_view word);

struct Candidate {
  float score = 0.0f;
  std::uint32_t model = 0;
};

std::vector<Candidate> model_candidates(std::span<const ModelFit> models, std::uint8_t model_class,
                                        float ratio, float height);
// Advances `state` by one draw when it returns a model.
std::optional<std::uint32_t> pick_model(std::span<const ModelFit> models, std::uint8_t model_class,
                                        float height, float crown_radius, std::uint64_t& state);

struct ForestTree {
  engine::Transform transform;
  float yaw = 0.0f;
  std::uint16_t model = 0;
  std::uint8_t tint = 0;
  std::uint8_t lods = 0;
  bool shadows = true;
};

struct CellHash {
  std::size_t operator()(const std::pair<std::int32_t, std::int32_t>& c) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t(std::uint32_t(c.first)) << 32) |
                                      std::uint32_t(c.second));
  }
};

struct Forest {
  std::vector<ForestTree> trees;
  std::optional<glm::vec3> last;
  std::unordered_map<std::pair<std::int32_t, std::int32_t>, std::vector<std::uint32_t>, CellHash>
      cells;
  std::unordered_map<std::uint32_t, std::vector<engine::Entity>> shown;
};

// floor(v / size) as a saturating 32-bit integer (NaN gives 0).
std::int32_t cell_index(float v, float size);

// The placement of one tree with a model, or nothing when no model of its
// class (nor of class 0) exists.
std::optional<ForestTree> place_tree(const TreeSpec& spec, std::span<const ModelFit> models,
                                     bool high_latitude);

// One merged impostor block: (256 m square, model, shadows).
struct ImpostorBlock {
  std::int32_t bx = 0, bz = 0;
  std::uint16_t model = 0;
  bool shadows = true;
  glm::vec3 centre{0.0f};  // (cx, 0, cz)
  // The impostor material's vertex layout: position (foot relative to the
  // block centre), corner UV, second UV (x scale, y scale), colour
  // (sin yaw, cos yaw, tint × 0.5, lods); six indices per tree.
  std::vector<glm::vec3> positions;
  std::vector<glm::vec2> uv0;
  std::vector<glm::vec2> uv1;
  std::vector<glm::vec4> colours;
  std::vector<std::uint32_t> indices;
  glm::vec3 aabb_centre{0.0f};
  glm::vec3 aabb_half{0.0f};
};

std::vector<ImpostorBlock> impostor_blocks(std::span<const ForestTree> trees,
                                           std::span<const ModelFit> models);

struct PlantResult {
  std::size_t planted = 0;
  std::vector<ImpostorBlock> blocks;
};

// Plants `specs` into `forest` (cleared first when `replace`), builds the
// impostor blocks of the new trees unless `no_impostors`, fills the cells
// and resets `last`.
PlantResult plant_forest(Forest& forest, std::span<const ModelFit> models,
                         std::span<const TreeSpec> specs, bool high_latitude, bool replace,
                         bool no_impostors);

// The information line of a planting command.
std::string plant_log_line(const PlantResult& result, std::size_t forest_size);
inline constexpr std::string_view no_kit_warning = "kit d'arbres absent : arbres non plantés";

// Streaming distances of a graphics level.
struct LodDistances {
  float lod0_end = 60.0f;  // C
  float lod1_end = 220.0f;  // D
  bool lod0_shadows = false;
  float reach() const { return 25.0f + 1.08f * lod1_end; }
  float drop_radius() const { return reach() + 40.0f; }
};
LodDistances lod_distances(std::uint8_t level);

// The indices in `shown` whose tree lies strictly farther than `radius`.
std::vector<std::uint32_t> far_shown_trees(
    const std::unordered_map<std::uint32_t, std::vector<engine::Entity>>& shown,
    std::span<const ForestTree> trees, glm::vec3 camera, float radius);

// Whether a pass runs for a camera at `camera` (and then records it).
bool begin_pass(Forest& forest, glm::vec3 camera);

// Trees to spawn: cells around the camera in order, not shown, within reach.
std::vector<std::uint32_t> gather_trees(const Forest& forest, glm::vec3 camera, float reach);

// The entities of one streamed tree.
enum class StreamLevel : std::uint8_t { Lod0, Lod1 };
struct StreamEntity {
  StreamLevel level = StreamLevel::Lod1;
  bool leaves = false;          // the leaf-card mesh (material: card tint)
  std::uint32_t part = 0;       // index into the level's parts when not leaves
  std::uint32_t material = 0;   // wood material index, or the tint for leaves
  float start = 0.0f, start_end = 0.0f, end = 0.0f, end_end = 0.0f;
  bool no_shadow = true;
};

// What the model of a tree offers: the wood material of each LOD0 and LOD1
// part, and whether it has leaf-card meshes per level.
struct StreamModel {
  std::vector<std::uint32_t> lod0_materials;
  std::vector<std::uint32_t> lod1_materials;
  bool lod0_leaves = false;
  bool lod1_leaves = false;
};

std::vector<StreamEntity> stream_entities(const ForestTree& tree, const StreamModel& model,
                                          std::uint8_t level, bool no_lod0);

// Wind as the materials take it: (sin φ, −cos φ, strength), φ the bearing
// the wind blows towards, strength = speed / 10 clamped to [0, 1].
glm::vec3 wind_vector(double from_deg, double speed);

// The impostor materials' wind (w, 0) when it differs from `current`.
std::optional<glm::vec4> impostor_wind_update(glm::vec4 current, glm::vec3 wind);
// A foliage material's wind: direction and strength replaced, softness
// (`current`.w) kept; nothing when nothing changes.
std::optional<glm::vec4> foliage_wind_update(glm::vec4 current, glm::vec3 wind);

}  // namespace quorvane::scene::treemodels
