// Builders shared by the online systems, page and overlay tests: a session
// whose relay link is a pair of in-memory channels, a received shot, and a
// GUI context with its font atlas built (no renderer).
#pragma once

#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

#include "quorvane/online/session.hpp"
#include "quorvane/online/shot.hpp"

namespace quorvane::testing {

// What the session sends, as the relay connection thread would read it.
struct SentLines {
  online::ChanReceiver<std::string> lines;
  std::vector<std::string> take() { return lines.drain(); }
};

inline SentLines online_fake_link(online::Net& net) {
  auto [otx, orx] = online::make_chan<std::string>();
  auto [itx, irx] = online::make_chan<online::RelayEvent>();
  online::RelayLink link;
  link.tx = std::move(otx);
  link.socket = std::make_shared<online::SocketSlotState>();
  link.rx = std::make_shared<online::ChanReceiver<online::RelayEvent>>(std::move(irx));
  net.link = std::move(link);
  return {std::move(orx)};
}

// A playable shot record of `player` on `hole`, coming to rest 150 m on.
inline online::NetShot online_shot(std::uint64_t hole, std::uint64_t player) {
  online::NetShot s;
  s.hole = hole;
  s.player = player;
  s.from = {0.0, 0.0, 0.0};
  s.pts = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 60.0f, 20.0f, 0.0f}, {3.0f, 0.0f, 149.0f, 0.5f, 2.0f}};
  s.final_pos = {0.0, 150.0, 0.2};
  s.first_landing = ballflight::Point3{0.0, 130.0, 0.1};
  s.carry = 130.0;
  s.total = 150.0;
  s.apex = 20.0;
  s.flight_time = 3.0;
  s.descent = 40.0;
  s.end = ballflight::RestEnd{{0.0, 150.0, 0.2}, ballflight::Lie::Fairway};
  s.label = "sur le fairway";
  s.club = "I7";
  s.launch = {40.0, 18.0, 0.5, 6500.0, -2.0};
  s.carry_raw = 128.0;
  return s;
}

// A GUI context of 1280×720 with the default font, current for its life.
struct GuiContext {
  ImGuiContext* ctx = nullptr;
  GuiContext() {
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->Build();
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~GuiContext() { ImGui::DestroyContext(ctx); }
  GuiContext(const GuiContext&) = delete;
  GuiContext& operator=(const GuiContext&) = delete;

  // Runs `draw` inside one frame (in a window, as the menu column would).
  template <class F>
  void frame(F&& draw, bool in_window = true) {
    ImGui::NewFrame();
    if (in_window) ImGui::Begin("page");
    draw();
    if (in_window) ImGui::End();
    ImGui::Render();
  }
};

}  // namespace quorvane::testing
