// The drill results window's content, by the kind of the drill: station
// drills (ranking, stations table, bar chart per station), the ladder
// (summary, progress bar, levels), the long drive (drives and the local
// record), Operation 36 (card and verdicts) and the bag measure; with the
// drawing helpers the main window's drill panels share (ladder progress
// bar, long-drive panel, Operation 36 card). Texts and chart geometry come
// from the pure functions below.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/practice/types.hpp"
#include "quorvane/practice/view_cells.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::practice::view {

// ---- the chart of a station drill ------------------------------------------------------

// One player's bars.
struct DrillSeries {
  std::string name;
  Rgb colour;
  std::vector<std::optional<double>> values;  // one per station
};
// One series per player, colours taken round a palette of four.
std::vector<DrillSeries> practice_item_colour(const StationDrill& run);
// Per station: the player's skill rating (distance challenges) or mean
// points; none where the player has not played.
std::vector<std::optional<double>> practice_drill_map(const StationDrill& run, std::size_t player);
// The label under a station's bars.
std::string chart_station_label(const StationDrill& run, std::size_t station, bool metric);

// The plot of the chart: from `left` to `right`, the baseline at `base`,
// `height` points high.
struct ChartPlot {
  float left = 0.0f, right = 0.0f, base = 0.0f, height = 146.0f;
};
struct Bar {
  float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};
// The bar of player `p` at station `s` for value `v` on a scale of `scale`.
Bar chart_bar(const ChartPlot& plot, std::size_t stations, std::size_t players, std::size_t s, std::size_t p,
              double v, double scale);

// ---- texts ---------------------------------------------------------------------------------

// "7 / 7 paliers réussis — échelle terminée ! en 23 coups".
std::string ladder_summary(const LadderRun& run);
// "Réussites : 5 sur 9 coups (56 %)".
std::string ladder_success_line(const LadderRun& run);
// The colour of segment `i` of the ladder's progress bar.
Rgb ladder_segment_colour(const LadderRun& run, std::size_t i);

// While the series runs: "Au tour de …" and "Balles restantes …".
std::pair<std::string, std::string> long_drive_lines(const LongDriveRun& run, const Settings& settings);
// "Record local : Léa — 287 m", none with an empty board.
std::optional<std::string> long_drive_record_line(const ChallengeStore& store, const Settings& settings);
// One verdict per player of the round.
std::vector<TextLine> op36_verdicts(const Op36Run& run, const ChallengeStore& store, const Settings& settings);
// "Aucun coup mesuré.", "Carry enregistrés dans le profil de …." or nothing.
std::optional<TextLine> bag_message(const BagRun& run);

// ---- drawing ---------------------------------------------------------------------------------

void ladder_progress_bar(const LadderRun& run);
void long_drive_panel(const LongDriveRun& run, const Settings& settings);
// The grid "op36_card" and the objective under it.
void op36_card(const Op36Run& run, const Settings& settings);

// The results window's content for the drill.
void drill_results_ui(const ActiveDrill& drill, const Settings& settings, const ChallengeStore& store);

}  // namespace quorvane::practice::view
