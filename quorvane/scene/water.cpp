/*
 * Finds the lakes of a course and builds their surface meshes. find_bodies must run first: it
 * labels the connected water cells and gives each a water level and a distance to the shore, in
 * row-major arrays indexed like the course grids. collect_bed_heights uses those arrays to lower
 * the ground under the water, and body_mesh combines levels, beds and labels into one mesh per
 * body. surface_meshes runs the last two steps for a whole course.
 */
#include "quorvane/scene/water.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "engine/check.hpp"

namespace quorvane::scene::water {

namespace {

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// Rounds (count - 1) * fraction to the nearest index, halves up. With 12 values, 0.1 gives
// floor(1.1 + 0.5) = 1 and 0.9 gives floor(9.9 + 0.5) = 10. The count must be at least 1, since
// count - 1 is unsigned and would wrap.
std::size_t nearest_index(std::size_t count, double fraction) {
  return static_cast<std::size_t>(std::floor(static_cast<double>(count - 1) * fraction + 0.5));
}

}  // namespace

void smooth_levels(std::vector<float>& grid, std::uint64_t width, std::uint64_t height,
                   bool along_rows) {
  // The means are taken from this copy; reading the grid while writing it would feed already
  // smoothed values into later cells.
  const std::vector<float> src = grid;
  for (std::uint64_t r = 0; r < height; ++r) {
    for (std::uint64_t k = 0; k < width; ++k) {
      const std::size_t at = r * width + k;
      if (std::isnan(src[at])) continue;
      const std::uint64_t pos = along_rows ? k : r;
      const std::uint64_t len = along_rows ? width : height;
      // The window is cut at the grid's ends: with length 10 and position 2 it covers 0 to 8. The
      // comparison comes before the subtraction because the positions are unsigned.
      const std::uint64_t lo = pos >= 6 ? pos - 6 : 0;
      const std::uint64_t hi = std::min(len - 1, pos + 6);
      double sum = 0.0;
      int n = 0;
      for (std::uint64_t p = lo; p <= hi; ++p) {
        const float v = along_rows ? src[r * width + p] : src[p * width + k];
        if (std::isnan(v)) continue;
        sum += v;
        ++n;
      }
      // n is at least 1 here, because the cell itself is present and lies in its own window.
      grid[at] = static_cast<float>(sum / n);
    }
  }
}

WaterBodies find_bodies(const Course& course) {
  const std::uint64_t W = course.width;
  const std::uint64_t H = course.height;
  const float c = static_cast<float>(course.cell_size);
  engine::check(course.surface.size() == W * H && course.heights.size() == W * H,
                "grilles du parcours incomplètes");
  WaterBodies out;
  out.label.assign(W * H, 0);
  out.level.assign(W * H, nan_f);
  out.shore_distance.assign(W * H, 0.0f);
  // Without any water the arrays are still returned at full size, so callers can index them by
  // cell.
  if (std::find(course.surface.begin(), course.surface.end(), 6) == course.surface.end()) {
    return out;
  }
  auto water = [&](std::size_t i) { return course.surface[i] == 6; };
  // Neighbours west, east, north, south.
  auto neighbours = [&](std::size_t i, auto&& f) {
    // The column tests stop a step from running into the next row: cell W is in column 0 and has
    // no west neighbour, although index W - 1 exists.
    const std::uint64_t r = i / W, k = i % W;
    if (k > 0) f(i - 1);
    if (k + 1 < W) f(i + 1);
    if (r > 0) f(i - W);
    if (r + 1 < H) f(i + W);
  };

  std::vector<std::uint8_t> visited(W * H, 0);
  std::vector<float> shore_height(W * H, nan_f);
  std::vector<std::uint8_t> reached(W * H, 0);
  for (std::size_t start = 0; start < W * H; ++start) {
    if (!water(start) || visited[start]) continue;
    std::vector<std::size_t> cells;
    // An explicit stack keeps a large lake from exhausting the call stack. Cells are marked
    // visited when pushed, not when popped, so each one enters the stack once.
    std::vector<std::size_t> stack{start};
    visited[start] = 1;
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      cells.push_back(i);
      neighbours(i, [&](std::size_t n) {
        if (water(n) && !visited[n]) {
          visited[n] = 1;
          stack.push_back(n);
        }
      });
    }
    // The cells of a dropped component keep label 0, and they stay marked as visited, so the scan
    // does not collect them again.
    if (cells.size() < 6) continue;

    const auto number = static_cast<std::int32_t>(out.bodies.size());
    WaterBody body;
    body.min_column = body.min_row = std::numeric_limits<std::uint64_t>::max();
    for (const std::size_t i : cells) {
      out.label[i] = number + 1;
      body.min_column = std::min<std::uint64_t>(body.min_column, i % W);
      body.max_column = std::max<std::uint64_t>(body.max_column, i % W);
      body.min_row = std::min<std::uint64_t>(body.min_row, i / W);
      body.max_row = std::max<std::uint64_t>(body.max_row, i / W);
    }

    std::vector<float> shores;
    std::deque<std::size_t> queue;
    // A dry cell is added to the shores once for each water cell it touches, so it can weigh
    // several times in the percentiles. A water cell on the shore starts at half a cell, the way
    // from its centre to its edge, and takes its lowest dry neighbour's height.
    for (const std::size_t i : cells) {
      float lowest = INFINITY;
      bool any = false;
      neighbours(i, [&](std::size_t n) {
        if (water(n)) return;
        shores.push_back(course.heights[n]);
        lowest = any ? std::min(lowest, course.heights[n]) : course.heights[n];
        any = true;
      });
      if (any) {
        shore_height[i] = lowest;
        out.shore_distance[i] = 0.5f * c;
        reached[i] = 1;
        queue.push_back(i);
      }
    }
    // No shore means the water fills the whole grid. The median ground height then stands in for
    // the shore, and the first cell becomes the start of the spread below, with distance 0.
    if (shores.empty()) {
      std::vector<float> hs;
      for (const std::size_t i : cells) hs.push_back(course.heights[i]);
      std::sort(hs.begin(), hs.end());
      const float median = hs[hs.size() / 2];
      shores.push_back(median);
      shore_height[cells.front()] = median;
      reached[cells.front()] = 1;
      queue.push_back(cells.front());
    }
    std::sort(shores.begin(), shores.end());
    // The 10th and 90th percentiles keep a few unusually low or high shore cells from deciding the
    // level.
    const float p10 = shores[nearest_index(shores.size(), 0.1)];
    const float p90 = shores[nearest_index(shores.size(), 0.9)];

    // Breadth-first spread from all shore cells at once: each cell inherits the shore height of
    // the cell that reached it first and adds one cell size. With 2 m cells the distances run 1,
    // 3, 5 along west-east and north-south steps.
    while (!queue.empty()) {
      const std::size_t i = queue.front();
      queue.pop_front();
      neighbours(i, [&](std::size_t n) {
        if (out.label[n] != number + 1 || reached[n]) return;
        reached[n] = 1;
        shore_height[n] = shore_height[i];
        out.shore_distance[n] = out.shore_distance[i] + c;
        queue.push_back(n);
      });
    }

    // A shore spread under 1 m makes the body flat. With p10 = 100.0 and p90 = 100.6, all its
    // cells get level 99.97.
    if (p90 - p10 < 1.0f) {
      body.flat = 1;
      for (const std::size_t i : cells) out.level[i] = p10 - 0.03f;
    } else {
      body.flat = 0;
      const std::uint64_t bw = body.max_column - body.min_column + 1;
      const std::uint64_t bh = body.max_row - body.min_row + 1;
      // The box starts as NaN, so the smoothing skips land and other bodies inside the rectangle.
      std::vector<float> box(bw * bh, nan_f);
      auto box_index = [&](std::size_t i) {
        return (i / W - body.min_row) * bw + (i % W - body.min_column);
      };
      for (const std::size_t i : cells) {
        box[box_index(i)] = std::isnan(shore_height[i]) ? p10 : shore_height[i];
      }
      smooth_levels(box, bw, bh, true);
      // This pass works on the result of the row pass, so the two together average over up to 13
      // by 13 cells.
      smooth_levels(box, bw, bh, false);
      for (const std::size_t i : cells) out.level[i] = box[box_index(i)] - 0.05f;
    }
    body.level = p10 - 0.03f;
    out.bodies.push_back(body);
  }

