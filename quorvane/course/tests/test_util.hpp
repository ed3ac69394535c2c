// Helpers of the course tests: small synthetic courses, PNG writing and
// scratch copies of the fixture course.
#pragma once

#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "quorvane/course/course.hpp"
#include "vask/defaults.hpp"

namespace quorvane::testing {

namespace fs = std::filesystem;

inline fs::path fixture_course() {
  return fs::path(QUORVANE_SOURCE_DIR) / "vask" / "tests" / "data" / "trois-chenes";
}

// A grid course with the given heights and surface codes (row 0 north).
inline Course grid_course(std::uint64_t width, std::uint64_t height, double cell_size, double west,
                          double north, std::vector<float> heights,
                          std::vector<std::uint8_t> codes) {
  Course c;
  c.width = width;
  c.height = height;
  c.cell_size = cell_size;
  c.west = west;
  c.north = north;
  c.heights = std::move(heights);
  c.surface = std::move(codes);
  c.package.terrain.width = static_cast<std::uint32_t>(width);
  c.package.terrain.height = static_cast<std::uint32_t>(height);
  c.package.terrain.cell_size = cell_size;
  c.package.terrain.min_x = west;
  c.package.terrain.max_y = north;
  c.package.surfaces = vask::default_surfaces();
  c.stimp = 10.0;
  return c;
}

// A flat course of one surface code everywhere.
inline Course flat_course(std::uint64_t width, std::uint64_t height, double cell_size, double west,
                          double north, std::uint8_t code, float z = 0.0f) {
  return grid_course(width, height, cell_size, west, north,
                     std::vector<float>(width * height, z),
                     std::vector<std::uint8_t>(width * height, code));
}

// Sets the code of every cell whose centre satisfies `pred`.
template <class Pred>
void paint(Course& c, std::uint8_t code, Pred pred) {
  for (std::uint64_t r = 0; r < c.height; ++r) {
    for (std::uint64_t col = 0; col < c.width; ++col) {
      const double x = c.west + (col + 0.5) * c.cell_size;
      const double y = c.north - (r + 0.5) * c.cell_size;
      if (pred(x, y)) c.surface[r * c.width + col] = code;
    }
  }
}

// Writes a PNG: colour type from the channel count (1 grey, 2 grey+alpha,
// 3 RGB, 4 RGBA), samples in row order (16-bit values as given).
inline void write_png(const fs::path& file, std::uint32_t width, std::uint32_t height,
                      int channels, int bit_depth, const std::vector<std::uint16_t>& samples) {
  fs::create_directories(file.parent_path());
  std::FILE* f = std::fopen(file.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  const int type = channels == 1   ? PNG_COLOR_TYPE_GRAY
                   : channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA
                   : channels == 3 ? PNG_COLOR_TYPE_RGB
                                   : PNG_COLOR_TYPE_RGBA;
  png_set_IHDR(png, info, width, height, bit_depth, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t per_row = std::size_t{width} * channels;
  std::vector<unsigned char> row(per_row * (bit_depth == 16 ? 2 : 1));
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::size_t i = 0; i < per_row; ++i) {
      const std::uint16_t v = samples[y * per_row + i];
      if (bit_depth == 16) {
        row[2 * i] = static_cast<unsigned char>(v >> 8);
        row[2 * i + 1] = static_cast<unsigned char>(v & 0xFF);
      } else {
        row[i] = static_cast<unsigned char>(v);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// A scratch folder removed at the end of the test.
struct ScratchDir {
  fs::path path;
  ScratchDir() {
    static std::atomic<int> counter{0};
    path = fs::temp_directory_path() /
           ("quorvane-course-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

// A copy of the fixture course inside `dir`, as dir/<name>.
inline fs::path copy_fixture(const fs::path& dir, const std::string& name = "course") {
  const fs::path target = dir / name;
  fs::copy(fixture_course(), target, fs::copy_options::recursive);
  return target;
}

}  // namespace quorvane::testing
