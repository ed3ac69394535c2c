/*
 * Turns the ImGui windows of a frame and the boxes marked by drawing code into one text line, and
 * logs that line once the layout has settled. gui_report_begin stores the report in the context's
 * UserData, where gui_mark_box finds it while the frame is built. gui_report_end then collects the
 * rectangles, formats them and compares the text with the two lines kept in the report. All of
 * this works on the current ImGui context, so the same one must be current from begin to end.
 */
#include "engine/gfx/gui_report.hpp"

#include <imgui_internal.h>

#include <cmath>

#include "engine/log.hpp"

namespace engine {

namespace {

// Names go into a line split at " ; " and "@".
std::string clean_name(std::string_view name) {
  // "Score 12###partie" becomes "partie", so a title that changes every frame does not make a new
  // layout.
  if (const auto hashes = name.find("###"); hashes != std::string_view::npos) name = name.substr(hashes + 3);
  std::string out(name);
  for (char& c : out)
    if (c == ';' || c == '@' || c == '\n') c = '_';
  return out;
}

long whole(float v) { return std::lround(v); }

}  // namespace

void gui_mark_box(std::string_view name, ImVec2 min, ImVec2 max) {
  if (!ImGui::GetCurrentContext()) return;
  auto* report = static_cast<GuiReport*>(ImGui::GetIO().UserData);
  if (!report || !report->enabled) return;
  GuiReportEntry e;
  e.name = clean_name(name);
  e.min = glm::vec2(min.x, min.y);
  e.max = glm::vec2(max.x, max.y);
  e.box = true;
  report->marks.push_back(std::move(e));
}

void gui_report_begin(GuiReport* report) {
  if (!ImGui::GetCurrentContext()) return;
  if (report) report->marks.clear();
  // A disabled report is stored as null, which also drops the pointer left by an earlier frame.
  ImGui::GetIO().UserData = report && report->enabled ? report : nullptr;
}

GuiReportFrame gui_report_frame(const GuiReport& report, const GuiZoom& zoom, glm::vec2 window) {
  GuiReportFrame out;
  out.screen = window;
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g) return out;
  // The same way back from points to pixels as the pointer's areas take.
  const bool zoomed = zoom.factor > 0.0f && zoom.factor != 1.0f;
  const float factor = zoomed ? zoom.factor : 1.0f;
  const glm::vec2 platform_scale(g->IO.DisplayFramebufferScale.x / factor, g->IO.DisplayFramebufferScale.y / factor);
  const bool area = zoom.area_size.x >= 1.0f && zoom.area_size.y >= 1.0f;
  glm::vec2 offset(0.0f);
  // With a framebuffer scale of 3 and a factor of 1.5, the platform scale is 2. An area origin of
  // 200 then gives an offset of 100, and a point at 10 lands on 10 × 1.5 + 100 = 115.
  if (area && platform_scale.x > 0.0f && platform_scale.y > 0.0f) offset = zoom.area_origin / platform_scale;
  auto to_pixels = [&](glm::vec2 p) { return p * factor + offset; };
  for (const ImGuiWindow* w : g->Windows) {
    if (!w->Active || w->Hidden) continue;
    if (w->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip)) continue;
    GuiReportEntry e;
    e.name = clean_name(w->Name);
    e.min = to_pixels(glm::vec2(w->Pos.x, w->Pos.y));
    e.max = to_pixels(glm::vec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y));
    e.scrolls = w->ScrollbarX || w->ScrollbarY;
    // Less than a pixel is the fitted size's rounding, nothing hidden.
    e.overflows = w->ScrollMax.x >= 1.0f || w->ScrollMax.y >= 1.0f;
    out.entries.push_back(std::move(e));
  }
  // Copied by value, so the report's own marks stay in points.
  for (GuiReportEntry e : report.marks) {
    e.min = to_pixels(e.min);
    e.max = to_pixels(e.max);
    out.entries.push_back(std::move(e));
  }
  return out;
}

std::string gui_report_line(const GuiReportFrame& frame) {
  std::string line = "interface " + std::to_string(whole(frame.screen.x)) + "x" + std::to_string(whole(frame.screen.y)) + " :";
  bool first = true;
  for (const GuiReportEntry& e : frame.entries) {
    line += first ? " " : " ; ";
    first = false;
    if (e.box) line += "#";
    line += e.name + "@" + std::to_string(whole(e.min.x)) + "," + std::to_string(whole(e.min.y)) + "," +
            std::to_string(whole(e.max.x)) + "," + std::to_string(whole(e.max.y));
    if (e.scrolls) line += "+barre";
    if (e.overflows) line += "+coupé";
  }
  return line;
}

void gui_report_end(GuiReport& report, const GuiZoom& zoom, glm::vec2 window, const Log* log) {
  if (!report.enabled) return;
  // Whole pixels decide whether two frames are the same layout.
  const std::string line = gui_report_line(gui_report_frame(report, zoom, window));
  // For the lines A, B, B, B, only the third frame logs B: the second differs from its predecessor
  // and the fourth equals `logged`. The first frame is never held, as `previous` starts empty and
  // a line does not.
  const bool held = line == report.previous;
  report.previous = line;
  report.marks.clear();
  if (!held || line == report.logged) return;
  report.logged = line;
  if (log) log->info(line);
}

}  // namespace engine
