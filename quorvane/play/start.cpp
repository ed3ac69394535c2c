/*
 * Each frame start_shot checks cheaply whether a launch can be taken, and start_pending_shot then
 * moves it out of ShotState. simulate_launch computes the whole shot in one call, choosing between
 * a roll and a flight with is_putt, and shot_end_of turns the simulation's result into the rules'
 * outcome. The end and its text are therefore known before playback begins. The finished shot goes
 * either into state.flight or to the online game's send_shot, not both.
 */
#include "quorvane/play/start.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "ballflight/launch_adjust.hpp"
#include "common/format.hpp"
#include "quorvane/course/terrain.hpp"
#include "vask/geom.hpp"

namespace quorvane::inline play {
namespace {

using ballflight::Lie;
using ballflight::SimEnd;
using ballflight::Vec3;

constexpr double deg = std::numbers::pi / 180.0;
constexpr const char* out_of_bounds_text = "hors-limites : coup et distance";

// Settings values other than 0 and 2 fall back to the middle level 1, so an out-of-range setting
// still gives a usable level.
std::uint8_t cup_level_of(std::uint64_t forgiveness) {
  if (forgiveness == 0) return 0;
  if (forgiveness == 2) return 2;
  return 1;
}

// Carry of the unadjusted launch on flat fairway, without wind.
double raw_carry(const ballflight::Launch& launch, const Settings& settings, double elevation) {
  const ballflight::FlatTerrain flat(0.0, 5000.0, ballflight::FAIRWAY_SAMPLE);
  const ballflight::Environment air = ballflight::make_environment(
      settings.elevation_override.value_or(elevation), settings.temperature_c, 0.5);
  ballflight::SimOptions options;
  options.time_step = 0.001;
  options.max_time = 40.0;
  // Ten times coarser than the played shot's sampling, since only the carry is kept from this run.
  options.sample_interval = 0.2;
  // A fixed seed keeps the reference carry independent of the round's progress, unlike the played
  // shot's seed.
  options.seed = 0;
  options.cup_level = 1;
  return ballflight::simulate_shot({0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, launch, air, flat, std::nullopt, options)
      .carry;
}

}  // namespace

// Packs the counters into bit fields: player from bit 0, strokes from bit 4, hole from bit 16,
// shots from bit 24. With 2 shots, hole 3, player 1 and 4 strokes the seed is 0x02030041. The
// fields stay separate while player is below 16, strokes below 4096 and hole below 256. Strokes
// pass through uint32 so that a negative count cannot sign-extend over the upper bits.
std::uint64_t shot_seed(std::size_t shots, std::size_t hole, std::size_t player, std::int32_t strokes) {
  return (static_cast<std::uint64_t>(shots) << 24) | (static_cast<std::uint64_t>(hole) << 16) |
         static_cast<std::uint64_t>(player) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(strokes)) << 4);
}

bool is_putt(const PendingLaunch& launch, Lie lie, std::uint8_t aim_club) {
  if (!launch.lm) return aim_club == putter_club;
  if (lie != Lie::Fringe && lie != Lie::Green) return false;
  const auto& l = launch.launch;
  // Comparisons with NaN are false: a non-finite value makes a full shot.
  return l.ball_speed < 11.176 && l.vla < 6.0 && l.total_spin < 1500.0;
}

