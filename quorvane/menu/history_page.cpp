/*
 * Draws the saved-rounds page anew at each call, and builds the texts it shows. saved_rounds_page
 * loads the history, then lays out the title row, index estimates and ghost line, and walks the
 * sorted list from history_cards, handing entries to round_card or damaged_card, which share
 * framed_card for their look. What lasts between frames sits with the caller: the open card and
 * export status in History, the chosen ghost in GhostChoice. The text builders and toggle_card
 * make no ImGui calls.
 */
#include "quorvane/menu/history_page.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "common/format.hpp"
#include "common/utf8.hpp"
#include "quorvane/history/csv.hpp"
#include "quorvane/history/stats.hpp"
#include "quorvane/menu/system.hpp"
#include "quorvane/menu/theme.hpp"
#include "quorvane/menu/widgets.hpp"

namespace quorvane::menu {

namespace {

constexpr theme::Color grey = theme::opaque(theme::muted);
constexpr theme::Rgb ghost_blue{190, 225, 255};
constexpr double metres_per_yard = 0.9144;

// Yards come from dividing by 0.9144: 230 m gives 251.5, shown as 252 yd.
std::string distance(double metres, bool metric) {
  return metric ? common::format("{:.0} m", metres) : common::format("{:.0} yd", metres / metres_per_yard);
}

// The card frame: open cards in green with a gold border.
struct CardLook {
  theme::Color fill, border;
};
CardLook card_look(bool open) {
  return open ? CardLook{{8, 45, 26, 89}, {169, 135, 55, 179}} : CardLook{{8, 10, 10, 10}, {26, 30, 29, 30}};
}

// A path around the rectangle with its own radius per corner (top-left,
// top-right, bottom-right, bottom-left).
void corner_path(ImDrawList* list, ImVec2 a, ImVec2 b, float tl, float tr, float br, float bl) {
  // PathArcToFast counts angles in twelfths of a circle, with 0 to the right and 3 downwards, so 6
  // to 9 runs from the left side to the top. The four arcs go clockwise, and the path joins their
  // ends with the straight edges.
  list->PathArcToFast(ImVec2(a.x + tl, a.y + tl), tl, 6, 9);
  list->PathArcToFast(ImVec2(b.x - tr, a.y + tr), tr, 9, 12);
  list->PathArcToFast(ImVec2(b.x - br, b.y - br), br, 0, 3);
  list->PathArcToFast(ImVec2(a.x + bl, b.y - bl), bl, 3, 6);
}

// The content laid out 10 px inside a card as wide as the row, the frame
// drawn behind it once its height is known.
void framed_card(bool open, const std::function<void()>& content) {
  const CardLook look = card_look(open);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  // The frame's height is known only after the content is laid out, yet the frame must lie behind
  // it. Content therefore goes to channel 1 and the frame to channel 0, which the merge draws
  // first. Splits of one draw list do not nest, so the content must not split this list itself.
  list->ChannelsSplit(2);
  list->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(ImVec2(start.x + 10, start.y + 10));
  // The wrap position is local to the window and the cursor already stands 10 px in, so taking off
  // 20 leaves 10 px free on the right.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width - 20);
  ImGui::BeginGroup();
  content();
  ImGui::EndGroup();
  ImGui::PopTextWrapPos();
  // EndGroup makes the whole content the last item, so its bottom edge is the content's. This has
  // to be read before another item is submitted.
  const ImVec2 end(start.x + width, ImGui::GetItemRectMax().y + 10);
  list->ChannelsSetCurrent(0);
  corner_path(list, start, end, 14, 14, 8, 8);
  list->PathFillConvex(theme::pm(look.fill));
  // Filling clears the path, so the outline has to be built again for the border.
  corner_path(list, start, end, 14, 14, 8, 8);
  list->PathStroke(theme::pm(look.border), ImDrawFlags_Closed, 1.0f);
  list->ChannelsMerge();
  // Moving the cursor does not by itself extend the window's content. The zero-height item
  // registers the card's full width and bottom, and the next card follows after the usual item
  // spacing.
  ImGui::SetCursorScreenPos(ImVec2(start.x, end.y));
  ImGui::Dummy(ImVec2(width, 0));
}

void muted_text(std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, theme::pm_vec(grey));
  ImGui::TextUnformatted(std::string(text).c_str());
  ImGui::PopStyleColor();
}

void round_card(History& history, std::size_t index, const Settings& settings, GhostChoice& ghost) {
  const SavedRound& saved = history.rounds[index];
  const RoundRecord& round = saved.record;
  // open_card holds one index into `rounds`, so opening a card closes the one that was open. The
  // value is read before the click below is handled, so the clicked card changes its look on the
  // next frame.
  const bool open = history.open_card == index;
  ImGui::PushID(static_cast<int>(index));
  framed_card(open, [&] {
    // The group gives the header a single rectangle, which serves as the click area.
    ImGui::BeginGroup();
    muted_text(round.date);
    ImGui::SameLine();
    theme::label(theme::bold_text_sized(round.course, 18));
    ImGui::SameLine();
    muted_text(ballflight::format_title(round.format));
    ImGui::TextWrapped("%s", players_summary(round).c_str());
    ImGui::EndGroup();
    const ImVec2 min = ImGui::GetItemRectMin();
    // The click area runs to the card's inner right edge, not just to the end of the text. It
    // stops at the header's bottom, which keeps the ghost buttons below it out of the toggle.
    const ImVec2 max(min.x + ImGui::GetContentRegionAvail().x - 10, ImGui::GetItemRectMax().y);
    if (theme::interact(theme::id_of("round", index), min, max).clicked) toggle_card(history, index);
    if (!open) return;
    for (std::size_t i = 0; i < round.players.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      ImGui::TextUnformatted(player_line(round.players[i], settings.metric).c_str());
      ImGui::SameLine();
      // A ghost is known by its file's path and the player's position in that round, so two
      // players of the same name stay distinct.
      const bool chosen = ghost.path == saved.path && ghost.player == i;
      ImGui::BeginDisabled(chosen);
      if (ImGui::Button("Jouer contre ce fantôme")) {
        ghost.path = saved.path;
        ghost.player = i;
      }
      ImGui::EndDisabled();
      // A disabled item does not count as hovered by default; the flag keeps the tooltip on the
      // button of the ghost already chosen.
      if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::SetTooltip("Sur le même parcours : ses coups apparaissent au fil des vôtres");
      }
      ImGui::PopID();
    }
  });
  ImGui::PopID();
}

