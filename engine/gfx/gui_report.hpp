#pragma once
// What the GUI put on screen, for checks that read a layout from the game
// itself rather than from its pictures: the rectangles of the windows of a
// frame, and of the boxes that drawing code marks inside them (a painted
// footer line, a button drawn by hand, one short message), in window
// pixels. With `GuiReport::enabled` the render plugin (and the headless GUI
// plugin) logs one line per layout that differs from the last one logged
// and has held for two frames, so a window's first, not yet sized frame
// is left out.

#include <imgui.h>

#include <glm/vec2.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/gui.hpp"

namespace engine {

class Log;

struct GuiReportEntry {
  std::string name;  // a window's id (the part after "###" when there is one), or a box's name
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  bool box = false;        // marked by drawing code, not a window
  bool scrolls = false;    // a scroll bar is shown
  bool overflows = false;  // the window's contents reach past what it shows
  friend bool operator==(const GuiReportEntry&, const GuiReportEntry&) = default;
};

struct GuiReportFrame {
  glm::vec2 screen{0.0f};  // the window's size, pixels
  std::vector<GuiReportEntry> entries;
  friend bool operator==(const GuiReportFrame&, const GuiReportFrame&) = default;
};

// Resource. Off unless the application turns it on.
struct GuiReport {
  bool enabled = false;
  std::vector<GuiReportEntry> marks;  // the boxes marked during the frame being built (points)
  std::string previous;               // the line of the frame before
  std::string logged;                 // the last line logged
};

// Marks a box (screen points of the current GUI frame) under `name`. Does
// nothing unless the report of the current context is on, so drawing code
// calls it freely.
void gui_mark_box(std::string_view name, ImVec2 min, ImVec2 max);

// Before the frame's NewFrame: the report's marks start empty and the
// current context's marks go to `report` (none when it is off).
void gui_report_begin(GuiReport* report);

// After the toolkit's Render: the top-level windows shown in this frame
// (neither popups nor tooltips) in drawing order, then the marked boxes,
// in window pixels (the zoom's area and factor undone).
GuiReportFrame gui_report_frame(const GuiReport& report, const GuiZoom& zoom, glm::vec2 window);

// "interface 960x540 : partie@10,10,330,170 ; Carte@...+barre ; #toasts/0@..."
// (whole pixels; a box's name starts with '#', "+barre" tells a scroll bar,
// "+coupé" contents past the window's edge).
std::string gui_report_line(const GuiReportFrame& frame);

// After Render: logs the frame's line when it differs from the last one
// logged and equals the frame before's.
void gui_report_end(GuiReport& report, const GuiZoom& zoom, glm::vec2 window, const Log* log);

}  // namespace engine
