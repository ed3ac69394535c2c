// The whole game in a real window (an X display: CTest runs these tests
// under xvfb-run; without a display they are skipped) on lavapipe, with VR
// on: for the headset, the real OpenXR loader pointed at our test runtime,
// whose controls the test holds.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/image.hpp"
#include "engine/gfx/screenshot.hpp"
#include "quorvane/app/build.hpp"
#include "quorvane/app/cli.hpp"
#include "quorvane/settings/tests/temp_home.hpp"
#include "quorvane/vr/tests/scoped_env.hpp"
#include "quorvane/vr/tests/xr_runtime/control.hpp"

namespace quorvane::testing {

inline const std::string demo_course = QUORVANE_SOURCE_DIR "/assets/courses/trois-chenes";

// Display values of a pixel.
struct Rgb {
  int r = 0, g = 0, b = 0;
};
inline Rgb pixel(const engine::RgbaImage& im, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = im.at(x, y);
  return {p[0], p[1], p[2]};
}
// The sky: blue above red, and bright.
inline bool sky_like(Rgb p) { return p.b > p.r + 10 && p.b + 10 >= p.g && p.b > 120; }
// The course's ground: grass, green above blue.
inline bool ground_like(Rgb p) { return p.g > p.b + 5 && p.g + 10 >= p.r; }
// Share of the image's pixels that look like sky.
inline double sky_share(const engine::RgbaImage& im) {
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < im.height; ++y)
    for (std::uint32_t x = 0; x < im.width; ++x) n += sky_like(pixel(im, x, y)) ? 1 : 0;
  return im.width && im.height ? double(n) / (double(im.width) * im.height) : 0.0;
}

// A pose at a position, turned by `yaw` about y then `pitch` about x.
inline XrTestPose pose_at(float x, float y, float z, float yaw = 0.0f, float pitch = 0.0f) {
  glm::quat q = glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
  XrTestPose p;
  p.position[0] = x;
  p.position[1] = y;
  p.position[2] = z;
  p.orientation[0] = q.x;
  p.orientation[1] = q.y;
  p.orientation[2] = q.z;
  p.orientation[3] = q.w;
  return p;
}

class GameWindowTest : public TempHomeTest {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "pas d'écran : ce test tourne sous xvfb-run";
    TempHomeTest::SetUp();
    home_set = true;
    set_env("SDL_AUDIODRIVER", "dummy");
  }
  void TearDown() override {
    app.reset();
    env.clear();
    if (home_set) TempHomeTest::TearDown();
  }
  void set_env(const char* name, std::optional<std::string> value) {
    env.push_back(std::make_unique<ScopedEnv>(name, std::move(value)));
  }
  // The game as `quorvane <args>` starts it, with a small window; the log
  // is collected.
  void start(std::vector<std::string> args) {
    const auto scan = app::scan_command_line(args);
    auto prepared = app::prepare_startup(scan.options, process_environment(), std::nullopt);
    ASSERT_TRUE(std::holds_alternative<app::Startup>(prepared));
    auto startup = std::get<app::Startup>(std::move(prepared));
    startup.config.settings.port = 0;
    startup.window_width = 320;
    startup.window_height = 180;
    app = std::make_unique<engine::App>();
    app::build_app(*app, std::move(startup), app::AppPlatform::Window);
    app->world().resource_mut<engine::Log>().set_sink([this](const engine::LogRecord& r) { log.push_back(r); });
  }
  // Frames until `done` holds (at most `limit`); true when it held.
  bool run_until(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      app->update();
    }
    return done();
  }
  bool logged(std::string_view text) const {
    for (const auto& r : log)
      if (r.message.find(text) != std::string::npos) return true;
    return false;
  }
  std::string log_text() const {
    std::string out;
    for (const auto& r : log) out += r.message + "\n";
    return out;
  }
  template <class T>
  T& res() {
    return app->world().resource_mut<T>();
  }

  std::unique_ptr<engine::App> app;
  std::vector<engine::LogRecord> log;
  std::vector<std::unique_ptr<ScopedEnv>> env;
  bool home_set = false;
};

class HeadsetTest : public GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    // Opened before the loader does, so that the runtime's state outlives
    // the loader's unloading and the test can read it to the end.
    library = dlopen(QUORVANE_XR_TEST_RUNTIME_LIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    auto control = reinterpret_cast<const XrTestControl* (*)()>(dlsym(library, "quorvane_xr_test_control"));
    ASSERT_TRUE(control);
    xr = control();
    xr->reset();
    // Small views keep lavapipe quick; larger ones when a person looks at them.
    if (std::getenv("QUORVANE_VR_TEST_IMAGES")) view_size = {800, 600};
    xr->set_view_size(view_size.x, view_size.y);
    set_env("XR_RUNTIME_JSON", QUORVANE_XR_TEST_RUNTIME_JSON);
  }
  void TearDown() override {
    GameWindowTest::TearDown();
    if (library) dlclose(library);
  }
  // With QUORVANE_VR_TEST_IMAGES naming a folder, the eyes' last images go
  // there as PNG files for a person to look at.
  void keep_eyes(const std::string& name) const {
    const char* dir = std::getenv("QUORVANE_VR_TEST_IMAGES");
    if (!dir || !*dir) return;
    for (std::uint32_t v : {0u, 1u})
      (void)engine::write_png(std::filesystem::path(dir) / (name + (v == 0 ? "-gauche.png" : "-droit.png")), eye(v));
  }
  // The image last submitted for a view.
  engine::RgbaImage eye(std::uint32_t view) const {
    engine::RgbaImage im;
    const std::uint8_t* rgba = nullptr;
    if (!xr->eye_image(view, &im.width, &im.height, &rgba)) return {};
    im.pixels.assign(rgba, rgba + std::size_t(im.width) * im.height * 4);
    return im;
  }

  void* library = nullptr;
  const XrTestControl* xr = nullptr;
  glm::uvec2 view_size{160, 120};
};

}  // namespace quorvane::testing
