// Graphics quality presets: the player's level (Low ... Ultra) turned into
// the renderer's switches and the sun's shadow cascades, applied whenever
// the level differs from the one applied last.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs.hpp"
#include "engine/gfx/light.hpp"
#include "engine/gfx/render.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::scene::gfx {

struct QualityPreset {
  std::uint32_t shadow_map_size = 2048;
  engine::CascadeShadowConfig cascades;
  bool smaa = false;
  std::uint32_t msaa = 1;  // 1: off
  bool ssao = false;
  bool ssao_high = false;  // quality high (Ultra) rather than medium
  bool transmission = false;
  bool depth_prepass = false;
  bool taa = false;
};

// The preset of a level (0 Low ... 3 Ultra, above 3 as Ultra) with the
// debug words of QUORVANE_DEBUG's value (`nossao`, `taa`, `notaa`).
QualityPreset quality_preset(std::uint8_t level, std::optional<std::string_view> debug_value);

// The renderer's switches of a preset.
engine::RenderQuality render_quality(const QualityPreset& preset);

// Name of a level in the log.
std::string_view level_name(std::uint8_t level);

// Resource: present when another part of the game (the headset's frame-rate
// watchdog) sets the shadow map, the sun's cascades and multisampling; the
// preset then leaves those as they are, so that they have one writer.
struct ShadowsManagedElsewhere {};

// Update: applies Settings.graphics when it changed since the last applied
// level and exactly one 3-D camera exists.
void apply_quality(engine::World& world);

}  // namespace quorvane::scene::gfx