  // Extends the levels three cells beyond each body, one ring per pass, without touching the
  // labels. body_mesh reads these levels at the vertices in its margin. The search margin of 3
  // cells matches the number of passes.
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<std::pair<std::size_t, float>> found;
    std::vector<std::uint8_t> proposed(W * H, 0);
    for (std::size_t b = 0; b < out.bodies.size(); ++b) {
      const WaterBody& body = out.bodies[b];
      const auto own = static_cast<std::int32_t>(b + 1);
      const std::uint64_t r0 = body.min_row >= 3 ? body.min_row - 3 : 0;
      const std::uint64_t r1 = std::min(H - 1, body.max_row + 3);
      const std::uint64_t k0 = body.min_column >= 3 ? body.min_column - 3 : 0;
      const std::uint64_t k1 = std::min(W - 1, body.max_column + 3);
      for (std::uint64_t r = r0; r <= r1; ++r) {
        for (std::uint64_t k = k0; k <= k1; ++k) {
          const std::size_t i = r * W + k;
          // A cell that already has a level or a proposal is skipped, so when two bodies reach it
          // in the same pass, the one with the lower index wins.
          if (!std::isnan(out.level[i]) || proposed[i]) continue;
          bool done = false;
          neighbours(i, [&](std::size_t n) {
            if (done || std::isnan(out.level[n])) return;
            if (out.label[n] != own && out.label[n] != 0) return;
            found.push_back({i, out.level[n]});
            proposed[i] = 1;
            done = true;
          });
        }
      }
    }
    // Applied only after the whole scan; writing at once would let a level travel several cells in
    // one pass.
    for (const auto& [i, v] : found) out.level[i] = v;
  }
  return out;
}