void damaged_card(const DamagedRound& damaged, std::size_t index) {
  ImGui::PushID(static_cast<int>(index));
  // Damaged files and rounds are both numbered from 0, so the extra ID level keeps a damaged card
  // apart from the round card of the same index.
  ImGui::PushID("damaged");
  framed_card(false, [&] {
    theme::label(theme::bold_text_sized(common::decode_utf8_lossy(damaged.path.filename().string()), 18));
    ImGui::PushStyleColor(ImGuiCol_Text, theme::pm_vec(theme::opaque(theme::error)));
    ImGui::TextWrapped("Partie endommagée : %s", damaged.error.c_str());
    ImGui::PopStyleColor();
  });
  ImGui::PopID();
  ImGui::PopID();
}

}  // namespace

std::vector<HistoryCard> history_cards(const History& history) {
  std::vector<HistoryCard> all;
  for (std::size_t i = 0; i < history.rounds.size(); ++i) all.push_back({false, i});
  for (std::size_t i = 0; i < history.damaged.size(); ++i) all.push_back({true, i});
  const auto path = [&](const HistoryCard& c) -> const std::filesystem::path& {
    return c.damaged ? history.damaged[c.index].path : history.rounds[c.index].path;
  };
  // The operands are swapped to sort in descending order: with dated names, 2026-03-14 comes
  // before 2026-02-01.
  std::stable_sort(all.begin(), all.end(), [&](const HistoryCard& a, const HistoryCard& b) { return path(b) < path(a); });
  // The cut comes after the sort, so the oldest entries are dropped, and damaged files count
  // towards the limit.
  if (all.size() > max_round_cards) all.resize(max_round_cards);
  return all;
}

std::string players_summary(const RoundRecord& round) {
  std::string out;
  for (const std::string& label : player_result_labels(round.players)) {
    if (!out.empty()) out += "   ·   ";
    out += label;
  }
  return out;
}

std::string player_line(const PlayerRecord& p, bool metric) {
  const PlayerStats& s = p.stats;
  std::string line = common::format("{} : fairways {}/{} · greens en régulation {}/{} · putts {} · pénalités {}", p.name,
                                    s.fairways_hit, s.fairway_chances, s.gir, s.holes, s.putts, s.penalties);
  // An average of 0 means there is no drive to report, and the line then ends at the penalties.
  if (s.drive_avg > 0.0) {
    line += " · drive moyen " + distance(s.drive_avg, metric) + " (max " + distance(s.drive_max, metric) + ")";
  }
  return line;
}

