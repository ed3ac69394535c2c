/*
 * Moves custom tests between JSON text, checked CustomTest values and drill stations.
 * ensure_custom_tests fills a missing folder with samples, and list_custom_tests then takes each
 * JSON file through read_file and parse_custom_test. Each resulting entry holds either a usable
 * test or a French error text. custom_test_stations is the last step: it turns a test into
 * metre-based stations, applying the per-shot fallbacks and limits that the parser leaves alone.
 */
#include "quorvane/practice/custom_tests.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/format.hpp"
#include "common/number_format.hpp"
#include "common/unicode_case.hpp"
#include "common/utf8.hpp"
#include "json/build.hpp"
#include "json/parse.hpp"
#include "json/read.hpp"
#include "json/write.hpp"
#include "quorvane/settings/config.hpp"

namespace quorvane::practice {

namespace {

// The writers index both tables with the enum's numeric value, so the order here has to follow
// ShotMeasure and StationLie. The words are also the file format: changing one makes existing
// files unreadable.
constexpr std::array<std::string_view, 2> measure_names{"carry", "total"};
constexpr std::array<std::string_view, 6> lie_names{"tee", "fairway", "rough", "bunker", "fringe", "green"};

json::Result<ShotMeasure> read_measure(const json::Value& v) { return json::read_enum<ShotMeasure>(v, measure_names); }
json::Result<StationLie> read_lie(const json::Value& v) { return json::read_enum<StationLie>(v, lie_names); }

// Only the distance must be present. A shot's own measure and label stay optional so that
// custom_test_stations can tell "not given" from a chosen value and fall back to the test's
// measure or a built label.
json::Result<CustomShot> read_shot(const json::Value& v) {
  json::RecordReader r(v, "CustomShot", 5);
  CustomShot s;
  r.required("distance", s.distance);
  r.defaulted("lie", s.lie, read_lie);
  r.defaulted("attempts", s.attempts);
  r.optional("measure", s.measure, read_measure);
  r.optional("label", s.label);
  return json::finish_record(r, std::move(s));
}

json::Result<CustomTest> read_test(const json::Value& v) {
  json::RecordReader r(v, "CustomTest", 5);
  CustomTest t;
  r.required("name", t.name);
  r.defaulted("description", t.description);
  r.defaulted("unit", t.unit);
  r.defaulted("measure", t.measure, read_measure);
  r.required("shots", t.shots, json::list_of(read_shot));
  return json::finish_record(r, std::move(t));
}

// Uses the same keys as read_shot, so written text can be read back. A shot without its own
// measure still gets the field, holding an empty value, which keeps the choice visible to someone
// editing the file.
json::Value shot_value(const CustomShot& s) {
  return json::ObjectWriter{}
      .field("distance", s.distance)
      .add("lie", json::Value(lie_names[static_cast<std::size_t>(s.lie)]))
      .field("attempts", s.attempts)
      .add("measure", s.measure ? json::Value(measure_names[static_cast<std::size_t>(*s.measure)]) : json::Value())
      .field("label", s.label)
      .finish();
}

CustomTest make_test(std::string name, std::string description, std::string unit, ShotMeasure measure,
                  std::vector<CustomShot> shots) {
  return CustomTest{std::move(name), std::move(description), std::move(unit), measure, std::move(shots)};
}

// Failure is reported through `error`, which is left untouched on success, so the caller must pass
// it in empty. Test `error` and not the returned text: bytes that are not valid UTF-8 are returned
// together with an error.
std::string read_file(const std::filesystem::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = common::format("lecture impossible de {}", path.filename().string());
    return {};
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) error = common::format("lecture impossible de {}", path.filename().string());
  else if (!common::is_valid_utf8(bytes)) error = "le fichier n'est pas du texte UTF-8 valide";
  return bytes;
}

}  // namespace

std::filesystem::path custom_tests_dir() { return config_dir() / "custom-tests"; }

