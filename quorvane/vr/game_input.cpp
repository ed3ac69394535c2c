/*
 * Turns a frame's VR presses into changes to the aim, the club and the shot state, between shots.
 * `apply_game_input` drops frames without a press it handles, then `apply_input` asks `may_act`
 * once and works through the presses in a fixed order, so a test shot uses an aim or club changed
 * in the same frame. The launch is just left in `shot.pending`, and while it is there `may_act`
 * refuses further presses.
 */
#include "quorvane/vr/game_input.hpp"

#include <algorithm>

#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/vr/rays.hpp"

namespace quorvane::vr {

std::vector<std::uint8_t> club_cycle(std::span<const std::uint8_t> bag_codes_sorted) {
  std::vector<std::uint8_t> out(bag_codes_sorted.begin(), bag_codes_sorted.end());
  // Checking the last code alone relies on the input being sorted with the putter's code as the
  // highest.
  if (out.empty() || out.back() != putter_club) out.push_back(putter_club);
  return out;
}

std::uint8_t step_club(std::span<const std::uint8_t> cycle, std::uint8_t current, bool next) {
  if (cycle.empty()) return current;
  auto it = std::find(cycle.begin(), cycle.end(), current);
  std::size_t i = it == cycle.end() ? 0 : static_cast<std::size_t>(it - cycle.begin());
  std::size_t n = cycle.size();
  // Adding n before subtracting keeps the unsigned index from going below zero: with 5 clubs, one
  // step back from 0 gives (0 + 4) % 5 = 4, the last club.
  i = next ? (i + 1) % n : (i + n - 1) % n;
  return cycle[i];
}

bool may_act(const ShotState& shot, const RoundRes& round, const PlayOnline* online) {
  if (shot.flight || shot.pause > 0.0f || shot.pending) return false;
  if (round.over) return false;
  // A spectator owns no player, so every turn is someone else's.
  return !online_foreign_player(online, round.player);
}

void apply_input(const VrInput& input, const Origin& origin, const Course& course, const RoundRes& round,
                 const ClubTable& clubs, const Settings& settings, const PlayOnline* online, Aim& aim, Oc& oc,
                 ShotState& shot, Rng& rng) {
  if (!may_act(shot, round, online)) return;

  if (input.aim && input.right_ray) {
    if (auto hit = terrain_ray_hit(*input.right_ray, origin, course, 1500.0f)) {
      double east = static_cast<double>(hit->x) + origin.x;
      // Scene z grows southward, so it is subtracted: origin.y 500 with z -20 gives north 520.
      double north = origin.y - static_cast<double>(hit->z);
      Point3 point{east, north, course.height_at(east, north)};
      aim_and_club(round, clubs.rows, aim, oc, point);
    }
  }

  if (input.club_next || input.club_prev) {
    std::vector<std::uint8_t> codes;
    for (const auto& row : player_clubs(round, clubs.rows)) codes.push_back(row.club);
    std::sort(codes.begin(), codes.end());
    auto cycle = club_cycle(codes);
    // If both flags are set, `club_next` wins, since `club_prev` is not passed on.
    aim.club = step_club(cycle, aim.club, input.club_next);
    aim.manual_club = true;
    CurrentBall ball = current_ball(round);
    const Point3& pin = round.holes.at(round.hole).pin;
    bool left = round.players.at(round.player).left_handed;
    lm_player_cache(oc, aim.club, horizontal_distance(ball.pos, pin), left);
  }

  if (input.reset_aim) shot_target_distance(course, round, clubs.rows, aim, oc);

  if (input.test_shot) {
    // Seeding happens once, so later shots continue the random sequence instead of repeating the
    // first one.
    if (!rng.seeded) {
      rng.state = keyboard_rng_seed;
      rng.seeded = true;
    }
    ballflight::Launch launch = auto_shot(course, round, aim, clubs.rows, settings, rng);
    shot.pending = PendingLaunch{launch, std::nullopt};
  }
}

void apply_game_input(engine::Res<VrInput> input, engine::Res<Origin> origin, engine::Res<Course> course,
                      engine::Res<RoundRes> round, engine::Res<ClubTable> clubs, engine::Res<Settings> settings,
                      engine::OptRes<PlayOnline> online, engine::ResMut<Aim> aim, engine::ResMut<Oc> oc,
                      engine::ResMut<ShotState> shot, engine::ResMut<Rng> rng) {
  const VrInput& in = *input;
  if (!(in.aim || in.club_next || in.club_prev || in.reset_aim || in.test_shot)) return;
  apply_input(in, *origin, *course, *round, *clubs, *settings, online ? &*online : nullptr, *aim, *oc, *shot, *rng);
}

}  // namespace quorvane::vr
