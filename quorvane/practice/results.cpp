/*
 * Enters the results of a finished drill into the in-memory records and then writes them to disk.
 * save_results picks the helper for the drill's kind; the helper turns the run into score entries,
 * and write_records puts the store in its file after moving a damaged one aside. A bag measurement
 * also changes the player's profile, which goes to the configuration file through the save_config
 * callback. records_save_context prepares the path, clock and callback that these steps share.
 */
#include "quorvane/practice/results.hpp"

#include <algorithm>

#include "common/format.hpp"
#include "common/unicode_space.hpp"
#include "quorvane/practice/catalogue.hpp"
#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/modes.hpp"
#include "quorvane/practice/scoring.hpp"
#include "quorvane/practice/store.hpp"
#include "quorvane/settings/units.hpp"

namespace quorvane::practice {

namespace {

void save_ladder(const LadderRun& run, ChallengeStore& store, const Settings& settings, const std::string& date) {
  // A ladder without a single shot leaves no entry.
  if (run.shots == 0) return;
  LadderScore s;
  s.ladder = run.setup.name;
  // The name comes from the players in the settings, not from the run.
  s.player = drill_players(settings.game.players, 1).front();
  // best_level is the index of the highest level reached, which equals the number of levels passed
  // below it: reaching index 3 means 3 done. On completion it stops at the last index, so the full
  // count is used instead.
  s.levels_done = run.completed ? run.levels.size() : run.best_level;
  s.levels = run.levels.size();
  s.completed = run.completed;
  s.shots = run.shots;
  s.date = date;
  record_ladder(store, std::move(s));
}

void save_long_drive(const LongDriveRun& run, ChallengeStore& store, const Settings& settings, Toasts& toasts,
                     const std::string& date) {
  // The ranking comes best first and has an empty entry for a player without a counted drive, who
  // gets no record.
  for (const auto& [player, best] : long_drive_ranking(run)) {
    if (!best) continue;
    const std::string& name = run.players[player];
    if (auto rank = record_long_drive(store, DriveScore{name, best->total, run.setup.grid_width_m, date}))
      push_toast_owned(toasts, common::format("{} : {} au classement du long drive ({}e)", name,
                                              long_dist_text(settings, best->total), *rank));
  }
}

void save_op36(const Op36Run& run, const std::string& venue, ChallengeStore& store, const Settings& settings,
               Toasts& toasts, const std::string& date) {
  for (std::size_t p = 0; p < run.players.size() && p < run.cards.size(); ++p) {
    const auto& card = run.cards[p];
    // Only a complete card is entered; one open hole leaves the player out.
    if (card.empty() || !std::all_of(card.begin(), card.end(), [](const Op36Hole& h) { return h.done != 0; }))
      continue;
    std::uint32_t strokes = 0;
    for (const auto& h : card) strokes += h.strokes;
    // Four strokes per hole: 9 holes give 36, and a round of exactly 36 passes.
    const std::uint64_t goal = 4 * run.holes;
    const bool passed = strokes <= goal;
    const std::uint64_t level = p < run.levels.size() ? run.levels[p] : 0;
    // The round is entered whether passed or not; the level that comes back is announced only
    // after a pass.
    const std::uint64_t now_level =
        record_op36(store, run.players[p], Op36Round{level, strokes, run.holes, venue, date}, passed, 5);
    if (passed)
      push_toast_owned(toasts, common::format("{} : {} — objectif atteint, niveau suivant : {}", run.players[p],
                                              strokes, op36_level_text(now_level, settings.metric)));
    else
      push_toast_owned(toasts, common::format("{} : {} — objectif {} manqué", run.players[p], strokes, goal));
  }
}

// Merges the measured carries into the player's profile and enters the same figures in the
// records. The profile in memory changes even when the configuration file cannot be written.
void save_bag(BagRun& run, ChallengeStore& store, Profiles& profiles, const Settings& settings,
              Toasts& toasts, const SaveContext& ctx, const std::string& date) {
  const auto averages = club_averages(run);
  if (averages.empty()) return;
  auto it = std::find_if(profiles.list.begin(), profiles.list.end(),
                         [&](const Profile& p) { return p.name == run.player; });
  if (it == profiles.list.end()) {
    Profile prof;
    prof.name = run.player;
    // A new profile takes handicap and handedness from the player of that name in the settings,
    // whose names are trimmed for the comparison. Without a match it keeps the defaults.
    for (const auto& p : settings.game.players)
      if (common::trim(p.name) == run.player) {
        prof.handicap = p.handicap;
        prof.left_handed = p.left_handed;
        break;
      }
    profiles.list.push_back(std::move(prof));
    // push_back may have moved the list's elements, so the iterator is taken again.
    it = profiles.list.end() - 1;
  }
  const auto records = bag_club_records(averages);
  // Measured clubs replace or add entries; clubs in the bag that were not measured keep their
  // carry.
  for (const auto& c : records) {
    auto e = std::find_if(it->bag.begin(), it->bag.end(), [&](const quorvane::BagClub& b) { return b.club == c.club; });
    if (e != it->bag.end()) e->carry = c.carry_m;
    else it->bag.push_back(quorvane::BagClub{c.club, c.carry_m});
  }
  // Longest carry first; clubs with equal carries keep their order.
  std::stable_sort(it->bag.begin(), it->bag.end(),
                   [](const quorvane::BagClub& a, const quorvane::BagClub& b) { return a.carry > b.carry; });
  record_bag(store, BagRecord{run.player, date, records});
  // The toast tells what reached the configuration file, not only memory.
  auto saved = ctx.save_config ? ctx.save_config()
                               : std::expected<void, std::string>(std::unexpected(std::string("aucun fichier")));
  // A context without a callback counts as a failed save, so the flag becomes false then too.
  run.profile_saved = saved.has_value();
  if (saved)
    push_toast_owned(toasts,
                     common::format("Sac de {} enregistré dans son profil ({} clubs)", run.player, records.size()));
  else
    push_toast_owned(toasts, common::format("Sac de {} non enregistré dans son profil : {}", run.player, saved.error()));
}

void save_stations(const ActiveDrill& drill, const StationDrill& run, ChallengeStore& store, Toasts& toasts,
                   const std::string& date) {
  // Distance challenges were already entered station by station in score_station. A looping drill
  // keeps adding points lap after lap, which would not fit the maximum computed for a single pass.
  if (drill.no_record || run.looping || run.mode == StationDrillMode::DistanceChallenges) return;
  const double max = drill_max_points(run);
  for (const auto& [p, score] : player_points(run)) {
    if (record_best(store, BestScore{run.key, run.title, run.players[p], score, max, date}))
      push_toast_owned(toasts, common::format("{} : nouveau record personnel ({:.0} pts)", run.players[p], score));
  }
}

}  // namespace

void save_results(ActiveDrill& drill, ChallengeStore& store, Profiles& profiles, const Settings& settings,
                  Toasts& toasts, const SaveContext& ctx) {
  if (drill.saved) return;
  // Set before the work, so a second call does nothing even if the writing fails; the entries then
  // remain in the store for a later write.
  drill.saved = true;
  const std::string date = practice_date_text(ctx.now);
  if (const auto* l = std::get_if<LadderRun>(&drill.run)) save_ladder(*l, store, settings, date);
  else if (const auto* d = std::get_if<LongDriveRun>(&drill.run)) save_long_drive(*d, store, settings, toasts, date);
  else if (const auto* o = std::get_if<Op36Run>(&drill.run)) save_op36(*o, drill.venue, store, settings, toasts, date);
  else if (auto* b = std::get_if<BagRun>(&drill.run)) save_bag(*b, store, profiles, settings, toasts, ctx, date);
  else if (const auto* s = std::get_if<StationDrill>(&drill.run)) save_stations(drill, *s, store, toasts, date);

  if (auto r = write_records(store, ctx, toasts); !r)
    push_toast_owned(toasts, common::format("Records non enregistrés : {}", r.error()));
}

// The callback keeps pointers to the settings and profiles and so writes their values at the time
// of the call. The access is copied, so the object passed in need not live on. The set-up is
// referenced through its damaged flag and must outlive the context as well.
SaveContext records_save_context(const Settings& settings, Profiles& profiles, const ConfigAccess* access,
                                 PracticeSetup& setup, std::uint64_t now) {
  SaveContext ctx;
  ctx.records_path = config_dir() / "challenges.json";
  ctx.now = now;
  const Settings* s = &settings;
  Profiles* p = &profiles;
  const ConfigAccess acc = access ? *access : ConfigAccess{};
  ctx.save_config = [s, p, acc]() -> std::expected<void, std::string> {
    // A run that may not write the file has not saved anything either.
    if (!acc.may_save) return std::unexpected(std::string("enregistrement désactivé pour cette session"));
    return save_config(*s, p->list, acc);
  };
  ctx.store_damaged = &setup.store_damaged;
  return ctx;
}

std::expected<void, std::string> write_records(const ChallengeStore& store, const SaveContext& ctx, Toasts& toasts) {
  // The flag is cleared only after the move succeeded, so a failed move is tried again at the next
  // write. Once it is cleared, a failing save_store does not cause a second move.
  if (ctx.store_damaged && *ctx.store_damaged) {
    auto aside = keep_store_aside(ctx.records_path);
    if (!aside) return std::unexpected(aside.error());
    *ctx.store_damaged = false;
    push_toast_owned(toasts, common::format("{} illisible : conservé sous {}", ctx.records_path.filename().string(),
                                            aside->filename().string()));
  }
  return save_store(store, ctx.records_path);
}

}  // namespace quorvane::practice