float bed_height(const WaterBodies& bodies, std::span<const float> heights, std::size_t cell) {
  engine::check(cell < heights.size() && cell < bodies.label.size(), "cellule hors de la grille");
  const float h = heights[cell];
  if (bodies.label[cell] == 0) return h;
  // The depth starts at 8 cm and grows by 16 cm per metre from the shore, up to 1.8 m: at 0.5 m it
  // is 0.16 m, and the cap is met at 10.75 m. Ground that is already lower is kept.
  const float bound =
      bodies.level[cell] - std::min(0.08f + 0.16f * bodies.shore_distance[cell], 1.8f);
  return bound < h ? bound : h;
}

std::vector<float> collect_bed_heights(std::span<const float> heights, const WaterBodies& bodies) {
  std::vector<std::uint8_t> in_water(bodies.label.size());
  for (std::size_t i = 0; i < in_water.size(); ++i) in_water[i] = bodies.label[i] != 0;
  return course::carve_lake_beds(heights, in_water, bodies.level, bodies.shore_distance);
}

std::uint64_t mesh_step(double cell_size) {
  const double s = std::floor(1.0 / cell_size + 0.5);
  // The negated test also catches NaN. Cell sizes 0.25, 0.4 and 3 give steps 4, 3 and 1; the upper
  // cap avoids converting a double too large for the integer.
  if (!(s >= 1.0)) return 1;
  return s > 1e6 ? 1000000 : static_cast<std::uint64_t>(s);
}

