/*
 * Supplies the shots and the aim they start from. poll_launch_monitor drains the device's events,
 * and handle_lm_event checks each shot and leaves an accepted one in the single pending slot of
 * ShotState, while auto_shot computes a launch from the aim and spoils it according to the skill
 * setting. shot_target_distance chooses target and club for a new shot and aim_and_club follows a
 * point picked later; both report to the device through lm_player_cache, which uses the values
 * stored in Oc to avoid sending the same thing twice. Practice requests wait until the range is
 * idle.
 */
#include "quorvane/play/sources.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>
#include <variant>

#include "ballflight/putt_line.hpp"
#include "common/format.hpp"
#include "common/saturating_cast.hpp"
#include "quorvane/course/terrain.hpp"
#include "quorvane/play/start.hpp"

namespace quorvane::inline play {
namespace {

using ballflight::Lie;

// Factors to metres per second and to metres: 150 mph is 67.056 m/s, 150 yards are 137.16 m.
constexpr double mph = 0.44704;
constexpr double yard = 0.9144;

bool all_finite(const ballflight::Launch& l) {
  return std::isfinite(l.ball_speed) && std::isfinite(l.vla) && std::isfinite(l.hla) &&
         std::isfinite(l.total_spin) && std::isfinite(l.spin_axis);
}

std::vector<ballflight::BagClub> flight_bag(const std::vector<BagClub>& bag) {
  std::vector<ballflight::BagClub> out;
  out.reserve(bag.size());
  for (const BagClub& c : bag) out.push_back({c.club, c.carry});
  return out;
}

bool left_handed_of(const RoundRes& round) {
  // A player index past the list counts as right-handed.
  return round.player < round.players.size() && round.players[round.player].left_handed;
}

}  // namespace

// --- launch monitor ----------------------------------------------------------

std::expected<PendingLaunch, std::string> launch_from_message(const openconnect::ShotMessage& message) {
  // The message must carry ball data; handle_lm_event returns before this call when it has none.
  const openconnect::BallData& ball = *message.ball;
  const bool metric = message.units == openconnect::Units::Metric;
  PendingLaunch p;
  p.launch.ball_speed = metric ? ball.Speed : ball.Speed * mph;
  p.launch.vla = ball.VLA;
  p.launch.hla = ball.HLA;
  p.launch.total_spin = ball.TotalSpin;
  p.launch.spin_axis = ball.SpinAxis;
  const auto& l = p.launch;
  // Checked after the conversion, so the speed limit is in m/s: 120 is about 268 mph, and a
  // reading of 300 mph becomes 134.1 and is refused. The bounds themselves are accepted.
  const bool ok = all_finite(l) && l.ball_speed >= 0.0 && l.ball_speed <= 120.0 && l.vla >= -30.0 && l.vla <= 90.0 &&
                  std::fabs(l.hla) <= 60.0 && l.total_spin >= 0.0 && l.total_spin <= 20000.0 &&
                  std::fabs(l.spin_axis) <= 90.0;
  if (!ok) return std::unexpected(std::string("Tir ignoré : données du capteur invalides"));
  LaunchMonitorData lm;
  // Stays unset when the device sends no carry. In yards, 180 becomes 164.592 m.
  if (ball.CarryDistance) lm.carry_lm = metric ? *ball.CarryDistance : *ball.CarryDistance * yard;
  lm.club = message.club;
  lm.device = message.DeviceID;
  p.lm = std::move(lm);
  return p;
}

void handle_lm_event(const openconnect::Event& event, Oc& oc, ShotState& state, Toasts& toasts,
                     const PlayOnline* online, const RoundRes* round) {
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, openconnect::Event::Connected>) {
          push_toast_owned(toasts, common::format("Launch monitor connecté ({})", openconnect::to_string(e.peer)));
        } else if constexpr (std::is_same_v<E, openconnect::Event::Disconnected>) {
          push_toast(toasts, "Launch monitor déconnecté");
        } else if constexpr (std::is_same_v<E, openconnect::Event::Status>) {
          // A status without this field keeps the readiness known so far.
          if (e.message.options.LaunchMonitorIsReady) oc.ready = *e.message.options.LaunchMonitorIsReady;
          oc.device = e.message.DeviceID;
        } else if constexpr (std::is_same_v<E, openconnect::Event::Error>) {
          oc.last_error = e.text;
        } else {
          // Counts each shot message, including those refused below or sent without ball data.
          oc.shots += 1;
          oc.device = e.message.DeviceID;
          if (!e.message.ball) return;
          // There is one pending slot and one shot at a time: a launch that arrives during a
          // flight, a pause or an online wait is dropped, not queued.
          if (!state.idle() || state.pending || online_busy(online)) {
            push_toast(toasts, "Tir ignoré : balle encore en mouvement");
            return;
          }
          // Outside a round a launch would wait unseen and be wiped when the
          // next round starts: the player is told it was not played.
          if (!round) {
            push_toast(toasts, "Tir ignoré : aucune partie en cours");
            return;
          }
          // Online, the device of this peer may only play for players it owns. The test needs the
          // round, hence its place after the check for one.
          if (online_foreign_player(online, round->player)) {
            const std::string name = round->player < round->players.size() ? round->players[round->player].name : "";
            push_toast_owned(toasts, common::format("Tir ignoré : c'est au tour de {}", name));
            return;
          }
          auto launch = launch_from_message(e.message);
          if (!launch) {
            push_toast_owned(toasts, launch.error());
            return;
          }
          // The link dropped club values no club can produce; the shot still plays.
          if (e.message.club_out_of_range) push_toast(toasts, "Données club ignorées : valeurs du capteur hors limites");
          state.pending = std::move(*launch);
        }
      },
      event.value);
}

