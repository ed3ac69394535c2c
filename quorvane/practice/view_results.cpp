#include "quorvane/practice/view_results.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "common/format.hpp"
#include "quorvane/practice/catalogue.hpp"
#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/scoring.hpp"
#include "quorvane/practice/view_draw.hpp"
#include "quorvane/practice/view_tables.hpp"
#include "quorvane/settings/units.hpp"

namespace quorvane::practice::view {

namespace {

constexpr std::array<Rgb, 4> series_palette{{{255, 205, 80}, {100, 180, 255}, {240, 120, 110}, {140, 220, 140}}};

bool challenges(const StationDrill& run) { return run.mode == StationDrillMode::DistanceChallenges; }

}  // namespace

// ---- the chart ---------------------------------------------------------------------------

std::vector<std::optional<double>> practice_drill_map(const StationDrill& run, std::size_t player) {
  std::vector<std::optional<double>> out;
  for (std::size_t s = 0; s < run.stations.size(); ++s) {
    const auto* tries = s < run.attempts.size() && player < run.attempts[s].size() ? &run.attempts[s][player] : nullptr;
    if (tries == nullptr || tries->empty()) {
      out.emplace_back();
      continue;
    }
    double miss = 0.0, points = 0.0;
    for (const auto& a : *tries) miss += a.miss_m, points += a.points;
    const double n = static_cast<double>(tries->size());
    const DrillStation& st = run.stations[s];
    out.emplace_back(challenges(run) ? shot_rating(miss / n, st.distance_m, st.lie == StationLie::Green) : points / n);
  }
  return out;
}

std::vector<DrillSeries> practice_item_colour(const StationDrill& run) {
  std::vector<DrillSeries> out;
  for (std::size_t p = 0; p < run.players.size(); ++p)
    out.push_back({run.players[p], series_palette[p % series_palette.size()], practice_drill_map(run, p)});
  return out;
}

std::string chart_station_label(const StationDrill& run, std::size_t station, bool metric) {
  const DrillStation& st = run.stations.at(station);
  switch (run.mode) {
    case StationDrillMode::DynamicHoles:
    case StationDrillMode::Sixty: return st.label;
    case StationDrillMode::Builder: return common::format("cible {}", station + 1);
    default: return whole_distance_text(st.distance_m, !metric);
  }
}

Bar chart_bar(const ChartPlot& plot, std::size_t stations, std::size_t players, std::size_t s, std::size_t p,
              double v, double scale) {
  const float slot = (plot.right - plot.left) / static_cast<float>(std::max<std::size_t>(stations, 1));
  const float w = std::max(0.8f * slot / static_cast<float>(std::max<std::size_t>(players, 1)), 2.0f);
  Bar b;
  b.left = plot.left + static_cast<float>(s) * slot + 0.1f * slot + static_cast<float>(p) * w;
  b.right = b.left + w - 1.0f;
  const double share = std::clamp(v / scale, 0.0, 1.0);
  b.top = plot.base - std::max(static_cast<float>(share) * plot.height, 1.0f);
  b.bottom = plot.base;
  return b;
}

// ---- texts ---------------------------------------------------------------------------------

std::string ladder_summary(const LadderRun& run) {
  const std::size_t n = run.levels.size();
  if (run.completed)
    return common::format("{} / {} paliers réussis{} en {} coups", n, n, " — échelle terminée !", run.shots);
  return common::format("{} / {} paliers réussis{} en {} coups", run.best_level, n, "", run.shots);
}

std::string ladder_success_line(const LadderRun& run) {
  std::size_t hits = 0;
  for (const auto& h : run.history) hits += h.success ? 1 : 0;
  const std::size_t shots = run.history.size();
  return common::format("Réussites : {} sur {} coups ({:.0} %)", hits, shots,
                        static_cast<double>(hits) * 100.0 / static_cast<double>(std::max<std::size_t>(shots, 1)));
}

Rgb ladder_segment_colour(const LadderRun& run, std::size_t i) {
  if (run.completed || i < run.level) return good_green;
  if (i == run.level) return turn_gold;
  if (i > run.best_level) return Rgb{70, 70, 70};
  return Rgb{90, 140, 90};  // reached before, then lost
}

std::pair<std::string, std::string> long_drive_lines(const LongDriveRun& run, const Settings& settings) {
  const std::size_t p = std::min(run.player, run.players.empty() ? 0 : run.players.size() - 1);
  const std::string name = run.players.empty() ? std::string() : run.players[p];
  const std::size_t used = p < run.drives.size() ? run.drives[p].size() : 0;
  const std::size_t left = run.setup.balls > used ? run.setup.balls - used : 0;
  std::string clock;
  if (run.timer) {
    const double clamped = std::clamp(*run.timer, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
    const auto secs = static_cast<std::uint32_t>(clamped);
    clock = common::format(" — chrono {}:{:02}", secs / 60, secs % 60);
  } else if (run.setup.timer_s > 0) {
    clock = common::format(" — chrono {}:{:02} (démarre au premier coup)", run.setup.timer_s / 60,
                           run.setup.timer_s % 60);
  }
  return {common::format("Au tour de {}", name),
          common::format("Balles restantes {}/{}{} — grille de {}", left, run.setup.balls, clock,
                         long_dist_text(settings, run.setup.grid_width_m))};
}

std::optional<std::string> long_drive_record_line(const ChallengeStore& store, const Settings& settings) {
  if (store.long_drive.empty()) return std::nullopt;
  const DriveScore& best = store.long_drive.front();
  return common::format("Record local : {} — {}", best.player, long_dist_text(settings, best.total_m));
}

std::vector<TextLine> op36_verdicts(const Op36Run& run, const ChallengeStore& store, const Settings& settings) {
  std::vector<TextLine> out;
  const std::uint64_t n = run.holes;
  for (std::size_t p = 0; p < run.players.size(); ++p) {
    const std::string& name = run.players[p];
    std::uint64_t score = 0, done = 0;
    if (p < run.cards.size())
      for (const auto& h : run.cards[p])
        if (h.done != 0) score += h.strokes, done += 1;
    if (done < n) {
      out.push_back({common::format("{} : tour incomplet, niveau inchangé", name), {}});
    } else if (score <= 4 * n) {
      std::uint64_t level = 0;
      for (const auto& progress : store.op36)
        if (progress.player == name) {
          level = progress.level;
          break;
        }
      out.push_back({common::format("{} : {} — objectif atteint, prochain départ : {}", name, score,
                                    op36_level_text(level, settings.metric)),
                     {.colour = good_green}});
    } else {
      out.push_back({common::format("{} : {} — objectif manqué, on rejoue ce niveau", name, score), {.colour = bad_red}});
    }
  }
  return out;
}

std::optional<TextLine> bag_message(const BagRun& run) {
  if (club_averages(run).empty()) return TextLine{"Aucun coup mesuré.", {}};
  if (run.profile_saved)
    return TextLine{common::format("Carry enregistrés dans le profil de {}.", run.player), {.colour = good_green}};
  return std::nullopt;
}

// ---- drawing ---------------------------------------------------------------------------------

void ladder_progress_bar(const LadderRun& run) {
  const float width = std::clamp(ImGui::GetContentRegionAvail().x, 200.0f, 400.0f);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(width, 16.0f));
  ImDrawList* list = ImGui::GetWindowDrawList();
  const std::size_t n = std::max<std::size_t>(run.levels.size(), 1);
  const float w = width / static_cast<float>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float x0 = min.x + static_cast<float>(i) * w + 1.0f;
    const float x1 = min.x + static_cast<float>(i + 1) * w - 1.0f;
    list->AddRectFilled(ImVec2(x0, min.y), ImVec2(x1, min.y + 16.0f), colour_u32(ladder_segment_colour(run, i)), 2.0f);
  }
}