std::pair<ShotEnd, std::string> shot_end_of(const Course& course, const RoundRes& round, Mode mode,
                                            const ballflight::SimResult& result, const Point3& from) {
  const HoleSetup& hole = round.holes.at(round.hole);
  const Vec3 fin = result.final_position;
  switch (result.end) {
    case SimEnd::Rest: {
      // The simulation can report a ball at rest that lies outside the course, so bounds are
      // tested before the lie is read.
      if (!course.in_bounds(fin.x, fin.y)) return {ballflight::OutOfBoundsEnd{}, out_of_bounds_text};
      const Lie lie = course.lie_at(fin.x, fin.y);
      const double z = course.height_at(fin.x, fin.y);
      // Wrong-green test: a ball lying on green more than 1 m from this hole's outline is on
      // another green and gets relief without a penalty in the text. Outlines of fewer than 3
      // points enclose nothing and skip the test, as does the practice range.
      if (!mode.range() && lie == Lie::Green && hole.green.size() >= 3) {
        std::vector<vask::Point2> green;
        green.reserve(hole.green.size());
        for (const auto& p : hole.green) green.push_back({p[0], p[1]});
        if (vask::geom::distance_to_polygon({fin.x, fin.y}, green) > 1.0) {
          const Place relief = course.nearest_in_bounds(Place{fin.x, fin.y, z, lie});
          return {ballflight::RestEnd{{relief.x, relief.y, relief.z}, relief.lie},
                  common::format("mauvais green : dégagement ({})", lie_name_fr(relief.lie))};
        }
      }
      return {ballflight::RestEnd{{fin.x, fin.y, z}, lie}, std::string(lie_name_fr(lie))};
    }
    case SimEnd::Holed:
      return {ballflight::HoledEnd{}, "dans le trou"};
    case SimEnd::Water: {
      // The drop search gets both the point where the ball ended and the point it was played from,
      // along with the hole and its pin.
      const Place drop = course.find_drop({result.end_point.x, result.end_point.y}, {from[0], from[1]},
                                          hole.number, {hole.pin[0], hole.pin[1]});
      return {ballflight::WaterEnd{{drop.x, drop.y, drop.z}, drop.lie}, "eau : +1, drop"};
    }
    case SimEnd::OutOfBounds:
    case SimEnd::Invalid:
      break;
  }
  // An invalid simulation shares the out-of-bounds result, so a failed run still yields a defined
  // end.
  return {ballflight::OutOfBoundsEnd{}, out_of_bounds_text};
}

SimulatedShot simulate_launch(PendingLaunch pending, const Course& course, const RoundRes& round, const Aim& aim,
                              const Settings& settings, Mode mode, Wind& wind, std::size_t shots_so_far) {
  const CurrentBall ball = current_ball(round);
  const std::uint64_t seed = shot_seed(shots_so_far, round.hole, round.player, ball.strokes);
  const double elevation = course_elevation(course);

  // Must come before wind_gust, which reads the speed and direction that this call refreshes for
  // the hole.
  wind_for_hole(round.hole, settings, wind);
  const ballflight::Environment air = wind_gust(elevation, settings, wind.speed, wind.from_deg, seed);

  const Point3 from{ball.pos[0], ball.pos[1], course.height_at(ball.pos[0], ball.pos[1])};
  const Vec3 start{from[0], from[1], from[2]};
  const HoleSetup& hole = round.holes.at(round.hole);
  const std::optional<ballflight::CupTarget> cup =
      ballflight::CupTarget{hole.pin[0], hole.pin[1], hole.pin[2], cup_radius_m};

  ballflight::SimOptions options;
  options.time_step = 0.001;
  options.max_time = 40.0;
  options.sample_interval = 0.02;
  options.seed = seed;
  options.cup_level = cup_level_of(settings.putt_forgiveness);

  const CourseTerrain terrain(course);
  const bool putt = is_putt(pending, ball.lie, aim.club);

  SimulatedShot out;
  out.from = from;
  double carry_raw = 0.0;
  if (putt) {
    double angle = pending.launch.hla;
    // The finite test comes first because std::clamp would pass NaN through. With the assist on, 5
    // degrees becomes 2, and NaN or infinity becomes a straight putt.
    if (settings.putt_assist) angle = std::isfinite(angle) ? std::clamp(angle, -2.0, 2.0) : 0.0;
    // The negated angle makes a positive hla turn clockwise, to the player's right. Aiming north
    // (0, 1) with hla 2 gives about (0.035, 0.999), slightly east.
    const double a = -angle * deg;
    const double x = aim.dir[0], y = aim.dir[1];
    const Vec3 dir{x * std::cos(a) - y * std::sin(a), y * std::cos(a) + x * std::sin(a), 0.0};
    out.result = ballflight::simulate_roll(start, dir, pending.launch.ball_speed, air, terrain, cup, options);
    // A putt has no flight phase, so it counts as landed from the start.
    out.landed = true;
  } else {
    // A player index outside the list is treated as right-handed.
    const bool right_handed =
        round.player < round.players.size() ? !round.players[round.player].left_handed : true;
    const Vec3 normal = course.normal_at(from[0], from[1]);
    const ballflight::StanceSlope slope = ballflight::slope_angles(normal, aim.dir[0], aim.dir[1], right_handed);
    ballflight::LaunchAdjust adjust;
    adjust.casual_boost = settings.casual_boost;
    adjust.curvature = settings.curvature;
    // One switch drives every lie and slope severity: full effect when realistic, none otherwise.
    const double severity = settings.realistic ? 1.0 : 0.0;
    adjust.rough_severity = adjust.other_severity = adjust.bunker_severity = adjust.woods_severity =
        adjust.slope_severity = severity;
    adjust.realistic = settings.realistic;
    adjust.casual_driver_only = settings.casual_driver_only;
    const ballflight::Launch flown = ballflight::adjust_launch(pending.launch, ballflight::lie_class(ball.lie),
                                                               slope, adjust, aim.club == 0);
    out.result = ballflight::simulate_shot(start, {aim.dir[0], aim.dir[1], 0.0}, flown, air, terrain, cup, options);
    // Uses the launch as received, not the adjusted one, so it can be compared with the carry
    // actually played. Putts keep 0.
    carry_raw = raw_carry(pending.launch, settings, elevation);
  }

  ShotInfo& info = out.shot;
  info.player = round.player < round.players.size() ? round.players[round.player].name : std::string();
  // Moving lm out is allowed only here, after is_putt has used its presence to tell measured
  // launches from keyboard ones.
  info.lm = std::move(pending.lm);
  info.launch = pending.launch;
  info.carry = out.result.carry;
  info.total = out.result.total;
  info.offline = out.result.offline;
  info.apex = out.result.apex;
  info.descent = out.result.descent_deg;
  info.carry_raw = carry_raw;
  info.putt = putt;
  info.club = putt ? putter_club : aim.club;

  auto [end, text] = shot_end_of(course, round, mode, out.result, from);
  out.end = std::move(end);
  out.end_text = std::move(text);
  return out;
}