// Display names, indexed by the enum's value like lie_names but separate from it: a file says
// "fringe" where the player sees "avant-green".
const char* station_lie_name(StationLie lie) {
  static constexpr std::array<const char*, 6> names{"départ", "fairway", "rough", "bunker", "avant-green", "green"};
  return names[static_cast<std::size_t>(lie)];
}

// Compares whole words after lower-casing, so "YD" gives 0.9144 but a word with surrounding blanks
// is refused. The error quotes the lower-cased word.
std::expected<double, std::string> custom_unit_factor(std::string_view unit) {
  const std::string u = common::to_lower(unit);
  for (std::string_view w : {"m", "meter", "metre", "meters", "metres", "mètres"})
    if (u == w) return 1.0;
  for (std::string_view w : {"yd", "yard", "yards"})
    if (u == w) return 0.9144;
  for (std::string_view w : {"ft", "feet", "foot", "pieds"})
    if (u == w) return 0.3048;
  return std::unexpected(common::format("unité inconnue « {} » (yd, m ou ft)", u));
}

// The first failed check decides the message: JSON, unit, no shots, distances, then the number of
// shots. Attempts are not checked here because custom_test_stations clamps them.
std::expected<CustomTest, std::string> parse_custom_test(std::string_view text) {
  auto t = json::read_text(text, read_test);
  if (!t) return std::unexpected(common::format("JSON invalide : {}", t.error().text()));
  if (auto f = custom_unit_factor(t->unit); !f) return std::unexpected(f.error());
  if (t->shots.empty()) return std::unexpected(std::string("aucun coup dans « shots »"));
  // Zero, negative, infinite and NaN distances all stop the test; one bad shot refuses the whole
  // file.
  for (const auto& s : t->shots)
    if (!std::isfinite(s.distance) || !(s.distance > 0.0))
      return std::unexpected(common::format("distance invalide : {}", common::format_plain(s.distance)));
  // Exactly 200 shots pass, 201 do not.
  if (t->shots.size() > 200) return std::unexpected(std::string("trop de coups (200 au plus)"));
  return std::move(*t);
}

// Writes the keys that read_test expects, with the shots in their given order.
std::string custom_test_text(const CustomTest& t) {
  json::Array shots;
  for (const auto& s : t.shots) shots.push_back(shot_value(s));
  return json::write_pretty(json::ObjectWriter{}
                                .field("name", t.name)
                                .field("description", t.description)
                                .field("unit", t.unit)
                                .add("measure", json::Value(measure_names[static_cast<std::size_t>(t.measure)]))
                                .add("shots", json::Value(std::move(shots)))
                                .finish());
}

std::vector<std::pair<std::string, std::string>> sample_custom_tests() {
  std::vector<CustomShot> wedges;
  // These are yards, since the test below is created with the unit "yd". Seven distances with 3
  // attempts each make 21 shots.
  for (double d : {40.0, 50.0, 60.0, 70.0, 80.0, 90.0, 100.0})
    wedges.push_back({d, StationLie::Fairway, 3, std::nullopt, std::nullopt});
  // Every short-game shot gets 4 attempts, so the six entries give the 24 shots announced in the
  // description. Change one and the text must follow.
  const auto shot = [](double d, StationLie lie, std::optional<ShotMeasure> m, std::string label) {
    return CustomShot{d, lie, 4, m, std::move(label)};
  };
  std::vector<CustomShot> short_game{
      shot(2, StationLie::Green, std::nullopt, "Putt de 2 m"),
      shot(8, StationLie::Green, std::nullopt, "Putt de 8 m"),
      shot(10, StationLie::Fringe, std::nullopt, "Chip de 10 m"),
      shot(15, StationLie::Bunker, std::nullopt, "Bunker de 15 m"),
      shot(25, StationLie::Rough, std::nullopt, "Pitch du rough de 25 m"),
      shot(40, StationLie::Fairway, ShotMeasure::Carry, "Pitch de 40 m (carry)"),
  };
  return {
      {"wedges-40-100yd.json",
       custom_test_text(make_test("Wedges 40-100 yd", "Sept distances de wedge, trois essais chacune, mesurées au carry.",
                               "yd", ShotMeasure::Carry, std::move(wedges)))},
      {"petit-jeu.json",
       custom_test_text(make_test("Petit jeu complet",
                               "Putts, chips, bunker et pitchs : un tour du petit jeu en 24 coups.", "m",
                               ShotMeasure::Total, std::move(short_game)))},
  };
}

