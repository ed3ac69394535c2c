/*
 * Turns practice data into rows of display cells, working out the means, ratings and totals shown
 * in them. The table functions keep no state: each reads its arguments and builds its rows afresh,
 * in the order they are to be shown. The station tables go through attempts_at, which guards the
 * lookup of a player's tries, and test for an empty list before calling the mean and rating
 * helpers, which divide by its size. The dispersion functions form a chain: dispersion_points
 * filters the shots, club_points picks one club out of them, and legend_rows sums up each club's
 * points.
 */
#include "quorvane/practice/view_tables.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/format.hpp"
#include "openconnect/club_code.hpp"
#include "quorvane/practice/catalogue.hpp"
#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/scoring.hpp"
#include "quorvane/settings/units.hpp"

namespace quorvane::practice::view {

namespace {

// Metres in one yard, used as a divisor: 9.144 m / 0.9144 gives 10 yd.
constexpr double yard = 0.9144;

std::string dash() { return std::string(missing); }

// The attempts of a player at a station, none when out of range.
const std::vector<DrillAttempt>* attempts_at(const StationDrill& run, std::size_t station, std::size_t player) {
  // The station is tested first because the second test already indexes with it. An existing but
  // empty list comes back as a valid pointer, so callers check for both null and empty. The
  // pointer leads into the run and holds only while its lists are unchanged.
  if (station >= run.attempts.size() || player >= run.attempts[station].size()) return nullptr;
  return &run.attempts[station][player];
}

// The list must not be empty, as 0.0 / 0.0 would put NaN in the table. Misses of 2.0 and 4.0 give
// 3.0.
double mean_miss(const std::vector<DrillAttempt>& tries) {
  double sum = 0.0;
  for (const auto& a : tries) sum += a.miss_m;
  return sum / static_cast<double>(tries.size());
}

// Needs at least one try, for the same reason as mean_miss.
double mean_points(const std::vector<DrillAttempt>& tries) {
  double sum = 0.0;
  for (const auto& a : tries) sum += a.points;
  return sum / static_cast<double>(tries.size());
}

// The skill rating of a player's tries at a station.
double station_rating(const StationDrill& run, std::size_t station, const std::vector<DrillAttempt>& tries) {
  // This index is not checked, so the station must lie below run.stations.size(). The rating is
  // that of the average miss, not the average of a rating per try.
  const DrillStation& st = run.stations[station];
  return shot_rating(mean_miss(tries), st.distance_m, st.lie == StationLie::Green);
}

// Averages over all tries, so a station with more tries weighs more: misses of 1, 1 and 1 at one
// station and 5 at another give 2.0, where a mean of the two station means would give 3.0.
std::string mean_miss_text(const StationDrill& run, std::size_t player, const Settings& settings) {
  const auto misses = player_misses(run, player, 0, run.stations.size());
  return misses.empty() ? dash() : dist_text(settings, mean_of(misses));
}

// Counts over the stations of the run; one without a list for this player adds nothing.
std::size_t attempt_count(const StationDrill& run, std::size_t player) {
  std::size_t n = 0;
  for (std::size_t s = 0; s < run.stations.size(); ++s)
    if (const auto* tries = attempts_at(run, s, player)) n += tries->size();
  return n;
}

// The sign becomes a letter, D from zero upwards and G below, and the distance is formatted
// without it: -3.2 m reads "G" followed by the text for 3.2 m.
std::string side_text(double x, const Settings& settings) {
  return common::format("{} {}", x >= 0.0 ? "D" : "G", dist_text(settings, std::abs(x)));
}

std::string score_text(double points, double max) { return common::format("{:.0} / {:.0}", points, max); }

}  // namespace

// ---- shots and clubs --------------------------------------------------------------

Rows shots_rows(std::span<const PracticeShot> shots, const Settings& settings) {
  Rows rows;
  rows.push_back(header({"#", "club", "vitesse", "lancement", "spin", "axe", "carry", "total", "écart", "apex",
                         "drapeau"}));
  for (auto it = shots.rbegin(); it != shots.rend(); ++it) {
    const PracticeShot& s = *it;
    // Columns about the flight of the ball show a dash for a putt, while speed, total, side and
    // flag distance stay. The text is formatted before the test, so the putt's own values still
    // pass through the formatter.
    const auto unless_putt = [&](std::string text) { return plain(s.putt ? dash() : std::move(text)); };
    // The cells must keep the number and order of the header's columns. A shot without a flag
    // distance leaves the last cell empty rather than dashed.
    rows.push_back({
        plain(std::to_string(s.number)),
        club_cell(s.club),
        plain(speed_text_fine(settings, s.ball_speed)),
        unless_putt(common::format("{:.1}°", s.launch_angle)),
        unless_putt(common::format("{:.0}", s.total_spin)),
        unless_putt(common::format("{:+.1}°", s.spin_axis)),
        unless_putt(long_dist_text(settings, s.carry)),
        plain(long_dist_text(settings, s.total)),
        plain(side_text(s.offline, settings)),
        unless_putt(short_dist_text(settings, s.apex)),
        plain(s.to_pin ? dist_text(settings, *s.to_pin) : std::string()),
    });
  }
  return rows;
}

Rows clubs_rows(std::span<const ClubStats> clubs, const Settings& settings) {
  const bool metric = settings.metric;
  const char* unit = metric ? "m" : "yd";
  Rows rows;
  const std::string carry_head = common::format("carry {} moy (min-max)", unit);
  const std::string total_head = common::format("total {} moy (min-max)", unit);
  rows.push_back(header({"club", "n", carry_head, total_head, "écart moy", "vitesse", "lanc.", "spin", "apex"}));
  for (const ClubStats& c : clubs) {
    // The putter is told apart by its club text alone. Its total, side and speed are still shown.
    const bool putter = c.club == "PT";
    const auto unless_putter = [&](std::string text) { return plain(putter ? dash() : std::move(text)); };
    // Metres per displayed unit. Mean and deviation are divided by the same factor, so in yards a
    // mean of 9.144 m with a deviation of 4.572 m becomes +10 ±5.
    const double u = metric ? 1.0 : yard;
    rows.push_back({
        club_cell(c.club),
        plain(std::to_string(c.shots)),
        unless_putter(dist_stat_text(c.carry, metric)),
        plain(dist_stat_text(c.total, metric)),
        plain(common::format("{:+.0} ±{:.0}", c.offline.mean / u, c.offline.sd / u)),
        plain(speed_text_fine(settings, c.ball_speed.mean)),
        unless_putter(common::format("{:.1}°", c.launch_angle.mean)),
        unless_putter(common::format("{:.0}", c.total_spin.mean)),
        unless_putter(short_dist_text(settings, c.apex.mean)),
    });
    // Without any measured club speed there is no mean worth showing, so the extra row is left
    // out. When present it has just three cells, two of them blank, which puts the text under the
    // carry column.
    if (c.club_speed.n > 0) {
      Cell extra = plain(common::format("club {} · smash {:.2}", speed_text_fine(settings, c.club_speed.mean),
                                        c.smash.mean));
      extra.small = true;
      rows.push_back({plain(""), plain(""), std::move(extra)});
    }
  }
  return rows;
}

// ---- dispersion ----------------------------------------------------------------------

std::vector<std::string> dispersion_clubs(std::span<const PracticeShot> shots) {
  // A club comes back once per shot here, repeats included.
  std::vector<std::string> out;
  for (const auto& s : shots)
    if (!s.putt) out.push_back(s.club);
  return out;
}

std::vector<std::string> dispersion_club_list(std::span<const PracticeShot> shots) {
  auto clubs = dispersion_clubs(shots);
  // Sorting by index gives the bag order, and the stable sort leaves texts that share an index in
  // log order.
  std::stable_sort(clubs.begin(), clubs.end(), [](const std::string& a, const std::string& b) {
    return club_order_index(a) < club_order_index(b);
  });
  clubs.erase(std::unique(clubs.begin(), clubs.end()), clubs.end());
  return clubs;
}

std::vector<DispersionPoint> dispersion_points(std::span<const PracticeShot> shots,
                                               std::span<const std::string> hidden, ShotMeasure measure) {
  std::vector<DispersionPoint> out;
  for (const auto& s : shots) {
    // Hidden clubs are matched by their exact text, as the log writes it.
    if (s.putt || std::find(hidden.begin(), hidden.end(), s.club) != hidden.end()) continue;
    // Both pairs hold the lateral value first and the distance second, so the choice of measure
    // changes nothing further down.
    const auto& p = measure == ShotMeasure::Carry ? s.landing : s.rest;
    // The point holds a view of the shot's club text, not a copy, so the points must not outlive
    // the shots they were made from.
    out.push_back({s.club, p.first, p.second});
  }
  return out;
}

std::vector<std::array<double, 2>> club_points(std::span<const DispersionPoint> points, std::string_view club) {
  std::vector<std::array<double, 2>> out;
  for (const auto& p : points)
    if (p.club == club) out.push_back({p.x, p.y});
  return out;
}

Rows legend_rows(std::span<const std::string> clubs, std::span<const DispersionPoint> points,
                 const Settings& settings, std::string_view measure) {
  Rows rows;
  for (const auto& club : clubs) {
    const auto pts = club_points(points, club);
    // A club whose shots are all hidden has no points and gets no legend row. The test also
    // protects the code below, since minmax_element on an empty list gives end iterators that must
    // not be dereferenced.
    if (pts.empty()) continue;
    std::vector<double> xs, ys;
    for (const auto& p : pts) xs.push_back(p[0]), ys.push_back(p[1]);
    // These are iterators into xs, which must stay untouched until the row is built. Lateral
    // values of -4, 1 and 6 m give a mean of 1 m and a width of 10 m.
    const auto [lo, hi] = std::minmax_element(xs.begin(), xs.end());
    rows.push_back({
        club_cell(club),
        plain(common::format("{} coups", pts.size())),
        plain(common::format("{} {}", measure, long_dist_text(settings, mean_of(ys)))),
        plain(side_text(mean_of(xs), settings)),
        plain(common::format("largeur {}", dist_text(settings, *hi - *lo))),
    });
  }
  return rows;
}

// ---- station drills ---------------------------------------------------------------------

std::vector<double> player_misses(const StationDrill& run, std::size_t player, std::size_t first, std::size_t end) {
  // The end may lie past the last station: attempts_at returns null there and nothing is added.
  std::vector<double> out;
  for (std::size_t s = first; s < end; ++s)
    if (const auto* tries = attempts_at(run, s, player))
      for (const auto& a : *tries) out.push_back(a.miss_m);
  return out;
}

// Untried stations are skipped, not rated zero, so an index in the result is not a station index.
// Its size is the number of stations tried, which skill_rows prints.
std::vector<double> station_ratings(const StationDrill& run, std::size_t player) {
  std::vector<double> out;
  for (std::size_t s = 0; s < run.stations.size(); ++s) {
    const auto* tries = attempts_at(run, s, player);
    if (tries && !tries->empty()) out.push_back(station_rating(run, s, *tries));
  }
  return out;
}

Rows live_drill_rows(const StationDrill& run, const Settings& settings) {
  const bool challenges = run.mode == StationDrillMode::DistanceChallenges;
  Rows rows;
  rows.push_back(header({"joueur", challenges ? "skill (défi)" : "points", "coups", "moy. drapeau"}));
  const double max = drill_max_points(run);
  // Read below as points[p], so the entries must follow the order of run.players.
  const auto points = player_points(run);
  for (std::size_t p = 0; p < run.players.size(); ++p) {
    Cell name = plain(run.players[p]);
    if (p == run.player && !run.finished) name.colour = turn_gold;
    std::string score;
    if (challenges) {
      std::size_t shown = run.station;
      bool previous = false;
      const auto* here = attempts_at(run, shown, p);
      // A player who has not yet tried the current station is shown the rating of the one before.
      // At station index 3 with no try yet, index 2 is used and the text says so. The test on
      // run.station also keeps the subtraction from wrapping at the first station.
      if ((here == nullptr || here->empty()) && run.station > 0 && !run.finished) {
        shown = run.station - 1;
        previous = true;
      }
      // station_rating indexes the stations unchecked, so an index at or past the end must stop
      // here.
      const auto* tries = shown < run.stations.size() ? attempts_at(run, shown, p) : nullptr;
      if (tries == nullptr || tries->empty()) {
        score = dash();
      } else {
        const double r = station_rating(run, shown, *tries);
        score = common::format(previous ? "{:.0} ({}) au précédent" : "{:.0} ({})", r, rating_label(r));
      }
    } else {
      score = score_text(points[p].second, max);
    }
    rows.push_back({std::move(name), plain(std::move(score)), plain(std::to_string(attempt_count(run, p))),
                    plain(mean_miss_text(run, p, settings))});
  }
  return rows;
}

Rows skill_rows(const StationDrill& run, const Settings& settings) {
  Rows rows;
  rows.push_back(header({"joueur", "skill moyen", "défis joués", "moy. drapeau"}));
  for (std::size_t p = 0; p < run.players.size(); ++p) {
    const auto ratings = station_ratings(run, p);
    Cell skill = plain(dash());
    if (!ratings.empty()) {
      // Each tried station weighs the same here, however many tries it took: ratings of 40 and 60
      // give 50. The mean miss in the same row weighs by tries.
      const double m = mean_of(ratings);
      skill = strong(common::format("{:.0} ({})", m, rating_label(m)));
    }
    rows.push_back({plain(run.players[p]), std::move(skill), plain(std::to_string(ratings.size())),
                    plain(mean_miss_text(run, p, settings))});
  }
  return rows;
}

Rows ranking_rows(const StationDrill& run, const ChallengeStore& store, const Settings& settings) {
  Rows rows;
  rows.push_back(header({"", "joueur", "points", "%", "moy. drapeau", "record"}));
  const double max = drill_max_points(run);
  std::size_t position = 0;
  // The position counts rows, so players level on points still get successive numbers.
  for (const auto& [p, points] : drill_ranking(run)) {
    const std::string& name = run.players[p];
    // A record belongs to a drill key and a player name together; the first match is used.
    const auto best = std::find_if(store.best.begin(), store.best.end(),
                                   [&](const BestScore& b) { return b.test == run.key && b.player == name; });
    // The maximum is raised to at least 1 for the percentage, so a drill worth no points does not
    // divide by zero. 15 points out of 20 give 75.
    rows.push_back({
        plain(common::format("{}.", ++position)),
        plain(name),
        strong(score_text(points, max)),
        plain(common::format("{:.0} %", points * 100.0 / std::max(max, 1.0))),
        plain(mean_miss_text(run, p, settings)),
        plain(best == store.best.end() ? dash() : common::format("{:.0}", best->score)),
    });
  }
  return rows;
}

Rows station_rows(const StationDrill& run, const Settings& settings) {
  const bool challenges = run.mode == StationDrillMode::DistanceChallenges;
  Rows rows;
  // The header is built by hand because it has one column per player.
  Row head{strong(challenges ? "défi" : "station")};
  for (const auto& name : run.players) head.push_back(strong(name));
  rows.push_back(std::move(head));
  for (std::size_t s = 0; s < run.stations.size(); ++s) {
    Row row{plain(run.stations[s].label)};
    for (std::size_t p = 0; p < run.players.size(); ++p) {
      const auto* tries = attempts_at(run, s, p);
      // The blank cell keeps the following players under their own names.
      if (tries == nullptr || tries->empty()) {
        row.push_back(plain(""));
      } else if (challenges) {
        const double r = station_rating(run, s, *tries);
        row.push_back(plain(common::format("{:.0} {} — {}", r, rating_label(r), dist_text(settings, mean_miss(*tries)))));
      } else {
        row.push_back(plain(
            common::format("{:.0} pts — {}", mean_points(*tries), dist_text(settings, mean_miss(*tries)))));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// ---- the other drills --------------------------------------------------------------------

Rows ladder_rows(const LadderRun& run, const Settings& settings) {
  Rows rows;
  rows.push_back(header({"palier", "coups", "réussis"}));
  for (std::size_t level = 0; level < run.levels.size(); ++level) {
    // The whole history is scanned again for each level, and a level without shots still gets a
    // row, with two zeros.
    std::size_t shots = 0, successes = 0;
    for (const auto& h : run.history)
      if (h.level == level) shots += 1, successes += h.success ? 1 : 0;
    rows.push_back({plain(long_dist_text(settings, run.levels[level])), plain(std::to_string(shots)),
                    plain(std::to_string(successes))});
  }
  return rows;
}

Rows bag_rows(const BagRun& run, const Settings& settings) {
  Rows rows;
  rows.push_back(header({"club", "coups", "carry moyen", "total moyen"}));
  for (const ClubAverage& c : club_averages(run)) {
    // An index that is no club code gives an empty club text, and the row is kept.
    const auto code = openconnect::ClubCode::from_index(c.club);
    rows.push_back({club_cell(code ? code->text() : std::string_view{}), plain(std::to_string(c.shots)),
                    strong(long_dist_text(settings, c.carry)), plain(long_dist_text(settings, c.total))});
  }
  return rows;
}

Rows drive_rows(const LongDriveRun& run, const Settings& settings) {
  Rows rows;
  rows.push_back(header({"", "joueur", "meilleur", "balles"}));
  std::size_t position = 0;
  for (const auto& [p, best] : long_drive_ranking(run)) {
    // The list of drives may be shorter than the list of players; a player without an entry has
    // hit none.
    const std::size_t hit = p < run.drives.size() ? run.drives[p].size() : 0;
    rows.push_back({
        plain(common::format("{}.", ++position)),
        plain(run.players[p]),
        strong(best ? long_dist_text(settings, best->total) : dash()),
        plain(common::format("{}/{}", hit, run.setup.balls)),
    });
  }
  return rows;
}

Rows op36_rows(const Op36Run& run, const Settings& settings) {
  Rows rows;
  // Each player's row below has to push the same columns: the name, one cell per hole, the total
  // and the level.
  Row head{strong("joueur")};
  for (std::uint64_t h = 1; h <= run.holes; ++h) head.push_back(strong(std::to_string(h)));
  head.push_back(strong("total"));
  head.push_back(strong("niveau"));
  rows.push_back(std::move(head));
  for (std::size_t p = 0; p < run.players.size(); ++p) {
    Row row{plain(run.players[p])};
    std::int64_t strokes = 0, played = 0;
    for (std::uint64_t h = 0; h < run.holes; ++h) {
      const Op36Hole* hole = p < run.cards.size() && h < run.cards[p].size() ? &run.cards[p][h] : nullptr;
      // A hole not yet finished shows a dot and counts neither in the strokes nor in the holes
      // played, so the total compares finished holes only.
      if (hole == nullptr || hole->done == 0) {
        row.push_back(plain("·"));
        continue;
      }
      strokes += hole->strokes;
      played += 1;
      Cell cell = plain(std::to_string(hole->strokes));
      // Four strokes or fewer are green, five keep the default colour, six or more are red.
      if (hole->strokes <= 4) cell.colour = good_green;
      else if (hole->strokes >= 6) cell.colour = bad_red;
      row.push_back(std::move(cell));
    }
    // Four strokes are allowed per finished hole. Holes of 5, 3 and 6 make 14 against 12, shown as
    // "14 (+2)". The plus is added by hand from 1 up, zero has no sign, and a negative number
    // brings its own minus, hence the signed type.
    const std::int64_t over = strokes - 4 * played;
    row.push_back(strong(common::format("{} ({}{})", strokes, over >= 1 ? "+" : "", over)));
    // A player without a stored level is shown at level 0.
    const std::uint64_t level = p < run.levels.size() ? run.levels[p] : 0;
    row.push_back(plain(op36_level_text(level, settings.metric)));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace quorvane::practice::view
