/*
 * Turns one player of a saved round into a ghost, replays that player's shots on each hole and
 * words the comparison of the card with par. Starting gives a ghost with a toast, a toast alone,
 * or neither. Each frame then selects the ghost's shots on the current hole, shows as many as the
 * current player has made and animates the newest. The replay position is kept in the Ghost
 * itself, so ghost_step advances it on each call. Holes are matched by number, not position, so
 * the two rounds may order them differently.
 */
#include "quorvane/ghost/ghost.hpp"

#include <algorithm>
#include <cmath>

#include "common/format.hpp"
#include "quorvane/history/file.hpp"

namespace quorvane::ghost {

namespace {

constexpr std::string_view unreadable = "Fantôme illisible";

bool has_rest_points(const RoundRecord& record, std::uint64_t player) {
  return std::any_of(record.shots.begin(), record.shots.end(),
                     [&](const ShotLog& s) { return s.player == player && s.to.has_value(); });
}

}  // namespace

std::string date_part(std::string_view date) {
  // A byte of the form 10xxxxxx continues a UTF-8 character; cutting before it would split that
  // character, so the text is then kept whole.
  if (date.size() > 10 && (static_cast<unsigned char>(date[10]) & 0xC0) != 0x80) {
    return std::string(date.substr(0, 10));
  }
  return std::string(date);
}

std::uint32_t hole_number_at(const RoundRecord& record, std::size_t position) {
  if (position < record.hole_numbers.size()) return record.hole_numbers[position];
  return static_cast<std::uint32_t>(position + 1);
}

std::size_t shots_on_hole(std::span<const ShotLog> shots, std::size_t hole, std::size_t player) {
  return static_cast<std::size_t>(std::count_if(
      shots.begin(), shots.end(), [&](const ShotLog& s) { return s.hole == hole && s.player == player; }));
}

glm::vec3 ghost_scene_point(const Origin& origin, double x, double y, double z) {
  // Course height z becomes scene y, and course y becomes negative scene z. With a zero origin,
  // (3, 100, 2) gives about (3, 2.02, -100). Subtracting in double before narrowing keeps
  // precision far from zero.
  return {static_cast<float>(x - origin.x), static_cast<float>(z - origin.z + ball_radius),
          static_cast<float>(origin.y - y)};
}

GhostStart ghost_from_record(RoundRecord record, std::uint64_t player, const std::string& course_name) {
  GhostStart out;
  if (record.course != course_name) {
    out.toast = "Fantôme ignoré : il a joué « " + record.course + " »";
    return out;
  }
  // An index outside the record gives neither ghost nor toast, and the check protects the lookup
  // below.
  if (player >= record.players.size()) return out;
  Ghost g;
  g.label = record.players[player].name + " (" + date_part(record.date) + ")";
  out.toast = has_rest_points(record, player)
                  ? "Vous jouez contre le fantôme de " + g.label
                  : std::string("Fantôme sans trajectoires (partie ancienne) : seule sa carte de score est affichée");
  g.player = player;
  // Moved last, because the label and the toast above still read the record.
  g.round = std::move(record);
  out.ghost = std::move(g);
  return out;
}

GhostStart start_ghost(const GhostChoice& choice, const std::optional<std::string>& course_name, bool range) {
  // These cases stay silent; a chosen file that cannot be read gives a toast without a ghost.
  if (!choice.path || !course_name || range) return {};
  std::optional<RoundRecord> record = read_round_file(*choice.path);
  if (!record) return {std::nullopt, std::string(unreadable)};
  return ghost_from_record(std::move(*record), choice.player, *course_name);
}

GhostFrame ghost_step(Ghost& ghost, std::size_t hole_index, std::uint32_t hole_number, std::size_t player_index,
                      std::size_t k, const Origin& origin, float dt) {
  std::vector<const ShotLog*> shots;
  for (const ShotLog& s : ghost.round.shots) {
    if (s.player == ghost.player && hole_number_at(ghost.round, s.hole) == hole_number) shots.push_back(&s);
  }
  // A player who needs more shots than the ghost sees all of them: k = 5 with 3 recorded gives n =
  // 3.
  const std::size_t n = std::min(k, shots.size());
  const bool same = ghost.last_hole == hole_index && ghost.last_player == player_index;
  // Only one more shot on the same hole by the same player starts a flight from 0. A change of
  // hole or player, or a falling count, shows the final state at once.
  if (!same || n != ghost.shots_shown) {
    if (!same) {
      ghost.progress = 1.0f;
    } else {
      ghost.progress = n > ghost.shots_shown ? 0.0f : 1.0f;
    }
    ghost.last_hole = hole_index;
    ghost.last_player = player_index;
    ghost.shots_shown = n;
  }
  // Progress grows by half per second, so a flight lasts two seconds whatever its length.
  ghost.progress = std::min(ghost.progress + dt * 0.5f, 1.0f);

  GhostFrame frame;
  std::optional<glm::vec3> pos;
  for (std::size_t i = 0; i < n; ++i) {
    const ShotLog& s = *shots[i];
    // Cleared for each shot, so one with neither trace nor end point leaves no ball instead of the
    // previous shot's position.
    pos.reset();
    if (s.trace.size() >= 2) {
      std::size_t shown = s.trace.size();
      if (i + 1 == n) {
        // With 11 points and progress 0.25, ceil(2.5) + 1 shows 4 points. The lower bound of 2
        // keeps at least one segment.
        const float f = std::ceil(static_cast<float>(s.trace.size() - 1) * ghost.progress) + 1.0f;
        shown = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(f, 0.0f)), 2, s.trace.size());
      }
      std::vector<glm::vec3> line;
      for (std::size_t j = 0; j < shown; ++j) {
        line.push_back(ghost_scene_point(origin, s.trace[j][0], s.trace[j][1], s.trace[j][2]));
      }
      pos = line.back();
      frame.lines.push_back(std::move(line));
    } else if (s.to) {
      pos = ghost_scene_point(origin, (*s.to)[0], (*s.to)[1], (*s.to)[2]);
    }
  }
  // A holed ball stays visible during its flight and disappears once progress reaches 1.
  const bool hidden = n > 0 && shots[n - 1]->holed && ghost.progress >= 1.0f;
  if (!hidden) frame.ball = pos;
  return frame;
}

