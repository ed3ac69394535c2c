/*
 * Turns the player's graphics level into renderer switches and sun cascades. `apply_quality` runs
 * every frame but does its work only when the level differs from the one in `AppliedQuality`; it
 * then builds a preset with `quality_preset`, passes it through `render_quality` to the renderer,
 * and writes the cascades to the sun lights. With `ShadowsManagedElsewhere` present, the shadow
 * and multisampling values in force are kept.
 */
#include "quorvane/scene/quality.hpp"

#include <cstdlib>

#include "common/utf8.hpp"
#include "engine/gfx/camera.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/log.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/scene/sky.hpp"

namespace quorvane::scene::gfx {

namespace {

// A plain substring search: "notaa" also contains "taa", which is why `quality_preset` tests for
// it separately.
bool has_word(std::optional<std::string_view> text, std::string_view word) {
  return text && text->find(word) != std::string_view::npos;
}

// The last level applied (none before the first application).
struct AppliedQuality {
  std::optional<std::uint8_t> level;
};

}  // namespace

QualityPreset quality_preset(std::uint8_t level, std::optional<std::string_view> debug_value) {
  if (level > 3) level = 3;
  QualityPreset p;
  static constexpr std::uint32_t map_sizes[4] = {2048, 2048, 4096, 4096};
  static constexpr std::uint32_t counts[4] = {2, 3, 4, 4};
  static constexpr float max_distance[4] = {250.0f, 400.0f, 600.0f, 800.0f};
  // Level 0 has only two cascades for its 250 m, so its first one reaches further than those of
  // the other levels.
  static constexpr float first_far[4] = {30.0f, 16.0f, 16.0f, 16.0f};
  static constexpr std::uint32_t msaa[4] = {2, 4, 1, 1};
  p.shadow_map_size = map_sizes[level];
  p.cascades.count = counts[level];
  p.cascades.minimum_distance = 0.2f;
  p.cascades.maximum_distance = max_distance[level];
  p.cascades.first_far_bound = first_far[level];
  p.cascades.overlap_proportion = 0.25f;
  const bool high = level >= 2;
  const bool notaa = has_word(debug_value, "notaa");
  p.taa = has_word(debug_value, "taa") && !notaa;
  p.ssao = high && !has_word(debug_value, "nossao");
  p.ssao_high = level == 3;
  // Levels 2 and 3 have no multisampling and smooth edges with SMAA, unless TAA takes over.
  // "notaa" turns SMAA on at the low levels too, beside their multisampling.
  p.smaa = notaa || (high && !p.taa);
  // TAA replaces multisampling: level 1 with "taa" goes from 4 samples to 1 and gains the depth
  // prepass.
  p.msaa = p.taa ? 1 : msaa[level];
  p.transmission = high;
  p.depth_prepass = high || p.taa;
  return p;
}

engine::RenderQuality render_quality(const QualityPreset& preset) {
  engine::RenderQuality q;
  q.shadow_map_size = preset.shadow_map_size;
  // Only the cascade count goes this way; the distances reach the sun light in `apply_quality`.
  q.shadow_cascades = preset.cascades.count;
  q.msaa = preset.msaa;
  q.smaa = preset.smaa;
  q.taa = preset.taa;
  q.ambient_occlusion = preset.ssao;
  q.ambient_occlusion_high = preset.ssao_high;
  q.transmission = preset.transmission;
  q.depth_prepass = preset.depth_prepass;
  return q;
}

std::string_view level_name(std::uint8_t level) {
  switch (level) {
    case 0: return "Bas (petit GPU)";
    case 1: return "Moyen";
    case 2: return "Élevé";
    default: return "Ultra";
  }
}

void apply_quality(engine::World& world) {
  std::size_t cameras = 0;
  for (const engine::Camera3d& cam : world.query<const engine::Camera3d>()) {
    (void)cam;
    ++cameras;
  }
  // Leaving before the level is recorded means that the next frame tries again.
  if (cameras != 1) return;
  const auto* settings = world.try_resource<Settings>();
  if (!settings) return;
  const std::uint8_t level = level_of(settings->graphics);
  auto& applied = world.init_resource<AppliedQuality>();
  // An empty `applied.level` equals no level, so the first pass always goes through.
  if (applied.level == level) return;
  applied.level = level;
  world.init_resource<Quality>().level = level;

  const char* debug = std::getenv("QUORVANE_DEBUG");
  std::optional<std::string_view> debug_value;
  // A value that is not valid UTF-8 is treated as if the variable were not set.
  if (debug && common::is_valid_utf8(debug)) debug_value = std::string_view(debug);
  const QualityPreset preset = quality_preset(level, debug_value);
  const bool shadows_elsewhere = world.has_resource<ShadowsManagedElsewhere>();
  if (auto* dev = world.try_resource_mut<engine::RenderDevice>(); dev && dev->renderer) {
    engine::RenderQuality q = render_quality(preset);
    if (shadows_elsewhere) {
      // `set_quality` takes the whole record, so the three values owned elsewhere are copied from
      // the current one to survive the call.
      const engine::RenderQuality& now = dev->renderer->quality();
      q.shadow_map_size = now.shadow_map_size;
      q.shadow_cascades = now.shadow_cascades;
      q.msaa = now.msaa;
    }
    dev->renderer->set_quality(q);
  }
  if (!shadows_elsewhere)
    for (auto light : world.query<engine::DirectionalLight, engine::With<sky::Sun>>())
      light->cascades = preset.cascades;
  if (const auto* log = world.try_resource<engine::Log>())
    log->info(std::string("qualité graphique : ") + std::string(level_name(level)));
}

}  // namespace quorvane::scene::gfx
