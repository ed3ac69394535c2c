/*
 * Builds everything the terrain needs on the CPU: its images, the smoothed bed heights, the chunk
 * meshes and the shader parameters. Nothing here touches the renderer; the caller uploads the
 * result. Water beds are collected from the course heights, banks are smoothed from them, and only
 * then are the chunks cut, so the meshes follow the smoothed ground and not the raw grid. One
 * vertex step, derived from the cell size, is used both for dividing the grid and for placing
 * vertices.
 */
#include "quorvane/scene/terrain_build.hpp"

#include <algorithm>
#include <cmath>

#include "common/utf8.hpp"
#include "engine/check.hpp"
#include "quorvane/scene/terrain_detail.hpp"
#include "quorvane/scene/terrain_mow.hpp"
#include "quorvane/scene/water_shore.hpp"

namespace quorvane::scene::terrain {

// Grid cells between vertices, for a spacing of about 1 m: 0.5 m cells give 2. The negated test
// also catches NaN and negative sizes, and a cell size of 0 gives infinity, which the cap turns
// into 1000000 before the cast.
std::uint64_t vertex_step(double cell_size) {
  const double s = std::round(1.0 / cell_size);
  if (!(s >= 1.0)) return 1;
  return s > 1e6 ? 1000000 : static_cast<std::uint64_t>(s);
}

std::vector<ChunkSpan> chunk_spans(std::uint64_t width, std::uint64_t height, std::uint64_t step) {
  std::vector<ChunkSpan> out;
  const std::uint64_t S = chunk_side(step);
  // Testing height first matters because the values are unsigned: height - 1 would wrap for an
  // empty grid. A grid with a single row or column gives no spans.
  for (std::uint64_t r0 = 0; height >= 1 && r0 < height - 1; r0 += S) {
    for (std::uint64_t c0 = 0; width >= 1 && c0 < width - 1; c0 += S) {
      const std::uint64_t R = std::min(S, height - 1 - r0);
      const std::uint64_t C = std::min(S, width - 1 - c0);
      out.push_back({r0, c0, R / step, C / step});
    }
  }
  return out;
}

engine::Mesh chunk_mesh(const Course& course, const Origin& origin, std::span<const float> beds,
                        const ChunkSpan& span, std::uint64_t step) {
  const std::uint64_t W = course.width;
  const std::uint64_t H = course.height;
  const double c = course.cell_size;
  // The bed lookup below does not check its index, so the size has to be right before it is used.
  engine::check(beds.size() == W * H, "hauteurs du lit incomplètes");
  auto bed = [&](std::uint64_t r, std::uint64_t k) { return static_cast<double>(beds[r * W + k]); };
  engine::Mesh mesh;
  const std::uint64_t n = span.quads_across + 1;
  const std::uint64_t nv = (span.quads_down + 1) * n;
  mesh.positions.reserve(nv);
  mesh.normals.reserve(nv);
  mesh.uvs.reserve(nv);
  for (std::uint64_t i = 0; i <= span.quads_down; ++i) {
    for (std::uint64_t j = 0; j <= span.quads_across; ++j) {
      const std::uint64_t r = span.row0 + i * step;
      const std::uint64_t k = span.col0 + j * step;
      const double x = course.west + (static_cast<double>(k) + 0.5) * c;
      const double y = course.north - (static_cast<double>(r) + 0.5) * c;
      mesh.positions.push_back({static_cast<float>(x - origin.x),
                                static_cast<float>(bed(r, k) - origin.z),
                                static_cast<float>(-(y - origin.y))});
      // Slopes use the neighbouring grid cells, not the neighbouring vertices, so two chunks get
      // the same normal on a shared border and no seam shows. At the grid's edge the difference is
      // one-sided over one cell; with a single column dk is raised from 0 to 1 and the slope is 0.
      const std::uint64_t kw = k > 0 ? k - 1 : 0, ke = std::min(k + 1, W - 1);
      const std::uint64_t rn = r > 0 ? r - 1 : 0, rs = std::min(r + 1, H - 1);
      const double dk = static_cast<double>(std::max<std::uint64_t>(ke - kw, 1));
      const double dr = static_cast<double>(std::max<std::uint64_t>(rs - rn, 1));
      const double gx = (bed(r, ke) - bed(r, kw)) / (dk * c);
      const double gz = (bed(rs, k) - bed(rn, k)) / (dr * c);
      const double len = std::sqrt(1.0 + gx * gx + gz * gz);
      mesh.normals.push_back({static_cast<float>(-gx / len), static_cast<float>(1.0 / len),
                              static_cast<float>(-gz / len)});
      // This comes to (k + 0.5) / W, the centre of the cell's texel in an image with one texel per
      // cell: column 0 of 1000 gives 0.0005. v grows southwards.
      mesh.uvs.push_back({static_cast<float>((x - course.west) / (static_cast<double>(W) * c)),
                          static_cast<float>((course.north - y) / (static_cast<double>(H) * c))});
    }
  }
  for (std::uint64_t i = 0; i < span.quads_down; ++i) {
    for (std::uint64_t j = 0; j < span.quads_across; ++j) {
      const auto a = static_cast<std::uint32_t>(i * n + j);
      const auto nn = static_cast<std::uint32_t>(n);
      // Rows run south, so this order winds counter-clockwise seen from above and the faces point
      // up.
      mesh.indices.insert(mesh.indices.end(), {a, a + nn, a + 1, a + 1, a + nn, a + nn + 1});
    }
  }
  return mesh;
}

std::vector<engine::Mesh> terrain_chunks(const Course& course, const Origin& origin,
                                         std::span<const float> beds) {
  const std::uint64_t s = vertex_step(course.cell_size);
  std::vector<engine::Mesh> out;
  for (const ChunkSpan& span : chunk_spans(course.width, course.height, s)) {
    out.push_back(chunk_mesh(course, origin, beds, span, s));
  }
  return out;
}

float detail_strength(std::optional<std::string_view> debug_value) {
  if (!debug_value || !common::is_valid_utf8(*debug_value)) return 1.0f;
  // Matches the word anywhere in the value; the resulting 0 or 1 travels to the shader as the
  // fourth grid parameter.
  return debug_value->find("nodetail") != std::string_view::npos ? 0.0f : 1.0f;
}

TerrainBuild build_terrain(const Course& course, const Origin& origin,
                           const water::WaterBodies& bodies, std::uint8_t quality,
                           std::optional<std::string_view> debug_value,
                           const OrthoDecoder& decoder) {
  // Checked before any image is made, as the steps below rely on both grids being complete.
  engine::check(course.heights.size() == course.width * course.height &&
                    course.surface.size() == course.width * course.height,
                "grilles du parcours incomplètes");
  TerrainBuild out;
  BaseImage base = base_image(course, decoder);
  // The parts of base are moved out one by one; ortho_flag stays in place and is read further
  // down.
  out.colour_map = std::move(base.colour_map);
  out.base = std::move(base.texture);
  out.surface = surface_image(course);
  out.mow = mow_image(course);
  out.detail = detail_image();
  out.underlay = base_code_image(course);
  out.edges = edge_image(course);
  out.fields = field_image(course);
  out.water_mask = water_mask_image(course);
  out.water_beds = water::collect_bed_heights(course.heights, bodies);
  out.bed_heights = water::smooth_banks(course, bodies, out.water_beds);
  out.chunks = terrain_chunks(course, origin, out.bed_heights);
  out.params.grid = {static_cast<float>(course.width), static_cast<float>(course.height),
                     static_cast<float>(course.cell_size), detail_strength(debug_value)};
  out.params.fade = {40.0f, 250.0f, 900.0f, base.ortho_flag};
  out.params.tex = {0.0f, 0.0f, 0.0f, 0.0f};
  for (auto& layer : out.params.layers) layer = {1.0f, 1.0f, 1.0f, 1.0f};
  // Hex tiling is left out only at the lowest quality level.
  out.hex_tiling = quality != 0;
  return out;
}

}  // namespace quorvane::scene::terrain
