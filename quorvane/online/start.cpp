/*
 * Converts the start record of an online round to and from JSON and checks that its values can be
 * played. Writing goes through append_start_members, which to_json wraps in an object of its own.
 * read_start rebuilds the record without testing the limits on holes, players and rules;
 * validate_start tests those and names the first group that fails.
 */
#include "quorvane/online/start.hpp"

#include <cmath>
#include <utility>

#include "ballflight/vocabulary_json.hpp"
#include "json/build.hpp"
#include "json/read.hpp"
#include "quorvane/settings/settings_json.hpp"

namespace quorvane::online {
namespace {

// Gives list_of a plain one-argument reader for each element of the holes array.
json::Result<HoleSetup> read_hole(const json::Value& v) {
  return ballflight::from_json(v, std::type_identity<HoleSetup>{});
}

bool coord_ok(double c) { return std::isfinite(c) && std::fabs(c) < 1'000'000.0; }
// A template over the length, so that one check serves arrays of different sizes; a single bad
// coordinate fails the point.
template <std::size_t N>
bool point_ok(const std::array<double, N>& p) {
  for (double c : p) {
    if (!coord_ok(c)) return false;
  }
  return true;
}

// The limits are inclusive: par 2 to 7, up to 12 tees and up to 5000 green entries. Empty tee and
// green lists pass.
bool hole_ok(const HoleSetup& h) {
  if (!point_ok(h.tee) || !point_ok(h.pin)) return false;
  for (const auto& t : h.tees) {
    if (!point_ok(t)) return false;
  }
  for (const auto& g : h.green) {
    if (!point_ok(g)) return false;
  }
  if (h.par < 2 || h.par > 7) return false;
  if (h.tees.size() > 12) return false;
  if (h.green.size() > 5000) return false;
  return true;
}

}  // namespace

// The names must agree with those in read_start, and the ten members with the counts given there
// and in to_json.
void append_start_members(json::Object& out, const StartMsg& s) {
  json::Array holes;
  holes.reserve(s.holes.size());
  for (const auto& h : s.holes) holes.push_back(ballflight::to_json(h));
  out.emplace_back("protocol", json::Value(s.protocol));
  out.emplace_back("build", json::Value(s.build));
  out.emplace_back("course", json::Value(s.course));
  out.emplace_back("osm_ref", json::to_value(s.osm_ref));
  out.emplace_back("osm_course", json::to_value(s.osm_course));
  out.emplace_back("fingerprint", json::Value(s.fingerprint));
  out.emplace_back("holes", json::Value(std::move(holes)));
  out.emplace_back("game", quorvane::to_json(s.game));
  out.emplace_back("owners", json::to_value(s.owners));
  out.emplace_back("settings", quorvane::to_json(s.settings));
}

json::Value to_json(const StartMsg& s) {
  json::Object o;
  o.reserve(10);
  append_start_members(o, s);
  return json::Value(std::move(o));
}

json::Result<StartMsg> read_start(const json::Value& v) {
  json::RecordReader r(v, "StartMsg", 10);
  StartMsg s;
  r.required("protocol", s.protocol);
  r.required("build", s.build);
  r.required("course", s.course);
  // The two OpenStreetMap members are optional, so they are the ones allowed to be null.
  r.nullable("osm_ref", s.osm_ref);
  r.nullable("osm_course", s.osm_course);
  r.required("fingerprint", s.fingerprint);
  r.required("holes", s.holes, json::list_of(read_hole));
  r.required("game", s.game, read_game_setup);
  r.required("owners", s.owners);
  r.required("settings", s.settings, read_settings_buffered);
  return json::finish_record(r, std::move(s));
}

// The tests run in a fixed order, so a record with no holes and no players reports only "nombre de
// trous".
std::optional<std::string> validate_start(const StartMsg& s) {
  auto fail = [](const char* group) { return std::string("départ de partie invalide : ") + group; };
  if (s.holes.empty() || s.holes.size() > 36) return fail("nombre de trous");
  for (const auto& h : s.holes) {
    if (!hole_ok(h)) return fail("trou");
  }
  const auto& players = s.game.players;
  // Each player needs an entry in owners: four players with three owners fail here.
  if (players.empty() || players.size() > 8 || players.size() != s.owners.size()) return fail("joueurs");
  if (s.game.max_over_par && *s.game.max_over_par > 10) return fail("règles");
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(s.game.gimme_m >= 0.0 && s.game.gimme_m <= 10.0)) return fail("règles");
  for (const auto& p : players) {
    if (!std::isfinite(p.handicap) || std::fabs(p.handicap) > 60.0) return fail("règles");
  }
  return std::nullopt;
}

}  // namespace quorvane::online
