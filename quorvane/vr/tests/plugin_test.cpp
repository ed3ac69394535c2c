// The VR plugin on the headless engine: resources, the bench's start, the
// calibration file at start and the window title.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/ecs.hpp"
#include "engine/gfx/window.hpp"
#include "quorvane/settings/tests/temp_home.hpp"
#include "quorvane/vr/plugin.hpp"
#include "quorvane/vr/quality.hpp"
#include "quorvane/vr/rig.hpp"
#include "quorvane/vr/sim.hpp"

namespace quorvane::vr {
namespace {

namespace fs = std::filesystem;

using testing::TempDir;

// Builds the VR plugin into a headless app and reads back the resources it leaves, for the bench
// and for the headset. The window goes in before the plugin, so that there is a title for it to
// extend. Each test gives the plugin a temporary calibration folder, which keeps the user's own
// file out of the result and lets the tests check what is read or written.
void make_app(engine::App& app, VrPlugin plugin) {
  app.add_plugins(engine::HeadlessPlugins{});
  engine::Window w;
  w.title = "Quorvane 0.4.0 — simulateur de golf libre";
  app.insert_resource(std::move(w));
  app.add_plugins(std::move(plugin));
}

TEST(VrPluginBuild, BenchStartsCalibratedWithTheSimulatedHead) {
  TempDir dir;
  VrPlugin p;
  p.mode = VrMode::Sim;
  // Beyond the last level on purpose: the request ends up as level 4, and giving one at all marks
  // the quality as fixed.
  p.quality = 9;
  p.calib_dir = dir.path;
  engine::App app;
  make_app(app, p);
  app.update();
  app.update();
  auto& world = app.world();
  EXPECT_EQ(world.resource<VrMode>(), VrMode::Sim);
  EXPECT_EQ(world.resource<Rig>().calib, (Calib{{0.0f, 0.0f}, 0.0f, false}));
  EXPECT_TRUE(world.resource<HeadPose>().valid);
  EXPECT_EQ(world.resource<HeadPose>().head, sim_head_transform(world.resource<SimHead>()));
  EXPECT_TRUE(world.resource<Quality>().fixed);
  EXPECT_EQ(world.resource<Quality>().level, 4);
  EXPECT_FALSE(world.resource<FrameTarget>().seconds);
  const auto& win = world.resource<engine::Window>();
  EXPECT_EQ(win.title, "Quorvane 0.4.0 — simulateur de golf libre — réalité virtuelle");
  EXPECT_EQ(win.present_mode, engine::PresentMode::AutoNoVsync);
  EXPECT_FALSE(fs::exists(dir.path / "vr.json"));  // nothing saved by the bench
}

TEST(VrPluginBuild, HeadsetKeepsOnlyAPreciseCalibrationFromTheFile) {
  TempDir dir;
  ASSERT_TRUE(save_calib(dir.path, Calib{{0.1f, 0.2f}, 0.3f, false}));
  VrPlugin p;
  p.mode = VrMode::Headset;
  p.calib_dir = dir.path;
  {
    // The inner scope destroys this app before the file is rewritten, so the second app starts
    // only from what is on disk.
    engine::App app;
  make_app(app, p);
    EXPECT_FALSE(app.world().resource<Rig>().calib);
    EXPECT_FALSE(app.world().resource<Quality>().fixed);
    app.update();
    EXPECT_FALSE(app.world().resource<Rig>().calib);  // no head yet: still none
  }
  ASSERT_TRUE(save_calib(dir.path, Calib{{0.1f, 0.2f}, 0.3f, true}));
  engine::App app;
  make_app(app, p);
  // Checked before any update: the precise calibration is already in the rig once the plugin has
  // been added.
  EXPECT_EQ(app.world().resource<Rig>().calib, (Calib{{0.1f, 0.2f}, 0.3f, true}));
}

}  // namespace
}  // namespace quorvane::vr
