/*
 * Computes results from the scores of a round and its logged shots, then formats labels and
 * estimates an index from saved rounds. player_records calls player_record_of for each player,
 * which adds up the scores and takes its shot statistics from round_stats. Shots are matched by
 * player and hole index, and their order in the log matters, since the first and last shot of a
 * hole decide several figures. index_estimate works on finished records alone and reads their
 * stored to_par.
 */
#include "quorvane/history/stats.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/format.hpp"

namespace quorvane::inline history {

PlayerStats round_stats(const RoundRes& round, std::span<const ShotLog> shots, std::size_t player) {
  QUORVANE_ROUND_CHECK(player < round.players.size());
  const RoundPlayer& rp = round.players[player];
  QUORVANE_ROUND_CHECK(rp.scores.size() == round.holes.size());

  PlayerStats s;
  std::vector<double> drives;
  std::vector<const ShotLog*> hole_shots;
  for (std::size_t h = 0; h < round.holes.size(); ++h) {
    // A hole without a score is left out entirely, including any shots and penalties logged on it.
    if (!rp.scores[h]) continue;
    const std::uint64_t score = *rp.scores[h];
    const std::int64_t par = round.holes[h].par;
    s.holes += 1;

    hole_shots.clear();
    for (const ShotLog& shot : shots) {
      // The pointers refer into the caller's span, so no shot is copied and log order is kept.
      if (shot.player == player && shot.hole == h) hole_shots.push_back(&shot);
    }
    // A scored hole without logged shots still counts in s.holes but adds nothing to the other
    // figures.
    if (hole_shots.empty()) continue;

    std::uint64_t penalties = 0;
    for (const ShotLog* shot : hole_shots) {
      if (shot->putt) s.putts += 1;
      penalties += shot->penalty;
    }
    s.penalties += static_cast<std::uint32_t>(penalties);

    // A hole finished on the green without holing out (a conceded or picked
    // up putt) counts its missing strokes as putts, at most three.
    const ShotLog& last = *hole_shots.back();
    if (last.lie_after == Lie::Green) {
      const std::uint64_t strokes = hole_shots.size() + penalties;
      // With a score of 5, three logged shots and no penalty, 5 - 3 = 2 putts are added. The
      // comparison comes first because the unsigned subtraction would wrap if the log held more
      // strokes than the score.
      if (strokes < score) s.putts += static_cast<std::uint32_t>(std::min<std::uint64_t>(score - strokes, 3));
    }

    const ShotLog& first = *hole_shots.front();
    if (par >= 4) {
      s.fairway_chances += 1;
      if (first.lie_after == Lie::Fairway) s.fairways_hit += 1;
      if (first.club == "DR") drives.push_back(first.total);
    }

    // k counts strokes, penalties included, until the ball is on the green or holed. On a par 4,
    // two clean shots give k = 2 and 2 <= 4 - 2 counts; one penalty stroke on the way makes it 3
    // and does not.
    std::int64_t k = 0;
    for (const ShotLog* shot : hole_shots) {
      k += 1 + static_cast<std::int64_t>(shot->penalty);
      if (shot->holed || shot->lie_after == Lie::Green) {
        if (k <= par - 2) s.gir += 1;
        break;
      }
    }
  }

  if (!drives.empty()) {
    double sum = 0.0;
    for (double d : drives) sum += d;
    s.drive_avg = sum / static_cast<double>(drives.size());
    for (double d : drives) {
      if (!std::isnan(d) && d > s.drive_max) s.drive_max = d;
    }
  }
  return s;
}

PlayerRecord player_record_of(const RoundRes& round, std::span<const ShotLog> shots, std::size_t player) {
  QUORVANE_ROUND_CHECK(player < round.players.size());
  const RoundPlayer& rp = round.players[player];
  PlayerRecord rec;
  rec.name = rp.name;
  rec.handicap = rp.handicap;
  rec.scores = rp.scores;
  std::uint64_t total = 0;
  for (const auto& score : rp.scores) {
    if (score) total += *score;
  }
  // The sum is kept in 64 bits and capped, so an oversized total becomes the 32-bit maximum
  // instead of wrapping.
  rec.total = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()));
  const std::size_t n = std::min(round.holes.size(), rp.scores.size());
  for (std::size_t h = 0; h < n; ++h) {
    // The score is made signed first, so that 3 on a par 4 adds -1.
    if (rp.scores[h]) rec.to_par += static_cast<std::int64_t>(*rp.scores[h]) - round.holes[h].par;
  }
  rec.stats = round_stats(round, shots, player);
  return rec;
}

std::vector<PlayerRecord> player_records(const RoundRes& round, std::span<const ShotLog> shots) {
  std::vector<PlayerRecord> records;
  records.reserve(round.players.size());
  for (std::size_t p = 0; p < round.players.size(); ++p) records.push_back(player_record_of(round, shots, p));
  return records;
}

std::vector<std::string> player_result_labels(std::span<const PlayerRecord> players) {
  std::vector<std::string> labels;
  labels.reserve(players.size());
  for (const PlayerRecord& p : players) {
    std::string to_par;
    // The plus sign has to be written out, since a default format prints a sign for negative
    // numbers only.
    if (p.to_par > 0) to_par = common::format("+{}", p.to_par);
    else if (p.to_par < 0) to_par = common::format("{}", p.to_par);
    else to_par = "E";
    labels.push_back(common::format("{} {} ({})", p.name, p.total, to_par));
  }
  return labels;
}

std::optional<IndexEstimate> index_estimate(std::span<const SavedRound> rounds, std::string_view name) {
  constexpr std::size_t max_values = 30;
  std::vector<double> values;
  // Walks from the back, so the rounds must come oldest first for the newest ones to be taken.
  for (auto it = rounds.rbegin(); it != rounds.rend() && values.size() < max_values; ++it) {
    const RoundRecord& r = it->record;
    if (r.pars.size() != 18 || r.format != Format::StrokePlay) continue;
    for (const PlayerRecord& p : r.players) {
      if (p.name != name) continue;
      const bool complete = std::all_of(p.scores.begin(), p.scores.end(), [](const auto& s) { return s.has_value(); });
      if (!complete) continue;
      values.push_back(static_cast<double>(p.to_par));
      // One value per round: a second complete record under the same name is not counted.
      break;
    }
  }
  if (values.size() < 3) return std::nullopt;
  std::sort(values.begin(), values.end());
  // With three to five rounds all of them are averaged: 10, 12 and 14 over par give a mean of 12
  // and a count of 3.
  const std::size_t n = std::min<std::size_t>(values.size(), 6);
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += values[i];
  return IndexEstimate{sum / static_cast<double>(n), values.size()};
}

}  // namespace quorvane::history
