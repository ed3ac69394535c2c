/*
 * Turns the argument list and two environment variables into the start-up values the application
 * is built from, or into an early exit with a message. Scanning only records what was typed.
 * Preparing then chooses a configuration, lays the typed options over it, picks the round to start
 * and fills in the unattended runs. That order matters: overrides need a configuration to write
 * to, and the check for a missing course needs the online decision made first. Small word and
 * number parsers report failure as an empty optional, which later steps read as "option not
 * given".
 */
#include "quorvane/app/cli.hpp"

#include <cstdlib>
#include <string_view>

#include "common/number_parse.hpp"
#include "common/random.hpp"
#include "common/unicode_case.hpp"
#include "common/utf8.hpp"
#include "quorvane/settings/units.hpp"

namespace quorvane::app {

// The pieces join into one string, and only those ending in \n finish a line: the pieces around
// "classic|playout|puttout" print as one. The header promises seven lines, so a change in line
// count must be made there too.
const std::string_view usage_text =
    "quorvane [--courses DIR]… [--course DIR] [--range] [--player NOM]… [--port 921] [--autoplay N]\n"
    "[--format stroke|match|stableford|skins|scramble|bestball|alternate|shamble] [--rotation "
    "classic|playout|puttout]\n"
    "[--handicap] [--capture-shots N] [--menu-captures] [--shots-dir DIR] [--graphics low|medium|high|ultra] "
    "[--backend dx12|vulkan]\n"
    "[--travel walk|cart]\n"
    "[--relay ADRESSE --host-room SALON | --join-room SALON]   (démonstration en ligne)\n"
    "[--vr | --vr-sim] [--vr-quality 0-4]   (réalité virtuelle, build `--features vr`)\n"
    "Parcours cherchés dans ./courses, ./out et à côté de l'exécutable.\n";

namespace {

// Matches exactly and in lower case; `word` folds the argument first, so "--format Stroke" still
// gives stroke play.
std::optional<Format> format_word(std::string_view w) {
  if (w == "stroke") return Format::StrokePlay;
  if (w == "match") return Format::MatchPlay;
  if (w == "stableford") return Format::Stableford;
  if (w == "skins") return Format::Skins;
  if (w == "scramble") return Format::Scramble;
  if (w == "bestball") return Format::BestBall;
  if (w == "alternate") return Format::AlternateShot;
  if (w == "shamble") return Format::Shamble;
  return std::nullopt;
}

std::optional<Rotation> rotation_word(std::string_view w) {
  if (w == "classic") return Rotation::Classic;
  if (w == "playout") return Rotation::PlayOutHole;
  if (w == "puttout") return Rotation::PuttOut;
  return std::nullopt;
}

// English and French words lead to the same mode: "pied" is walk and "voiturette" is cart.
std::optional<TravelMode> travel_word(std::string_view w) {
  if (w == "teleport") return TravelMode::Teleport;
  if (w == "walk" || w == "pied") return TravelMode::Walk;
  if (w == "cart" || w == "voiturette") return TravelMode::Cart;
  return std::nullopt;
}

// "front", "back" or A-B (exact lower case).
std::optional<HoleSelection> holes_word(std::string_view w) {
  if (w == "front") return HoleSelection{HoleSelectionKind::Front, 0, 0};
  if (w == "back") return HoleSelection{HoleSelectionKind::Back, 0, 0};
  const auto dash = w.find('-');
  // A dash in first place would leave nothing before it to read as the first hole, so "-9" is
  // refused here.
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  // The split is at the first dash: "3-7" gives 3 and 7. If either side fails to parse, the whole
  // selection is dropped rather than half of it kept.
  const auto a = common::parse_uint<std::uint32_t>(w.substr(0, dash));
  const auto b = common::parse_uint<std::uint32_t>(w.substr(dash + 1));
  if (!a || !b) return std::nullopt;
  return HoleSelection::range(*a, *b);
}

// T is the type of the option field being filled, so each caller sets the width its number is
// parsed at. A missing value and an unreadable one both come back empty, and neither adds a
// complaint.
template <class T>
std::optional<T> number(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  return common::parse_uint<T>(*v);
}

std::optional<std::string> folded(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  return common::to_lower(*v);
}

// Folds the case once for the word tables, so an entry containing a capital could never match.
// With no value, `parse` isn't called.
template <class T, class F>
std::optional<T> word(const std::optional<std::string>& v, F&& parse) {
  const auto w = folded(v);
  if (!w) return std::nullopt;
  return parse(*w);
}

}  // namespace

CliScan scan_command_line(std::span<const std::string> args) {
  CliScan scan;
  CliOptions& o = scan.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The option's value: the next argument whatever it looks like.
    auto value = [&]() -> std::optional<std::string> {
      // An option at the end of the list has no value and leaves the index where it is.
      if (i + 1 >= args.size()) return std::nullopt;
      // Moves the loop's own index, so the value isn't scanned again as an option: in "--course
      // --range", "--range" becomes the folder and the range flag stays off. Each branch must
      // therefore call this at most once.
      return args[++i];
    };
    if (a == "-h" || a == "--help") {
      // Stops at once: options and complaints gathered so far are kept, and later arguments are
      // not looked at.
      scan.help = true;
      return scan;
    } else if (a == "--courses") {
      // Folders add up over repeated options, as player names do below. Most single-valued options
      // instead overwrite, so a later "--port" without a value empties an earlier one.
      if (auto v = value()) o.courses.emplace_back(*v);
    } else if (a == "--course") {
      auto v = value();
      o.course = v ? std::optional<std::filesystem::path>(*v) : std::nullopt;
    } else if (a == "--range") {
      o.range = true;
    } else if (a == "--player") {
      if (auto v = value()) o.players.push_back(*v);
    } else if (a == "--port") {
      o.port = number<std::uint16_t>(value());
    } else if (a == "--autoplay") {
      o.autoplay = number<std::uint64_t>(value());
    } else if (a == "--format") {
      o.format = word<Format>(value(), format_word);
    } else if (a == "--rotation") {
      o.rotation = word<Rotation>(value(), rotation_word);
    } else if (a == "--handicap") {
      o.handicap = true;
    } else if (a == "--capture-shots") {
      o.capture_shots = number<std::uint32_t>(value());
    } else if (a == "--menu-captures") {
      o.menu_captures = true;
    } else if (a == "--shots-dir") {
      // The field has a default folder and isn't optional, so a missing value leaves it as it was.
      if (auto v = value()) o.shots_dir = *v;
    } else if (a == "--graphics") {
      auto v = value();
      o.graphics = v ? parse_graphics_quality(*v) : std::nullopt;
    } else if (a == "--backend") {
      // Kept as a plain word, even an unknown one, so that `backend_notice` can quote it in its
      // message.
      o.backend = folded(value());
    } else if (a == "--travel") {
      o.travel = word<TravelMode>(value(), travel_word);
    } else if (a == "--relay") {
      o.relay = value();
    } else if (a == "--host-room") {
      o.host_room = value();
    } else if (a == "--join-room") {
      o.join_room = value();
    } else if (a == "--vr") {
      // Shares one field with --vr-sim, so the last of the two on the command line wins.
      o.vr = VrMode::Headset;
    } else if (a == "--vr-sim") {
      o.vr = VrMode::BenchSimulation;
    } else if (a == "--vr-quality") {
      o.vr_quality = number<std::uint8_t>(value());
    } else if (a == "--seed") {
      o.seed = number<std::uint64_t>(value());
    } else if (a == "--aids") {
      o.aids = true;
    } else if (a == "--holes") {
      auto v = value();
      // The word goes in without case folding, so "Front" isn't recognised, unlike the values read
      // through `word`.
      o.holes = v ? holes_word(*v) : std::nullopt;
    } else if (a == "--ghost") {
      auto v = value();
      o.ghost = v ? std::optional<std::filesystem::path>(*v) : std::nullopt;
    } else {
      scan.complaints.push_back("argument ignoré : " + a + "\n");
    }
  }
  return scan;
}

