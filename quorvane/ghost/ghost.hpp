// The ghost of an earlier round: one player of a saved round whose shots are
// replayed on each hole, one ghost shot per shot the current player makes,
// and a line comparing the ghost's card with par.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "quorvane/course/scene_data.hpp"
#include "quorvane/history/records.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/shell/start.hpp"

namespace quorvane::ghost {

using quorvane::GhostChoice;

inline constexpr float ghost_ball_radius = 0.029869f;
inline constexpr double ball_radius = 0.021335;
inline constexpr glm::vec4 ghost_srgba{0.75f, 0.90f, 1.00f, 0.55f};
inline constexpr glm::vec3 ghost_emissive{0.3f, 0.45f, 0.6f};
inline constexpr glm::vec4 trace_srgba{0.75f, 0.90f, 1.00f, 0.45f};

// Resource while a ghost is in play.
struct Ghost {
  RoundRecord round;
  std::string label;  // "Name (date)"
  std::uint64_t player = 0;
  std::optional<std::size_t> last_hole;
  std::size_t last_player = 0;
  std::size_t shots_shown = 0;
  float progress = 1.0f;  // 0..1 over the newest shot's flight
};

// Marker of the ghost's ball entity.
struct GhostBall {};

// What the round start does with a ghost choice: the ghost (or none) and the
// toast to show (or none).
struct GhostStart {
  std::optional<Ghost> ghost;
  std::optional<std::string> toast;
};
// `course_name`: the loaded course's name as the history writes it; none when
// no course is loaded. `range`: the practice range is played.
GhostStart start_ghost(const GhostChoice& choice, const std::optional<std::string>& course_name, bool range);
// The same from an already read record.
GhostStart ghost_from_record(RoundRecord record, std::uint64_t player, const std::string& course_name);

// The date cut to its first 10 bytes when longer and the cut falls between two characters.
std::string date_part(std::string_view date);
// The record's hole number at a position: hole_numbers[position], else position + 1.
std::uint32_t hole_number_at(const RoundRecord& record, std::size_t position);
// Shots of the log on hole index `hole` by player `player`.
std::size_t shots_on_hole(std::span<const ShotLog> shots, std::size_t hole, std::size_t player);
// Course point -> scene position of the ghost ball (lifted one ball radius).
glm::vec3 ghost_scene_point(const Origin& origin, double x, double y, double z);

// What one frame shows.
struct GhostFrame {
  std::vector<std::vector<glm::vec3>> lines;  // trace strips
  std::optional<glm::vec3> ball;  // position; none: hidden
};
// One frame of the replay: the round's current hole index and number, the
// current player index, k = that player's shots logged on the hole, dt in
// seconds. Updates the replay state.
GhostFrame ghost_step(Ghost& ghost, std::size_t hole_index, std::uint32_t hole_number, std::size_t player_index,
                      std::size_t k, const Origin& origin, float dt);

// The ghost's score at a hole number: none when its round has none there.
std::optional<std::uint32_t> ghost_score(const Ghost& ghost, std::uint32_t hole_number);
// "Fantôme · {label} · {hole text} · {relative} après {c} trou(s)".
std::string ghost_hud_text(const Ghost& ghost, const RoundRes& round);

}  // namespace quorvane::ghost
