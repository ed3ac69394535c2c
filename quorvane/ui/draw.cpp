#include "quorvane/ui/draw.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "quorvane/ui/rows.hpp"
#include "quorvane/ui/toasts.hpp"

namespace quorvane::ui {
namespace {

constexpr Rgba strong_colour{255, 255, 255, 255};
constexpr float tile_width = 96.0f;

void cell_text(const GridCell& cell) {
  if (cell.colour) {
    sized_text(cell.text, 0.0f, Rgba{(*cell.colour)[0], (*cell.colour)[1], (*cell.colour)[2], (*cell.colour)[3]});
  } else if (cell.strong) {
    sized_text(cell.text, 0.0f, strong_colour);
  } else {
    sized_text(cell.text, 0.0f);
  }
}

}  // namespace

float scorecard_table_height(const std::vector<std::vector<GridCell>>& grid, float width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // Every row one line of the window's (scaled) font between its cell
  // padding; a horizontal scroll bar under them only when the columns are
  // wider than the table.
  const float row = ImGui::GetTextLineHeight() + 2.0f * style.CellPadding.y;
  std::vector<float> columns;
  for (const std::vector<GridCell>& r : grid) {
    if (columns.size() < r.size()) columns.resize(r.size(), 0.0f);
    for (std::size_t c = 0; c < r.size(); ++c)
      columns[c] = std::max(columns[c], ImGui::CalcTextSize(r[c].text.c_str()).x);
  }
  float natural = 0.0f;
  for (float w : columns) natural += w + 2.0f * style.CellPadding.x;
  const float bar = natural > width ? style.ScrollbarSize : 0.0f;
  return static_cast<float>(grid.size()) * row + bar + 1.0f;
}

void tile_widget(const Tile& tile) {
  ImGui::BeginGroup();
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->ChannelsSplit(2);
  list->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(ImVec2(start.x + style.FramePadding.x, start.y + style.FramePadding.y));
  ImGui::BeginGroup();
  ImGui::Dummy(ImVec2(tile_width, 0.0f));
  // The caption in the tiles' muted text colour, the value strong.
  ImGui::PushStyleColor(ImGuiCol_Text, to_imvec4(Rgba{170, 190, 180, 255}));
  hud_value_pair(tile.caption, tile.value);
  ImGui::PopStyleColor();
  ImGui::EndGroup();
  const ImVec2 inner_max = ImGui::GetItemRectMax();
  const ImVec2 max(inner_max.x + style.FramePadding.x, inner_max.y + style.FramePadding.y);
  list->ChannelsSetCurrent(0);
  list->AddRectFilled(start, max, ImGui::GetColorU32(ImGuiCol_Button), style.FrameRounding);
  list->AddRect(start, max, ImGui::GetColorU32(ImGuiCol_Border), style.FrameRounding);
  list->ChannelsMerge();
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(max.x - start.x, max.y - start.y));
  ImGui::EndGroup();
}

float shot_panel(std::span<const Tile> tiles, const std::string& source) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0.0f, io.DisplaySize.y), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
  ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, 0.0f), ImGuiCond_Always);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyle().Colors[ImGuiCol_ChildBg]);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  if (ImGui::Begin("shot", nullptr, flags | ImGuiWindowFlags_AlwaysAutoResize)) {
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    bool first = true;
    auto place = [&](float width) {
      if (!first) {
        ImGui::SameLine();
        if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
      }
      first = false;
    };
    const float tile_full = tile_width + 2.0f * ImGui::GetStyle().FramePadding.x;
    for (const Tile& tile : tiles) {
      place(tile_full);
      tile_widget(tile);
    }
    place(ImGui::CalcTextSize(source.c_str()).x + spacing);
    sized_text(source, 0.0f, Rgba{170, 190, 180, 255});
  }
  const float top = ImGui::GetWindowPos().y;
  ImGui::End();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  return top;
}

bool scorecard_window(const ScorecardView& view) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  // On a screen narrower than the card, the whole card is drawn smaller
  // (text and columns) rather than cut at the edges.
  const float scale = scorecard_scale(io.DisplaySize.x);
  const float width = scorecard_min_width * scale;
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(1.0e6f, std::max(io.DisplaySize.y - 20.0f, 100.0f)));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings;
  bool back = false;
  // The id after "###" keeps one window while the title changes at the end.
  const std::string title = view.title + "###scorecard";
  // Opaque: on a smaller screen it lies over the corner panels, whose lines
  // would show through between its own.
  ImVec4 body = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
  body.w = 1.0f;
  ImGui::PushStyleColor(ImGuiCol_WindowBg, body);
  const bool open = ImGui::Begin(title.c_str(), nullptr, flags);
  ImGui::PopStyleColor();
  if (open) {
    // A whole number of points for the text, so that its lines add up to a
    // whole height: the window's fitted size is rounded down, and a fraction
    // of a point short would give it a scroll bar for nothing.
    const float base = ImGui::GetFont()->FontSize;
    ImGui::SetWindowFontScale(base > 0.0f && scale < 1.0f ? std::max(std::floor(base * scale), 1.0f) / base : scale);
    const std::size_t columns = view.grid.empty() ? 0 : view.grid.front().size();
    if (columns > 0 && columns <= 64) {
      const ImGuiTableFlags tflags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollX |
                                     ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings;
      const float table_width = width - 2.0f * ImGui::GetStyle().WindowPadding.x;
      if (ImGui::BeginTable("score", static_cast<int>(columns), tflags,
                            ImVec2(table_width, scorecard_table_height(view.grid, table_width)))) {
        for (const std::vector<GridCell>& row : view.grid) {
          ImGui::TableNextRow();
          for (std::size_t c = 0; c < row.size() && c < columns; ++c) {
            ImGui::TableSetColumnIndex(static_cast<int>(c));
            cell_text(row[c]);
          }
        }
        ImGui::EndTable();
      }
    }
    for (const std::string& line : view.standings) sized_text(line, 0.0f);
    if (view.has_record) {
      ImGui::Separator();
      for (const std::string& line : view.stats) sized_text(line, 0.0f);
    }
    if (view.footer == ScorecardFooter::BackToMenu) {
      back = ImGui::Button(view.footer_text.c_str());
    } else {
      sized_text(view.footer_text, 0.0f);
    }
  }
  ImGui::End();
  return back;
}

}  // namespace quorvane::ui
