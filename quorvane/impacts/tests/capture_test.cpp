/*
 * Exercises the queue of delayed screenshots, from a request to a numbered PNG path. A request
 * waits in the pending list while frame times count its delay down; once due it takes the next
 * counter value, and its path goes to the caller or, through the system, to the engine's
 * screenshot queue. The tests that advance the queue or run the system work in a per-process
 * temporary folder and delete it at their end.
 */
#include "quorvane/impacts/capture.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/gfx/screenshot.hpp"

namespace quorvane::impacts {
namespace {

namespace fs = std::filesystem;

// Clears leftovers but does not create the folder, so a folder found later was made by the code
// under test.
fs::path scratch(const char* name) {
  fs::path p = fs::temp_directory_path() / (std::string("quorvane-impacts-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(p);
  return p;
}

TEST(ImpactCaptureTest, RequestsAreDroppedWithoutTheResource) {
  request_capture(nullptr, 0.1f, "impact_eau");  // nothing to do, no crash
  ImpactCapture cap;
  request_capture(&cap, 0.15f, "impact_eau");
  ASSERT_EQ(cap.pending.size(), 1u);
  EXPECT_EQ(cap.pending[0], (CaptureRequest{0.15f, "impact_eau"}));
}

TEST(ImpactCaptureTest, FileNames) {
  EXPECT_EQ(capture_file_name(0, "impact_eau"), "impact_00_impact_eau.png");
  EXPECT_EQ(capture_file_name(7, "impact_green"), "impact_07_impact_green.png");
  EXPECT_EQ(capture_file_name(123, "impact_divot"), "impact_123_impact_divot.png");
}

TEST(ImpactCaptureTest, DueRequestsLaterFirstAndFolderMade) {
  ImpactCapture cap;
  cap.folder = scratch("cap") / "a" / "b";
  request_capture(&cap, 0.05f, "impact_green");
  request_capture(&cap, 0.3f, "impact_eau");
  request_capture(&cap, 0.02f, "impact_fairway");
  EXPECT_TRUE(advance_captures(cap, 0.03f).size() == 1);  // fairway
  EXPECT_EQ(cap.counter, 1u);
  EXPECT_TRUE(fs::is_directory(cap.folder));
  EXPECT_TRUE(advance_captures(cap, 0.01f).empty());  // green at 0.01 left
  // The 0.01 s left for green and 0.26 s for eau both run out here; eau takes number 1, since
  // fairway used 0.
  const auto paths = advance_captures(cap, 0.3f);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], cap.folder / "impact_01_impact_eau.png");
  EXPECT_EQ(paths[1], cap.folder / "impact_02_impact_green.png");
  EXPECT_TRUE(cap.pending.empty());
  fs::remove_all(cap.folder.parent_path().parent_path());
}

TEST(ImpactCaptureTest, DueOnTheFrameThatReachesTheDelay) {
  ImpactCapture cap;
  cap.folder = scratch("due");
  request_capture(&cap, 0.05f, "impact_green");
  EXPECT_TRUE(advance_captures(cap, 0.025f).empty());
  EXPECT_EQ(advance_captures(cap, 0.025f).size(), 1u);
  fs::remove_all(cap.folder);
}

TEST(ImpactCaptureTest, SystemQueuesScreenshots) {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  ImpactCapture cap;
  cap.folder = scratch("sys");
  cap.pending.push_back({0.0f, "impact_eau"});
  app.world().insert_resource(std::move(cap));
  app.add_systems(engine::Update, run_capture);
  app.update();
  const auto* shots = app.world().try_resource<engine::Screenshots>();
  ASSERT_NE(shots, nullptr);
  ASSERT_EQ(shots->pending.size(), 1u);
  EXPECT_EQ(shots->pending[0].filename(), "impact_00_impact_eau.png");
  // cap was moved into the world, so the path is rebuilt: same process id, same folder.
  fs::remove_all(scratch("sys"));
}

}  // namespace
}  // namespace quorvane::impacts
