/*
 * Turns saved rounds into two semicolon-separated tables, one of player results and one of shots,
 * and writes them to disk. `history_csv_texts` walks rounds, then players, and has `append_party`
 * and `append_shot` add the rows; `export_csv_to` puts the byte-order mark in front and writes the
 * files. The rows carry no column names, so the order of values in each append function has to
 * match its header.
 */
#include "quorvane/history/csv.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/csv_cell.hpp"
#include "common/format.hpp"
#include "common/number_format.hpp"
#include "quorvane/files/plain_file.hpp"
#include "quorvane/settings/config.hpp"

namespace quorvane::inline history {
namespace {

// Fifteen columns, filled by position in `append_party`. The `par` column receives `to_par`, the
// difference from par.
constexpr std::string_view parties_header =
    "date;parcours;format;joueur;index;trous;total;par;fairways;fairways_possibles;greens_regulation;putts;"
    "penalites;drive_moyen_m;drive_max_m\n";
// Fourteen columns, filled by position in `append_shot`.
constexpr std::string_view coups_header =
    "date;parcours;joueur;trou;club;lie_avant;lie_apres;putt;penalite;dans_le_trou;vitesse_balle_ms;carry_m;"
    "total_m;ecart_m\n";

// Indexed by the numeric value of `Lie`, so the order here must follow the enumerators, and a new
// one needs its text at the same position.
constexpr std::array<std::string_view, 9> lie_texts = {
    "départ", "fairway", "rough", "avant-green", "green", "bunker", "bois", "chemin", "hors parcours"};

std::string_view lie_text(Lie lie) { return lie_texts[static_cast<std::size_t>(lie)]; }

// Names and course names come from files anyone can edit: always quoted,
// and kept as text when they begin like a formula.
using common::csv_quoted;

// 12.34 with one decimal becomes "12.3", then "12,3". The comma needs no quoting because cells are
// separated by ";".
std::string decimal(double v, int decimals) {
  std::string s = common::format_fixed(v, decimals);
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

char flag(bool b) { return b ? '1' : '0'; }

// The club code is written bare; one that could break the line or run as a
// formula is quoted like text.
std::string csv_club(std::string_view club) { return common::csv_cell(club, ';'); }

void append_party(std::string& out, const RoundRecord& r, const PlayerRecord& p) {
  // Counts only positions that hold a score: 4, none, 7 gives 2.
  const auto holes = std::count_if(p.scores.begin(), p.scores.end(), [](const auto& s) { return s.has_value(); });
  const PlayerStats& s = p.stats;
  out += common::format("{};{};{};{};{};{};{};{};{};{};{};{};{};{};{}\n", csv_quoted(r.date), csv_quoted(r.course),
                        csv_quoted(ballflight::format_title(r.format)), csv_quoted(p.name), decimal(p.handicap, 1), holes,
                        p.total, p.to_par, s.fairways_hit, s.fairway_chances, s.gir, s.putts, s.penalties,
                        decimal(s.drive_avg, 1), decimal(s.drive_max, 1));
}

void append_shot(std::string& out, const RoundRecord& r, const PlayerRecord& p, const ShotLog& shot) {
  // The number falls back to the position when the record lists too few: with numbers 1 and 2,
  // index 2 gives 3. Records without any `hole_numbers` are covered the same way.
  const std::uint64_t number = shot.hole < r.hole_numbers.size() ? r.hole_numbers[shot.hole] : shot.hole + 1;
  // No lie afterwards means holed or out of bounds; the "-" keeps the cell from being empty.
  const std::string_view lie_after = shot.lie_after ? lie_text(*shot.lie_after) : std::string_view("-");
  out += common::format("{};{};{};{};{};{};{};{};{};{};{};{};{};{}\n", csv_quoted(r.date), csv_quoted(r.course),
                        csv_quoted(p.name), number, csv_club(shot.club), lie_text(shot.lie_before), lie_after, flag(shot.putt),
                        shot.penalty, flag(shot.holed), decimal(shot.ball_speed, 2), decimal(shot.carry, 1),
                        decimal(shot.total, 1), decimal(shot.offline, 1));
}

}  // namespace

HistoryCsv history_csv_texts(std::span<const SavedRound> rounds) {
  HistoryCsv csv;
  csv.parties = parties_header;
  csv.coups = coups_header;
  for (const SavedRound& saved : rounds) {
    const RoundRecord& r = saved.record;
    for (std::size_t i = 0; i < r.players.size(); ++i) {
      append_party(csv.parties, r, r.players[i]);
      for (const ShotLog& shot : r.shots) {
        // Shots refer to players by index. The shot list is scanned once per player, so rows come
        // out grouped by player, each group in logged order, and a shot whose index matches no
        // player gets no row.
        if (shot.player == i) append_shot(csv.coups, r, r.players[i], shot);
      }
    }
  }
  return csv;
}

std::expected<std::filesystem::path, std::string> export_csv_to(const std::filesystem::path& folder,
                                                                 std::span<const SavedRound> rounds) {
  // Lets spreadsheet programs recognise the text as UTF-8, which the accented names and lie texts
  // need.
  static constexpr std::string_view bom = "\xEF\xBB\xBF";
  // The folder has to exist before either file can be written.
  if (auto r = files::create_folder(folder); !r) return std::unexpected(r.error());
  const HistoryCsv csv = history_csv_texts(rounds);
  if (auto r = files::write_file_whole(folder / "parties.csv", {bom, csv.parties}); !r) return std::unexpected(r.error());
  if (auto r = files::write_file_whole(folder / "coups.csv", {bom, csv.coups}); !r) return std::unexpected(r.error());
  return folder;
}

std::expected<std::filesystem::path, std::string> export_csv(std::span<const SavedRound> rounds) {
  return export_csv_to(config_dir() / "export", rounds);
}

}  // namespace quorvane::history
