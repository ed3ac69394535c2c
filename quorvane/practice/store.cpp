/*
 * Keeps the practice records in memory as a ChallengeStore and moves them to and from a JSON file.
 * The record_ functions apply each list's own rule on ranking, replacing or trimming, and change
 * only the store passed in, so nothing reaches the disk until save_store runs. Reading goes from
 * bytes through json::parse to store_from_json, and a failure yields an empty store with a damage
 * flag. keep_store_aside can then rename the file before a save would replace it.
 */
#include "quorvane/practice/store.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/atomic_file.hpp"
#include "common/format.hpp"
#include "common/os_error.hpp"
#include "json/build.hpp"
#include "json/parse.hpp"
#include "json/read.hpp"
#include "json/write.hpp"
#include "quorvane/files/utc_time.hpp"
#include "quorvane/settings/config.hpp"

namespace quorvane::practice {

// Seconds are dropped, so entries made within the same minute carry equal dates and the date alone
// does not tell them apart.
std::string practice_date_text(std::uint64_t unix_seconds) {
  const files::UtcTime t = files::utc_time(unix_seconds);
  return common::format("{:04}-{:02}-{:02} {:02}:{:02}", t.year, t.month, t.day, t.hour, t.minute);
}

std::string practice_date_now() { return practice_date_text(files::unix_seconds_now()); }

std::filesystem::path challenges_path() { return config_dir() / "challenges.json"; }

// ---- JSON mapping (found by argument-dependent lookup) -------------------------

namespace {
// A value that is not finite would be written as null, which the reader
// refuses: the whole file would then read as empty. Such values go out as 0.
double finite(double v) { return std::isfinite(v) ? v : 0.0; }
}  // namespace

json::Value to_json(const BestScore& r) {
  return json::ObjectWriter{}
      .field("test", r.test)
      .field("name", r.name)
      .field("player", r.player)
      .field("score", finite(r.score))
      .field("max", finite(r.max))
      .field("date", r.date)
      .finish();
}
// The type_identity argument selects the overload, since return types alone cannot. The count
// given to the reader equals the number of fields read, here and in the readers below; a new field
// needs that count, a read and a matching key in to_json.
json::Result<BestScore> from_json(const json::Value& v, std::type_identity<BestScore>) {
  json::RecordReader r(v, "BestScore", 6);
  BestScore s;
  r.required("test", s.test).required("name", s.name).required("player", s.player);
  r.required("score", s.score).required("max", s.max).required("date", s.date);
  return json::finish_record(r, std::move(s));
}

json::Value to_json(const DistanceScore& r) {
  return json::ObjectWriter{}
      .field("challenge", r.challenge)
      .field("player", r.player)
      .field("rating", finite(r.rating))
      .field("avg_miss_m", finite(r.avg_miss_m))
      .field("shots", r.shots)
      .field("date", r.date)
      .finish();
}
json::Result<DistanceScore> from_json(const json::Value& v, std::type_identity<DistanceScore>) {
  json::RecordReader r(v, "DistanceScore", 6);
  DistanceScore s;
  r.required("challenge", s.challenge).required("player", s.player).required("rating", s.rating);
  r.required("avg_miss_m", s.avg_miss_m).required("shots", s.shots).required("date", s.date);
  return json::finish_record(r, std::move(s));
}

json::Value to_json(const LadderScore& r) {
  return json::ObjectWriter{}
      .field("ladder", r.ladder)
      .field("player", r.player)
      .field("levels_done", r.levels_done)
      .field("levels", r.levels)
      .field("completed", r.completed)
      .field("shots", r.shots)
      .field("date", r.date)
      .finish();
}
json::Result<LadderScore> from_json(const json::Value& v, std::type_identity<LadderScore>) {
  json::RecordReader r(v, "LadderScore", 7);
  LadderScore s;
  r.required("ladder", s.ladder).required("player", s.player).required("levels_done", s.levels_done);
  r.required("levels", s.levels).required("completed", s.completed).required("shots", s.shots);
  r.required("date", s.date);
  return json::finish_record(r, std::move(s));
}

json::Value to_json(const DriveScore& r) {
  return json::ObjectWriter{}
      .field("player", r.player)
      .field("total_m", finite(r.total_m))
      .field("width_m", finite(r.width_m))
      .field("date", r.date)
      .finish();
}
json::Result<DriveScore> from_json(const json::Value& v, std::type_identity<DriveScore>) {
  json::RecordReader r(v, "DriveScore", 4);
  DriveScore s;
  r.required("player", s.player).required("total_m", s.total_m).required("width_m", s.width_m);
  r.required("date", s.date);
  return json::finish_record(r, std::move(s));
}

json::Value to_json(const Op36Round& r) {
  return json::ObjectWriter{}
      .field("level", r.level)
      .field("score", r.score)
      .field("holes", r.holes)
      .field("course", r.course)
      .field("date", r.date)
      .finish();
}
json::Result<Op36Round> from_json(const json::Value& v, std::type_identity<Op36Round>) {
  json::RecordReader r(v, "Op36Round", 5);
  Op36Round s;
  r.required("level", s.level).required("score", s.score).required("holes", s.holes);
  r.required("course", s.course).required("date", s.date);
  return json::finish_record(r, std::move(s));
}

// Each element of rounds is written through the Op36Round mapping above, so changing that format
// changes this record too.
json::Value to_json(const Op36Progress& r) {
  return json::ObjectWriter{}.field("player", r.player).field("level", r.level).field("rounds", r.rounds).finish();
}
json::Result<Op36Progress> from_json(const json::Value& v, std::type_identity<Op36Progress>) {
  json::RecordReader r(v, "Op36Progress", 3);
  Op36Progress s;
  r.required("player", s.player).required("level", s.level).required("rounds", s.rounds);
  return json::finish_record(r, std::move(s));
}

json::Value to_json(const BagClub& r) {
  return json::ObjectWriter{}
      .field("club", r.club)
      .field("carry_m", finite(r.carry_m))
      .field("total_m", finite(r.total_m))
      .field("shots", r.shots)
      .finish();
}
json::Result<BagClub> from_json(const json::Value& v, std::type_identity<BagClub>) {
  json::RecordReader r(v, "BagClub", 4);
  BagClub s;
  r.required("club", s.club).required("carry_m", s.carry_m).required("total_m", s.total_m);
  r.required("shots", s.shots);
  return json::finish_record(r, std::move(s));
}

json::Value to_json(const BagRecord& r) {
  return json::ObjectWriter{}.field("player", r.player).field("date", r.date).field("clubs", r.clubs).finish();
}
json::Result<BagRecord> from_json(const json::Value& v, std::type_identity<BagRecord>) {
  json::RecordReader r(v, "BagRecord", 3);
  BagRecord s;
  r.required("player", s.player).required("date", s.date).required("clubs", s.clubs);
  return json::finish_record(r, std::move(s));
}

json::Value store_to_json(const ChallengeStore& store) {
  return json::ObjectWriter{}
      .field("best", store.best)
      .field("distance", store.distance)
      .field("ladder", store.ladder)
      .field("long_drive", store.long_drive)
      .field("op36", store.op36)
      .field("bag", store.bag)
      .finish();
}

// The lists are read as defaulted where the records use required: a list absent from the file
// stays empty instead of failing the load.
json::Result<ChallengeStore> store_from_json(const json::Value& v) {
  json::RecordReader r(v, "ChallengeStore", 6);
  ChallengeStore s;
  r.defaulted("best", s.best).defaulted("distance", s.distance).defaulted("ladder", s.ladder);
  r.defaulted("long_drive", s.long_drive).defaulted("op36", s.op36).defaulted("bag", s.bag);
  return json::finish_record(r, std::move(s));
}

std::string store_text(const ChallengeStore& store) { return json::write_pretty(store_to_json(store)); }

// Separates two kinds of empty result: no file gives an empty store with the flag false, while a
// file that cannot be opened, parsed or mapped gives one with the flag true. A caller about to
// save needs that difference.
StoreRead read_store(const std::filesystem::path& path) {
  std::error_code ec;
  const bool present = std::filesystem::exists(path, ec) && !ec;
  if (!present) return {};
  const StoreRead damaged{{}, true};
  std::ifstream in(path, std::ios::binary);
  if (!in) return damaged;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return damaged;
  auto parsed = json::parse(bytes);
  if (!parsed) return damaged;
  auto store = store_from_json(*parsed);
  if (!store) return damaged;
  return {std::move(*store), false};
}

// Drops the damage flag, so an absent file and an unreadable one look the same to the caller.
ChallengeStore load_store(const std::filesystem::path& path) { return read_store(path).store; }

// Tries challenges.json.invalid, then .invalid.2 up to .invalid.999 for a file of that name. Names
// already taken are skipped because a rename may replace an existing target, which would lose an
// earlier copy. A failed rename ends the search at once; on success the new path is returned.
std::expected<std::filesystem::path, std::string> keep_store_aside(const std::filesystem::path& path) {
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = path;
    aside += n == 1 ? std::string(".invalid") : common::format(".invalid.{}", n);
    std::error_code ec;
    if (std::filesystem::exists(aside, ec) || ec) continue;
    std::filesystem::rename(path, aside, ec);
    if (ec) return std::unexpected(common::format("{} : {}", path.string(), common::os_error_text(ec)));
    return aside;
  }
  return std::unexpected(common::format("{} : trop de copies illisibles déjà conservées", path.string()));
}

