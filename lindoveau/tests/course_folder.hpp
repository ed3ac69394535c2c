// A written course folder read back the way a player's game meets it: the
// package, its surface and height images, and the ground that the flight
// model rolls a ball on. Shared by the tests that run whole builds.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ballflight/terrain.hpp"
#include "lindoveau/assemble.hpp"
#include "lindoveau/build_folder.hpp"
#include "lindoveau/tests/golf_server.hpp"
#include "lindoveau/tests/temp_dir.hpp"
#include "vask/files.hpp"

namespace lindoveau::build {

// A build on the fixture services, its progress lines kept off the test's output.
inline Result<BuildOutput> quiet_build(const GolfServer& golf, const BuildOptions& options) {
  ::testing::internal::CaptureStderr();
  auto out = build_course(test_client(), options, golf.endpoints());
  ::testing::internal::GetCapturedStderr();
  return out;
}

// One build of a golf (an OSM answer) on the fixture services with the gentle
// relief, at 4 m cells, without mesh, into a folder of its own.
struct FixtureBuild {
  GolfServer golf;
  TempDir tmp;
  Result<BuildOutput> out;

  FixtureBuild(const std::string& answer, std::int64_t golf_way, std::optional<std::string> course = std::nullopt)
      : golf(answer, GolfServer::Relief::Gentle) {
    auto options = test_options(tmp.path(), golf_way);
    options.with_mesh = false;
    options.course = std::move(course);
    out = quiet_build(golf, options);
  }
};

// The package of a course without holes over `relief` (lowest 10 m,
// highest 40 m), for writing folders by hand.
inline vask::CoursePackage holeless_package(const raster::FloatGrid& relief, const bounds::CourseBounds& oob,
                                            std::span<const std::string> notes = {}) {
  AssemblyInput in;
  in.osm_ref = {osm::OsmKind::Way, 5};
  in.relief = &relief;
  in.lowest = 10.0;
  in.highest = 40.0;
  in.bounds = &oob;
  in.notes = notes;
  in.generated_at = utc_timestamp();
  return assemble_package(in);
}

// Samples of a grey PNG (8 or 16 bits), rows from the top.
inline std::vector<std::uint32_t> read_grey_png(const std::string& bytes, std::uint32_t& width,
                                                std::uint32_t& height) {
  std::vector<std::uint32_t> out;
  struct Reader {
    const std::string* bytes;
    std::size_t at = 0;
  } reader{&bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    std::memcpy(data, r->bytes->data() + r->at, n);
    r->at += n;
  });
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info);
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  for (std::uint32_t r = 0; r < height; ++r) {
    png_read_row(png, row.data(), nullptr);
    for (std::uint32_t c = 0; c < width; ++c) {
      out.push_back(depth == 16 ? (std::uint32_t{row[2 * c]} << 8) | row[2 * c + 1] : row[c]);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

struct CourseFolder {
  vask::CoursePackage package;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> codes;    // surface ids
  std::vector<std::uint32_t> samples;  // 16-bit heights

  explicit CourseFolder(const std::filesystem::path& dir) {
    auto loaded = vask::load_package(dir);
    EXPECT_TRUE(loaded.has_value());
    if (loaded) package = std::move(*loaded);
    codes = read_grey_png(read_file(dir / package.terrain.surface_map), width, height);
    samples = read_grey_png(read_file(dir / package.terrain.heightmap), width, height);
  }

  // The cell holding the point, if any.
  std::optional<std::size_t> cell(double x, double y) const {
    const double c = std::floor((x - package.terrain.min_x) / package.terrain.cell_size);
    const double r = std::floor((package.terrain.max_y - y) / package.terrain.cell_size);
    if (!(c >= 0.0 && r >= 0.0 && c < width && r < height)) return std::nullopt;
    return static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c);
  }
  vask::Point2 centre(std::size_t i) const {
    const double cs = package.terrain.cell_size;
    return {package.terrain.min_x + (static_cast<double>(i % width) + 0.5) * cs,
            package.terrain.max_y - (static_cast<double>(i / width) + 0.5) * cs};
  }
  // 0 (outside) off the grid.
  std::uint32_t code_at(double x, double y) const {
    const auto i = cell(x, y);
    return i ? codes[*i] : 0;
  }
  std::optional<double> height_at(double x, double y) const {
    const auto i = cell(x, y);
    if (!i) return std::nullopt;
    const auto& t = package.terrain;
    return t.min_z + static_cast<double>(samples[*i]) / 65535.0 * (t.max_z - t.min_z);
  }
};

// The folder's ground for the flight model: heights of the height image, the
// physics of the package's surface table, no trees.
struct FolderTerrain final : ballflight::TerrainQuery {
  const CourseFolder& folder;
  explicit FolderTerrain(const CourseFolder& f) : folder(f) {}

  std::optional<double> height_at(double x, double y) const override { return folder.height_at(x, y); }
  ballflight::Vec3 normal_at(double x, double y) const override {
    const double c = folder.package.terrain.cell_size;
    const auto e = folder.height_at(x + c, y), w = folder.height_at(x - c, y);
    const auto n = folder.height_at(x, y + c), s = folder.height_at(x, y - c);
    if (!e || !w || !n || !s) return {0.0, 0.0, 1.0};
    return {(*w - *e) / (2.0 * c), (*s - *n) / (2.0 * c), 1.0};
  }
  ballflight::SurfaceSample surface_at(double x, double y) const override {
    const std::uint32_t code = folder.code_at(x, y);
    for (const auto& def : folder.package.surfaces) {
      if (static_cast<std::uint32_t>(def.id) != code) continue;
      const auto& p = def.physics;
      const auto kind = code == 6 ? ballflight::SurfaceKind::Water
                                  : (code == 0 ? ballflight::SurfaceKind::OutOfBounds : ballflight::SurfaceKind::Ground);
      return {p.restitution, p.friction, p.rolling_resistance, p.spin_retention, kind};
    }
    return {0.0, 0.0, 0.0, 0.0, ballflight::SurfaceKind::OutOfBounds};
  }
  ballflight::TreeHit tree_on_segment(ballflight::Vec3, ballflight::Vec3) const override { return {}; }
};

}  // namespace lindoveau::build
