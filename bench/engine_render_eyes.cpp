// The headset's two-eye render against one desktop frame of the same pixel
// count, in the same run, on the renderer's reference scene (lavapipe where
// there is no GPU): two 640×360 eyes (the bench's usual size) drawn into
// images of their own, each with its own shadow pass, and one 1280×360
// window frame. Reports both times and their ratio (eyes ÷ desktop).
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gfx/render.hpp"
#include "engine/gfx/render_test_scene.hpp"

namespace {

double seconds_of(auto&& draw) {
  auto t0 = std::chrono::steady_clock::now();
  draw();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_TwoEyesAgainstOneDesktopFrame(benchmark::State& state) {
  static std::optional<engine::TestSceneRenderer> made;
  static engine::ImageHandle eyes[2];
  static engine::CameraView views[2];
  if (!made) {
    auto m = engine::make_test_scene_renderer(1280, 360);
    if (!m) {
      state.SkipWithError(m.error().c_str());
      return;
    }
    made.emplace(std::move(*m));
    engine::Renderer* renderer = &made->renderer;
    engine::TestScene* scene = &made->scene;
    for (int i = 0; i < 2; ++i) {
      auto image = renderer->add_render_image(640, 360, glm::vec4(0, 0, 0, 1));
      if (!image) {
        state.SkipWithError(image.error().c_str());
        return;
      }
      eyes[i] = *image;
      // The bench eyes' frustums, 6.4 cm apart.
      views[i] = scene->frame.cameras[0];
      float outer = -0.9076f, inner = 0.7679f;  // 52° and 44°
      views[i].camera.fov_angles = i == 0 ? engine::FovAngles{outer, inner, 0.7679f, -0.8727f}
                                          : engine::FovAngles{-inner, -outer, 0.7679f, -0.8727f};
      views[i].world = views[i].world * glm::translate(glm::mat4(1.0f), glm::vec3(i == 0 ? -0.032f : 0.032f, 0, 0));
    }
    for (int i = 0; i < 2; ++i) (void)renderer->render_camera_to_image(scene->frame, views[i], eyes[i]);
  }
  engine::Renderer* renderer = &made->renderer;
  engine::TestScene* scene = &made->scene;
  double desktop = 0.0, two_eyes = 0.0;
  for (auto _ : state) {
    desktop += seconds_of([&] { (void)renderer->render(scene->frame); });
    two_eyes += seconds_of([&] {
      for (int i = 0; i < 2; ++i) (void)renderer->render_camera_to_image(scene->frame, views[i], eyes[i]);
    });
  }
  double n = double(state.iterations());
  state.counters["desktop_1280x360_ms"] = benchmark::Counter(desktop * 1e3 / n);
  state.counters["two_eyes_640x360_ms"] = benchmark::Counter(two_eyes * 1e3 / n);
  state.counters["ratio_eyes_to_desktop"] = benchmark::Counter(desktop > 0.0 ? two_eyes / desktop : 0.0);
  state.SetLabel(renderer->device_name());
}
BENCHMARK(BM_TwoEyesAgainstOneDesktopFrame)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