std::expected<void, std::string> save_store(const ChallengeStore& store, const std::filesystem::path& path) {
  const auto folder = path.parent_path();
  // A bare file name has no parent folder to create.
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(common::format("{} : {}", folder.string(), common::os_error_text(ec)));
  }
  return common::write_file_atomic(path, store_text(store));
}

// Holds one entry per test and player. The first is stored whatever its score; later ones replace
// it only when strictly higher, so a tie keeps the older entry and its date. Returns whether the
// store changed.
bool record_best(ChallengeStore& store, BestScore entry) {
  auto it = std::find_if(store.best.begin(), store.best.end(), [&](const BestScore& b) {
    return b.test == entry.test && b.player == entry.player;
  });
  if (it == store.best.end()) {
    store.best.push_back(std::move(entry));
    return true;
  }
  if (!(entry.score > it->score)) return false;
  *it = std::move(entry);
  return true;
}

// Keeps the ten best entries of each challenge and returns the new one's rank from 1, or none when
// it did not make the ten. At equal ratings the smaller average miss leads: 800 with 3.1 m goes
// ahead of 800 with 4.0 m.
std::optional<std::size_t> record_distance(ChallengeStore& store, DistanceScore entry) {
  const std::uint64_t challenge = entry.challenge;
  // Copied, not moved, because the rank search below compares against entry.
  store.distance.push_back(entry);
  std::vector<DistanceScore> same;
  std::vector<DistanceScore> others;
  // Moves the elements out, leaving store.distance with emptied records until it is reassigned
  // below.
  for (auto& d : store.distance) (d.challenge == challenge ? same : others).push_back(std::move(d));
  std::stable_sort(same.begin(), same.end(), [](const DistanceScore& a, const DistanceScore& b) {
    if (a.rating != b.rating) return a.rating > b.rating;
    return a.avg_miss_m < b.avg_miss_m;
  });
  if (same.size() > 10) same.resize(10);
  std::optional<std::size_t> rank;
  for (std::size_t i = 0; i < same.size(); ++i) {
    // The rank is found by value, so among identical entries the first one's position is returned.
    if (same[i] == entry) {
      rank = i + 1;
      break;
    }
  }
  store.distance = std::move(others);
  for (auto& d : same) store.distance.push_back(std::move(d));
  return rank;
}