std::vector<PlayerSetup> players_from_names(std::span<const std::string> names) {
  std::vector<PlayerSetup> players;
  players.reserve(names.size());
  for (const auto& n : names) {
    PlayerSetup p;
    p.name = n;
    players.push_back(std::move(p));
  }
  return players;
}

CourseRoots course_roots(const CliOptions& options, const std::optional<std::filesystem::path>& executable) {
  CourseRoots roots;
  roots.folders = options.courses;
  // A bare program name has no parent path and adds no folder.
  if (executable && executable->has_parent_path()) roots.folders.push_back(executable->parent_path() / "courses");
  roots.folders.push_back(config_dir() / "courses");
  roots.folders.emplace_back("courses");
  roots.folders.emplace_back("out");
  return roots;
}

void apply_cli_overrides(const CliOptions& o, Settings& s) {
  static constexpr double handicaps[8] = {4.0, 18.0, 11.0, 26.0, 7.0, 15.0, 30.0, 2.0};
  if (o.port) s.port = *o.port;
  if (!o.players.empty()) {
    s.game.players = players_from_names(o.players);
    // Pairs players in the order given: indices 0 and 1 form team 0, 2 and 3 form team 1. With an
    // odd count the last player is alone in a team.
    for (std::size_t i = 0; i < s.game.players.size(); ++i) s.game.players[i].team = i / 2;
  }
  if (o.holes) s.holes = *o.holes;
  if (o.graphics) s.graphics = *o.graphics;
  if (o.aids) {
    s.green_heatmap = true;
    s.putt_preview = true;
  }
  if (o.format) s.game.format = *o.format;
  if (o.travel) {
    s.travel = *o.travel;
    // Automatic play also switches on the travel autostart, but only when --travel was given;
    // otherwise the configured value stands.
    if (o.autoplay) s.travel_autostart = true;
  }
  if (o.rotation) s.game.rotation = *o.rotation;
  if (o.handicap) {
    s.game.handicap_play = true;
    // Must follow the replacement of the player list above, or the new players would lose these
    // values. Without --player it writes to the configured players. The table repeats after eight,
    // so a ninth player gets 4.0 again.
    for (std::size_t i = 0; i < s.game.players.size(); ++i) s.game.players[i].handicap = handicaps[i % 8];
  }
}