std::optional<std::uint32_t> ghost_score(const Ghost& ghost, std::uint32_t hole_number) {
  const auto& scores = ghost.round.players.at(ghost.player).scores;
  for (std::size_t p = 0; p < ghost.round.pars.size(); ++p) {
    if (hole_number_at(ghost.round, p) != hole_number) continue;
    if (p < scores.size()) return scores[p];
    return std::nullopt;
  }
  return std::nullopt;
}

std::string ghost_hud_text(const Ghost& ghost, const RoundRes& round) {
  // Only finished holes are compared: those before the current one, or all once the round is over.
  const std::size_t compared = round.over ? round.holes.size() : std::min(round.hole, round.holes.size());
  std::int64_t d = 0;
  std::uint64_t c = 0;
  for (std::size_t i = 0; i < compared; ++i) {
    // Holes without a ghost score enter neither sum nor count: 4 and 5 on two par 4s plus one
    // unscored hole read "+1" after 2.
    if (auto score = ghost_score(ghost, round.holes[i].number)) {
      d += static_cast<std::int64_t>(*score) - static_cast<std::int64_t>(round.holes[i].par);
      ++c;
    }
  }
  const std::string relative = d == 0 ? std::string("E") : d > 0 ? "+" + std::to_string(d) : std::to_string(d);
  std::string hole_text = "pas joué ce trou";
  if (round.hole < round.holes.size()) {
    if (auto score = ghost_score(ghost, round.holes[round.hole].number)) hole_text = common::format("{} coups ici", *score);
  }
  return common::format("Fantôme · {} · {} · {} après {} trou(s)", ghost.label, hole_text, relative, c);
}

}  // namespace quorvane::ghost
