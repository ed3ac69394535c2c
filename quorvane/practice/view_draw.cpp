#include "quorvane/practice/view_draw.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "quorvane/menu/theme.hpp"

namespace quorvane::practice::view {

namespace {

constexpr Rgb strong_white{255, 255, 255};
constexpr float small_scale = 0.85f;

ImVec4 colour_vec(Rgb c) { return ImGui::ColorConvertU32ToFloat4(colour_u32(c)); }

// The bold family when the theme installed it, else the current font.
ImFont* bold_font() {
  ImFont* bold = menu::theme::bold_family();
  return bold ? bold : ImGui::GetFont();
}

// Text of `size` points (0: the current size), in bold or the current font,
// for the scope's lifetime.
class FontScope {
 public:
  FontScope(bool bold, float size) {
    const float target = size > 0.0f ? size : ImGui::GetFontSize();
    if (bold) ImGui::PushFont(bold_font());
    pushed_ = bold;
    const float base = ImGui::GetFont()->FontSize;
    if (base > 0.0f && target != base) {
      ImGui::SetWindowFontScale(target / base);
      scaled_ = true;
    }
  }
  ~FontScope() {
    if (scaled_) ImGui::SetWindowFontScale(1.0f);
    if (pushed_) ImGui::PopFont();
  }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  bool pushed_ = false;
  bool scaled_ = false;
};

}  // namespace

void cell_text(const Cell& cell) {
  FontScope font(cell.strong, cell.small ? small_scale * ImGui::GetFontSize() : 0.0f);
  const std::optional<Rgb> colour =
      cell.colour ? cell.colour : (cell.strong ? std::optional<Rgb>(strong_white) : std::nullopt);
  if (colour) ImGui::PushStyleColor(ImGuiCol_Text, colour_vec(*colour));
  else if (cell.small) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(cell.text.data(), cell.text.data() + cell.text.size());
  if (colour || cell.small) ImGui::PopStyleColor();
}

ImU32 colour_u32(Rgb c, std::uint8_t alpha) { return IM_COL32(c.r, c.g, c.b, alpha); }

void line(std::string_view text, const LineStyle& style) {
  FontScope font(style.bold, style.size);
  const bool coloured = style.colour || style.muted;
  if (style.colour) ImGui::PushStyleColor(ImGuiCol_Text, colour_vec(*style.colour));
  else if (style.muted) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  if (coloured) ImGui::PopStyleColor();
}

void grid(const char* id, const Rows& rows, bool striped) {
  std::size_t columns = 0;
  for (const Row& r : rows) columns = std::max(columns, r.size());
  if (columns == 0 || columns > 64) return;
  ImGuiTableFlags flags = ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings;
  if (striped) flags |= ImGuiTableFlags_RowBg;
  if (!ImGui::BeginTable(id, static_cast<int>(columns), flags)) return;
  for (const Row& row : rows) {
    ImGui::TableNextRow();
    for (std::size_t c = 0; c < row.size(); ++c) {
      ImGui::TableSetColumnIndex(static_cast<int>(c));
      cell_text(row[c]);
    }
  }
  ImGui::EndTable();
}

ImVec2 grid_size(const Rows& rows) {
  std::vector<float> widths;
  for (const Row& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) {
      float w = 0.0f;
      {
        FontScope font(row[c].strong, row[c].small ? small_scale * ImGui::GetFontSize() : 0.0f);
        w = ImGui::CalcTextSize(row[c].text.c_str()).x;
      }
      if (widths.size() <= c) widths.resize(c + 1, 0.0f);
      widths[c] = std::max(widths[c], w);
    }
  const ImGuiStyle& style = ImGui::GetStyle();
  float total = 0.0f;
  for (float w : widths) total += w + 2.0f * style.CellPadding.x + 1.0f;
  const float row_h = ImGui::GetTextLineHeight() + 2.0f * style.CellPadding.y;
  return ImVec2(total, static_cast<float>(rows.size()) * row_h);
}

void scroll_grid(const char* area_id, const char* id, const Rows& rows, float max_height) {
  const ImVec2 size = grid_size(rows);
  const float scrollbar = size.y > max_height ? ImGui::GetStyle().ScrollbarSize : 0.0f;
  // The area is the window's own background, only scrolling.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  if (ImGui::BeginChild(area_id, ImVec2(size.x + scrollbar + 4.0f, std::min(size.y + 4.0f, max_height)), false))
    grid(id, rows);
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

bool distance_editor(const char* id, double& metres, bool yards, int lo, int hi) {
  const double u = yards ? 0.9144 : 1.0;
  int shown = static_cast<int>(std::lround(metres / u));
  ImGui::SetNextItemWidth(110.0f);
  const char* format = yards ? "%d yd" : "%d m";
  if (!ImGui::DragInt(id, &shown, 1.0f, lo, hi, format, ImGuiSliderFlags_AlwaysClamp)) return false;
  metres = static_cast<double>(shown) * u;
  return true;
}

bool button(const char* label, const char* tooltip, float size) {
  bool clicked = false;
  {
    FontScope font(false, size);
    clicked = ImGui::Button(label);
  }
  if (tooltip && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
  return clicked;
}

}  // namespace quorvane::practice::view