engine::Mesh body_mesh(const Course& course, const Origin& origin, const WaterBodies& bodies,
                       std::span<const float> beds, std::size_t index, std::uint64_t step) {
  engine::check(step >= 1 && index < bodies.bodies.size(), "maillage d'eau invalide");
  const std::uint64_t W = course.width;
  const std::uint64_t H = course.height;
  const double c = course.cell_size;
  const WaterBody& body = bodies.bodies[index];
  const auto own = static_cast<std::int32_t>(index + 1);
  const std::uint64_t s = step;

  // The lattice starts and ends on multiples of the step, at least one step beyond the body where
  // the grid allows. With step 4, columns 10 to 21 give 4 to 28. The end can pass the grid, so
  // col_of and row_of clamp it, which narrows the last quad.
  const std::uint64_t k_first = (body.min_column >= s ? body.min_column - s : 0) / s * s;
  const std::uint64_t k_last = (std::min(W - 1, body.max_column + s) + s - 1) / s * s;
  const std::uint64_t r_first = (body.min_row >= s ? body.min_row - s : 0) / s * s;
  const std::uint64_t r_last = (std::min(H - 1, body.max_row + s) + s - 1) / s * s;
  const std::uint64_t qc = (k_last - k_first) / s;
  const std::uint64_t qr = (r_last - r_first) / s;
  auto col_of = [&](std::uint64_t i) { return std::min(W - 1, k_first + s * i); };
  auto row_of = [&](std::uint64_t j) { return std::min(H - 1, r_first + s * j); };

  const std::uint64_t nv = (qc + 1) * (qr + 1);
  std::vector<std::uint8_t> used(nv, 0);
  std::vector<std::uint8_t> wet(qc * qr, 0);
  for (std::uint64_t j = 0; j < qr; ++j) {
    for (std::uint64_t i = 0; i < qc; ++i) {
      const std::uint64_t ka = col_of(i), kb = col_of(i + 1);
      const std::uint64_t ra = row_of(j), rb = row_of(j + 1);
      // A quad counts as wet if the body has a cell within it or one cell around it, so thin shore
      // parts between vertices are not missed.
      const std::uint64_t k0 = ka > 0 ? ka - 1 : 0, k1 = std::min(W - 1, kb + 1);
      const std::uint64_t r0 = ra > 0 ? ra - 1 : 0, r1 = std::min(H - 1, rb + 1);
      bool any = false;
      for (std::uint64_t r = r0; r <= r1 && !any; ++r) {
        for (std::uint64_t k = k0; k <= k1 && !any; ++k) any = bodies.label[r * W + k] == own;
      }
      if (!any) continue;
      wet[j * qc + i] = 1;
      used[j * (qc + 1) + i] = used[j * (qc + 1) + i + 1] = 1;
      used[(j + 1) * (qc + 1) + i] = used[(j + 1) * (qc + 1) + i + 1] = 1;
    }
  }

  engine::Mesh mesh;
  // Maps lattice vertices to their places in the mesh. Unused vertices keep 0, which is never
  // read, because each wet quad marks all four of its corners as used.
  std::vector<std::uint32_t> number(nv, 0);
  for (std::uint64_t j = 0; j <= qr; ++j) {
    for (std::uint64_t i = 0; i <= qc; ++i) {
      const std::uint64_t v = j * (qc + 1) + i;
      if (!used[v]) continue;
      number[v] = static_cast<std::uint32_t>(mesh.positions.size());
      const std::uint64_t k = col_of(i), r = row_of(j);
      const std::size_t cell = r * W + k;
      double level = body.level;
      if (!body.flat) {
        // A margin vertex that the level spread did not reach falls back to the ground height.
        level = std::isnan(bodies.level[cell]) ? course.heights[cell] : bodies.level[cell];
      }
      const double bed = beds[cell];
      // Vertices sit at cell centres. The scene has x to the east, y up and z to the south, hence
      // the negated north. The origin is subtracted in double before narrowing, which preserves
      // precision for large map coordinates.
      const double east = (static_cast<double>(k) + 0.5) * c + course.west;
      const double north = course.north - (static_cast<double>(r) + 0.5) * c;
      mesh.positions.push_back({static_cast<float>(east - origin.x),
                                static_cast<float>(level - origin.z),
                                static_cast<float>(-(north - origin.y))});
      mesh.normals.push_back({0.0f, 1.0f, 0.0f});
      mesh.uvs.push_back({static_cast<float>(east), static_cast<float>(north)});
      // Off the body (the mesh's margin) the water fades out even where the
      // land lies below its level: otherwise it would hang over that land as
      // a sheet ending on the lattice's straight edges.
      const double depth = bodies.label[cell] == own ? std::clamp((level - bed) * 0.5, 0.0, 1.0) : 0.0;
      // Alpha rises with half the depth in metres: 1 m of water gives 0.5, and 2 m or more gives
      // 1.
      mesh.colors.push_back({1.0f, 1.0f, 1.0f, static_cast<float>(depth)});
    }
  }
  for (std::uint64_t j = 0; j < qr; ++j) {
    for (std::uint64_t i = 0; i < qc; ++i) {
      if (!wet[j * qc + i]) continue;
      const std::uint32_t tl = number[j * (qc + 1) + i], tr = number[j * (qc + 1) + i + 1];
      const std::uint32_t bl = number[(j + 1) * (qc + 1) + i];
      const std::uint32_t br = number[(j + 1) * (qc + 1) + i + 1];
      // Both triangles run counter-clockwise seen from above, in agreement with the upward
      // normals.
      mesh.indices.insert(mesh.indices.end(), {tl, bl, tr, tr, bl, br});
    }
  }
  if (mesh.indices.empty()) return {};
  return mesh;
}

std::vector<engine::Mesh> surface_meshes(const Course& course, const Origin& origin,
                                         const WaterBodies& bodies, std::uint64_t step) {
  std::vector<engine::Mesh> out;
  if (bodies.bodies.empty()) return out;
  // The beds cover the whole grid, so they are computed once and shared by all bodies.
  const auto beds = collect_bed_heights(course.heights, bodies);
  for (std::size_t b = 0; b < bodies.bodies.size(); ++b) {
    engine::Mesh m = body_mesh(course, origin, bodies, beds, b, step);
    // Empty meshes are left out, so a position in the result need not equal the body's index.
    if (!m.indices.empty()) out.push_back(std::move(m));
  }
  return out;
}

}  // namespace quorvane::scene::water
