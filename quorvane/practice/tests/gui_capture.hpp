// Tests that drive the GUI through the engine's input resources: the texts
// the GUI drew in a frame (caught with the toolkit's text log) and the
// place of a button, found by moving the pointer until the button is under
// it, then a click.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <map>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "engine/ecs.hpp"
#include "engine/gfx/window.hpp"

namespace quorvane::testing {

// The texts the GUI drew in the last rendered frame, read back from the
// draw lists glyph by glyph (blanks are not drawn, so none are kept; a new
// line starts where the text goes down or back): whatever was painted,
// widgets and painter texts alike.
struct DrawnText {
  std::string text;
  // Whether `part`, its blanks removed, was drawn.
  bool contains(std::string_view part) const {
    std::string needle;
    for (char c : part)
      if (c != ' ') needle.push_back(c);
    return text.find(needle) != std::string::npos;
  }
};

inline DrawnText drawn_text() {
  DrawnText out;
  ImDrawData* data = ImGui::GetDrawData();
  if (!data || !data->Valid) return out;
  struct Glyph {
    float u1, v1;
    unsigned codepoint;
  };
  std::map<std::pair<float, float>, Glyph> glyphs;
  for (ImFont* font : ImGui::GetIO().Fonts->Fonts)
    for (const ImFontGlyph& g : font->Glyphs)
      if (g.Visible) glyphs.emplace(std::pair{g.U0, g.V0}, Glyph{g.U1, g.V1, g.Codepoint});
  const auto find = [&](const ImVec2& uv0, const ImVec2& uv2) -> std::optional<unsigned> {
    const auto it = glyphs.find({uv0.x, uv0.y});
    if (it == glyphs.end() || it->second.u1 != uv2.x || it->second.v1 != uv2.y) return std::nullopt;
    return it->second.codepoint;
  };
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
    float last_x = -1e9f, last_top = -1e9f, last_bottom = -1e9f;
    for (int i = 0; i + 3 < v.Size;) {
      const auto cp = find(v[i].uv, v[i + 2].uv);
      if (!cp) {
        ++i;
        continue;
      }
      // Glyphs of one line differ in height ("°", "-"), never by a line.
      const float x = v[i].pos.x, top = v[i].pos.y, bottom = v[i + 2].pos.y;
      const bool other_line = std::abs(top - last_top) > 12.0f && std::abs(bottom - last_bottom) > 12.0f;
      if (other_line || x < last_x - 1.0f) out.text.push_back('\n');
      char utf8[5] = {};
      ImTextCharToUtf8(utf8, *cp);
      out.text += utf8;
      last_x = v[i + 1].pos.x;
      last_top = top;
      last_bottom = bottom;
      i += 4;
    }
    out.text.push_back('\n');
  }
  return out;
}

// Drives one application's pointer and keys.
struct GuiDriver {
  engine::App& app;

  engine::World& w() { return app.world(); }
  void frames(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) app.update();
  }
  void point(float x, float y) { w().resource_mut<engine::Window>().cursor = glm::vec2(x, y); }

  // The window whose name holds `name`, drawn in the last frame.
  static ImGuiWindow* window(std::string_view name) {
    for (ImGuiWindow* win : GImGui->Windows)
      if (win->Active && std::string_view(win->Name).find(name) != std::string_view::npos) return win;
    return nullptr;
  }

  // Where the item `label` sits (an id text of the window itself, or under
  // the window's `pushed` number): the pointer is moved over the window
  // until the item is under it.
  std::optional<ImVec2> find(std::string_view window_name, const char* label, std::optional<int> pushed = {}) {
    app.update();
    ImGuiWindow* win = window(window_name);
    if (!win) return std::nullopt;
    ImGuiID seed = win->ID;
    if (pushed) seed = ImHashData(&*pushed, sizeof(int), seed);
    const ImGuiID id = ImHashStr(label, 0, seed);
    const ImVec2 pos = win->Pos, size = win->Size;
    for (float y = pos.y + 4; y < pos.y + size.y; y += 5)
      for (float x = pos.x + 4; x < pos.x + size.x; x += 14) {
        point(x, y);
        app.update();
        if (GImGui->HoveredId == id) return ImVec2(x, y);
      }
    return std::nullopt;
  }

  // A click there: pointer over, button down for a frame, then up; then
  // the frames in which the request is carried out and its effects follow.
  void click(ImVec2 at) {
    point(at.x, at.y);
    app.update();
    w().resource_mut<engine::ButtonInput<engine::MouseButton>>().press(engine::MouseButton::Left);
    app.update();
    w().resource_mut<engine::ButtonInput<engine::MouseButton>>().release(engine::MouseButton::Left);
    app.update();
    w().resource_mut<engine::Window>().cursor.reset();
    frames(2);
  }

  bool click(std::string_view window_name, const char* label, std::optional<int> pushed = {}) {
    const auto at = find(window_name, label, pushed);
    if (!at) return false;
    click(*at);
    return true;
  }

  void key(engine::KeyCode code) {
    w().resource_mut<engine::ButtonInput<engine::KeyCode>>().press(code);
    app.update();
    w().resource_mut<engine::ButtonInput<engine::KeyCode>>().release(code);
    app.update();
  }
  void letter(char c) {
    const engine::Key k = engine::Key::character(std::string(1, c));
    w().resource_mut<engine::ButtonInput<engine::Key>>().press(k);
    app.update();
    w().resource_mut<engine::ButtonInput<engine::Key>>().release(k);
    app.update();
  }
};

}  // namespace quorvane::testing
