// The practice page's texts and small rules, without drawing.
#include <algorithm>

#include "common/format.hpp"
#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/page.hpp"
#include "quorvane/practice/setup.hpp"
#include "quorvane/settings/units.hpp"

namespace quorvane::practice {

// Asks for the names of all the players, not just `limit` of them, because the full count decides
// whether the suffix appears. Five names with `limit` 4 print the first four, then " (les 4
// premiers)"; exactly four names print without it.
std::string players_line_text(std::span<const PlayerSetup> players, std::size_t limit) {
  const auto all = practice_player_names(players, players.size());
  std::string names;
  for (std::size_t i = 0; i < all.size() && i < limit; ++i) names += (i ? ", " : "") + all[i];
  if (names.empty()) names = "Joueur 1";
  const std::string more = all.size() > limit ? common::format(" (les {} premiers)", limit) : std::string();
  return common::format("Joueurs : {}{}", names, more);
}

std::vector<std::string> record_lines(std::span<const BestScore> best, std::string_view key,
                                      std::span<const PlayerSetup> players) {
  const auto four = practice_player_names(players, 4);
  std::vector<std::string> out;
  for (const auto& name : four) {
    // Takes the first entry that matches both key and name, so the list has to hold at most one
    // record per test and player for the line to be right.
    const auto it = std::find_if(best.begin(), best.end(),
                                 [&](const BestScore& b) { return b.test == key && b.player == name; });
    if (it == best.end()) continue;
    // The divisor is at least 1, so a stored maximum of 0 cannot cause a division by zero. A score
    // of 45 out of 60 prints as 75 %.
    out.push_back(common::format("Record de {} : {:.0} / {:.0} pts ({:.0} %) — {}", name, it->score, it->max,
                                 it->score * 100.0 / std::max(it->max, 1.0), it->date));
  }
  const BestScore* top = nullptr;
  // With `>=` the later entry in the list wins when two scores are equal.
  for (const auto& b : best)
    if (b.test == key && (!top || b.score >= top->score)) top = &b;
  // Holders are compared by name; a top player already among the four has had a line above.
  if (top && std::find(four.begin(), four.end(), top->player) == four.end())
    out.push_back(common::format("Record : {} — {:.0} pts", top->player, top->score));
  if (out.empty()) out.push_back("Pas encore de record pour ce réglage.");
  return out;
}

std::string timer_text(std::uint32_t seconds) {
  // Zero stands for no timer. Otherwise 65 gives "1:05", and minutes are not carried into hours:
  // 3600 gives "60:00".
  if (seconds == 0) return "sans";
  return common::format("{}:{:02}", seconds / 60, seconds % 60);
}

std::string ladder_levels_line(const LadderSetup& ladder, const Settings& settings) {
  const auto levels = ladder_levels(ladder);
  std::string list;
  for (std::size_t i = 0; i < levels.size(); ++i) list += (i ? ", " : "") + long_dist_text(settings, levels[i]);
  return common::format("{} paliers : {}", levels.size(), list);
}

std::optional<std::string> ladder_best_line(const ChallengeStore& store, const LadderSetup& ladder,
                                            std::span<const PlayerSetup> players) {
  const std::string player = players.empty() ? std::string() : players.front().name;
  const LadderScore* best = nullptr;
  // `a` is the candidate and `b` the best so far. The final `<=` lets a later entry replace an
  // equal one: after 5 levels in 30 shots, another 5 levels in 30 shots takes over, while 31 shots
  // does not.
  const auto better_or_equal = [](const LadderScore& a, const LadderScore& b) {
    if (a.completed != b.completed) return a.completed;
    if (a.levels_done != b.levels_done) return a.levels_done > b.levels_done;
    return a.shots <= b.shots;
  };
  for (const auto& s : store.ladder)
    if (s.ladder == ladder.name && s.player == player && (!best || better_or_equal(s, *best))) best = &s;
  if (!best) return std::nullopt;
  return common::format("Meilleur résultat de {} : {} / {} paliers{} en {} coups ({})", best->player,
                        best->levels_done, best->levels, best->completed ? ", terminé" : "", best->shots, best->date);
}

std::uint32_t custom_total_attempts(const CustomTest& test) {
  std::uint32_t n = 0;
  // Clamps each shot separately before adding: attempts of 0, 3 and 50 count as 1 + 3 + 20 = 24.
  for (const auto& s : test.shots) n += std::clamp<std::uint32_t>(s.attempts, 1, 20);
  return n;
}

std::string custom_entry_text(const CustomTestEntry& entry) {
  const std::string file = entry.path.filename().string();
  // The error alternative has to be handled first, since `std::get` below throws if the entry
  // holds no test.
  if (const auto* error = std::get_if<std::string>(&entry.test)) return common::format("{} : {}", file, *error);
  const auto& test = std::get<CustomTest>(entry.test);
  return common::format("{} — {} coups ({})", test.name, custom_total_attempts(test), file);
}

void tick_bag_club(std::vector<std::uint8_t>& clubs, std::uint8_t club, bool ticked) {
  if (ticked) clubs.push_back(club);
  else std::erase(clubs, club);
  const auto row = bag_measure_defaults().clubs;
  // A club missing from the row gets the row's size as its place, which sorts it behind the
  // thirteen. The stable sort then keeps such clubs in the order they were in.
  const auto place = [&](std::uint8_t c) {
    return static_cast<std::size_t>(std::find(row.begin(), row.end(), c) - row.begin());
  };
  std::stable_sort(clubs.begin(), clubs.end(), [&](std::uint8_t a, std::uint8_t b) { return place(a) < place(b); });
}

std::string op36_course_line(const PracticeSetup& setup) {
  // The range setting wins over a selected course, so both conditions are needed before the name
  // is read.
  if (!setup.course || setup.op36_on_range) return "Parcours : practice intégré (neuf greens).";
  return common::format("Parcours : {} (celui choisi à gauche), trous 1 à 9.", setup.course->name);
}

PendingStart practice_start(PracticeMode mode) {
  PendingStart start;
  // The type is tested before the mode is moved into the request; only that branch may consume it.
  if (std::holds_alternative<RangeMode>(mode)) start.request = PendingStart::PracticeRange{};
  else start.request = PendingStart::Practice{std::move(mode)};
  return start;
}

}  // namespace quorvane::practice
