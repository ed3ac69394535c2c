/*
 * Converts a `RoundRecord` to JSON text and back, and carries that text to and from disk. The
 * `*_value` functions build the JSON from the inside out for `write_round_record`; the `read_*`
 * functions mirror them, each checking for an object, binding its keys to fields and closing with
 * `finish_record`. Key names appear once on each side and must stay equal, or files written here
 * can no longer be read. Errors travel up as values: `read_round_file_checked` turns them into a
 * message, and `read_round_file` drops them.
 */
#include "quorvane/history/file.hpp"

#include "common/player_error.hpp"

#include <span>
#include <utility>

#include "common/atomic_file.hpp"
#include "common/format.hpp"
#include "json/build.hpp"
#include "json/parse.hpp"
#include "json/read.hpp"
#include "json/write.hpp"
#include "quorvane/files/plain_file.hpp"
#include "quorvane/settings/config.hpp"

namespace quorvane::inline history {
namespace {

// ---- Writing ----------------------------------------------------------------------

json::Value point_value(const std::optional<HistoryPoint>& p) {
  // An absent point is written as null rather than left out; `read_shot` takes it back through
  // `nullable`.
  if (!p) return nullptr;
  return json::Array{(*p)[0], (*p)[1], (*p)[2]};
}

// Writes one array of three numbers per point; an empty path gives an empty array.
json::Value trace_value(const std::vector<TracePoint>& trace) {
  json::Array points;
  points.reserve(trace.size());
  for (const TracePoint& p : trace) points.emplace_back(json::Array{p[0], p[1], p[2]});
  return points;
}

// The keys are the same eight that `read_stats` requires, so a field added on one side has to be
// added on the other.
json::Value stats_value(const PlayerStats& s) {
  return json::ObjectWriter(8)
      .field("fairways_hit", s.fairways_hit)
      .field("fairway_chances", s.fairway_chances)
      .field("gir", s.gir)
      .field("holes", s.holes)
      .field("putts", s.putts)
      .field("penalties", s.penalties)
      .field("drive_avg", s.drive_avg)
      .field("drive_max", s.drive_max)
      .finish();
}

// `field` takes plain values; `add` takes a JSON value that is already built, as for the nested
// statistics.
json::Value player_value(const PlayerRecord& p) {
  return json::ObjectWriter(6)
      .field("name", p.name)
      .field("handicap", p.handicap)
      .field("scores", p.scores)
      .field("total", p.total)
      .field("to_par", p.to_par)
      .add("stats", stats_value(p.stats))
      .finish();
}

// Null stands for a shot that was holed or went out of bounds, and is kept apart from every named
// lie.
json::Value lie_value(const std::optional<Lie>& lie) {
  if (!lie) return nullptr;
  return json::Value(lie_name(*lie));
}

json::Value shot_value(const ShotLog& s) {
  return json::ObjectWriter(16)
      .field("hole", s.hole)
      .field("player", s.player)
      .field("club", s.club)
      .add("lie_before", json::Value(lie_name(s.lie_before)))
      .add("lie_after", lie_value(s.lie_after))
      .field("putt", s.putt)
      .field("penalty", s.penalty)
      .field("holed", s.holed)
      .field("ball_speed", s.ball_speed)
      .field("carry", s.carry)
      .field("total", s.total)
      .field("offline", s.offline)
      .add("from", point_value(s.from))
      .add("to", point_value(s.to))
      .add("trace", trace_value(s.trace))
      .finish();
}

// ---- Reading ----------------------------------------------------------------------

// Every record of the file is a JSON object (the array form of records is
// not part of this format).
std::optional<json::Error> expect_object(const json::Value& v, std::string_view name) {
  if (v.is_object()) return std::nullopt;
  return json::invalid_type(v, common::format("struct {}", name));
}

// Enumerations are written as the variant's name; nothing else is taken.
template <class E, std::size_t N>
json::Result<E> read_name(const json::Value& v, const std::array<std::string_view, N>& names) {
  // Checked first because `as_string` below needs a string; a number is refused here even if it
  // would be a valid enumerator value.
  if (!v.is_string()) return std::unexpected(json::invalid_type(v, "a variant name"));
  auto i = json::variant_from_name(v.as_string(), std::span<const std::string_view>(names));
  if (!i) {
    json::Error e = std::move(i.error());
    // The lookup sees only the text, not where it stood, so the position in the file is added
    // here.
    e.offset = json::offset_at(v);
    return std::unexpected(std::move(e));
  }
  // The position in `names` becomes the enumerator's value, so the table has to list the names in
  // enumerator order.
  return static_cast<E>(*i);
}

// `lie_name` and `format_name` write what these two tables read back; a name that changes on one
// side makes existing files unreadable.
json::Result<Lie> read_lie(const json::Value& v) { return read_name<Lie>(v, ballflight::LIE_NAMES); }
json::Result<Format> read_format(const json::Value& v) { return read_name<Format>(v, ballflight::FORMAT_NAMES); }

json::Result<PlayerStats> read_stats(const json::Value& v) {
  if (auto e = expect_object(v, "PlayerStats")) return std::unexpected(std::move(*e));
  json::RecordReader r(v, "PlayerStats", 8);
  PlayerStats s;
  // The calls fill `s` field by field without looking at errors in between; `finish_record`
  // decides at the end whether the caller gets the record or an error.
  r.required("fairways_hit", s.fairways_hit)
      .required("fairway_chances", s.fairway_chances)
      .required("gir", s.gir)
      .required("holes", s.holes)
      .required("putts", s.putts)
      .required("penalties", s.penalties)
      .required("drive_avg", s.drive_avg)
      .required("drive_max", s.drive_max);
  return json::finish_record(r, std::move(s));
}

json::Result<PlayerRecord> read_player(const json::Value& v) {
  if (auto e = expect_object(v, "PlayerRecord")) return std::unexpected(std::move(*e));
  json::RecordReader r(v, "PlayerRecord", 6);
  PlayerRecord p;
  r.required("name", p.name)
      .required("handicap", p.handicap)
      .required("scores", p.scores)
      .required("total", p.total)
      .required("to_par", p.to_par)
      .required("stats", p.stats, read_stats);
  return json::finish_record(r, std::move(p));
}

// Three kinds of key: `required` ones must be there, `nullable` ones may hold null, and a missing
// `trace` leaves the path empty, so a file without paths still loads.
json::Result<ShotLog> read_shot(const json::Value& v) {
  if (auto e = expect_object(v, "ShotLog")) return std::unexpected(std::move(*e));
  json::RecordReader r(v, "ShotLog", 15);
  ShotLog s;
  r.required("hole", s.hole)
      .required("player", s.player)
      .required("club", s.club)
      .required("lie_before", s.lie_before, read_lie)
      .nullable("lie_after", s.lie_after, read_lie)
      .required("putt", s.putt)
      .required("penalty", s.penalty)
      .required("holed", s.holed)
      .required("ball_speed", s.ball_speed)
      .required("carry", s.carry)
      .required("total", s.total)
      .required("offline", s.offline)
      .nullable("from", s.from, json::read_point3)
      .nullable("to", s.to, json::read_point3)
      .defaulted("trace", s.trace);
  return json::finish_record(r, std::move(s));
}

// Top of the reading side: the lists run `read_player` and `read_shot` on each element, and one
// bad element fails the whole round. Without `hole_numbers` or `shots` the lists stay empty. Only
// the form of values is checked here, not whether a shot's `hole` and `player` lie within the
// lists, so code that uses them as indices checks the range itself, as the CSV export does.
json::Result<RoundRecord> read_record(const json::Value& v) {
  if (auto e = expect_object(v, "RoundRecord")) return std::unexpected(std::move(*e));
  json::RecordReader r(v, "RoundRecord", 7);
  RoundRecord rec;
  r.required("date", rec.date)
      .required("course", rec.course)
      .required("format", rec.format, read_format)
      .required("pars", rec.pars)
      .defaulted("hole_numbers", rec.hole_numbers)
      .required("players", rec.players, json::list_of(read_player))
      .defaulted("shots", rec.shots, json::list_of(read_shot));
  return json::finish_record(r, std::move(rec));
}

}  // namespace

std::filesystem::path rounds_dir() { return config_dir() / "rounds"; }

std::string write_round_record(const RoundRecord& record) {
  // Both lists are built before the object because `add` takes finished values; they are moved
  // into it and hold nothing useful afterwards.
  json::Array players;
  players.reserve(record.players.size());
  for (const PlayerRecord& p : record.players) players.push_back(player_value(p));
  json::Array shots;
  shots.reserve(record.shots.size());
  for (const ShotLog& s : record.shots) shots.push_back(shot_value(s));

  const json::Value v = json::ObjectWriter(7)
                            .field("date", record.date)
                            .field("course", record.course)
                            .add("format", json::Value(format_name(record.format)))
                            .field("pars", record.pars)
                            .field("hole_numbers", record.hole_numbers)
                            .add("players", std::move(players))
                            .add("shots", std::move(shots))
                            .finish();
  return json::write_pretty(v);
}

// `read_text` parses the bytes and hands the resulting value to `read_record`.
json::Result<RoundRecord> read_round_record(std::string_view bytes) {
  return json::read_text(bytes, read_record);
}

// For callers that need no reason: unreadable file and invalid content both end as none.
std::optional<RoundRecord> read_round_file(const std::filesystem::path& path) {
  auto record = read_round_file_checked(path);
  if (!record) return std::nullopt;
  return std::move(*record);
}

std::expected<RoundRecord, std::string> read_round_file_checked(const std::filesystem::path& path) {
  const auto bytes = files::read_file_whole(path);
  // A file-system error is passed on as it came; only content errors get the "contenu invalide"
  // wording below, so the two can be told apart.
  if (!bytes) return std::unexpected(bytes.error());
  auto record = read_round_record(*bytes);
  if (!record) return std::unexpected("contenu invalide (" + common::json_error_text(record.error().text()) + ")");
  return std::move(*record);
}

std::expected<void, std::string> write_round_file(const std::filesystem::path& path, const RoundRecord& record) {
  // A bare name such as "partie.json" has no folder part, so there is nothing to create.
  if (path.has_parent_path()) {
    if (auto r = files::create_folder(path.parent_path()); !r) return r;
  }
  // The whole text is built in memory before any file is touched.
  return common::write_file_atomic(path, write_round_record(record));
}

}  // namespace quorvane::history
