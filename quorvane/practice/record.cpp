/*
 * Turns a finished practice shot into a row of the practice log and, when a drill is running, into
 * a score. record_shot is the entry point: it finds the landing point, logs the shot, works out
 * the miss distances and hands over to the scoring function for the drill's kind. Those functions
 * advance the run held in the ActiveDrill, so names, targets and indices needed for messages are
 * read before the run moves on. When a run finishes, its results go through save_results. A ball
 * to be placed for the next stroke is passed back to the caller in RecordEffects.
 */
#include "quorvane/practice/record.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/format.hpp"
#include "openconnect/club_code.hpp"
#include "quorvane/practice/catalogue.hpp"
#include "quorvane/practice/modes.hpp"
#include "quorvane/practice/scoring.hpp"
#include "quorvane/practice/store.hpp"
#include "quorvane/settings/units.hpp"

namespace quorvane::practice {

namespace {

double dist(std::array<double, 2> a, std::array<double, 2> b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// A lost ball gets an infinite miss in station drills, measures 0 in a ladder and is not counted
// in a long drive.
bool lost_ball(const ballflight::ShotEnd& end) {
  return std::holds_alternative<ballflight::WaterEnd>(end) || std::holds_alternative<ballflight::OutOfBoundsEnd>(end);
}

// The toast is pushed first because the text is moved into last_message afterwards.
void say(ActiveDrill& drill, Toasts& toasts, std::string text) {
  push_toast(toasts, text);
  drill.last_message = std::move(text);
}

// A ladder ends by being completed; the other kinds carry a finished flag. std::visit needs an
// overload for every alternative, so a new kind of drill does not compile until it is handled
// here.
bool run_finished(const DrillRun& run) {
  struct F {
    bool operator()(const StationDrill& d) const { return d.finished; }
    bool operator()(const LadderRun& l) const { return l.completed; }
    bool operator()(const LongDriveRun& l) const { return l.finished; }
    bool operator()(const Op36Run& o) const { return o.finished; }
    bool operator()(const BagRun& b) const { return b.finished; }
  };
  return std::visit(F{}, run);
}

// Distances from the pin to where the ball stopped and to where it first landed; score_station
// picks one of them.
struct Misses {
  double rest = 0.0;
  double landing = 0.0;
};

// Returns true when distance-challenge scores were entered.
bool score_station(ActiveDrill& drill, StationDrill& run, const FinishedShot& shot, const Misses& m,
                   ChallengeStore& store, Toasts& toasts, const RecordContext& ctx) {
  if (run.finished || run.station >= run.stations.size()) return false;
  const Settings& settings = *ctx.settings;
  // proximity_points moves the run to the next player, attempt or station, so the station index, a
  // copy of the station and the player's name are taken first.
  const std::size_t station_index = run.station;
  const DrillStation station = run.stations[station_index];
  const std::string player = run.players[std::min(run.player, run.players.size() - 1)];
  // A carry station judges where the ball lands, but a putt is judged by where it stops, whatever
  // the station measures.
  const double miss = station.measure == ShotMeasure::Carry && !shot.putt ? m.landing : m.rest;
  const bool holed = std::holds_alternative<ballflight::HoledEnd>(shot.end);
  const auto attempt = proximity_points(run, miss, holed);
  if (!attempt) return false;
  if (holed) say(drill, toasts, common::format("{} : dans le trou ! 100 pts", player));
  else if (lost_ball(shot.end)) say(drill, toasts, common::format("{} : {} — 0 pt", player, shot.outcome));
  else
    say(drill, toasts,
        common::format("{} : à {} — {:.0} pts", player, dist_text(settings, attempt->miss_m), attempt->points));

  if (run.mode != StationDrillMode::DistanceChallenges) return false;
  // Challenge scores wait until the station is done, which shows as a changed station index. After
  // the last station the index stays put and finished tells instead.
  if (run.station == station_index && !run.finished) return false;
  const auto challenge = challenge_index(station.label);
  if (!challenge) return false;
  bool entered = false;
  const std::string date = practice_date_text(ctx.save.now);
  for (std::size_t p = 0; p < run.players.size(); ++p) {
    if (station_index >= run.attempts.size() || p >= run.attempts[station_index].size()) continue;
    const auto& tries = run.attempts[station_index][p];
    if (tries.empty()) continue;
    // Mean miss over the tries: 2, 3 and 4 m give 3 m. A lost ball enters with the station's
    // distance as its miss.
    double sum = 0.0;
    for (const auto& a : tries) sum += a.miss_m;
    const double mean = sum / static_cast<double>(tries.size());
    const double skill = shot_rating(mean, station.distance_m, station.lie == StationLie::Green);
    const auto rank = record_distance(
        store, DistanceScore{*challenge, run.players[p], skill, mean, static_cast<std::uint32_t>(tries.size()), date});
    // Set even when no rank came back, so record_shot writes the store whenever a score was handed
    // to it.
    entered = true;
    const char* label = rating_label(skill);
    if (rank && *rank == 1)
      push_toast_owned(toasts, common::format("{} — {} : skill {:.0} ({}), record !", station.label, run.players[p],
                                              skill, label));
    else if (rank)
      push_toast_owned(toasts, common::format("{} — {} : skill {:.0} ({}), {}e du classement", station.label,
                                              run.players[p], skill, label, *rank));
    else
      push_toast_owned(toasts,
                       common::format("{} — {} : skill {:.0} ({})", station.label, run.players[p], skill, label));
  }
  return entered;
}

void score_ladder(ActiveDrill& drill, LadderRun& run, const FinishedShot& shot, Toasts& toasts,
                  const Settings& settings) {
  const double measured =
      lost_ball(shot.end) ? 0.0 : (run.setup.measure == ShotMeasure::Total ? shot.total : shot.carry);
  // Target and window are read before ladder_attempt, which may change the level; the messages
  // must quote the level the shot was played at.
  const double target = ladder_current_target(run);
  const double window = ladder_window_m(run.setup.window, target);
  // The hit or miss event comes first and a level event may follow, so last_message ends with the
  // level news when there is any. e.level is meaningful only for the two events that change the
  // level.
  for (const auto& e : ladder_attempt(run, measured)) {
    switch (e.kind) {
      case LadderEventKind::Success:
        say(drill, toasts,
            common::format("Réussi : {} pour {}", long_dist_text(settings, measured), long_dist_text(settings, target)));
        break;
      case LadderEventKind::Miss:
        say(drill, toasts,
            common::format("Raté : {} pour {} (±{})", long_dist_text(settings, measured),
                           long_dist_text(settings, target), dist_text(settings, window)));
        break;
      case LadderEventKind::LevelPassed:
        say(drill, toasts, common::format("Palier suivant : {}", long_dist_text(settings, run.levels[e.level])));
        break;
      case LadderEventKind::LevelFailed:
        say(drill, toasts,
            common::format("Palier manqué, retour à {}", long_dist_text(settings, run.levels[e.level])));
        break;
      case LadderEventKind::Completed: say(drill, toasts, "Ladder terminé, bravo !"); break;
    }
  }
}

void score_long_drive(ActiveDrill& drill, LongDriveRun& run, const FinishedShot& shot, Toasts& toasts,
                      const Settings& settings) {
  if (run.finished || run.players.empty()) return;
  // The grid is centred on course x = 0: with a width of 30 m, a ball counts when it stops within
  // 15 m on either side.
  const bool counted = !lost_ball(shot.end) && std::abs(shot.rest[0]) <= run.setup.grid_width_m / 2.0;
  // The leader's total is read before this drive is added; otherwise the drive would be compared
  // with itself and could not be announced as taking the lead. With no counted drive yet, the best
  // is 0.
  const auto board = long_drive_ranking(run);
  const double best = !board.empty() && board.front().second ? board.front().second->total : 0.0;
  const std::size_t p = std::min(run.player, run.players.size() - 1);
  const std::string player = run.players[p];
  if (run.drives.size() < run.players.size()) run.drives.resize(run.players.size());
  // A drive outside the grid is stored too and uses up one of the player's balls.
  run.drives[p].push_back({shot.total, shot.carry, shot.rest[0], shot.rest[1], counted});
  // After the last ball of a series the timer is cleared and the next player is up. After the last
  // player the index is stepped back so that it still names a player once finished is set.
  if (run.drives[p].size() >= run.setup.balls) {
    run.timer.reset();
    run.series += 1;
    run.player += 1;
    if (run.player >= run.players.size()) {
      run.player = run.players.size() - 1;
      run.finished = true;
    }
  }
  const std::string total = long_dist_text(settings, shot.total);
  if (counted && shot.total > best) say(drill, toasts, common::format("{} : {} dans la grille, en tête !", player, total));
  else if (counted) say(drill, toasts, common::format("{} : {} dans la grille", player, total));
  else say(drill, toasts, common::format("{} : {} hors de la grille", player, total));
}

void score_op36(ActiveDrill& drill, Op36Run& run, const FinishedShot& shot, Toasts& toasts, RecordEffects& fx) {
  if (run.players.empty()) return;
  const std::string player = run.players[std::min(run.player, run.players.size() - 1)];
  // op36_record_stroke passes to the next player or hole when the ball is holed or the stroke cap
  // is reached, so hole and name are kept from before.
  const std::size_t hole = run.hole;
  const auto [ended, strokes] = op36_record_stroke(run, shot.end);
  if (ended)
    say(drill, toasts, common::format("{} : trou {} en {} coup{}", player, hole + 1, strokes, strokes >= 2 ? "s" : ""));
  // next_start is empty once the hole has ended, and after a first stroke out of bounds; then no
  // placement is asked for. After a later out of bounds it still holds the previous position.
  if (run.next_start) fx.place_ball = run.next_start;
  // This toast leaves last_message alone, which keeps the hole's result when the penalty also
  // ended the hole.
  if (lost_ball(shot.end)) push_toast_owned(toasts, common::format("{} : pénalité (+1)", player));
}

void score_bag(ActiveDrill& drill, BagRun& run, const FinishedShot& shot, const Settings& settings) {
  // Putts stay in the log but are not measured for the bag.
  if (run.finished || run.club >= run.clubs.size() || shot.putt) return;
  if (run.measured.size() < run.clubs.size()) run.measured.resize(run.clubs.size());
  auto& shots = run.measured[run.club];
  shots.emplace_back(shot.carry, shot.total);
  const auto code = openconnect::ClubCode::from_index(run.clubs[run.club]);
  drill.last_message = common::format("{} : carry {}, total {} ({}/{})", code ? code->text() : std::string_view{},
                                      long_dist_text(settings, shot.carry), long_dist_text(settings, shot.total),
                                      shots.size(), run.shots_per_club);
  // With three shots per club, the third one moves on to the next club. After the last club the
  // index stays on it and finished is set.
  if (shots.size() >= run.shots_per_club) {
    run.completed += 1;
    run.club += 1;
    if (run.club >= run.clubs.size()) {
      run.club = run.clubs.size() - 1;
      run.finished = true;
    }
  }
}

}  // namespace

// The cached landing is used when its start lies within 0.01 of this shot's start, which ties it
// to the same shot. Otherwise the point is estimated at the carry distance on the straight line
// from start to rest: start (0, 0), rest (0, 200) and carry 180 give (0, 180). A putt has no
// separate landing, so its rest point is returned.
std::array<double, 2> first_landing(const FinishedShot& shot, const LandingCache& cache) {
  const std::array<double, 2> rest{shot.rest[0], shot.rest[1]};
  if (shot.putt) return rest;
  if (cache.has_shot && cache.landed && dist(cache.start, shot.start) <= 0.01) return cache.landing;
  // The lower bound avoids a division by zero when the ball stopped where it started; the estimate
  // is then the start itself.
  const double l = std::max(dist(rest, shot.start), 1e-6);
  return {shot.start[0] + (rest[0] - shot.start[0]) / l * shot.carry,
          shot.start[1] + (rest[1] - shot.start[1]) / l * shot.carry};
}

// Projects the offset from start onto the normalised aim and its perpendicular, positive to the
// right of the aim. With aim (1, 0) and start (0, 0), the point (100, -3) gives lateral 3 and
// distance 100. A zero aim gives (0, 0) instead of dividing by zero.
std::pair<double, double> aim_frame(std::array<double, 2> aim, std::array<double, 2> start, std::array<double, 2> p) {
  const double l = std::max(std::hypot(aim[0], aim[1]), 1e-9);
  const double a1 = aim[0] / l;
  const double a2 = aim[1] / l;
  const double dx = p[0] - start[0];
  const double dy = p[1] - start[1];
  return {dx * a2 - dy * a1, dx * a1 + dy * a2};
}

// The shot is logged first, whatever the state of the drill. A drill that is null, stopped,
// finished or still placing the ball only skips the scoring.
RecordEffects record_shot(PracticeLog& log, ActiveDrill* drill, const FinishedShot& shot, const LandingCache& cache,
                          ChallengeStore& store, Profiles& profiles, Toasts& toasts, const RecordContext& ctx) {
  RecordEffects fx;
  static const Settings default_settings;
  const Settings& settings = ctx.settings ? *ctx.settings : default_settings;
  // score_station dereferences the settings of its context, so it gets a copy whose pointer is set
  // even when the caller passed none.
  RecordContext c = ctx;
  c.settings = &settings;

  const auto landing = first_landing(shot, cache);
  const std::array<double, 2> rest{shot.rest[0], shot.rest[1]};

  PracticeShot row;
  row.number = log.shots.size() + 1;
  row.time = ctx.save.now;
  row.player = shot.player;
  const auto code = openconnect::ClubCode::from_index(shot.club);
  row.club = std::string(code ? code->text() : std::string_view{});
  row.source = shot.monitor ? *shot.monitor : std::string("clavier");
  row.putt = shot.putt;
  row.ball_speed = shot.ball_speed;
  row.launch_angle = shot.launch_angle;
  row.direction = shot.direction;
  row.total_spin = shot.total_spin;
  row.spin_axis = shot.spin_axis;
  row.carry = shot.carry;
  row.total = shot.total;
  row.offline = shot.offline;
  row.apex = shot.apex;
  row.descent = shot.descent;
  row.carry_raw = shot.carry_raw;
  // The monitor's own carry and club data are taken only when a monitor is named; other shots have
  // the keyboard as their source.
  if (shot.monitor) {
    row.carry_lm = shot.monitor_carry;
    row.club_data = shot.club_data;
  }
  row.to_pin = shot.to_pin;
  row.outcome = shot.outcome;
  // The target is taken before scoring, because scoring may already move the drill to its next
  // level or station.
  if (drill) {
    row.drill = practice_mode_title(drill->run);
    if (const auto* l = std::get_if<LadderRun>(&drill->run)) {
      if (!l->levels.empty()) row.target = ladder_current_target(*l);
    } else if (const auto* s = std::get_if<StationDrill>(&drill->run)) {
      if (!s->finished && s->station < s->stations.size()) row.target = s->stations[s->station].distance_m;
    }
  }
  row.landing = aim_frame(ctx.aim, shot.start, landing);
  row.rest = aim_frame(ctx.aim, shot.start, rest);
  log.shots.push_back(std::move(row));
  // row has been moved from, so the mark takes its club text from the stored copy.
  log.marks.push_back({shot.rest, log.shots.back().club});

  if (!drill || drill->stopped || run_finished(drill->run)) return fx;
  if (!drill->ready) {
    push_toast(toasts, "Coup non compté : placement en cours");
    return fx;
  }

  Misses m;
  if (lost_ball(shot.end)) {
    // Infinity marks a ball without a usable distance; a large finite number would be averaged in
    // as a real miss.
    m.rest = m.landing = std::numeric_limits<double>::infinity();
  } else {
    // The distance to the pin supplied with the shot wins over the one computed from the rest
    // point.
    m.rest = shot.to_pin ? *shot.to_pin : dist(rest, ctx.pin);
    m.landing = dist(landing, ctx.pin);
  }

  bool challenge_scores = false;
  if (auto* s = std::get_if<StationDrill>(&drill->run))
    challenge_scores = score_station(*drill, *s, shot, m, store, toasts, c);
  else if (auto* l = std::get_if<LadderRun>(&drill->run)) score_ladder(*drill, *l, shot, toasts, settings);
  else if (auto* d = std::get_if<LongDriveRun>(&drill->run)) score_long_drive(*drill, *d, shot, toasts, settings);
  else if (auto* o = std::get_if<Op36Run>(&drill->run)) score_op36(*drill, *o, shot, toasts, fx);
  else if (auto* b = std::get_if<BagRun>(&drill->run)) score_bag(*drill, *b, shot, settings);

  // The save of a finished drill also writes challenge scores entered by this same shot. Scores
  // entered in mid-drill are written at once, so they do not depend on the drill being completed.
  if (run_finished(drill->run) && !drill->saved) {
    save_results(*drill, store, profiles, settings, toasts, c.save);
  } else if (challenge_scores) {
    (void)write_records(store, c.save, toasts);  // written again with the next save on failure
  }
  return fx;
}

}  // namespace quorvane::practice
