// The GUI's own account of its layout through the headless GUI: the lines
// a layout check reads, logged once a layout has held for two frames, with
// the zoom undone and the windows' scroll state.
#include "engine/gfx/gui_report.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/gfx/window.hpp"
#include "engine/log.hpp"

namespace engine {
namespace {

struct Layout {
  float panel_height = 60.0f;  // the second window's content height
};

void windows(Res<Layout> layout) {
  ImGui::SetNextWindowPos(ImVec2(10, 10));
  ImGui::SetNextWindowSize(ImVec2(200, 100));
  ImGui::Begin("Score###partie", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
  ImGui::Dummy(ImVec2(20, 20));
  gui_mark_box("partie/ligne", ImVec2(20, 30), ImVec2(120, 50));
  ImGui::End();
  ImGui::SetNextWindowPos(ImVec2(300, 10));
  ImGui::SetNextWindowSize(ImVec2(100, 80));
  ImGui::Begin("long", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
  ImGui::Dummy(ImVec2(20, layout->panel_height));
  ImGui::End();
}

struct ReportApp {
  App app;
  std::vector<std::string> lines;
  explicit ReportApp(float zoom) {
    Window window;
    window.width = 800;
    window.height = 400;
    window.headless = true;
    app.insert_resource(std::move(window));
    Log log;
    log.set_sink([this](const LogRecord& r) { lines.push_back(r.message); });
    app.insert_resource(std::move(log));
    app.add_plugins(HeadlessGuiPlugin{});
    app.insert_resource(GuiReport{.enabled = true});
    app.world().resource_mut<GuiZoom>().factor = zoom;
    app.init_resource<Layout>();
    app.add_systems(GuiPass, windows);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
};

TEST(GuiReport, ALayoutIsLoggedOnceItHoldsWithWindowsBeforeBoxes) {
  ReportApp a(1.0f);
  a.frames(6);
  ASSERT_EQ(a.lines.size(), 1u);
  EXPECT_EQ(a.lines[0], "interface 800x400 : partie@10,10,210,110 ; long@300,10,400,90 ; #partie/ligne@20,30,120,50");
  // Contents taller than the window: it says so, once the change has held.
  a.app.world().resource_mut<Layout>().panel_height = 300.0f;
  a.frames(6);
  ASSERT_EQ(a.lines.size(), 2u);
  EXPECT_NE(a.lines[1].find("long@300,10,400,90+barre+coupé"), std::string::npos) << a.lines[1];
}

TEST(GuiReport, ZoomedWindowsAreToldInWindowPixels) {
  ReportApp a(2.0f);
  a.frames(6);
  ASSERT_FALSE(a.lines.empty());
  EXPECT_EQ(a.lines.back(), "interface 800x400 : partie@20,20,420,220 ; long@600,20,800,180 ; #partie/ligne@40,60,240,100");
}

TEST(GuiReport, OffItLogsNothingAndMarksAreDropped) {
  ReportApp a(1.0f);
  a.app.world().resource_mut<GuiReport>().enabled = false;
  a.frames(4);
  EXPECT_TRUE(a.lines.empty());
  EXPECT_TRUE(a.app.world().resource<GuiReport>().marks.empty());
}

}  // namespace
}  // namespace engine
