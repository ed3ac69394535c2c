/*
 * Reads the rectangles of windows ImGui knows and computes places that keep clear of them. Names
 * become boxes first, and names not on screen drop out; the placing functions are then plain
 * arithmetic on boxes and keep no state. Touching edges count as clear, so a window exactly one
 * gap away stays put.
 */
#include "quorvane/ui/layout.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace quorvane::ui {

std::optional<Box> shown_window(std::string_view name) {
  if (!ImGui::GetCurrentContext()) return std::nullopt;
  const ImGuiWindow* w = ImGui::FindWindowByName(std::string(name).c_str());
  // Active: drawn in this frame already; WasActive: in the last one. A
  // window on its first, hidden frame has no size yet.
  if (!w || !(w->Active || w->WasActive) || w->Hidden) return std::nullopt;
  return Box{w->Pos.x, w->Pos.y, w->Pos.x + w->Size.x, w->Pos.y + w->Size.y};
}

std::vector<Box> shown_windows(std::initializer_list<std::string_view> names) {
  std::vector<Box> out;
  for (std::string_view n : names)
    if (auto b = shown_window(n)) out.push_back(*b);
  return out;
}

Span free_span(float lo, float hi, float top, float bottom, std::span<const Box> obstacles, float centre,
               float min_width, float gap) {
  std::vector<Span> blocked;
  for (const Box& b : obstacles) {
    if (b.y0 - gap < bottom && top < b.y1 + gap) blocked.push_back({b.x0 - gap, b.x1 + gap});
  }
  std::sort(blocked.begin(), blocked.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
  std::vector<Span> free;
  float x = lo;
  for (const Span& b : blocked) {
    if (b.x0 > x) free.push_back({x, std::min(b.x0, hi)});
    // The maximum matters when a short block lies inside a longer one, whose end must not be
    // pulled back. With lo 0, hi 100, gap 10 and an obstacle over 30 to 50, the block is 20 to 60,
    // leaving 0 to 20 and 60 to 100.
    x = std::max(x, b.x1);
    if (x >= hi) break;
  }
  if (x < hi) free.push_back({x, hi});
  const Span* widest = nullptr;
  for (const Span& s : free) {
    if (s.width() <= 0.0f) continue;
    if (s.x0 <= centre && centre <= s.x1 && s.width() >= min_width) return s;
    if (!widest || s.width() > widest->width()) widest = &s;
  }
  return widest ? *widest : Span{centre, centre};
}

float below_obstacles(float x0, float x1, std::span<const Box> obstacles, float otherwise, float gap) {
  float y = otherwise;
  bool any = false;
  for (const Box& b : obstacles) {
    if (b.x0 < x1 && x0 < b.x1) {
      // The first hit replaces `otherwise` even when that is lower: 84 with an obstacle ending at
      // 40 and gap 10 gives 50.
      y = any ? std::max(y, b.y1 + gap) : b.y1 + gap;
      any = true;
    }
  }
  return y;
}

Box moved_below(Box wanted, std::span<const Box> obstacles, float gap) {
  // Each move clears one obstacle for good (the box only goes down), so
  // there are at most as many moves as obstacles.
  for (std::size_t moves = 0; moves <= obstacles.size(); ++moves) {
    const Box grown{wanted.x0, wanted.y0 - gap, wanted.x1, wanted.y1 + gap};
    const Box* hit = nullptr;
    // Taking the hit that ends highest makes the box stop in the first gap it fits.
    for (const Box& b : obstacles)
      if (grown.overlaps(b) && (!hit || b.y1 < hit->y1)) hit = &b;
    if (!hit) break;
    const float dy = hit->y1 + gap - wanted.y0;
    wanted.y0 += dy;
    wanted.y1 += dy;
  }
  return wanted;
}

}  // namespace quorvane::ui