void long_drive_panel(const LongDriveRun& run, const Settings& settings) {
  if (!run.finished) {
    const auto [turn, balls] = long_drive_lines(run, settings);
    line(turn, {.size = 18.0f, .colour = turn_gold, .bold = true});
    line(balls);
  }
  grid("drives", drive_rows(run, settings));
}

void op36_card(const Op36Run& run, const Settings& settings) {
  grid("op36_card", op36_rows(run, settings));
  line(op36_goal_text(run.holes));
}

namespace {

void paint_chart(const StationDrill& run, double scale, bool metric) {
  const float width = std::clamp(ImGui::GetContentRegionAvail().x, 420.0f, 760.0f);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(width, 184.0f));
  const float x0 = min.x, y0 = min.y, x1 = min.x + width, y1 = min.y + 184.0f;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PushClipRect(ImVec2(x0, y0), ImVec2(x1, y1), true);
  const ChartPlot plot{x0 + 34.0f, x1 - 4.0f, y0 + 150.0f, 146.0f};
  list->AddRectFilled(ImVec2(plot.left, y0 + 4.0f), ImVec2(plot.right, plot.base), IM_COL32(28, 28, 28, 255), 2.0f);
  ImFont* font = ImGui::GetFont();
  const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
  for (int m = 0; m <= 4; ++m) {
    const float y = plot.base - static_cast<float>(m) * 0.25f * plot.height;
    list->AddLine(ImVec2(plot.left, y), ImVec2(plot.right, y), IM_COL32(70, 70, 70, 255), 0.5f);
    const std::string label = common::format("{:.0}", m * 0.25 * scale);
    const ImVec2 size = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, label.c_str());
    list->AddText(font, 11.0f, ImVec2(plot.left - 4.0f - size.x, y - size.y / 2.0f), text, label.c_str());
  }
  const auto series = practice_item_colour(run);
  const std::size_t stations = run.stations.size();
  for (std::size_t p = 0; p < series.size(); ++p)
    for (std::size_t s = 0; s < stations && s < series[p].values.size(); ++s) {
      if (!series[p].values[s]) continue;
      const Bar b = chart_bar(plot, stations, series.size(), s, p, *series[p].values[s], scale);
      list->AddRectFilled(ImVec2(b.left, b.top), ImVec2(b.right, b.bottom), colour_u32(series[p].colour), 1.0f);
    }
  const float slot = (plot.right - plot.left) / static_cast<float>(std::max<std::size_t>(stations, 1));
  for (std::size_t s = 0; s < stations; ++s) {
    if (stations > 15 && s % 2 != 0) continue;  // every other label when they would crowd
    const std::string label = chart_station_label(run, s, metric);
    const ImVec2 size = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, label.c_str());
    list->AddText(font, 11.0f, ImVec2(plot.left + (static_cast<float>(s) + 0.5f) * slot - size.x / 2.0f, plot.base + 3.0f),
                  text, label.c_str());
  }
  float x = plot.left;
  for (const auto& sr : series) {
    list->AddRectFilled(ImVec2(x, y1 - 12.0f), ImVec2(x + 10.0f, y1 - 2.0f), colour_u32(sr.colour), 1.0f);
    const ImVec2 size = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, sr.name.c_str());
    list->AddText(font, 11.0f, ImVec2(x + 14.0f, y1 - 7.0f - size.y / 2.0f), text, sr.name.c_str());
    x += 14.0f + size.x + 14.0f;
  }
  list->PopClipRect();
}