void start_pending_shot(ShotState& state, const Course& course, const RoundRes& round, const Aim& aim,
                        const Settings& settings, Mode mode, Wind& wind, Toasts& toasts, PlayOnline* online) {
  // These conditions leave the launch in state.pending, so a later frame can still play it.
  if (state.pause > 0.0f || state.flight || (online && online->awaiting_echo)) return;
  if (!state.pending) return;
  PendingLaunch pending = std::move(*state.pending);
  state.pending.reset();
  // By now the launch has been taken, so one arriving after the round's end, during a pending
  // choice or on a remote player's turn is dropped rather than kept for later.
  if (round.over || round.pending_choice || online_foreign_player(online, round.player)) return;

  SimulatedShot shot = simulate_launch(std::move(pending), course, round, aim, settings, mode, wind, state.shots.size());

  if (online && online->game_running) {
    // Holds pointers into the local shot, which are valid only until this function returns.
    OnlineShot sent{round.hole, round.player, &shot.result, shot.from, &shot.shot, shot.end, shot.end_text};
    const bool accepted = online->send_shot ? online->send_shot(sent) : false;
    if (!accepted) push_toast(toasts, "Coup invalide (valeurs hors limites) : rejouez");
    // No local flight starts here, whether or not the shot was accepted; a missing send_shot
    // counts as a refusal.
    return;
  }
  state.flight = Flight{std::move(shot.result), std::move(shot.shot), std::move(shot.end), std::move(shot.end_text),
                        0.0,  shot.from,           shot.landed};
}

void start_shot(engine::Res<Course> course, engine::Res<RoundRes> round, engine::Res<Aim> aim,
                engine::Res<Settings> settings, engine::Res<Mode> mode, engine::ResMut<Wind> wind,
                engine::ResMut<ShotState> state, engine::ResMut<Toasts> toasts,
                engine::OptResMut<PlayOnline> online) {
  const ShotState& s = state.read();
  if (!s.pending || s.pause > 0.0f || s.flight) return;  // nothing to take: no change marks
  // The online state is passed without marking it changed, while dereferencing the other mutable
  // resources may mark them; hence the early return above.
  start_pending_shot(*state, *course, *round, *aim, *settings, *mode, *wind, *toasts,
                     online ? &online.bypass_change_detection() : nullptr);
}

}  // namespace quorvane::play
