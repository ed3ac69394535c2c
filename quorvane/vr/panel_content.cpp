/*
 * Builds the panel's text and tables from the round, the shot state and the settings. Helpers that
 * return strings, rows or ranges hold the choices, and `vr_panel_content` lays their results out
 * with ImGui: the welcome text without a round, otherwise a header followed by the scorecard, the
 * shot's tiles or the ready text. The drawing functions need a current ImGui window, and the two
 * that fill tables need a grid opened by `begin_grid`.
 */
#include "quorvane/vr/panel_content.hpp"

#include <imgui.h>

#include <algorithm>

#include "common/format.hpp"
#include "openconnect/club_code.hpp"
#include "quorvane/settings/units.hpp"
#include "quorvane/ui/toasts.hpp"
#include "quorvane/vr/tile_cell.hpp"

namespace quorvane::vr {

namespace {

constexpr ui::Rgba text_colour{235, 235, 235, 255};
constexpr ui::Rgba dim_colour{170, 170, 170, 255};
constexpr ui::Rgba help_colour{185, 185, 185, 255};
// Text whose size the panel does not fix (scorecard cells and totals).
constexpr float plain_size = 17.0f;

std::string club_text(std::uint8_t club) {
  auto code = openconnect::ClubCode::from_index(club);
  // A code without a known club gives an empty string, so the lines built from it still come out,
  // with a gap.
  return code ? std::string(code->text()) : std::string();
}

using panel::strong_text;

void space(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

// A grid: columns with the given spacing between cells.
bool begin_grid(const char* id, int columns, float column_spacing, float row_spacing) {
  // ImGui applies cell padding on both sides, so half the spacing goes to each: 26 points between
  // columns is 13 per cell side.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(column_spacing * 0.5f, row_spacing * 0.5f));
  bool open = ImGui::BeginTable(id, columns, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings);
  // `end_grid` is called only for an open table, so a table that did not open must drop its style
  // here to keep the stack balanced.
  if (!open) ImGui::PopStyleVar();
  return open;
}

void end_grid() {
  ImGui::EndTable();
  ImGui::PopStyleVar();
}

void cell_text(std::string_view text) {
  ImGui::TableNextColumn();
  ui::sized_text(text, plain_size);
}

}  // namespace

PanelMode next_panel_mode(PanelMode mode) {
  switch (mode) {
    case PanelMode::Shot: return PanelMode::Card;
    case PanelMode::Card: return PanelMode::Hidden;
    case PanelMode::Hidden: break;
  }
  // Reached from `Hidden`, which closes the cycle, and also by a value outside the enumeration.
  return PanelMode::Shot;
}

std::string_view vr_control_help_text(bool simulated) {
  if (simulated)
    return "Clic droit : tourner la tête · molette : avancer · F10 : poses types\n"
           "Clic gauche : viser · Q/E : club · Espace : tir · F4 : panneau\n"
           "F8 : aller voir (curseur) · F9 : revenir à la balle · F6 : recentrer";
  return "Gâchette droite : viser · stick droit : club · B : panneau · X : tir de test\n"
         "Gâchette gauche : aller voir · A : revenir à la balle\n"
         "Y : recentrer · Y maintenu 1 s : calibrer (manette droite posée sur la balle, vers la cible)";
}

std::string panel_title(const RoundRes& round, const Mode* mode, const Settings& settings) {
  // Range mode returns before the hole is looked up, so its title does not depend on the round's
  // hole data.
  if (mode && mode->range()) return "Practice";
  const HoleSetup& hole = round.holes.at(round.hole);
  CurrentBall ball = current_ball(round);
  return common::format("Trou {} — par {} — drapeau à {}", hole.number, hole.par,
                        long_dist_text(settings, horizontal_distance(ball.pos, hole.pin)));
}

std::optional<std::string> panel_player_line(const RoundRes& round, const Aim* aim) {
  if (round.over) return std::nullopt;
  CurrentBall ball = current_ball(round);
  // `strokes` counts those already played, so the line shows the coming one: 2 strokes played
  // reads "coup 3".
  return common::format("{} — coup {} — {} — {}", round.players.at(round.player).name, ball.strokes + 1,
                        aim ? club_text(aim->club) : std::string(), lie_name_fr(ball.lie));
}

std::optional<std::string> panel_sensor_line(const Oc* oc) {
  if (!oc) return std::nullopt;
  // An error hides the device name and the shot count, even when a device is known.
  if (oc->last_error) return "Capteur : " + *oc->last_error;
  if (!oc->device) return std::string("Capteur : en attente d'Open Connect");
  return common::format("Capteur : {} ({} tirs)", *oc->device, oc->shots);
}

std::string panel_shot_line(const ShotInfo& shot) {
  return common::format("{} {} : {}", shot.player, club_text(shot.club),
                        shot.label.empty() ? std::string("en vol…") : shot.label);
}

const ShotInfo* panel_shot(const ShotState& shot) {
  // A shot in flight takes precedence over the last finished one. The pointer refers into `shot`
  // and is valid only while that state is unchanged.
  if (shot.flight) return &shot.flight->shot;
  return shot.last ? &*shot.last : nullptr;
}

std::vector<std::pair<std::size_t, std::size_t>> scorecard_cards(std::size_t holes) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  // Splits the holes into half-open ranges of nine: 18 holes give (0, 9) and (9, 18), 12 give (0,
  // 9) and (9, 12), and 0 gives none.
  for (std::size_t start = 0; start < holes; start += 9) out.emplace_back(start, std::min(start + 9, holes));
  return out;
}

std::vector<std::vector<PanelTile>> panel_tile_rows(const ShotInfo& shot, const Settings& settings) {
  std::vector<std::vector<PanelTile>> rows;
  for (HudTile kind : settings.tiles) {
    auto value = ui::tile_value(kind, shot, settings);
    if (!value) continue;
    // A new row starts only when a tile is ready for it, so there are no empty rows, and tiles
    // without a value leave no gap: 6 tiles with one missing make rows of 4 and 1.
    if (rows.empty() || rows.back().size() == 4) rows.emplace_back();
    rows.back().push_back({kind, std::move(*value)});
  }
  return rows;
}

void vr_control_help(bool simulated) { ui::sized_text(vr_control_help_text(simulated), 15.0f, help_colour); }

// Fills one open grid, which must have `last - first + 1` columns, the extra one for the row
// labels. Lists shorter than the range are tolerated: a missing number or par shows as 0, a
// missing score as a dot.
void vr_scorecard_card(const Scorecard& card, std::size_t first, std::size_t last) {
  cell_text("trou");
  for (std::size_t h = first; h < last; ++h) cell_text(std::to_string(h < card.numbers.size() ? card.numbers[h] : 0));
  ImGui::TableNextRow();
  cell_text("par");
  for (std::size_t h = first; h < last; ++h) cell_text(std::to_string(h < card.pars.size() ? card.pars[h] : 0));
  for (const ScoreRow& row : card.rows) {
    ImGui::TableNextRow();
    cell_text(row.label);
    for (std::size_t h = first; h < last; ++h)
      cell_text(h < row.cells.size() && row.cells[h] ? *row.cells[h] : std::string("·"));
  }
}

void vr_tiles_grid(const Settings& settings, const ShotInfo& shot) {
  for (const auto& row : panel_tile_rows(shot, settings)) {
    ImGui::TableNextRow();
    for (const PanelTile& tile : row) {
      ImGui::TableNextColumn();
      ImGui::BeginGroup();
      panel::tile_cell(tile.kind, tile.value);
      ImGui::EndGroup();
    }
  }
}

void vr_panel_content(const PanelView& v) {
  bool simulated = v.vr_mode == VrMode::Sim;
  // This colour is pushed before the split on `round`, so both the early return and the end of the
  // function have to pop it.
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imvec4(text_colour));
  if (!v.round) {
    strong_text(panel_welcome_title, 30.0f);
    space(8.0f);
    ui::sized_text(panel_welcome_text, 17.0f);
    space(12.0f);
    vr_control_help(simulated);
    ImGui::PopStyleColor();
    return;
  }
  const RoundRes& round = *v.round;
  strong_text(panel_title(round, v.mode, *v.settings), 26.0f);
  if (auto line = panel_player_line(round, v.aim)) ui::sized_text(*line, 19.0f);
  if (auto line = panel_sensor_line(v.oc)) ui::sized_text(*line, 15.0f, dim_colour);
  ImGui::Separator();
  if (v.panel == PanelMode::Card) {
    Scorecard card = scorecard_rows(round);
    for (auto [first, last] : scorecard_cards(card.numbers.size())) {
      // The first hole's index keeps the table ids distinct, "vr_card0" and "vr_card9", since
      // ImGui would treat equal ids as the same table.
      std::string id = "vr_card" + std::to_string(first);
      if (begin_grid(id.c_str(), static_cast<int>(last - first) + 1, 10.0f, 4.0f)) {
        vr_scorecard_card(card, first, last);
        end_grid();
      }
      space(6.0f);
    }
    // Totals come after all the cards because they cover the whole round, while each card holds at
    // most nine holes.
    for (const ScoreRow& row : card.rows) ui::sized_text(row.label + " : " + row.total, plain_size);
  } else if (const ShotInfo* shot = panel_shot(*v.shot)) {
    if (begin_grid("vr_tiles", 4, 26.0f, 8.0f)) {
      vr_tiles_grid(*v.settings, *shot);
      end_grid();
    }
    space(6.0f);
    ui::sized_text(panel_shot_line(*shot), 18.0f);
  } else {
    ui::sized_text(panel_ready_text, 20.0f);
    space(10.0f);
    vr_control_help(simulated);
  }
  ImGui::PopStyleColor();
}

}  // namespace quorvane::vr
