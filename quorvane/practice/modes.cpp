/*
 * Builds a ready-to-run drill from a chosen practice mode. build_drill visits the mode with
 * Builder, which settles what the mode leaves open (players, zero seeds, start levels, hole count)
 * from the context and passes the result to the factory of that kind of run. build_drill then adds
 * the venue, the mode as it was given and the on-course flag. The plain range yields no drill.
 */
#include "quorvane/practice/modes.hpp"

#include <algorithm>
#include <chrono>

#include "common/format.hpp"
#include "common/random.hpp"
#include "quorvane/practice/catalogue.hpp"
#include "quorvane/practice/custom_tests.hpp"
#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/setup.hpp"

namespace quorvane::practice {

std::string practice_mode_title(const DrillRun& run) {
  struct Title {
    std::string operator()(const StationDrill& d) const { return d.title; }
    std::string operator()(const LadderRun& l) const { return common::format("Ladder {}", l.setup.name); }
    std::string operator()(const LongDriveRun&) const { return "Ultimate Long Drive"; }
    std::string operator()(const Op36Run&) const { return "Operation 36"; }
    std::string operator()(const BagRun&) const { return "Mesure du sac"; }
  };
  // Title has one overload per kind of run and no catch-all, so a new kind does not compile until
  // it has a title.
  return std::visit(Title{}, run);
}

std::vector<std::string> drill_players(std::span<const PlayerSetup> players, std::size_t n) {
  auto names = practice_player_names(players, n);
  // Keeps the result from ever being empty, which the front() call for the bag drill relies on.
  if (names.empty()) names.push_back("Joueur 1");
  return names;
}

std::vector<std::uint64_t> op36_start_levels(std::span<const std::string> players, const Op36Mode& mode,
                                             const ChallengeStore& store) {
  std::vector<std::uint64_t> out;
  for (const auto& name : players) {
    std::uint64_t level = 0;
    if (mode.level) {
      level = *mode.level;
    } else {
      // The first entry with exactly this name counts; a player without one keeps level 0.
      for (const auto& p : store.op36)
        if (p.player == name) {
          level = p.level;
          break;
        }
    }
    // The cap covers both sources: a level of 7, chosen or stored, becomes 5.
    out.push_back(std::min<std::uint64_t>(level, 5));
  }
  return out;
}

std::uint64_t fresh_seed() {
  // Multiplying spreads the changes of the wall clock over the high bits before the xor with the
  // monotonic clock. The unsigned product simply wraps on overflow.
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   (static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) * common::golden_gamma);
  const std::uint64_t s = common::splitmix64_mix(now + common::golden_gamma);
  // Zero means "no seed given" to seed_or_fresh, so it must not be returned.
  return s == 0 ? 1 : s;
}

namespace {

std::uint64_t seed_or_fresh(std::uint64_t seed, const DrillContext& ctx) {
  // The mode's own seed comes first, then the context's, then the clock: 7 in the mode and 3 in
  // the context give 7.
  if (seed != 0) return seed;
  return ctx.seed != 0 ? ctx.seed : fresh_seed();
}

struct Builder {
  const DrillContext& ctx;
  // Set by the Operation 36 overload and read by build_drill after the visit, so the visitor has
  // to be a named object that outlives std::visit.
  bool on_course = false;

  std::optional<DrillRun> operator()(const RangeMode&) { return std::nullopt; }

  std::optional<DrillRun> operator()(const DynamicSetup& mode) {
    // The seed is filled in on a copy. The mode kept in the ActiveDrill still has its 0, so
    // building again from it resolves the seed anew.
    DynamicSetup s = mode;
    s.seed = seed_or_fresh(s.seed, ctx);
    auto stations = dynamic_hole_targets(s);
    if (s.builder) {
      return make_station_drill(StationDrillMode::Builder,
                                common::format("Builder {}", key_distance_text(*s.builder, s.yards)),
                                dynamic_record_key(s), drill_players(ctx.players, 4), std::move(stations));
    }
    return make_station_drill(StationDrillMode::DynamicHoles, "Trous dynamiques", dynamic_record_key(s),
                              drill_players(ctx.players, 4), std::move(stations));
  }

  std::optional<DrillRun> operator()(const PlaygroundMode& mode) {
    auto d = make_station_drill(StationDrillMode::Playground, "The Playground", "playground",
                                drill_players(ctx.players, 4), playground_stations(mode.shots));
    d.looping = true;
    return d;
  }

  std::optional<DrillRun> operator()(const LadderSetup& mode) { return make_ladder_run(mode); }

  std::optional<DrillRun> operator()(const SixtySetup& mode) {
    SixtySetup s = mode;
    s.seed = seed_or_fresh(s.seed, ctx);
    std::uint64_t state = drill_seed_state(s.seed);
    return make_station_drill(StationDrillMode::Sixty, "Test de 60 coups", sixty_record_key(s),
                              drill_players(ctx.players, 4), sixty_stations(s, state, 0, 10));
  }

  std::optional<DrillRun> operator()(const DistanceChallengesMode& mode) {
    std::vector<std::size_t> chosen;
    // Limits each index to 14, the last of the fifteen challenges, before the table is indexed for
    // the title: 20 becomes 14. Duplicates are kept.
    for (std::size_t i : mode.chosen) chosen.push_back(std::min<std::size_t>(i, 14));
    std::string title = chosen.size() == 1 ? std::string(distance_challenges()[chosen[0]].label)
                                           : std::string("Défis de distance");
    return make_station_drill(StationDrillMode::DistanceChallenges, std::move(title), "distance",
                              drill_players(ctx.players, 4), distance_challenge_stations(chosen, mode.shots));
  }

  std::optional<DrillRun> operator()(const LongDriveSetup& mode) {
    return make_long_drive_run(drill_players(ctx.players, 8), mode);
  }

  std::optional<DrillRun> operator()(const Op36Mode& mode) {
    auto players = drill_players(ctx.players, 4);
    // Takes the place of an absent store; players without a fixed level then start at 0.
    static const ChallengeStore empty;
    auto levels = op36_start_levels(players, mode, ctx.store ? *ctx.store : empty);
    const bool range = ctx.course_id == "Practice";
    on_course = !range;
    // The built-in range has nine holes. A course round of 18 is cut to 9, one of 6 stays at 6.
    const std::uint64_t holes = range ? 9 : std::min<std::uint64_t>(ctx.round_holes, 9);
    return make_op36_run(std::move(players), std::move(levels), holes);
  }

  std::optional<DrillRun> operator()(const CustomMode& mode) {
    return make_station_drill(StationDrillMode::Custom, mode.test.name, mode.key, drill_players(ctx.players, 4),
                              custom_test_stations(mode.test));
  }

  std::optional<DrillRun> operator()(const BagMode& mode) {
    return make_bag_run(drill_players(ctx.players, 1).front(), mode.clubs, mode.shots);
  }
};

}  // namespace

std::optional<ActiveDrill> build_drill(const PracticeMode& mode, const DrillContext& ctx) {
  Builder b{ctx};
  auto run = std::visit(b, mode);
  if (!run) return std::nullopt;
  ActiveDrill d;
  d.run = std::move(*run);
  d.venue = ctx.course_name;
  d.mode = mode;
  d.on_course = b.on_course;
  return d;
}

}  // namespace quorvane::practice