void station_results(const StationDrill& run, const Settings& settings, const ChallengeStore& store) {
  if (challenges(run)) grid("res_rank_d", skill_rows(run, settings));
  else grid("res_rank", ranking_rows(run, store, settings));
  ImGui::Dummy(ImVec2(1.0f, 6.0f));
  scroll_grid("res_stations", "res_st", station_rows(run, settings), 220.0f);
  ImGui::Dummy(ImVec2(1.0f, 6.0f));
  line(challenges(run) ? "Skill par défi" : "Points moyens par station");
  paint_chart(run, challenges(run) ? 1100.0 : 100.0, settings.metric);
}

}  // namespace

void drill_results_ui(const ActiveDrill& drill, const Settings& settings, const ChallengeStore& store) {
  if (const auto* s = std::get_if<StationDrill>(&drill.run)) {
    station_results(*s, settings, store);
  } else if (const auto* l = std::get_if<LadderRun>(&drill.run)) {
    line(ladder_summary(*l), {.size = 18.0f, .bold = true});
    ladder_progress_bar(*l);
    line(ladder_success_line(*l));
    grid("res_ladder", ladder_rows(*l, settings));
  } else if (const auto* d = std::get_if<LongDriveRun>(&drill.run)) {
    long_drive_panel(*d, settings);
    if (auto record = long_drive_record_line(store, settings)) line(*record);
  } else if (const auto* o = std::get_if<Op36Run>(&drill.run)) {
    op36_card(*o, settings);
    for (const TextLine& v : op36_verdicts(*o, store, settings)) line(v);
  } else if (const auto* b = std::get_if<BagRun>(&drill.run)) {
    grid("bag", bag_rows(*b, settings));
    if (auto message = bag_message(*b)) line(*message);
  }
  ImGui::Dummy(ImVec2(1.0f, 6.0f));
  ImGui::Separator();
}

}  // namespace quorvane::practice::view
