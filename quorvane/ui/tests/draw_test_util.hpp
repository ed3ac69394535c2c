// A bare GUI context for drawing tests: no renderer, fonts built, frames of
// 1280 × 720 points with a scripted pointer.
#pragma once

#include <functional>

#include <imgui.h>
#include <imgui_internal.h>

namespace quorvane::testing {

class BareGui {
 public:
  BareGui() {
    previous_ = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    io.Fonts->Build();
  }
  ~BareGui() {
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous_);
  }
  BareGui(const BareGui&) = delete;
  BareGui& operator=(const BareGui&) = delete;

  // One frame: NewFrame, `draw`, Render. Returns the draw data.
  ImDrawData* frame(const std::function<void()>& draw, ImVec2 mouse = ImVec2(-1.0f, -1.0f), bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse.x < 0.0f ? ImVec2(-FLT_MAX, -FLT_MAX) : mouse;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    draw();
    ImGui::Render();
    return ImGui::GetDrawData();
  }
  // Two frames (auto-sized windows show from the second one).
  ImDrawData* frames(const std::function<void()>& draw) {
    frame(draw);
    return frame(draw);
  }

  // The window drawn in the last frame under `name`, else null.
  static ImGuiWindow* shown(const char* name) {
    ImGuiWindow* w = ImGui::FindWindowByName(name);
    if (w == nullptr || !w->Active || w->Hidden) return nullptr;
    return w;
  }
  static int vertices(const char* name) {
    ImGuiWindow* w = shown(name);
    return w ? w->DrawList->VtxBuffer.Size : 0;
  }

 private:
  ImGuiContext* previous_ = nullptr;
  ImGuiContext* context_ = nullptr;
};

}  // namespace quorvane::testing
