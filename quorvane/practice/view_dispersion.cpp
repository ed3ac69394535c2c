#include "quorvane/practice/view_dispersion.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/format.hpp"
#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/view_draw.hpp"

namespace quorvane::practice::view {

PlotExtents plot_extents(std::span<const DispersionPoint> points) {
  if (points.empty()) return {};
  double far = 0.0, wide = 0.0, near = points.front().y;
  for (const auto& p : points) {
    far = std::max(far, p.y);
    wide = std::max(wide, std::abs(p.x));
    near = std::min(near, p.y);
  }
  PlotExtents e;
  e.top = std::max(far, 40.0) * 1.08;
  e.half = std::max(wide, 15.0) * 1.15;
  // A group far down the range is shown close up rather than from the tee.
  e.bottom = near > 0.5 * e.top ? std::max(near - 0.4 * std::max(e.top - near, 20.0), 0.0) : 0.0;
  return e;
}

double distance_step(const PlotExtents& e, double unit) {
  for (double s : {5.0, 10.0, 25.0, 50.0})
    if ((e.top - e.bottom) / (s * unit) <= 8.0) return s;
  return 100.0;
}

double lateral_step(const PlotExtents& e, double unit) {
  for (double t : {5.0, 10.0, 20.0})
    if (e.half / (t * unit) <= 4.0) return t;
  return 50.0;
}

std::optional<Spread> club_spread(std::span<const std::array<double, 2>> points) {
  if (points.size() < 3) return std::nullopt;
  const double n = static_cast<double>(points.size());
  double mx = 0.0, my = 0.0;
  for (const auto& p : points) mx += p[0], my += p[1];
  mx /= n;
  my /= n;
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (const auto& p : points) {
    sxx += (p[0] - mx) * (p[0] - mx);
    syy += (p[1] - my) * (p[1] - my);
    sxy += (p[0] - mx) * (p[1] - my);
  }
  sxx /= n;
  syy /= n;
  sxy /= n;
  const double half_trace = (sxx + syy) / 2.0;
  const double root = std::sqrt(std::max(sxy * sxy - sxx * syy + half_trace * half_trace, 0.0));
  Spread s;
  s.theta = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
  s.a = std::sqrt(std::max(half_trace + root, 0.0));
  s.b = std::sqrt(std::max(half_trace - root, 0.0));
  return s;
}

std::vector<std::array<double, 2>> spread_outline(std::array<double, 2> centre, const Spread& s) {
  std::vector<std::array<double, 2>> out;
  const double c = std::cos(s.theta), sn = std::sin(s.theta);
  for (int k = 0; k < 48; ++k) {
    const double phi = 2.0 * std::numbers::pi * k / 48.0;
    const double u = s.a * std::cos(phi), v = s.b * std::sin(phi);
    out.push_back({centre[0] + u * c - v * sn, centre[1] + u * sn + v * c});
  }
  return out;
}

namespace {

// The plot's mapping of metres to screen points.
struct Plot {
  float left, right, top_y, bottom_y;
  PlotExtents e;
  double base;  // distance at the bottom line
  float x(double lateral) const {
    const float centre = (left + right) / 2.0f;
    return centre + static_cast<float>(lateral / e.half) * (right - left) / 2.0f;
  }
  float y(double distance) const {
    return bottom_y - static_cast<float>((distance - base) / (e.top - base)) * (bottom_y - top_y);
  }
};

void options_row(PracticeView& view) {
  int measure = view.dispersion_measure == ShotMeasure::Carry ? 0 : 1;
  ImGui::RadioButton("carry", &measure, 0);
  ImGui::SameLine();
  ImGui::RadioButton("total", &measure, 1);
  view.dispersion_measure = measure == 0 ? ShotMeasure::Carry : ShotMeasure::Total;
  ImGui::SameLine();
  ImGui::Checkbox("moyennes et ellipses", &view.show_ellipses);
}

void club_chips(const std::vector<std::string>& clubs, PracticeView& view) {
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  for (std::size_t i = 0; i < clubs.size(); ++i) {
    const std::string& club = clubs[i];
    const auto found = std::find(view.hidden_clubs.begin(), view.hidden_clubs.end(), club);
    const bool visible = found == view.hidden_clubs.end();
    ImGui::PushID(static_cast<int>(i));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(
                                             colour_u32(visible ? club_colour(club) : hidden_grey)));
    if (visible) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    if (ImGui::Button(club.c_str())) {
      if (visible) view.hidden_clubs.push_back(club);
      else view.hidden_clubs.erase(found);
    }
    ImGui::PopStyleColor(visible ? 2 : 1);
    ImGui::PopID();
    // A wrapping row: the next chip goes on this line while it fits.
    if (i + 1 < clubs.size()) {
      const float next = ImGui::CalcTextSize(clubs[i + 1].c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
      if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + next < right) ImGui::SameLine();
    }
  }
}

void paint_plot(ImDrawList* list, ImVec2 min, const std::vector<std::string>& clubs,
                const std::vector<DispersionPoint>& points, const PracticeView& view, bool metric) {
  constexpr float width = 380.0f, height = 330.0f;
  const ImVec2 max(min.x + width, min.y + height);
  list->AddRectFilled(min, max, IM_COL32(34, 70, 38, 255), 4.0f);
  const double u = metric ? 1.0 : 0.9144;
  Plot plot{min.x + 30.0f, max.x - 30.0f, min.y + 12.0f, max.y - 12.0f, plot_extents(points), 0.0};
  const double s = distance_step(plot.e, u) * u;
  plot.base = std::floor(plot.e.bottom / s) * s;
  const ImU32 grid = IM_COL32(255, 255, 255, 50);
  ImFont* font = ImGui::GetFont();
  for (int k = 1;; ++k) {
    const double d = plot.base + k * s;
    if (!(d < plot.e.top)) break;
    const float y = plot.y(d);
    list->AddLine(ImVec2(plot.left, y), ImVec2(plot.right, y), grid, 0.6f);
    const std::string label = common::format("{:.0}", d / u);
    list->AddText(font, 11.0f, ImVec2(min.x + 2.0f, y - 5.5f), IM_COL32(220, 220, 220, 255), label.c_str());
  }
  const double t = lateral_step(plot.e, u) * u;
  for (int k = 1;; ++k) {
    const double l = k * t;
    if (!(l < plot.e.half)) break;
    for (double side : {-l, l})
      list->AddLine(ImVec2(plot.x(side), plot.top_y), ImVec2(plot.x(side), plot.bottom_y), grid, 0.6f);
    const std::string label = common::format("{:.0}", l / u);
    const float w = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, label.c_str()).x;
    list->AddText(font, 11.0f, ImVec2(plot.x(l) - w / 2.0f, plot.bottom_y + 2.0f), IM_COL32(200, 200, 200, 255),
                  label.c_str());
  }
  list->AddLine(ImVec2(plot.x(0.0), plot.bottom_y), ImVec2(plot.x(0.0), plot.top_y), IM_COL32(255, 255, 255, 120),
                1.0f);
  for (const auto& p : points)
    list->AddCircleFilled(ImVec2(plot.x(p.x), plot.y(std::max(p.y, plot.base))), 3.5f,
                          colour_u32(club_colour(p.club)));
  if (!view.show_ellipses) return;
  for (const auto& club : clubs) {
    const auto pts = club_points(points, club);
    if (pts.empty()) continue;
    double mx = 0.0, my = 0.0;
    for (const auto& p : pts) mx += p[0], my += p[1];
    mx /= static_cast<double>(pts.size());
    my /= static_cast<double>(pts.size());
    const ImU32 colour = colour_u32(club_colour(club));
    list->AddCircle(ImVec2(plot.x(mx), plot.y(my)), 6.0f, colour, 0, 2.0f);
    if (const auto spread = club_spread(pts)) {
      std::vector<ImVec2> outline;
      for (const auto& q : spread_outline({mx, my}, *spread)) outline.emplace_back(plot.x(q[0]), plot.y(q[1]));
      list->AddPolyline(outline.data(), static_cast<int>(outline.size()), colour, ImDrawFlags_Closed, 1.2f);
    }
  }
}

}  // namespace

void dispersion_ui(const PracticeLog& log, PracticeView& view, const Settings& settings) {
  options_row(view);
  const auto clubs = dispersion_club_list(log.shots);
  if (clubs.empty()) {
    line("Pas encore de coup (hors putts).");
    return;
  }
  club_chips(clubs, view);
  const auto points = dispersion_points(log.shots, view.hidden_clubs, view.dispersion_measure);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("disp_plot", ImVec2(380.0f, 330.0f), ImGuiButtonFlags_None);
  paint_plot(ImGui::GetWindowDrawList(), min, clubs, points, view, settings.metric);
  grid("disp_legend", legend_rows(clubs, points, settings, measure_word(view.dispersion_measure)), false);
}

}  // namespace quorvane::practice::view