std::vector<std::string> index_texts(const std::vector<SavedRound>& rounds) {
  // The set keeps one entry per name however many rounds it appears in, and gives the name order
  // of the result.
  std::set<std::string> names;
  for (const SavedRound& r : rounds) {
    for (const PlayerRecord& p : r.record.players) names.insert(p.name);
  }
  std::vector<std::string> out;
  for (const std::string& name : names) {
    if (auto e = index_estimate(rounds, name)) {
      out.push_back(common::format("{} : index estimé {:.1} ({} tours)", name, e->mean, e->count));
    }
  }
  return out;
}

std::string ghost_text(const std::vector<SavedRound>& rounds, const GhostChoice& ghost) {
  if (!ghost.path) return {};
  for (const SavedRound& r : rounds) {
    if (r.path != *ghost.path) continue;
    // The file is still there but has no such player: leave the loop and fall back to the path, as
    // for a round that is gone.
    if (ghost.player >= r.record.players.size()) break;
    return "Fantôme : " + r.record.players[ghost.player].name + " — " + r.record.course + " — " + r.record.date;
  }
  return "Fantôme : " + common::decode_utf8_lossy(ghost.path->string());
}

void toggle_card(History& history, std::size_t index) {
  // With card 3 open, a click on 3 leaves none open, while a click on 5 opens 5 in its place.
  const bool was_open = history.open_card == index;
  history.open_card = was_open ? std::nullopt : std::optional<std::size_t>(index);
}

std::string export_message(const std::expected<std::filesystem::path, std::string>& result) {
  if (result) return "Exporté dans " + common::decode_utf8_lossy(result->string());
  return "Export impossible : " + result.error();
}

void saved_rounds_page(History& history, const Settings& settings, GhostChoice& ghost) {
  // Loading has to come first, since the emptiness test and the rest of the page read its result.
  ensure_loaded(history);
  if (history.rounds.empty() && history.damaged.empty()) {
    section_title("Parties enregistrées");
    ImGui::TextWrapped(
        "Aucune partie terminée pour l'instant. Les cartes de score, statistiques et fantômes apparaîtront ici.");
    return;
  }
  // The title and the export button share one row.
  ImGui::Dummy(ImVec2(1, 10 - ImGui::GetStyle().ItemSpacing.y));
  ImGui::AlignTextToFramePadding();
  // The count covers readable rounds; damaged files get cards but are not counted.
  theme::label(theme::bold_text(common::format("Parties enregistrées ({})", history.rounds.size()), 14,
                                theme::opaque(theme::gold), 1.6f));
  ImGui::SameLine(0, 16);
  // The message is stored in the history because the click lasts a single frame and the text must
  // stay on screen.
  if (ImGui::Button("Exporter en CSV")) history.status = export_message(export_csv(history.rounds));
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("parties.csv et coups.csv, lisibles dans un tableur");
  if (history.status) hint(*history.status);

  const std::vector<std::string> estimates = index_texts(history.rounds);
  if (!estimates.empty()) {
    // The right edge is expressed in window coordinates, to compare with GetCursorPosX below.
    const float right = ImGui::GetContentRegionAvail().x + ImGui::GetCursorPosX();
    ImGui::PushStyleColor(ImGuiCol_Text, theme::pm_vec(theme::opaque(theme::green)));
    for (std::size_t i = 0; i < estimates.size(); ++i) {
      const float w = ImGui::CalcTextSize(estimates[i].c_str()).x;
      if (i > 0) {
        ImGui::SameLine(0, 12);
        // The estimate is first placed on the current line, then moved to a new one if it would
        // cross the edge: at x 420 with a width of 200, it ends at 620 and wraps when the edge is
        // at 600.
        if (ImGui::GetCursorPosX() + w > right) ImGui::NewLine();
      }
      ImGui::TextUnformatted(estimates[i].c_str());
    }
    ImGui::PopStyleColor();
  }
  if (ghost.path) {
    ImGui::PushStyleColor(ImGuiCol_Text, theme::pm_vec(theme::opaque(ghost_blue)));
    ImGui::TextUnformatted(ghost_text(history.rounds, ghost).c_str());
    ImGui::PopStyleColor();
    ImGui::SameLine();
    if (ImGui::Button("Retirer")) ghost = GhostChoice{};
  }
  ImGui::Dummy(ImVec2(1, 6));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 4));
  // The list holds indices into `history`, so the loop must not add or remove rounds; a click
  // changes just the open card or the ghost.
  for (const HistoryCard& card : history_cards(history)) {
    if (card.damaged) damaged_card(history.damaged[card.index], card.index);
    else round_card(history, card.index, settings, ghost);
  }
  ImGui::PopStyleVar();
}

void history_content(MenuParams& p, MenuRequest& /*request*/) { saved_rounds_page(p.history, p.settings, p.ghost); }

}  // namespace quorvane::menu
