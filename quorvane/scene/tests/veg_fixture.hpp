// Shared by the vegetation tests and benchmark: the demo course, the same
// course with thousands of trees scattered over its grid, scene points,
// small generated images and a log that keeps its lines.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/log.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/course/tests/test_util.hpp"

namespace quorvane::vegtest {

inline Course demo_course() {
  auto loaded = course::load_course(std::filesystem::path(QUORVANE_SOURCE_DIR) / "assets/courses/trois-chenes");
  if (!loaded) std::abort();
  return std::move(*loaded);
}

// The demo course with `count` more trees, 8 to 22 m tall, scattered by a
// fixed generator over its rough, woods and the land outside the holes (as
// the course generator plants them: never on fairways, tees or greens).
inline Course forest_course(std::size_t count) {
  Course c = demo_course();
  std::uint64_t s = 12345;
  auto unit = [&] {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(s >> 11) / 9007199254740992.0;
  };
  const double w = c.width * c.cell_size, h = c.height * c.cell_size;
  for (std::size_t i = 0; i < count;) {
    vask::TreeInstance t;
    t.position.x = c.west + unit() * w;
    t.position.y = c.north - unit() * h;
    const auto cell = c.cell_index(t.position.x, t.position.y);
    if (!cell) continue;
    const std::uint8_t code = c.surface[*cell];
    if (code != 0 && code != 1 && code != 9) continue;
    ++i;
    t.position.z = c.height_at(t.position.x, t.position.y);
    t.height = 8.0 + unit() * 14.0;
    t.crown_radius = 2.5 + unit() * 3.5;
    c.trees.push_back(t);
  }
  return c;
}

inline glm::vec3 to_scene(const Origin& o, double x, double y, double z) {
  return {static_cast<float>(x - o.x), static_cast<float>(z - o.z), static_cast<float>(-(y - o.y))};
}

// An 8-bit PNG of `channels` channels with varied samples.
inline void png(const std::filesystem::path& f, std::uint32_t w, std::uint32_t h, int channels, std::uint16_t seed = 0) {
  std::filesystem::create_directories(f.parent_path());
  std::vector<std::uint16_t> s(std::size_t(w) * h * channels);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint16_t>((i * 37 + seed) % 256);
  quorvane::testing::write_png(f, w, h, channels, 8, s);
}

// Every file of the asset table, small (the loader brings each to its size;
// JPEG names hold PNG data, which the decoder reads by content).
inline void write_asset_folder(const std::filesystem::path& root) {
  const std::filesystem::path t = root / "textures";
  std::uint16_t seed = 1;
  for (const char* w : {"green", "fairway", "rough", "sand", "dirt", "forest", "path"}) {
    png(t / "terrain" / (std::string(w) + "_color.jpg"), 8, 8, 3, seed++);
    png(t / "terrain" / (std::string(w) + "_nh.jpg"), 8, 8, 3, seed++);
  }
  for (const char* w : {"oak", "birch", "pine", "fir"}) {
    png(t / "trees" / ("bark_" + std::string(w) + "_color.jpg"), 8, 8, 3, seed++);
    png(t / "trees" / ("bark_" + std::string(w) + "_nh.jpg"), 8, 8, 3, seed++);
  }
  for (const char* w : {"broad", "oak", "birch", "conifer"}) png(t / "trees" / ("leaves_" + std::string(w) + ".png"), 8, 8, 4, seed++);
  png(t / "grass/tufts_photo.png", 16, 8, 4, seed++);
  png(t / "grass/tufts.png", 8, 8, 4, seed++);
  std::ofstream(t / "grass/tufts_photo.json")
      << R"({"cols": 4, "rows": 2, "cells": [{"cell": 6, "size": 0.3, "kind": 1}, {"cell": 7, "size": 0.25, "kind": 258}]})";
}

// A log whose messages are kept (worker threads write to it too).
struct Collect {
  engine::Log log;
  std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  Collect() { attach(log); }
  void attach(engine::Log& to) {
    to.set_sink([lines = lines, mutex = mutex](const engine::LogRecord& r) {
      std::lock_guard lock(*mutex);
      lines->push_back(r.message);
    });
  }
  bool saw(std::string_view start) const {
    std::lock_guard lock(*mutex);
    for (const auto& l : *lines)
      if (l.rfind(start, 0) == 0) return true;
    return false;
  }
};

}  // namespace quorvane::vegtest
