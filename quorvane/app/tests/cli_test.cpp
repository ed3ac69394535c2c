/*
 * Checks the way from command line words to a startup in two stages. The scan turns words into
 * options and complaints without touching settings; the preparation then joins those options with
 * the environment, the program's path and a configuration loader, and gives either a startup or an
 * exit with message and code. The loader is passed in as a function, so the tests can tell from
 * the resulting settings whether the configured values or the defaults were used.
 */
#include "quorvane/app/cli.hpp"

#include <gtest/gtest.h>

#include <map>

namespace quorvane::app {
namespace {

CliScan scan(std::vector<std::string> args) { return scan_command_line(args); }

TEST(CommandLine, HelpStopsTheScanAfterEarlierComplaints) {
  // The complaint about --bogus, which comes before -h, is kept, while --also-bogus adds none and
  // --range has no effect, since nothing after -h is looked at.
  const auto s = scan({"--bogus", "-h", "--also-bogus", "--range"});
  EXPECT_TRUE(s.help);
  ASSERT_EQ(s.complaints.size(), 1u);
  EXPECT_EQ(s.complaints[0], "argument ignoré : --bogus\n");
  EXPECT_FALSE(s.options.range);
}

TEST(CommandLine, UsageTextHasItsSevenLines) {
  std::size_t lines = 0;
  // The comparison yields 0 or 1, so the sum is the number of newlines; the last line counts
  // because the text ends with one.
  for (char c : usage_text) lines += c == '\n';
  EXPECT_EQ(lines, 7u);
  EXPECT_TRUE(usage_text.starts_with("quorvane [--courses DIR]… [--course DIR]"));
  EXPECT_TRUE(usage_text.ends_with("Parcours cherchés dans ./courses, ./out et à côté de l'exécutable.\n"));
}

TEST(CommandLine, NumbersFollowOneRule) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::uint16_t> port;
  };
  // 65536 is one more than a 16-bit port can hold and is refused rather than wrapped to 0. A
  // leading plus is accepted, but a minus, an empty word or a leading space leaves the port unset.
  const Case cases[] = {
      {{"--port", "922"}, 922},
      {{"--port", "+922"}, 922},
      {{"--port", "-922"}, std::nullopt},
      {{"--port", "65536"}, std::nullopt},
      {{"--port", ""}, std::nullopt},
      {{"--port", " 922"}, std::nullopt},
      {{"--port", "922", "--port", "abc"}, std::nullopt},  // an unreadable value clears an earlier one
      {{"--port"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.args).options.port, c.port) << c.args.back();
}

TEST(CommandLine, WordsAndSelections) {
  EXPECT_EQ(scan({"--format", "MATCH"}).options.format, Format::MatchPlay);
  EXPECT_EQ(scan({"--format", "alternate"}).options.format, Format::AlternateShot);
  EXPECT_EQ(scan({"--format", "nope"}).options.format, std::nullopt);
  EXPECT_EQ(scan({"--rotation", "PlayOut"}).options.rotation, Rotation::PlayOutHole);
  EXPECT_EQ(scan({"--travel", "Voiturette"}).options.travel, TravelMode::Cart);
  EXPECT_EQ(scan({"--travel", "pied"}).options.travel, TravelMode::Walk);
  EXPECT_EQ(scan({"--backend", "VULKAN"}).options.backend, "vulkan");
  EXPECT_EQ(scan({"--graphics", "ULTRA"}).options.graphics, GraphicsQuality::Ultra);

  // Unlike the format and backend words above, the hole words are case-sensitive: FRONT is
  // refused, while MATCH and VULKAN are accepted.
  EXPECT_EQ(scan({"--holes", "FRONT"}).options.holes, std::nullopt);
  EXPECT_EQ(scan({"--holes", "back"}).options.holes, (HoleSelection{HoleSelectionKind::Back, 0, 0}));
  EXPECT_EQ(scan({"--holes", "10-18"}).options.holes, HoleSelection::range(10, 18));
  // A reversed range is kept as typed, neither swapped nor refused at this stage.
  EXPECT_EQ(scan({"--holes", "18-10"}).options.holes, HoleSelection::range(18, 10));
  EXPECT_EQ(scan({"--holes", "-5"}).options.holes, std::nullopt);
  EXPECT_EQ(scan({"--holes", "5"}).options.holes, std::nullopt);

  // Both options write the same field, so the later one wins.
  EXPECT_EQ(scan({"--vr", "--vr-sim"}).options.vr, VrMode::BenchSimulation);
  EXPECT_EQ(scan({"--vr-sim", "--vr"}).options.vr, VrMode::Headset);
}

TEST(CommandLine, ValuesAreTakenWhateverTheyLookLike) {
  // --player takes the next word even though it looks like an option, so --range becomes a name
  // and the range stays off. The last --courses has no value left and adds no folder, without a
  // complaint.
  const auto s = scan({"--player", "--range", "--courses", "a", "--courses", "b", "--courses"});
  EXPECT_FALSE(s.options.range);
  EXPECT_EQ(s.options.players, std::vector<std::string>{"--range"});
  EXPECT_EQ(s.options.courses, (std::vector<std::filesystem::path>{"a", "b"}));
  EXPECT_EQ(scan({"--shots-dir"}).options.shots_dir, "screenshots");
  EXPECT_TRUE(s.complaints.empty());
}

// Runs both stages as one call, with a map in place of the real environment. The loader's port of
// 1234 acts as a marker: seeing 1234 later means the configured settings were used, and 921 means
// the defaults were.
std::variant<Startup, StartupExit> start(std::vector<std::string> args,
                                         std::map<std::string, std::string> env = {}) {
  const auto s = scan(args);
  EnvLookup lookup = [env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  Config configured;
  configured.settings.port = 1234;
  return prepare_startup(s.options, lookup, std::filesystem::path("/opt/quorvane/bin/quorvane"),
                         [configured] { return configured; });
}

TEST(Startup, UnattendedRunsNeedSomethingToPlay) {
  auto alone = start({"--autoplay", "3"});
  ASSERT_TRUE(std::holds_alternative<StartupExit>(alone));
  EXPECT_EQ(std::get<StartupExit>(alone).message, "--autoplay et --capture-shots demandent --course DIR ou --range\n");
  EXPECT_EQ(std::get<StartupExit>(alone).exit_code, 2);

  auto ranged = start({"--autoplay", "0", "--range"});
  ASSERT_TRUE(std::holds_alternative<Startup>(ranged));
  const auto& st = std::get<Startup>(ranged);
  EXPECT_EQ(st.autoplay->holes, 1u);  // --autoplay 0 plays one hole
  EXPECT_FALSE(st.access.may_save);
  EXPECT_EQ(st.config.settings.port, 921);  // defaults, the file is not read

  // Joining a room moves the course into the online request and leaves the pending start empty, so
  // the same course is not also started locally.
  auto online = start({"--autoplay", "3", "--relay", "r:7921", "--join-room", "salon", "--course", "c"});
  ASSERT_TRUE(std::holds_alternative<Startup>(online));
  const auto& on = std::get<Startup>(online);
  EXPECT_TRUE(on.pending.empty());
  EXPECT_EQ(on.online->room, "salon");
  EXPECT_FALSE(on.online->host);
  EXPECT_EQ(on.online->course, std::filesystem::path("c"));
  EXPECT_EQ(on.online->relay, "r:7921");
  EXPECT_EQ(on.config.settings.relay, "r:7921");  // what the online page's "Relais :" field shows
  // --relay alone does nothing.
  EXPECT_EQ(std::get<Startup>(start({"--relay", "r:7921"})).config.settings.relay, Settings{}.relay);

  auto capture = start({"--capture-shots", "0", "--course", "c"});
  EXPECT_EQ(std::get<Startup>(capture).capture->shots, 1u);
}

TEST(Startup, PendingStartAndOverrides) {
  // std::get throws if the preparation returned an exit instead, which fails the test at this
  // point. Both --range and --course are given to show that the range takes precedence.
  const auto st = std::get<Startup>(start({"--range", "--course", "c", "--player", "A", "--player", "B",
                                           "--player", "C", "--handicap", "--aids"}));
  EXPECT_TRUE(std::holds_alternative<PendingStart::PracticeRange>(st.pending.request));
  EXPECT_EQ(st.config.settings.port, 1234);  // attended: the configured settings
  const auto& players = st.config.settings.game.players;
  ASSERT_EQ(players.size(), 3u);
  // Teams fill in pairs by order: A and B share team 0, and C opens team 1.
  EXPECT_EQ(players[0].team, 0u);
  EXPECT_EQ(players[1].team, 0u);
  EXPECT_EQ(players[2].team, 1u);
  EXPECT_EQ(players[0].handicap, 4.0);
  EXPECT_EQ(players[1].handicap, 18.0);
  EXPECT_EQ(players[2].handicap, 11.0);
  EXPECT_TRUE(st.config.settings.game.handicap_play);
  EXPECT_TRUE(st.config.settings.green_heatmap);
  EXPECT_TRUE(st.config.settings.putt_preview);
  EXPECT_TRUE(st.access.may_save);

  const auto course = std::get<Startup>(start({"--course", "c"}));
  EXPECT_EQ(std::get<PendingStart::CourseFolder>(course.pending.request).folder, std::filesystem::path("c"));
}

// --travel alone sets the mode; the automatic start also needs --autoplay, and --autoplay without
// --travel leaves it off.
TEST(Startup, TravelAutostartOnlyWithTravelAndAutoplay) {
  const auto with = std::get<Startup>(start({"--travel", "cart", "--autoplay", "1", "--course", "c"}));
  EXPECT_TRUE(with.config.settings.travel_autostart);
  EXPECT_EQ(with.config.settings.travel, TravelMode::Cart);
  const auto without = std::get<Startup>(start({"--autoplay", "1", "--course", "c"}));
  EXPECT_FALSE(without.config.settings.travel_autostart);
}

TEST(Startup, CourseRootsInOrder) {
  const auto st = std::get<Startup>(start({"--courses", "x", "--courses", "y"}));
  const auto& f = st.roots.folders;
  // Two folders from the command line come first, then courses beside the executable, then the one
  // in the configuration folder, then the two relative ones: 2 + 1 + 1 + 2 = 6.
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[0], "x");
  EXPECT_EQ(f[1], "y");
  EXPECT_EQ(f[2], std::filesystem::path("/opt/quorvane/bin/courses"));
  EXPECT_EQ(f[3], config_dir() / "courses");
  EXPECT_EQ(f[4], "courses");
  EXPECT_EQ(f[5], "out");
}

TEST(Startup, FoldersAddedInTheMenuComeLastAndOnlyForAttendedRuns) {
  const auto load = [] {
    Config c;
    c.course_folders = {"/mes/golfs", "/nulle/part"};
    return c;
  };
  const EnvLookup no_env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  const auto attended = std::get<Startup>(prepare_startup(scan({"--courses", "x"}).options, no_env, std::nullopt, load));
  const std::vector<std::filesystem::path> added{"/mes/golfs", "/nulle/part"};
  // No program path is given here, so the executable's folder drops out: 1 from the command line,
  // 3 standard ones and 2 added make 6. The unattended run below has only the 3 standard ones.
  ASSERT_EQ(attended.roots.folders.size(), 6u);
  EXPECT_EQ(attended.roots.folders[0], "x");
  EXPECT_EQ(std::vector(attended.roots.folders.end() - 2, attended.roots.folders.end()), added);
  EXPECT_EQ(attended.roots.added, added);

  // Unattended runs take the defaults and never read the file.
  const auto unattended =
      std::get<Startup>(prepare_startup(scan({"--autoplay", "1", "--range"}).options, no_env, std::nullopt, load));
  EXPECT_TRUE(unattended.roots.added.empty());
  EXPECT_EQ(unattended.roots.folders.size(), 3u);
}

TEST(Startup, SeedAndWindow) {
  const auto st = std::get<Startup>(start({"--seed", "1"}, {{"QUORVANE_WINDOW", "1280x720"}}));
  // The constant is odd already, so the | 1 leaves it unchanged for seed 1; setting the lowest bit
  // keeps a state from being zero.
  EXPECT_EQ(*st.rng_state, 0x9E3779B97F4A7C15ull | 1u);
  EXPECT_EQ(st.window_width, 1280u);
  EXPECT_EQ(st.window_height, 720u);
  // One bad part rejects the whole size: 1280x does not keep its width but falls back to 1600 by
  // 900, as an unset variable does.
  for (const char* bad : {"1280X720", "1280x", "x720", "12 80x720", "\xff""x1"})
    EXPECT_EQ(window_size(std::string(bad)), (std::pair<std::uint32_t, std::uint32_t>{1600, 900})) << bad;
  EXPECT_EQ(window_size(std::nullopt), (std::pair<std::uint32_t, std::uint32_t>{1600, 900}));
}

TEST(Startup, HoldingsReportInterval) {
  EXPECT_EQ(std::get<Startup>(start({}, {{"QUORVANE_VK_REPORT", "15"}})).holdings_report_seconds, 15.0);
  EXPECT_EQ(std::get<Startup>(start({}, {})).holdings_report_seconds, 0.0);
  // Only whole seconds are read. A sign, a fraction, a word or a number too large for 32 bits
  // gives 0.0, the same as when the variable is unset.
  for (const char* bad : {"", "-5", "1.5", "dix", "99999999999"}) EXPECT_EQ(report_interval(std::string(bad)), 0.0) << bad;
}

}  // namespace
}  // namespace quorvane::app