void ensure_custom_tests(const std::filesystem::path& dir) {
  std::error_code ec;
  const auto st = std::filesystem::status(dir, ec);
  // A missing path may also set ec, so an error must not count as "exists". Once the folder is
  // there, nothing is written again: samples the user deleted stay deleted.
  if (!ec && st.type() != std::filesystem::file_type::not_found) return;  // exists, whatever it is
  std::filesystem::create_directories(dir, ec);
  if (ec) return;
  for (const auto& [name, text] : sample_custom_tests()) {
    // A sample that cannot be opened is skipped and the next one is still tried.
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    if (out) out << text;
  }
}

void ensure_custom_tests() { ensure_custom_tests(custom_tests_dir()); }

std::vector<CustomTestEntry> list_custom_tests(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return {};
  // The error_code form of increment is used because the plain ++ of a range loop would throw.
  // Paths gathered before a failure are still listed.
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto& p = it->path();
    // The comparison is case-sensitive, so a file ending in ".JSON" is ignored.
    if (p.extension() == ".json") paths.push_back(p);
  }
  // Directory iteration has no defined order; sorting keeps the list the same from one call to the
  // next.
  std::sort(paths.begin(), paths.end());
  std::vector<CustomTestEntry> out;
  for (auto& p : paths) {
    CustomTestEntry e;
    // The stem makes the key, for example "custom:petit-jeu" for the second sample. Renaming a
    // file therefore changes its key, while renaming the test inside it does not.
    e.key = "custom:" + common::decode_utf8_lossy(p.stem().string());
    std::string error;
    const std::string text = read_file(p, error);
    // A file that fails stays in the list with its error as the entry's value, so the problem can
    // be shown beside the file's path.
    if (!error.empty()) {
      e.test = error;
    } else if (auto t = parse_custom_test(text)) {
      e.test = std::move(*t);
    } else {
      e.test = t.error();
    }
    e.path = std::move(p);
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<CustomTestEntry> list_custom_tests() { return list_custom_tests(custom_tests_dir()); }

std::vector<DrillStation> custom_test_stations(const CustomTest& test) {
  // A parsed test has a known unit; the 1.0 only serves a test built elsewhere with an unknown
  // one, whose distances then count as metres.
  const double f = custom_unit_factor(test.unit).value_or(1.0);
  const std::string unit_word = common::to_lower(test.unit);
  std::vector<DrillStation> out;
  for (const auto& s : test.shots) {
    DrillStation st;
    // A built label keeps the distance in the test's own unit, while distance_m is converted: 50
    // yd is stored as 45.72 m.
    st.label = s.label ? *s.label
                       : common::format("{} {} ({})", common::format_plain(s.distance), unit_word,
                                        station_lie_name(s.lie));
    st.distance_m = s.distance * f;
    st.lateral_m = 0.0;
    // 0 attempts become 1 and 50 become 20.
    st.attempts = std::clamp<std::uint32_t>(s.attempts, 1, 20);
    // The shot's measure wins over the test's: in the "petit-jeu" sample the 40 m pitch is judged
    // on carry although the test uses total.
    st.measure = s.measure.value_or(test.measure);
    st.lie = s.lie;
    st.club = no_club;
    out.push_back(std::move(st));
  }
  return out;
}

}  // namespace quorvane::practice
