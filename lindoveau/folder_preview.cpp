/*
 * Rebuilds the inputs of the preview renderer from a course folder on disk and encodes the picture
 * as PNG. The package is loaded first, because it names the surface map and vegetation files and
 * gives the terrain grid the map must match. Marks, trees, boundary and extra points are then
 * flattened to 2D and passed to render_preview in one call. The first file that fails to load ends
 * the work with its error.
 */
#include "lindoveau/folder_preview.hpp"

#include <png.h>

#include <vector>

#include "common/format.hpp"
#include "lindoveau/preview.hpp"
#include "vask/files.hpp"

namespace lindoveau::preview {

namespace fs = std::filesystem;

// Uses libpng's simplified API in two steps: begin reads the header, finish decodes the pixels.
// The size is checked in between, before the pixel buffer is allocated.
Result<raster::ByteGrid> read_surface_map(const fs::path& file, const vask::Terrain& terrain) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string name = file.string();
  if (png_image_begin_read_from_file(&image, name.c_str()) == 0) {
    return fail(common::format("carte des surfaces illisible : {}", name));
  }
  if (image.width != terrain.width || image.height != terrain.height) {
    // Leaving between begin and finish must release libpng's read state by hand.
    png_image_free(&image);
    return fail(common::format("carte des surfaces de {} × {} au lieu de {} × {} : {}", image.width, image.height,
                               terrain.width, terrain.height, name));
  }
  // Asks for one byte per pixel; with the row stride of 0 passed below, rows are packed without
  // padding, which is what the width × height buffer holds.
  image.format = PNG_FORMAT_GRAY;
  raster::ByteGrid grid;
  grid.spec = {terrain.width, terrain.height, terrain.cell_size, terrain.min_x, terrain.max_y};
  grid.values.resize(std::uint64_t{image.width} * image.height);
  if (png_image_finish_read(&image, nullptr, grid.values.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return fail(common::format("carte des surfaces illisible : {}", name));
  }
  return grid;
}

Result<std::string> folder_preview_png(const fs::path& folder) {
  auto package = vask::load_package(folder);
  if (!package) return fail(package.error().message());
  auto extensions = vask::load_extensions(folder);
  if (!extensions) return fail(extensions.error().message());
  auto surface = read_surface_map(folder / package->terrain.surface_map, package->terrain);
  if (!surface) return std::unexpected(surface.error());
  std::vector<vask::TreeInstance> trees;
  // Vegetation is optional: without a path the tree list stays empty, but a named file that fails
  // to load is an error.
  if (package->vegetation) {
    auto vegetation = vask::load_vegetation(folder / *package->vegetation);
    if (!vegetation) return fail(vegetation.error().message());
    trees = std::move(vegetation->instances);
  }

  const auto flat = [](const vask::Point3& p) { return Point2{p.x, p.y}; };
  std::vector<HoleMarks> marks;
  for (const vask::Hole& hole : package->holes) {
    HoleMarks m{{}, {}, {}, hole.number};
    for (const auto& p : hole.path) m.path.push_back(flat(p));
    for (const auto& t : hole.tees) m.tees.push_back(flat(t.position));
    for (const auto& p : hole.pins) m.pins.push_back(flat(p.position));
    marks.push_back(std::move(m));
  }
  ExtensionPoints points;
  for (const vask::HoleExtensions& he : extensions->holes) {
    for (const auto& p : {he.green_front, he.green_back}) {
      // Front and back are independent, so a hole may add zero, one or two points.
      if (p) points.green_points.push_back(flat(*p));
    }
    for (const auto& l : he.layups) points.layups.push_back(flat(l));
  }
  for (const vask::Hazard& h : package->hazards) {
    if (h.drop_zone) points.drop_zones.push_back(flat(*h.drop_zone));
  }
  Boundary boundary;
  // Without out-of-bounds data the boundary keeps its default value.
  if (package->out_of_bounds) boundary = {package->out_of_bounds->polygon, package->out_of_bounds->exclusions};

  return encode_png(render_preview(*surface, nullptr, marks, trees, boundary, points));
}

}  // namespace lindoveau::preview