void lm_player_cache(Oc& oc, std::uint8_t club, double distance_m, bool left_handed) {
  // The device gets whole yards, so small moves of the ball send nothing new: 100 m is 109.36 and
  // goes out as 109.
  const auto yards = common::saturating_round<std::int64_t>(distance_m / yard);
  if (!oc.server) return;
  // A left-handed player after a right-handed one often has the same club
  // and distance (both on the tee): the hand alone changes what is sent.
  if (oc.last_club != 255 && oc.last_club == club && oc.last_yards == yards && oc.last_left_handed == left_handed) {
    // Club, yards and hand must all match what was sent last. A last_club of 255 never matches, so
    // the first call with a server gets through.
    return;
  }
  openconnect::Player player;
  player.left_handed = left_handed;
  player.club = openconnect::ClubCode{club};
  player.distance_to_target = static_cast<double>(yards);
  oc.server->set_player(player);
  // Stored only after a send; without a server the function has returned earlier and the old
  // values remain.
  oc.last_club = club;
  oc.last_yards = yards;
  oc.last_left_handed = left_handed;
}

// --- automatic shots ---------------------------------------------------------

double rng_unit(std::uint64_t& x) {
  // The state must not be zero: shifts and exclusive-ors would keep it at zero and each draw would
  // be 0.
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  // Keeps the top 53 bits, as many as a double holds exactly, and scales them to the range from 0
  // up to but not including 1.
  return static_cast<double>((x * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53;
}

double rng_normal(std::uint64_t& state) {
  // Box-Muller: two uniform draws make one normal value, so each call moves the state on by two
  // steps. The floor of 1e-12 keeps the logarithm finite when the first draw is 0 and limits the
  // result to about 7.4 in size.
  const double u1 = rng_unit(state);
  const double u2 = rng_unit(state);
  return std::sqrt(-2.0 * std::log(std::max(u1, 1e-12))) * std::cos(2.0 * std::numbers::pi * u2);
}

double auto_lie_factor(Lie lie) {
  // Multiplies the distance to play: 150 m from the rough is hit as 157.5 m. Lies not listed play
  // their true distance.
  switch (lie) {
    case Lie::Rough: return 1.05;
    case Lie::Bunker: return 1.08;
    case Lie::Woods:
    case Lie::Other: return 1.12;
    default: return 1.0;
  }
}

// Finds the ideal launch first, then adds normal errors proportional to the skill setting, so a
// larger value means a wilder shot and 0 leaves the ideal one. Only the generator changes; the
// caller has to play the result.
ballflight::Launch auto_shot(const Course& course, const RoundRes& round, const Aim& aim,
                             std::span<const ballflight::ClubRow> rows, const Settings& settings, Rng& rng) {
  const ballflight::Environment air = ballflight::make_environment(
      settings.elevation_override.value_or(course_elevation(course)), settings.temperature_c, 0.5);
  const CurrentBall ball = current_ball(round);
  const double s = settings.skill;
  std::uint64_t x = rng.state;
  ballflight::Launch l;
  if (aim.club == putter_club) {
    // The putt is read on the green itself: pace for the slope, line for the break.
    const Point3& pin = round.holes.at(round.hole).pin;
    const ballflight::Vec3 start{ball.pos[0], ball.pos[1], course.height_at(ball.pos[0], ball.pos[1])};
    const ballflight::PuttLine line = ballflight::solve_putt_line(
        start, ballflight::CupTarget{pin[0], pin[1], pin[2], cup_radius_m}, air, CourseTerrain(course));
    // The side angle turns the aim clockwise; the read line is this far counter-clockwise of it.
    const double read = std::atan2(aim.dir[0] * line.aim.y - aim.dir[1] * line.aim.x,
                                   aim.dir[0] * line.aim.x + aim.dir[1] * line.aim.y);
    const double z1 = rng_normal(x);
    const double z2 = rng_normal(x);
    // With a skill value of 1 and a draw of 1, the putt starts 4 % too fast.
    l.ball_speed = line.speed * (1.0 + 0.04 * s * z1);
    l.hla = -read * 180.0 / std::numbers::pi + 0.8 * s * z2;
  } else {
    const double d = horizontal_distance(ball.pos, aim.target);
    // From 160 m on, only 94 % of the distance is played, then the lie is added: 200 m from the
    // rough is 188 x 1.05 = 197.4 m.
    const double plays = (d < 160.0 ? d : 0.94 * d) * auto_lie_factor(ball.lie);
    if (!rows.empty()) l = ballflight::launch_for_distance(rows, aim.club, plays, air);
    // Each draw is a statement of its own, which fixes the order: the same generator state gives
    // the same errors.
    const double z1 = rng_normal(x);
    const double z2 = rng_normal(x);
    const double z3 = rng_normal(x);
    const double z4 = rng_normal(x);
    l.hla += 1.6 * s * z1;
    l.spin_axis += 5.0 * s * z2;
    l.ball_speed *= 1.0 + 0.025 * s * z3;
    l.vla += 0.8 * s * z4;
  }
  // Without this the next automatic shot would repeat the same errors.
  rng.state = x;
  return l;
}

// --- aim ---------------------------------------------------------------------

std::vector<ballflight::ClubRow> player_clubs(const RoundRes& round, std::span<const ballflight::ClubRow> rows) {
  // For a player without a setup entry. Being a named object, it lets the reference below bind to
  // either bag without a copy.
  static const std::vector<BagClub> no_bag;
  const auto& bag = round.player < round.setup.players.size() ? round.setup.players[round.player].bag : no_bag;
  const auto converted = flight_bag(bag);
  return ballflight::bag_entries(rows, converted);
}

void shot_target_distance(const Course& course, const RoundRes& round, std::span<const ballflight::ClubRow> rows,
                          Aim& aim, Oc& oc) {
  const auto clubs = player_clubs(round, rows);
  // The first row stands for the longest club. A carry of 220 m gives a reach of 237.6 m, and a
  // pin up to 15 m beyond that is still aimed at directly.
  const double reach = clubs.empty() ? 230.0 : 1.08 * clubs.front().carry;
  const CurrentBall ball = current_ball(round);
  const HoleSetup& hole = round.holes.at(round.hole);
  const Point3& pin = hole.pin;
  const double d = horizontal_distance(ball.pos, pin);

  Point3 target = pin;
  if (!(d <= reach + 15.0)) {
    std::optional<Point3> best;
    double best_d = std::numeric_limits<double>::infinity();
    for (const vask::Hole& h : course.package.holes) {
      if (h.number != hole.number) continue;
      auto consider = [&](const vask::Point3& c) {
        const Point3 p{c.x, c.y, c.z};
        const double to_pin = horizontal_distance(p, pin);
        // A lay-up point must be within reach and bring the ball over 30 m closer to the pin; the
        // one nearest the pin wins. With the pin at 400 m and a reach of 237.6 m, a point 230 m
        // away and 175 m from the pin qualifies, one 250 m away doesn't.
        if (to_pin < d - 30.0 && horizontal_distance(ball.pos, p) <= reach && to_pin < best_d) {
          best = p;
          best_d = to_pin;
        }
      };
      // Aim points go first, and the strict comparison keeps them when a path point is equally
      // near the pin.
      for (const auto& c : h.aim_points) consider(c);
      for (const auto& c : h.path) consider(c);
      break;
    }
    if (best) {
      target = *best;
    } else {
      // No suitable point: aim straight at the pin but stop at full reach, here 237.6 / 400 =
      // 0.594 of the way.
      const double k = d > 0.0 ? reach / d : 0.0;
      const double tx = ball.pos[0] + (pin[0] - ball.pos[0]) * k;
      const double ty = ball.pos[1] + (pin[1] - ball.pos[1]) * k;
      target = {tx, ty, course.height_at(tx, ty)};
    }
  }
  const double dx = target[0] - ball.pos[0], dy = target[1] - ball.pos[1];
  // A ball lying exactly on its target gives the direction (0, 0) instead of a division by zero.
  const double len = std::max(std::hypot(dx, dy), 1e-9);
  aim.dir = {dx / len, dy / len};
  aim.target = target;
  // A club picked by hand lasts for one shot; each new target starts from the suggestion again.
  aim.manual_club = false;
  if (ball.lie == Lie::Green) {
    aim.club = putter_club;
  } else {
    aim.club = ballflight::suggest_club(clubs, horizontal_distance(ball.pos, target), ball.lie == Lie::Tee);
  }
  // The device is told the distance to the pin, even when the aim is a lay-up point.
  lm_player_cache(oc, aim.club, d, left_handed_of(round));
}

bool aim_and_club(const RoundRes& round, std::span<const ballflight::ClubRow> rows, Aim& aim, Oc& oc,
                  const Point3& point) {
  const CurrentBall ball = current_ball(round);
  const double d = horizontal_distance(ball.pos, point);
  // Refuses a point within 1 m, or one without a finite distance, before anything is changed, so
  // the old aim stays valid.
  if (!std::isfinite(d) || !(d > 1.0)) return false;
  aim.dir = {(point[0] - ball.pos[0]) / d, (point[1] - ball.pos[1]) / d};
  aim.target = point;
  // A club chosen by hand survives a change of aim, and on the green the current club is kept.
  if (!aim.manual_club && ball.lie != Lie::Green) {
    aim.club = ballflight::suggest_club(player_clubs(round, rows), d, ball.lie == Lie::Tee);
  }
  lm_player_cache(oc, aim.club, horizontal_distance(ball.pos, round.holes.at(round.hole).pin), left_handed_of(round));
  return true;
}

void apply_practice_requests(PracticeControl& control, RoundRes& round, Aim& aim, Oc& oc, const Course& course,
                             const ShotState& state, std::span<const ballflight::ClubRow> rows, Mode mode) {
  // Requests are left in the control while a shot is under way and are looked at again on a later
  // call.
  if (!mode.range() || !state.idle() || state.pending) return;
  if (!control.ball && !control.pin && control.club == 255) return;
  if (auto b = std::exchange(control.ball, std::nullopt)) {
    BallState ball = ball_state(round, current_ball(round).ball);
    ball.pos = {(*b)[0], (*b)[1], course.height_at((*b)[0], (*b)[1])};
    ball.lie = course.lie_at((*b)[0], (*b)[1]);
    ball.strokes = 0;
  }
  if (auto p = std::exchange(control.pin, std::nullopt)) {
    round.holes.at(round.hole).pin = {(*p)[0], (*p)[1], course.height_at((*p)[0], (*p)[1])};
  }
  shot_target_distance(course, round, rows, aim, oc);
  // Has to come after shot_target_distance, which sets its own club and clears manual_club. 255
  // means that no club was requested.
  const std::uint8_t club = std::exchange(control.club, std::uint8_t{255});
  if (club != 255) {
    aim.club = club;
    aim.manual_club = true;
  }
}

void poll_launch_monitor(engine::ResMut<Oc> oc, engine::ResMut<ShotState> state, engine::ResMut<Toasts> toasts,
                         engine::OptRes<PlayOnline> online, engine::OptRes<RoundRes> round,
                         engine::OptRes<engine::Log> log) {
  // Polling every frame must not count as a change of the resource; set_changed is called below
  // once there are events.
  Oc& o = oc.bypass_change_detection();
  if (!o.server) return;
  const auto now = std::chrono::steady_clock::now();
  auto log_held = [&](std::uint64_t held) {
    if (held > 0) log->info(common::format("capteur : {} autres coups non joués en 10 s (non détaillés)", held));
  };
  // Written once the flood's window is over, even when no shot follows it.
  if (log) log_held(common::due_summary(o.refused_shot_lines, now));
  const auto events = o.server->poll_events();
  if (events.empty()) return;
  oc.set_changed();
  for (const auto& e : events) {
    // handle_lm_event returns nothing, so the fate of a shot is read from what it left behind: a
    // newly filled pending slot or a new toast.
    const bool had_launch = state->pending.has_value();
    const std::size_t had_toasts = toasts->list.size();
    handle_lm_event(e, o, *state, *toasts, online ? &online.get() : nullptr, round ? &round.get() : nullptr);
    // What became of each shot, for whoever follows a launch monitor's
    // session from the console: played, or why not.
    const auto* shot = std::get_if<openconnect::Event::Shot>(&e.value);
    if (!log || !shot || !shot->message.ball) continue;
    const std::uint64_t number = shot->message.ShotNumber;
    // Tested before the toasts, because an accepted shot may also add one about its club values.
    if (!had_launch && state->pending) {
      log->info(common::format("capteur : coup {} joué", number));
    } else if (toasts->list.size() > had_toasts) {
      const common::LineTurn turn = common::take_line(o.refused_shot_lines, now);
      log_held(turn.summary);
      if (turn.write) log->info(common::format("capteur : coup {} non joué ({})", number, toasts->list.back().text));
    }
  }
}

void apply_practice_control(engine::ResMut<PracticeControl> control, engine::ResMut<RoundRes> round,
                            engine::ResMut<Aim> aim, engine::ResMut<Oc> oc, engine::Res<Course> course,
                            engine::Res<ShotState> state, engine::Res<ClubTable> clubs, engine::Res<Mode> mode) {
  // Looks through the read-only access first, so an idle frame leaves without taking mutable
  // access to the control, the round or the aim.
  const PracticeControl& c = control.read();
  if (!c.ball && !c.pin && c.club == 255) return;
  apply_practice_requests(*control, *round, *aim, *oc, *course, *state, clubs->rows, *mode);
}

}  // namespace quorvane::play
