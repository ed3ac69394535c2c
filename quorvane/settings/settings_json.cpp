/*
 * Converts the settings records to JSON and back. Reading starts at read_config_text and descends
 * record by record: each reader fills a default-built record and returns it, or hands an error up
 * to its caller. Writing starts at write_config_text and descends through the to_json overloads,
 * which replace numbers JSON cannot hold. The two halves share no table of keys, so a key's name
 * and shape must be kept the same in its reader and its writer.
 */
#include "quorvane/settings/settings_json.hpp"

#include <array>
#include <cfloat>
#include <cmath>
#include <utility>

#include "json/parse.hpp"
#include "json/write.hpp"

namespace quorvane::inline settings {
namespace {

// ---- Readers of single values -------------------------------------------------

// A 32-bit float key: any JSON number, rounded to 32 bits. A magnitude beyond
// the 32-bit range is kept at the largest finite value of its sign rather than
// becoming infinite, which JSON could not hold when the record is written back.
json::Result<float> read_f32_finite(const json::Value& v) {
  auto d = json::read_f64(v);
  if (!d) return std::unexpected(std::move(d.error()));
  float f = static_cast<float>(*d);
  // Only infinity is replaced. 1e39, for instance, is too large for 32 bits and becomes about
  // 3.4e38, and -1e39 becomes the negative of that.
  if (std::isinf(f)) f = std::copysign(FLT_MAX, static_cast<float>(*d));
  return f;
}

// Wraps the enum reader template in an object, so that a field or list reader can be passed as a
// plain argument such as EnumReader<Format>{}.
template <class E>
struct EnumReader {
  json::Result<E> operator()(const json::Value& v) const { return read_enum_value<E>(v); }
};

// Reads the tiles in file order, which is also their display order.
struct TilesReader {
  json::Result<std::vector<HudTile>> operator()(const json::Value& v) const {
    return json::read_list(v, EnumReader<HudTile>{});
  }
};

// Carries a reader function in its type: the object itself is empty, and F32{} is enough to name
// the 32-bit float reader at a call.
template <class T, json::Result<T> (*Fn)(const json::Value&)>
struct FnReader {
  json::Result<T> operator()(const json::Value& v) const { return Fn(v); }
};

// The list counterpart of FnReader: Fn reads one element, and json::read_list applies it to the
// array.
template <class T, json::Result<T> (*Fn)(const json::Value&)>
struct ListReader {
  json::Result<std::vector<T>> operator()(const json::Value& v) const {
    return json::read_list(v, Fn);
  }
};

using F32 = FnReader<float, read_f32_finite>;
using Bag = ListReader<BagClub, read_bag_club>;

// Ends the reading of a record. The field calls in the readers below are not checked one by one,
// so this is where their errors come out, and a record with an error is dropped rather than
// returned half filled. Callers pass std::move(record); with an lvalue, T would deduce to a
// reference type and not to the record.
template <class T>
json::Result<T> finish(json::RecordReader& r, T&& out) {
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return std::forward<T>(out);
}

// ---- Writers of single values -------------------------------------------------

// JSON has no form for infinities and NaN: such a value is written as the
// field's default instead.
json::Value finite_f64(double d, double fallback) { return std::isfinite(d) ? d : fallback; }
json::Value finite_f32(float f, float fallback) { return std::isfinite(f) ? f : fallback; }

// Writes an empty optional as null instead of leaving its key out. The difference matters for
// max_over_par: null reads back as no maximum, whereas an absent key would bring back the default
// of 5.
template <class T>
json::Value optional_value(const std::optional<T>& o) {
  if (!o) return nullptr;
  return json::Value(*o);
}

// Takes no fallback, unlike finite_f64: a substitute number would switch on an altitude override
// that nobody chose. Infinity is therefore written as null too.
json::Value optional_f64(const std::optional<double>& o) {
  if (!o) return nullptr;
  // An altitude that is not a number means no override at all.
  if (!std::isfinite(*o)) return nullptr;
  return *o;
}

// Keeps the clubs in bag order; an empty bag gives an empty array, not null.
json::Value bag_value(const std::vector<BagClub>& bag) {
  json::Array out;
  out.reserve(bag.size());
  for (const auto& c : bag) out.push_back(to_json(c));
  return out;
}

}  // namespace

// ---- Reading --------------------------------------------------------------------

json::Result<BagClub> read_bag_club(const json::Value& v) {
  // The number passed with the record's name is its field count, here and in the readers below. It
  // has to change together with the list of field calls.
  json::RecordReader r(v, "BagClub", 2);
  BagClub c;
  r.required("club", c.club);
  r.required("carry", c.carry);
  return finish(r, std::move(c));
}

json::Result<PlayerSetup> read_player(const json::Value& v) {
  json::RecordReader r(v, "PlayerSetup", 6);
  PlayerSetup p;
  r.required("name", p.name);
  r.required("handicap", p.handicap);
  r.required("team", p.team);
  r.nullable("tee", p.tee);
  r.required("left_handed", p.left_handed);
  // A player stored without a bag still loads and keeps the empty one.
  r.defaulted("bag", p.bag, Bag{});
  return finish(r, std::move(p));
}

json::Result<std::vector<PlayerSetup>> read_players(const json::Value& v) {
  return json::read_list(v, read_player);
}

// Follows read_player without `team` and `tee`, which a saved profile does not have; hence four
// fields instead of six.
json::Result<Profile> read_profile(const json::Value& v) {
  json::RecordReader r(v, "Profile", 4);
  Profile p;
  r.required("name", p.name);
  r.required("handicap", p.handicap);
  r.required("left_handed", p.left_handed);
  r.defaulted("bag", p.bag, Bag{});
  return finish(r, std::move(p));
}

json::Result<SoundSettings> read_sound(const json::Value& v) {
  json::RecordReader r(v, "SoundSettings", 5);
  SoundSettings s;
  // The volumes go through F32, so an oversized number stays finite and can be written back. They
  // are not limited to a 0 to 1 range here.
  r.defaulted("sfx", s.sfx, F32{});
  r.defaulted("ambience", s.ambience, F32{});
  r.defaulted("voice", s.voice, F32{});
  r.defaulted("commentary", s.commentary);
  r.defaulted("reactions", s.reactions);
  return finish(r, std::move(s));
}

json::Result<AutoPutt> read_auto_putt(const json::Value& v) {
  // The position in this table is cast straight to AutoPuttKind, so the rows must stay in the
  // enum's declaration order: "Random" is row 2 and gives AutoPuttKind::Random. Swapping two rows
  // would still compile but load the wrong kind.
  static constexpr std::array<json::VariantSpec, 3> variants = {{
      {"Off", json::Shape::unit},
      {"Fixed", json::Shape::structure},
      {"Random", json::Shape::unit},
  }};
  auto tagged = json::read_tagged(v, variants);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  AutoPutt out{static_cast<AutoPuttKind>(tagged->index)};
  // Off and Random carry no data, so they return before the payload is dereferenced, with both
  // distances left at 0.
  if (out.kind != AutoPuttKind::Fixed) return out;
  auto r = json::RecordReader::with_expecting(*tagged->payload, "struct variant AutoPutt::Fixed", 2);
  r.required("one_m", out.one_m);
  r.required("two_m", out.two_m);
  return finish(r, std::move(out));
}

json::Result<HoleSelection> read_hole_selection(const json::Value& v) {
  // As for AutoPutt, the rows must follow the order of HoleSelectionKind, because the index found
  // is cast to it.
  static constexpr std::array<json::VariantSpec, 4> variants = {{
      {"All", json::Shape::unit},
      {"Front", json::Shape::unit},
      {"Back", json::Shape::unit},
      {"Range", json::Shape::tuple},
  }};
  auto tagged = json::read_tagged(v, variants);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  HoleSelection out{static_cast<HoleSelectionKind>(tagged->index)};
  if (out.kind != HoleSelectionKind::Range) return out;
  // The payload must be an array, whose two numbers are told apart by position alone: [3, 7] gives
  // first 3 and last 7. The bounds are neither sorted nor checked here, as a Range may be given in
  // either order.
  auto r = json::RecordReader::with_expecting(*tagged->payload, "tuple variant HoleSelection::Range", 2,
                                              json::RecordForms::array_only);
  r.element(out.first);
  r.element(out.last);
  return finish(r, std::move(out));
}

json::Result<GameSetup> read_game_setup(const json::Value& v) {
  json::RecordReader r(v, "GameSetup", 9);
  // Starts with one default player, so a set-up without a `players` key still has "Joueur 1".
  GameSetup g;
  r.defaulted("format", g.format, EnumReader<Format>{});
  r.defaulted("rotation", g.rotation, EnumReader<Rotation>{});
  r.defaulted("players", g.players, read_players);
  r.defaulted("handicap_play", g.handicap_play);
  r.defaulted("gimme_m", g.gimme_m);
  r.defaulted("auto_putt", g.auto_putt, read_auto_putt);
  r.defaulted("quorvanes", g.quorvanes);
  r.defaulted("max_over_par", g.max_over_par);  // absent: 5; null: no maximum
  r.defaulted("auto_pick", g.auto_pick);
  return finish(r, std::move(g));
}

json::Result<Settings> read_settings_buffered(const json::Value& v) {
  // The 44 equals the number of field calls below. A new setting needs its call here, this count
  // raised and an entry in to_json(const Settings&).
  json::RecordReader r(v, "Settings", 44);
  // The record begins as the default settings and `defaulted` leaves a field alone when its key is
  // absent, so a file that lacks some keys still loads. Apart from anim_speed at the end, values
  // are not brought into the ranges of ranges.hpp here.
  Settings s;
  r.defaulted("game", s.game, read_game_setup);
  r.defaulted("tee_rank", s.tee_rank);
  r.defaulted("pin_day", s.pin_day, EnumReader<PinDay>{});
  r.defaulted("course", s.course);
  r.defaulted("holes", s.holes, read_hole_selection);
  r.defaulted("stimp", s.stimp);
  r.defaulted("green_firmness", s.green_firmness);
  r.defaulted("fairway_firmness", s.fairway_firmness);
  r.defaulted("wind_preset", s.wind_preset, EnumReader<WindPreset>{});
  r.defaulted("wind_mps", s.wind_mps);
  r.defaulted("wind_from_deg", s.wind_from_deg);
  r.defaulted("elevation_override", s.elevation_override);
  r.defaulted("temperature_c", s.temperature_c);
  r.defaulted("hour", s.hour, F32{});
  r.defaulted("clouds", s.clouds, F32{});
  r.defaulted("shadows", s.shadows);
  r.defaulted("graphics", s.graphics, EnumReader<GraphicsQuality>{});
  r.defaulted("realistic", s.realistic);
  r.defaulted("casual_boost", s.casual_boost);
  r.defaulted("casual_driver_only", s.casual_driver_only);
  r.defaulted("curvature", s.curvature);
  r.defaulted("putt_forgiveness", s.putt_forgiveness);
  r.defaulted("putt_assist", s.putt_assist);
  r.defaulted("metric", s.metric);
  r.defaulted("tracer", s.tracer, EnumReader<TracerColor>{});
  r.defaulted("tracer_thick", s.tracer_thick);
  r.defaulted("tiles", s.tiles, TilesReader{});
  r.defaulted("show_gimme_circle", s.show_gimme_circle);
  r.defaulted("green_grid", s.green_grid);
  r.defaulted("green_heatmap", s.green_heatmap);
  r.defaulted("putt_preview", s.putt_preview);
  r.defaulted("auto_flyover", s.auto_flyover);
  r.defaulted("travel", s.travel, EnumReader<TravelMode>{});
  r.defaulted("travel_autostart", s.travel_autostart);
  r.defaulted("head_bob", s.head_bob);
  r.defaulted("skill", s.skill);
  r.defaulted("anim_speed", s.anim_speed, F32{});
  r.defaulted("port", s.port);
  r.defaulted("volume", s.volume, F32{});
  r.defaulted("sound", s.sound, read_sound);
  r.defaulted("screen_width_mm", s.screen_width_mm, F32{});
  r.defaulted("screen_offset_mm", s.screen_offset_mm, F32{});
  r.defaulted("narrow", s.narrow);
  r.defaulted("relay", s.relay);
  // A hand-edited speed of 0 or less (or one that overflowed to infinity)
  // would freeze the ball in the air or end every shot at once.
  if (!(std::isfinite(s.anim_speed) && s.anim_speed > 0.0f)) s.anim_speed = Settings{}.anim_speed;
  return finish(r, std::move(s));
}

// An error in a nested record fails the whole configuration, not just that part. load_config then
// returns the defaults, and the next save first tries to set the file aside.
json::Result<Config> read_config(const json::Value& v) {
  json::RecordReader r(v, "Config", 3);
  Config c;
  r.defaulted("settings", c.settings, read_settings_buffered);
  r.defaulted("profiles", c.profiles, ListReader<Profile, read_profile>{});
  r.defaulted("course_folders", c.course_folders, json::list_of(json::Reads<std::string>{}));
  return finish(r, std::move(c));
}

// Besides loading, config.cpp uses this to decide whether the existing file reads before a save
// and to recover its course folders. Making it stricter would therefore also cause more files to
// be moved aside.
json::Result<Config> read_config_text(std::string_view text) {
  return json::read_text(text, read_config);
}

// ---- Writing --------------------------------------------------------------------

json::Value to_json(const BagClub& club) {
  // A carry that is infinite or NaN becomes 0, so that one bad number cannot spoil the file.
  return json::Object{{"club", club.club}, {"carry", finite_f64(club.carry, 0.0)}};
}

json::Value to_json(const PlayerSetup& player) {
  // `tee` is written even when empty, as null, which read_player takes as the hole's own tee.
  return json::Object{
      {"name", player.name},
      {"handicap", finite_f64(player.handicap, 0.0)},
      {"team", player.team},
      {"tee", optional_value(player.tee)},
      {"left_handed", player.left_handed},
      {"bag", bag_value(player.bag)},
  };
}

json::Value to_json(const std::vector<PlayerSetup>& players) {
  json::Array out;
  out.reserve(players.size());
  for (const auto& p : players) out.push_back(to_json(p));
  return out;
}

json::Value to_json(const Profile& profile) {
  return json::Object{
      {"name", profile.name},
      {"handicap", finite_f64(profile.handicap, 0.0)},
      {"left_handed", profile.left_handed},
      {"bag", bag_value(profile.bag)},
  };
}

json::Value to_json(const SoundSettings& sound) {
  // A fresh record supplies the fallbacks, so they follow the defaults in settings.hpp: a NaN
  // `sfx` is written as 0.9.
  const SoundSettings d;
  return json::Object{
      {"sfx", finite_f32(sound.sfx, d.sfx)},
      {"ambience", finite_f32(sound.ambience, d.ambience)},
      {"voice", finite_f32(sound.voice, d.voice)},
      {"commentary", sound.commentary},
      {"reactions", sound.reactions},
  };
}

json::Value to_json(const AutoPutt& auto_putt) {
  // Kinds without data are written as their bare text; only Fixed needs a tag with an object under
  // it, matching the unit and structure shapes in read_auto_putt. Distances held by another kind
  // are not stored.
  if (auto_putt.kind != AutoPuttKind::Fixed) return to_json(auto_putt.kind);
  return json::tagged_value("Fixed", json::Object{
                                         {"one_m", finite_f64(auto_putt.one_m, 0.0)},
                                         {"two_m", finite_f64(auto_putt.two_m, 0.0)},
                                     });
}

json::Value to_json(const HoleSelection& holes) {
  if (holes.kind != HoleSelectionKind::Range) return to_json(holes.kind);
  // The bounds go out as a two-element array, first before last, because read_hole_selection
  // accepts only an array and reads by position.
  return json::tagged_value("Range", json::Array{holes.first, holes.last});
}

json::Value to_json(const GameSetup& game) {
  // Needed only for the gimme_m fallback, 0.9; the other fields are written as they are or through
  // their own writers.
  const GameSetup d;
  return json::Object{
      {"format", to_json(game.format)},
      {"rotation", to_json(game.rotation)},
      {"players", to_json(game.players)},
      {"handicap_play", game.handicap_play},
      {"gimme_m", finite_f64(game.gimme_m, d.gimme_m)},
      {"auto_putt", to_json(game.auto_putt)},
      {"quorvanes", game.quorvanes},
      {"max_over_par", optional_value(game.max_over_par)},
      {"auto_pick", game.auto_pick},
  };
}

json::Value to_json(const Settings& s) {
  // Built once, on the first call, and reused for the fallbacks, which spares building the default
  // player and tile list at each save.
  static const Settings d;
  json::Array tiles;
  tiles.reserve(s.tiles.size());
  for (HudTile t : s.tiles) tiles.push_back(to_json(t));
  // Entries follow the declaration order of Settings, which is the key order of the file; moving
  // one here moves it there.
  return json::Object{
      {"game", to_json(s.game)},
      {"tee_rank", s.tee_rank},
      {"pin_day", to_json(s.pin_day)},
      {"course", optional_value(s.course)},
      {"holes", to_json(s.holes)},
      {"stimp", finite_f64(s.stimp, d.stimp)},
      {"green_firmness", s.green_firmness},
      {"fairway_firmness", s.fairway_firmness},
      {"wind_preset", to_json(s.wind_preset)},
      {"wind_mps", finite_f64(s.wind_mps, d.wind_mps)},
      {"wind_from_deg", finite_f64(s.wind_from_deg, d.wind_from_deg)},
      {"elevation_override", optional_f64(s.elevation_override)},
      {"temperature_c", finite_f64(s.temperature_c, d.temperature_c)},
      {"hour", finite_f32(s.hour, d.hour)},
      {"clouds", finite_f32(s.clouds, d.clouds)},
      {"shadows", s.shadows},
      {"graphics", to_json(s.graphics)},
      {"realistic", s.realistic},
      {"casual_boost", finite_f64(s.casual_boost, d.casual_boost)},
      {"casual_driver_only", s.casual_driver_only},
      {"curvature", finite_f64(s.curvature, d.curvature)},
      {"putt_forgiveness", s.putt_forgiveness},
      {"putt_assist", s.putt_assist},
      {"metric", s.metric},
      {"tracer", to_json(s.tracer)},
      {"tracer_thick", s.tracer_thick},
      {"tiles", std::move(tiles)},
      {"show_gimme_circle", s.show_gimme_circle},
      {"green_grid", s.green_grid},
      {"green_heatmap", s.green_heatmap},
      {"putt_preview", s.putt_preview},
      {"auto_flyover", s.auto_flyover},
      {"travel", to_json(s.travel)},
      {"travel_autostart", s.travel_autostart},
      {"head_bob", s.head_bob},
      {"skill", finite_f64(s.skill, d.skill)},
      {"anim_speed", finite_f32(s.anim_speed, d.anim_speed)},
      {"port", s.port},
      {"volume", finite_f32(s.volume, d.volume)},
      {"sound", to_json(s.sound)},
      {"screen_width_mm", finite_f32(s.screen_width_mm, d.screen_width_mm)},
      {"screen_offset_mm", finite_f32(s.screen_offset_mm, d.screen_offset_mm)},
      {"narrow", s.narrow},
      {"relay", s.relay},
  };
}

json::Value to_json(const Config& config) {
  json::Array profiles;
  profiles.reserve(config.profiles.size());
  for (const auto& p : config.profiles) profiles.push_back(to_json(p));
  json::Object out{{"settings", to_json(config.settings)}, {"profiles", std::move(profiles)}};
  // The key is left out when there are no folders. Reading then leaves the list empty, so the
  // record comes back the same.
  if (!config.course_folders.empty()) {
    json::Array folders(config.course_folders.begin(), config.course_folders.end());
    out.emplace_back("course_folders", std::move(folders));
  }
  return out;
}

std::string write_config_text(const Config& config) {
  // Declared order keeps the keys as the to_json functions list them, so two saves of equal
  // records give the same layout.
  return json::write_pretty(to_json(config), json::KeyOrder::declared);
}

}  // namespace quorvane::settings