// The pointers refer into store.distance and dangle once record_distance rebuilds it.
std::vector<const DistanceScore*> distance_board(const ChallengeStore& store, std::uint64_t challenge) {
  std::vector<const DistanceScore*> out;
  for (const auto& d : store.distance)
    if (d.challenge == challenge) out.push_back(&d);
  // Compares ratings only; the stable sort preserves the average-miss order that record_distance
  // left among equals.
  std::stable_sort(out.begin(), out.end(),
                   [](const DistanceScore* a, const DistanceScore* b) { return a->rating > b->rating; });
  return out;
}

// One list of ten serves all players, longest total first. The new entry is appended before a
// stable sort, so at equal length the earlier drive stays ahead, and a tie with a full list's
// tenth drops the newcomer and returns none.
std::optional<std::size_t> record_long_drive(ChallengeStore& store, DriveScore entry) {
  store.long_drive.push_back(entry);
  std::stable_sort(store.long_drive.begin(), store.long_drive.end(),
                   [](const DriveScore& a, const DriveScore& b) { return a.total_m > b.total_m; });
  if (store.long_drive.size() > 10) store.long_drive.resize(10);
  for (std::size_t i = 0; i < store.long_drive.size(); ++i) {
    const auto& d = store.long_drive[i];
    if (d.total_m == entry.total_m && d.width_m == entry.width_m && d.player == entry.player &&
        d.date == entry.date)
      return i + 1;
  }
  return std::nullopt;
}

// Appends the round whether passed or not and returns the player's level afterwards. An unknown
// player starts at the level of this round.
std::uint64_t record_op36(ChallengeStore& store, const std::string& player, Op36Round round, bool passed,
                          std::uint64_t max_level) {
  auto it = std::find_if(store.op36.begin(), store.op36.end(),
                         [&](const Op36Progress& p) { return p.player == player; });
  if (it == store.op36.end()) {
    store.op36.push_back(Op36Progress{player, round.level, {}});
    // push_back may have moved the elements, so the iterator is taken again.
    it = store.op36.end() - 1;
  }
  // A pass below the stored level changes nothing: at level 3, passing 2 stays at 3, while passing
  // 3 gives 4 unless max_level is lower.
  if (passed && round.level >= it->level) it->level = std::min(max_level, round.level + 1);
  it->rounds.push_back(std::move(round));
  return it->level;
}

// Entries stay in order of recording, so cutting from the front drops the oldest. The limit of 50
// is shared by all players and ladders.
void record_ladder(ChallengeStore& store, LadderScore entry) {
  store.ladder.push_back(std::move(entry));
  if (store.ladder.size() > 50)
    store.ladder.erase(store.ladder.begin(),
                       store.ladder.begin() + static_cast<std::ptrdiff_t>(store.ladder.size() - 50));
}

// Holds one record per player, the latest. The old one is erased first, while entry.player is
// still readable; the move afterwards empties it.
void record_bag(ChallengeStore& store, BagRecord entry) {
  std::erase_if(store.bag, [&](const BagRecord& b) { return b.player == entry.player; });
  store.bag.push_back(std::move(entry));
}

}  // namespace quorvane::practice
