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

enum class Face { Current, Bold, Italic, Mono };

Face face_of(const LineStyle& style) {
  if (style.mono) return Face::Mono;
  if (style.italic) return Face::Italic;
  return style.bold ? Face::Bold : Face::Current;
}

// The face's family when the theme installed it, else the current font.
ImFont* face_font(Face face) {
  ImFont* font = nullptr;
  switch (face) {
    case Face::Bold: font = menu::theme::bold_family(); break;
    case Face::Italic: font = menu::theme::italic_family(); break;
    case Face::Mono: font = menu::theme::mono_family(); break;
    case Face::Current: break;
  }
  return font ? font : ImGui::GetFont();
}

// Text of `size` points (0: the current size), in a face or the current
// font, for the scope's lifetime.
class FontScope {
 public:
  FontScope(Face face, float size) {
    const float target = size > 0.0f ? size : ImGui::GetFontSize();
    const bool other = face != Face::Current;
    if (other) ImGui::PushFont(face_font(face));
    pushed_ = other;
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
  FontScope font(cell.strong ? Face::Bold : Face::Current, cell.small ? small_scale * ImGui::GetFontSize() : 0.0f);
  const std::optional<Rgb> colour =
      cell.colour ? cell.colour : (cell.strong ? std::optional<Rgb>(strong_white) : std::nullopt);
  if (colour) ImGui::PushStyleColor(ImGuiCol_Text, colour_vec(*colour));
  else if (cell.small) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(cell.text.data(), cell.text.data() + cell.text.size());
  if (colour || cell.small) ImGui::PopStyleColor();
}

ImU32 colour_u32(Rgb c, std::uint8_t alpha) { return IM_COL32(c.r, c.g, c.b, alpha); }

void line(std::string_view text, const LineStyle& style) {
  FontScope font(face_of(style), style.size);
  const bool coloured = style.colour || style.muted;
  if (style.colour) ImGui::PushStyleColor(ImGuiCol_Text, colour_vec(*style.colour));
  else if (style.muted) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  if (coloured) ImGui::PopStyleColor();
}

void grid(const char* id, const Rows& rows, bool striped, float width) {
  std::size_t columns = 0;
  for (const Row& r : rows) columns = std::max(columns, r.size());
  if (columns == 0 || columns > 64) return;
  ImGuiTableFlags flags = ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings;
  if (striped) flags |= ImGuiTableFlags_RowBg;
  if (!ImGui::BeginTable(id, static_cast<int>(columns), flags, ImVec2(width, 0.0f))) return;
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
        FontScope font(row[c].strong ? Face::Bold : Face::Current,
                       row[c].small ? small_scale * ImGui::GetFontSize() : 0.0f);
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

void scroll_grid(const char* area_id, const char* id, const Rows& rows, float max_height, float max_width) {
  const ImVec2 size = grid_size(rows);
  const float bar = ImGui::GetStyle().ScrollbarSize;
  const float scrollbar = size.y > max_height ? bar : 0.0f;
  float width = size.x + scrollbar + 4.0f;
  float height = std::min(size.y + 4.0f, max_height);
  // Narrower than the table: it scrolls sideways too, under its last row.
  const bool sideways = max_width > 0.0f && width > max_width;
  if (sideways) {
    width = max_width;
    height = std::min(size.y + 4.0f + bar, max_height);
  }
  // The area is the window's own background, only scrolling.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  // Its own width then, wider than the area: the area scrolls to it.
  if (ImGui::BeginChild(area_id, ImVec2(width, height), false, sideways ? ImGuiWindowFlags_HorizontalScrollbar : 0))
    grid(id, rows, true, sideways ? size.x : 0.0f);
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
    FontScope font(Face::Current, size);
    clicked = ImGui::Button(label);
  }
  if (tooltip && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
  return clicked;
}

}  // namespace quorvane::practice::view
