/*
 * Derives each displayed result from the recorded strokes on demand, with no cached state.
 * Individual scoring goes through the net score of one player on one hole: points, skins, match
 * results and best-member team scores all build on it, while gross totals read the recorded scores
 * directly. A missing score travels as an empty optional, and each caller decides whether it skips
 * the hole or blocks the result. The standings and scorecard builders sit on top and pick the
 * calculation by the round's format. Sums run in signed 64-bit and are clamped where a 32-bit
 * value is returned.
 */
#include "quorvane/rules/scores.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "common/format.hpp"

namespace quorvane::inline rules {
namespace {

// Saturates at the 32-bit limits, so an extreme score stays extreme instead of changing sign in
// the narrowing cast.
std::int32_t clamp_i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Holes a score list is summed over.
std::size_t counted(const RoundRes& round, const std::vector<std::optional<std::uint32_t>>& scores) {
  // The shorter length wins: a score list may be shorter or longer than the hole list, and an
  // index below this bound is valid in both.
  return std::min(round.holes.size(), scores.size());
}

// Returned as signed 64-bit so that score minus par can go negative. The hole index is not checked
// here; callers pass one already bounded by the hole list.
std::int64_t par_of(const RoundRes& round, std::size_t hole) { return round.holes[hole].par; }

// "+3", "-2", "0".
std::string relative_text(std::int64_t n) {
  // Zero falls through to plain "0" here, whereas to_par_text writes "E".
  if (n > 0) return common::format("+{}", n);
  return common::format("{}", n);
}

// Match play counts as individual even when its sides hold several players, because those sides
// are derived from the player list and not from the round's teams.
bool individual_format(Format f) { return !team_format(f); }

std::vector<std::optional<std::int32_t>> no_par(std::size_t n) { return std::vector<std::optional<std::int32_t>>(n); }

}  // namespace

// Level par is "E". The negative branch negates in unsigned arithmetic, which is defined for every
// input: -2 converts to 2^64 - 2, and 0 minus that wraps to 2. Signed negation would overflow on
// the lowest value.
std::string to_par_text(std::int64_t n) {
  if (n == 0) return "E";
  if (n > 0) return common::format("+{}", n);
  // The digits of |n|; n may be the lowest 64-bit value.
  return common::format("-{}", static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(n));
}

std::string signed_text(std::int64_t n) { return common::format("{}", n); }

// A bad player index breaks an invariant and aborts, but a hole out of range or without a score is
// an ordinary "none". With handicap play on, a gross 5 with one stroke received gives 4; a plus
// handicap has negative strokes, so a gross 4 with -1 gives 5.
std::optional<std::int32_t> net_score(const RoundRes& round, std::size_t player, std::size_t hole) {
  QUORVANE_ROUND_CHECK(player < round.players.size());
  const auto& p = round.players[player];
  if (hole >= counted(round, p.scores) || !p.scores[hole]) return std::nullopt;
  std::int64_t net = *p.scores[hole];
  if (round.setup.handicap_play) net -= strokes_received(round, p.playing_handicap, hole);
  return clamp_i32(net);
}

std::int64_t net_to_par(const RoundRes& round, std::size_t player) {
  QUORVANE_ROUND_CHECK(player < round.players.size());
  std::int64_t sum = 0;
  // A hole without a score adds neither strokes nor par, so the sum is meaningful in the middle of
  // a round.
  for (std::size_t h = 0; h < counted(round, round.players[player].scores); ++h) {
    if (auto net = net_score(round, player, h)) sum += *net - par_of(round, h);
  }
  return sum;
}

// Par is read only once a net score exists, which proves the hole index valid. On a par 4, a net 3
// gives 2 + 4 - 3 = 3 points, and a net 6 gives 0 by the floor.
std::optional<std::int32_t> stableford_hole_points(const RoundRes& round, std::size_t player, std::size_t hole) {
  const auto net = net_score(round, player, hole);
  if (!net) return std::nullopt;
  return clamp_i32(std::max<std::int64_t>(0, 2 + par_of(round, hole) - *net));
}

std::int32_t stableford_points(const RoundRes& round, std::size_t player) {
  QUORVANE_ROUND_CHECK(player < round.players.size());
  std::int64_t sum = 0;
  for (std::size_t h = 0; h < counted(round, round.players[player].scores); ++h) {
    if (auto pts = stableford_hole_points(round, player, h)) sum += *pts;
  }
  return clamp_i32(sum);
}

// Two sources feed this. Best-member formats apply each member's own playing handicap through
// net_score; the shared-ball formats use the team's recorded score and the team handicap.
std::optional<std::int32_t> team_hole_score(const RoundRes& round, std::size_t team, std::size_t hole) {
  QUORVANE_ROUND_CHECK(team < round.teams.size());
  const auto& t = round.teams[team];
  switch (round.setup.format) {
    case Format::BestBall:
    case Format::Shamble: {
      std::optional<std::int32_t> best;
      for (std::size_t m : t.members) {
        const auto net = net_score(round, m, hole);
        // Members without a score are passed over, so the team has a score as soon as one member
        // does. Match play differs: there a side waits for all its members.
        if (net && (!best || *net < *best)) best = net;
      }
      return best;
    }
    case Format::Scramble:
    case Format::AlternateShot: {
      if (hole >= counted(round, t.scores) || !t.scores[hole]) return std::nullopt;
      std::int64_t s = *t.scores[hole];
      if (round.setup.handicap_play) s -= strokes_received(round, t.handicap, hole);
      return clamp_i32(s);
    }
    // Individual formats have no team score.
    default: return std::nullopt;
  }
}

// Replays the round from the first hole, because the value of a skin depends on the ties before
// it. Nets of 4 and 4 on the first hole, then 3 and 4 on the second: the carry reaches 2 and the
// first player wins 2 skins. Asking about the first hole alone gives no winner.
SkinsResult skins_for_hole(const RoundRes& round, std::size_t hole) {
  SkinsResult result;
  if (round.setup.format != Format::Skins || hole >= round.holes.size()) return result;
  std::int32_t carry = 0;
  for (std::size_t i = 0; i <= hole; ++i) {
    std::vector<std::int32_t> nets;
    for (std::size_t p = 0; p < round.players.size(); ++p) {
      const auto net = net_score(round, p, i);
      // One missing score on this or an earlier hole leaves the carry unknown, so nothing is
      // reported as won.
      if (!net) return SkinsResult{};
      nets.push_back(*net);
    }
    if (nets.empty()) return SkinsResult{};
    // Each hole puts one more skin at stake; the count stops at the 32-bit maximum instead of
    // overflowing.
    carry = carry == std::numeric_limits<std::int32_t>::max() ? carry : carry + 1;
    const std::int32_t low = *std::min_element(nets.begin(), nets.end());
    const auto candidates = std::count(nets.begin(), nets.end(), low);
    if (candidates == 1) {
      // Every player has pushed exactly one net by now, so a position in the list is also the
      // player index.
      const auto winner = static_cast<std::size_t>(std::find(nets.begin(), nets.end(), low) - nets.begin());
      result = {true, winner, carry};
      carry = 0;
    } else {
      // Clears a win left by an earlier hole; otherwise a tie on the requested hole would report
      // that older winner.
      result = {};
    }
  }
  return result;
}

// Splits the players by position: the first half against the rest. With an odd count the second
// side is larger, so 5 players give 2 against 3.
std::optional<std::pair<MatchSide, MatchSide>> match_sides(const RoundRes& round) {
  if (round.setup.format != Format::MatchPlay) return std::nullopt;
  const std::size_t n = round.players.size();
  if (n < 2) return std::nullopt;
  const std::size_t half = n == 2 ? 1 : n / 2;
  auto side = [&](std::size_t from, std::size_t to) {
    MatchSide s;
    for (std::size_t i = from; i < to; ++i) {
      if (!s.members.empty()) s.name += " & ";
      s.name += round.players[i].name;
      s.members.push_back(i);
    }
    return s;
  };
  return std::pair{side(0, half), side(half, n)};
}

std::vector<std::optional<std::int32_t>> match_hole_results(const RoundRes& round) {
  std::vector<std::optional<std::int32_t>> results(round.holes.size());
  const auto sides = match_sides(round);
  if (!sides) return results;
  // Lowest net of a side, or none until every member has a score, so a hole is not awarded while a
  // partner could still lower it.
  auto best = [&](const MatchSide& s, std::size_t h) -> std::optional<std::int32_t> {
    std::optional<std::int32_t> b;
    for (std::size_t m : s.members) {
      const auto net = net_score(round, m, h);
      if (!net) return std::nullopt;
      if (!b || *net < *b) b = net;
    }
    return b;
  };
  for (std::size_t h = 0; h < results.size(); ++h) {
    const auto a = best(sides->first, h);
    const auto b = best(sides->second, h);
    if (!a || !b) continue;
    results[h] = *a < *b ? 1 : (*b < *a ? -1 : 0);
  }
  return results;
}

// The lead is compared with the holes that have no result yet. With 18 holes, 16 of them played
// and side A 3 up, 3 exceeds the 2 remaining, so the match is decided as "3 & 2". A lead of 2 at
// that point equals the remainder and is dormie, still undecided.
MatchStatus match_status(const RoundRes& round) {
  const auto sides = match_sides(round);
  if (!sides) return {};
  std::int64_t played = 0, up = 0;
  for (const auto& r : match_hole_results(round)) {
    if (!r) continue;
    ++played;
    up += *r;
  }
  const std::int64_t remaining = static_cast<std::int64_t>(round.holes.size()) - played;
  // At level score this names the second side, but the name is not used then: a lead of 0 cannot
  // exceed the remaining holes, and the level case returns before the last two texts.
  const std::string& leader = up > 0 ? sides->first.name : sides->second.name;
  const std::int64_t k = up < 0 ? -up : up;
  if (k > remaining) {
    if (remaining > 0) return {common::format("{} gagne {} & {}", leader, k, remaining), true};
    return {common::format("{} gagne {} UP", leader, k), true};
  }
  if (up == 0) {
    if (remaining == 0) return {"Match partagé", true};
    return {"All square", false};
  }
  if (k == remaining) return {common::format("{} {} UP (dormie)", leader, k), false};
  return {common::format("{} {} UP", leader, k), false};
}

namespace {

// Skins won by each player over the whole round.
std::vector<std::int64_t> skins_per_player(const RoundRes& round, std::vector<std::optional<std::int32_t>>* per_hole_won = nullptr,
                                           std::vector<std::size_t>* per_hole_winner = nullptr) {
  // The optional output lists get one entry per hole, in step with each other. The winner entry is
  // 0 when no skin was won, so it may be read only where the matching won entry has a value.
  std::vector<std::int64_t> totals(round.players.size(), 0);
  for (std::size_t h = 0; h < round.holes.size(); ++h) {
    const auto s = skins_for_hole(round, h);
    if (per_hole_won) per_hole_won->push_back(s.won ? std::optional<std::int32_t>(s.skins) : std::nullopt);
    if (per_hole_winner) per_hole_winner->push_back(s.winner);
    if (s.won && s.winner < totals.size()) totals[s.winner] += s.skins;
  }
  return totals;
}

// Uses raw recorded strokes, with no handicap. The cast to signed comes before the subtraction so
// that a score under par gives a negative difference.
std::int64_t gross_to_par(const RoundRes& round, const std::vector<std::optional<std::uint32_t>>& scores) {
  std::int64_t sum = 0;
  for (std::size_t h = 0; h < counted(round, scores); ++h) {
    if (scores[h]) sum += static_cast<std::int64_t>(*scores[h]) - par_of(round, h);
  }
  return sum;
}

// Goes through team_hole_score, so handicap strokes are included when handicap play is on. That
// call also checks the length of the score list, so the loop can run over all holes.
std::int64_t team_to_par(const RoundRes& round, std::size_t team) {
  std::int64_t sum = 0;
  for (std::size_t h = 0; h < round.holes.size(); ++h) {
    if (auto s = team_hole_score(round, team, h)) sum += *s - par_of(round, h);
  }
  return sum;
}

// Cells, relative values and the sum of a list of recorded scores.
struct Recorded {
  // Both lists have one entry per hole of the round, empty where no score is recorded.
  std::vector<std::optional<std::string>> cells;
  std::vector<std::optional<std::int32_t>> vs_par;
  // The totals stay in 64-bit and add unclamped differences, unlike the per-hole values in vs_par.
  std::int64_t sum = 0;
  std::int64_t to_par = 0;
};

Recorded recorded(const RoundRes& round, const std::vector<std::optional<std::uint32_t>>& scores) {
  const std::size_t n = round.holes.size();
  // Sized by the round's holes and not by the score list, so a short list still yields a
  // full-width row with blank cells at the end.
  Recorded r{std::vector<std::optional<std::string>>(n), no_par(n), 0, 0};
  for (std::size_t h = 0; h < counted(round, scores); ++h) {
    if (!scores[h]) continue;
    const std::int64_t diff = static_cast<std::int64_t>(*scores[h]) - par_of(round, h);
    r.cells[h] = common::format("{}", *scores[h]);
    r.vs_par[h] = clamp_i32(diff);
    r.sum += *scores[h];
    r.to_par += diff;
  }
  return r;
}

}  // namespace

std::vector<std::string> standings_lines(const RoundRes& round) {
  std::vector<std::string> lines;
  switch (round.setup.format) {
    case Format::StrokePlay:
      for (std::size_t p = 0; p < round.players.size(); ++p) {
        const auto& pl = round.players[p];
        const std::string gross = to_par_text(gross_to_par(round, pl.scores));
        if (round.setup.handicap_play) {
          lines.push_back(common::format("{} : {} (net {})", pl.name, gross, to_par_text(net_to_par(round, p))));
        } else {
          lines.push_back(common::format("{} : {}", pl.name, gross));
        }
      }
      break;
    case Format::MatchPlay:
      if (match_sides(round)) {
        lines.push_back(match_status(round).text);
      } else {
        lines.push_back("Match play : 2 joueurs ou 2 équipes");
      }
      break;
    case Format::Stableford:
      for (std::size_t p = 0; p < round.players.size(); ++p) {
        lines.push_back(common::format("{} : {} pts", round.players[p].name, stableford_points(round, p)));
      }
      break;
    case Format::Skins: {
      const auto totals = skins_per_player(round);
      for (std::size_t p = 0; p < round.players.size(); ++p) {
        lines.push_back(common::format("{} : {} skin(s)", round.players[p].name, totals[p]));
      }
      break;
    }
    // The team formats land here and show one line per team, based on the team's hole scores and
    // not on its gross total.
    default:
      for (std::size_t t = 0; t < round.teams.size(); ++t) {
        lines.push_back(common::format("{} : {}", round.teams[t].name, to_par_text(team_to_par(round, t))));
      }
      break;
  }
  return lines;
}

// Individual formats give each player a main row followed by the sub-rows that apply, then
// possibly a match row. Team formats give each team a main row, an optional net row and, for
// BestBall and Shamble, its members. Every row has one cell per hole, so the columns line up with
// the numbers and pars.
Scorecard scorecard_rows(const RoundRes& round) {
  const Format format = round.setup.format;
  const std::size_t n = round.holes.size();
  Scorecard card;
  // Converts between two separate Format enumerations by number, so both must keep the same
  // numbering or the title would name another format.
  card.title = std::string(ballflight::format_title(static_cast<ballflight::Format>(static_cast<int>(format))));
  for (const auto& h : round.holes) {
    card.numbers.push_back(h.number);
    card.pars.push_back(h.par);
  }
  card.standings = standings_lines(round);

  if (individual_format(format)) {
    std::vector<std::optional<std::int32_t>> skins_won;
    std::vector<std::size_t> skins_winner;
    // These lists stay empty in other formats; the row code below indexes them only under the same
    // format test.
    if (format == Format::Skins) skins_per_player(round, &skins_won, &skins_winner);

    for (std::size_t p = 0; p < round.players.size(); ++p) {
      const auto& pl = round.players[p];
      Recorded rec = recorded(round, pl.scores);
      // Moving the lists out leaves the two totals intact, so they can still be read for the last
      // column.
      card.rows.push_back({pl.name, std::move(rec.cells), std::move(rec.vs_par),
                           common::format("{} ({})", rec.sum, relative_text(rec.to_par)), true});

      if (round.setup.handicap_play) {
        ScoreRow row{"  net", std::vector<std::optional<std::string>>(n), no_par(n), {}, false};
        std::int64_t sum = 0;
        for (std::size_t h = 0; h < n; ++h) {
          if (auto net = net_score(round, p, h)) {
            row.cells[h] = signed_text(*net);
            row.vs_par[h] = clamp_i32(*net - par_of(round, h));
            sum += *net;
          }
        }
        row.total = signed_text(sum);
        card.rows.push_back(std::move(row));
      }
      if (format == Format::Stableford) {
        ScoreRow row{"  points", std::vector<std::optional<std::string>>(n), no_par(n), {}, false};
        for (std::size_t h = 0; h < n; ++h) {
          if (auto pts = stableford_hole_points(round, p, h)) row.cells[h] = common::format("{}", *pts);
        }
        row.total = common::format("{}", stableford_points(round, p));
        card.rows.push_back(std::move(row));
      }
      if (format == Format::Skins) {
        ScoreRow row{"  skins", std::vector<std::optional<std::string>>(n), no_par(n), {}, false};
        std::int64_t sum = 0;
        for (std::size_t h = 0; h < n; ++h) {
          // The won test must come first: a hole without a winner carries index 0 and would
          // otherwise match the first player.
          if (skins_won[h] && skins_winner[h] == p) {
            row.cells[h] = common::format("{}", *skins_won[h]);
            sum += *skins_won[h];
          }
        }
        row.total = common::format("{}", sum);
        card.rows.push_back(std::move(row));
      }
    }

    if (format == Format::MatchPlay) {
      if (const auto sides = match_sides(round)) {
        ScoreRow row{common::format("match (A = {}, B = {})", sides->first.name, sides->second.name),
                     std::vector<std::optional<std::string>>(n), no_par(n), match_status(round).text, true};
        const auto results = match_hole_results(round);
        std::int64_t up = 0;
        for (std::size_t h = 0; h < n; ++h) {
          if (!results[h]) continue;
          up += *results[h];
          // Shows the running state after the hole, not who won that hole. Results of +1, 0, -1,
          // -1 read A1, A1, AS, B1. Holes without a result stay blank and leave the running lead
          // as it was.
          row.cells[h] = up == 0 ? std::string("AS") : common::format("{}{}", up > 0 ? "A" : "B", up > 0 ? up : -up);
        }
        card.rows.push_back(std::move(row));
      }
    }
    return card;
  }

  for (std::size_t t = 0; t < round.teams.size(); ++t) {
    const auto& team = round.teams[t];
    Recorded rec = recorded(round, team.scores);
    card.rows.push_back({team.name, std::move(rec.cells), std::move(rec.vs_par), common::format("{}", rec.sum), true});

    if (round.setup.handicap_play) {
      ScoreRow row{"  net", std::vector<std::optional<std::string>>(n), no_par(n), {}, false};
      std::int64_t sum = 0;
      for (std::size_t h = 0; h < n; ++h) {
        // For BestBall and Shamble this is the best member net, so the net row is not simply the
        // row above less the team's handicap strokes.
        if (auto s = team_hole_score(round, t, h)) {
          row.cells[h] = signed_text(*s);
          row.vs_par[h] = clamp_i32(*s - par_of(round, h));
          sum += *s;
        }
      }
      row.total = signed_text(sum);
      card.rows.push_back(std::move(row));
    }
    if (format == Format::BestBall || format == Format::Shamble) {
      for (std::size_t m : team.members) {
        // Member entries are used directly as indices into the player list, so they must be valid.
        // These sub-rows show gross scores even with handicap play on.
        const auto& pl = round.players[m];
        Recorded mr = recorded(round, pl.scores);
        card.rows.push_back({common::format("  {}", pl.name), std::move(mr.cells), std::move(mr.vs_par),
                             common::format("{}", mr.sum), false});
      }
    }
  }
  return card;
}

// Walks each player's own score list, since no round is passed in; an empty list prints as
// "name=[]".
std::vector<std::string> format_player_labels(std::span<const RoundPlayer> players) {
  std::vector<std::string> labels;
  for (const auto& p : players) {
    std::string list = "[";
    for (std::size_t h = 0; h < p.scores.size(); ++h) {
      if (h) list += ", ";
      list += p.scores[h] ? common::format("Some({})", *p.scores[h]) : std::string("None");
    }
    list += "]";
    labels.push_back(common::format("{}={}", p.name, list));
  }
  return labels;
}

// The yards flag matters only in the modes that show a distance. For target labels, `first` is the
// number of entries that precede this span: with first = 10, the first label is "cible 11".
std::vector<std::string> distance_labels(std::span<const DistanceEntry> entries, std::uint32_t mode, bool yards,
                                         std::size_t first) {
  std::vector<std::string> labels;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const auto& e = entries[k];
    if (mode == 0 || mode == 3) {
      labels.push_back(e.name);
    } else if (mode == 1) {
      labels.push_back(common::format("cible {}", first + k + 1));
    } else if (yards) {
      // A yard is exactly 0.9144 m, so 91.44 m becomes 100 yards.
      labels.push_back(common::format("{:.0} yd", e.distance_m / 0.9144));
    } else {
      labels.push_back(common::format("{:.0} m", e.distance_m));
    }
  }
  return labels;
}

}  // namespace quorvane::rules