std::pair<std::uint32_t, std::uint32_t> window_size(const std::optional<std::string>& value) {
  constexpr std::pair<std::uint32_t, std::uint32_t> fallback{1600, 900};
  if (!value || !common::is_valid_utf8(*value)) return fallback;
  const std::string_view v = *value;
  const auto x = v.find('x');
  if (x == std::string_view::npos) return fallback;
  // "1280x720" splits at index 4 into 1280 and 720. The separator is a lower-case x, and one
  // unreadable half discards both, so the size never mixes a given number with a default.
  const auto w = common::parse_uint<std::uint32_t>(v.substr(0, x));
  const auto h = common::parse_uint<std::uint32_t>(v.substr(x + 1));
  if (!w || !h) return fallback;
  return {*w, *h};
}

double report_interval(const std::optional<std::string>& value) {
  if (!value) return 0.0;
  const auto seconds = common::parse_uint<std::uint32_t>(*value);
  return seconds ? double(*seconds) : 0.0;
}

std::uint64_t seeded_rng_state(std::uint64_t seed) { return common::seed_by_golden_odd(seed); }

std::variant<Startup, StartupExit> prepare_startup(const CliOptions& options, const EnvLookup& env,
                                                   const std::optional<std::filesystem::path>& executable,
                                                   const std::function<Config()>& load) {
  Startup st;
  st.options = options;
  st.roots = course_roots(options, executable);

  // Tests whether the options are present, not their numbers: "--autoplay 0" counts as unattended,
  // while an --autoplay whose value could not be read does not.
  const bool unattended = options.autoplay || options.capture_shots || options.menu_captures;
  if (unattended) {
    // Starts from default settings and doesn't call `load`, so the result doesn't depend on the
    // user's configuration file; saving is turned off along with it.
    st.config = Config{};
    st.access.may_save = false;
  } else {
    st.config = load();
  }
  apply_cli_overrides(options, st.config.settings);
  // Configured folders go after those from `course_roots`, and are also listed apart in `added`.
  for (const std::string& folder : st.config.course_folders) {
    st.roots.folders.emplace_back(folder);
    st.roots.added.emplace_back(folder);
  }

  // The practice range wins when both --range and --course are given.
  if (options.range) st.pending.request = PendingStart::PracticeRange{};
  else if (options.course) st.pending.request = PendingStart::CourseFolder{*options.course};

  // A relay alone doesn't start an online run; a room to host or join is needed too.
  if (options.relay && (options.host_room || options.join_room)) {
    OnlineAuto online;
    online.relay = *options.relay;
    online.host = options.host_room.has_value();
    // Hosting wins when both rooms are given, and the room to join is then ignored.
    online.room = online.host ? *options.host_room : *options.join_room;
    online.course = options.course;
    st.online = std::move(online);
    // Clears the local start chosen above, since the course travels in `online.course` instead.
    st.pending.request = std::monostate{};
    // The online page's "Relais :" field shows the relay the run uses.
    st.config.settings.relay = *options.relay;
  }

  // Comes after the online block, because an online run has an empty pending start and must not be
  // refused for it. --menu-captures isn't tested, as its captures run in the menu and need no
  // course.
  if (!st.online && (options.autoplay || options.capture_shots) && st.pending.empty())
    return StartupExit{"--autoplay et --capture-shots demandent --course DIR ou --range\n", 2};

  if (options.autoplay) {
    st.autoplay = Autoplay{};
    // Raises a count of 0 to 1, so "--autoplay 0" still asks for one hole; the capture count below
    // is treated the same way.
    st.autoplay->holes = std::max<std::uint64_t>(*options.autoplay, 1);
    st.autoplay->folder = options.shots_dir;
  }
  if (options.capture_shots) st.capture = Capture{std::max<std::uint32_t>(*options.capture_shots, 1)};
  st.ghost.path = options.ghost;
  if (options.seed) st.rng_state = seeded_rng_state(*options.seed);

  const auto [w, h] = window_size(env("QUORVANE_WINDOW"));
  st.window_width = w;
  st.window_height = h;
  st.holdings_report_seconds = report_interval(env("QUORVANE_VK_REPORT"));
  return st;
}

}  // namespace quorvane::app
