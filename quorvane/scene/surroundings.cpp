/*
 * Builds the land around the course grid from noise that depends only on position and fixed seeds,
 * so the same course gives the same result each time. One height function blends the grid's edge
 * into a regional level with hills, and both the ring mesh and the trees take their heights from
 * it, which keeps trees on the ground. The mesh repeats one list of border points for each ring,
 * pushed outwards by that ring's offset. Trees come from a jittered lattice whose random draws are
 * consumed in a fixed order.
 */
#include "quorvane/scene/surroundings.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "common/format.hpp"
#include "common/random.hpp"
#include "common/saturating_cast.hpp"
#include "engine/check.hpp"

namespace quorvane::scene::surroundings {

namespace {

// Keeps the hash away from zero: without it point (0, 0) with seed 0 would give exactly 0, since
// the shifts, xors and multiplications all leave zero at zero.
constexpr std::uint64_t gamma64 = 0x9E3779B97F4A7C15ull;

// Smoothstep: 0 at 0, 1 at 1 and flat at both ends, so blends start and stop without a crease;
// 0.25 gives 0.15625. The argument must already lie in 0..1, as 2 would give -4, so callers clamp
// first.
double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Each field is the same noise with its own seed and scale. The last argument is one over the cell
// size of the coarsest octave: hills start with 900 m cells, and their fourth octave has cells of
// about 108 m.
double hills(double x, double y) { return fbm4(x, y, 11, 1.0 / 900.0); }
double bumps(double x, double y) { return fbm4(x, y, 12, 1.0 / 260.0); }
double meadow(double x, double y) { return fbm4(x, y, 21, 1.0 / 350.0); }
double woods_broad(double x, double y) { return fbm4(x, y, 31, 1.0 / 420.0); }
double woods_fine(double x, double y) { return fbm4(x, y, 32, 1.0 / 90.0); }
double hedges(double x, double y) { return fbm4(x, y, 41, 1.0 / 300.0); }

struct Rect {
  double west, east, south, north;
};

// These are the outer edges of the border cells, not their centres, so the border vertices, which
// sit at cell centres, lie half a cell inside and have distance 0.
Rect outer(const Course& course) {
  return {course.west, course.east(), course.south(), course.north};
}

// Distance of (x, y) from the rectangle, with the clamped point.
double outside_distance(const Rect& r, double x, double y, double& cx, double& cy) {
  // Clamping each axis gives the nearest point of the rectangle. A point inside is its own nearest
  // point, with distance 0; one 3 m east and 4 m north of the north-east corner has distance 5.
  cx = std::clamp(x, r.west, r.east);
  cy = std::clamp(y, r.south, r.north);
  return std::hypot(x - cx, y - cy);
}

std::uint64_t round_to_u64(double v) { return common::saturating_round<std::uint64_t>(v); }

// The next lattice cell. Far away the cell index saturates at the largest
// one, where `i + 1` overflows: the lattice wraps around instead (the hash
// only needs neighbours to differ).
std::int64_t next_cell(std::int64_t i) { return static_cast<std::int64_t>(static_cast<std::uint64_t>(i) + 1u); }

}  // namespace

double lattice_hash(std::int64_t i, std::int64_t j, std::uint64_t seed) {
  // Cell indices may be negative; cast to unsigned they wrap in a defined way. The differing
  // multipliers and the rotation keep (i, j) and (j, i) from mixing to the same value.
  const std::uint64_t a = seed ^ (static_cast<std::uint64_t>(i) * 0x9E3779B9ull) ^ gamma64;
  const std::uint64_t b = std::rotl(static_cast<std::uint64_t>(j) * 0x85EBCA6Bull, 17);
  std::uint64_t x = (a ^ b) + gamma64;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  // Keeps the top 24 bits and divides by 2^24, so the largest result is 1 - 2^-24 and 1 itself is
  // never reached.
  return static_cast<double>(x >> 40) * 0x1p-24;
}

double value_noise(double u, double v, std::uint64_t seed) {
  // Floor, not truncation, keeps the cells even across zero: u = -0.25 lies in cell -1 with
  // fraction 0.75.
  const double fu = std::floor(u);
  const double fv = std::floor(v);
  const auto i = common::saturating_cast<std::int64_t>(fu);
  const auto j = common::saturating_cast<std::int64_t>(fv);
  const double f = u - fu;
  const double g = v - fv;
  const double su = f * f * (3.0 - 2.0 * f);
  const double sv = g * g * (3.0 - 2.0 * g);
  const double h00 = lattice_hash(i, j, seed);
  const double h10 = lattice_hash(next_cell(i), j, seed);
  const double h01 = lattice_hash(i, next_cell(j), seed);
  const double h11 = lattice_hash(next_cell(i), next_cell(j), seed);
  const double a = h00 + (h10 - h00) * su;
  const double b = h01 + (h11 - h01) * su;
  return a + (b - a) * sv;
}

double fbm4(double x, double y, std::uint64_t s0, double f0) {
  double sum = 0.0;
  double weight = 0.0;
  for (int k = 0; k < 4; ++k) {
    // Amplitudes are 0.5, 0.25, 0.125 and 0.0625, which sum to 0.9375; dividing by that sum brings
    // the result back to the range of a single octave.
    const double amplitude = std::pow(0.5, k + 1);
    // With a factor of exactly 2, every border of a coarse cell would also be a border in the
    // finer octaves and the grid would show; 2.03 shifts them apart.
    const double frequency = f0 * std::pow(2.03, k);
    sum += amplitude * value_noise(x * frequency, y * frequency, s0 + static_cast<std::uint64_t>(k));
    weight += amplitude;
  }
  return sum / weight;
}

double regional_level(const Course& course) {
  const std::uint64_t W = course.width;
  const std::uint64_t H = course.height;
  std::vector<float> samples;
  // A height grid whose size does not match is not indexed at all and leads to the fallback
  // height.
  if (W > 0 && H > 0 && course.heights.size() == W * H) {
    for (std::uint64_t k = 0; k < W; k += 8) {
      samples.push_back(course.heights[k]);
      samples.push_back(course.heights[(H - 1) * W + k]);
    }
    for (std::uint64_t r = 0; r < H; r += 8) {
      samples.push_back(course.heights[r * W]);
      samples.push_back(course.heights[r * W + W - 1]);
    }
  }
  if (samples.empty()) return course.package.terrain.min_z;
  std::sort(samples.begin(), samples.end());
  // For an even count this is the upper of the two middle values: index 2 of 4 samples. A median
  // keeps one steep stretch of border from dragging the whole region with it.
  return samples[samples.size() / 2];
}

double surroundings_height(const Course& course, double regional, double x, double y) {
  const double fallback = course.package.terrain.min_z;
  double cx = 0.0, cy = 0.0;
  const double d = outside_distance(outer(course), x, y, cx, cy);
  const double w = course.height_sample(cx, cy).value_or(fallback);
  const double relief = 44.0 * (hills(x, y) - 0.5) + 6.0 * (bumps(x, y) - 0.5);
  // At distance 0 the height is exactly the edge height w, so the land joins the grid. The
  // regional level takes over fully by 450 m, where the hills have half their weight, and they are
  // complete at 900 m. The relief stays within about 25 m either way.
  const double h = w + smooth(std::min(d / 450.0, 1.0)) *
                           (regional - w + smooth(std::min(d / 900.0, 1.0)) * relief);
  // Keeps the land from sinking more than 0.4 below the course's lowest height. When that height
  // is NaN there is no floor.
  const double floor_h = fallback - 0.4;
  if (std::isnan(floor_h)) return h;
  return std::max(h, floor_h);
}

std::vector<std::array<std::uint64_t, 2>> perimeter(const Course& course, std::uint64_t step) {
  engine::check(step >= 1, "pas de maillage nul");
  const std::uint64_t W = course.width;
  const std::uint64_t H = course.height;
  engine::check(W >= 1 && H >= 1, "grille vide");
  // Last column that is a multiple of the step: 1000 columns with step 2 give 998, not 999.
  // ring_mesh works out the same two limits and must stay in agreement.
  const std::uint64_t cL = (W - 1) - ((W - 1) % step);
  const std::uint64_t rL = (H - 1) - ((H - 1) % step);
  const double stride_cells = static_cast<double>(step) * course.cell_size;
  // Spacing of border points in cells, about 4 m and always a multiple of the step. Cells of 0.5 m
  // with step 2 have a 1 m stride, giving 8 cells.
  const std::uint64_t q = step * std::max<std::uint64_t>(1, round_to_u64(4.0 / stride_cells));
  const std::uint64_t nx = std::max<std::uint64_t>(1, cL / q);
  const std::uint64_t ny = std::max<std::uint64_t>(1, rL / q);
  // Rounds down to a terrain vertex column or row. With step 4, 1000 cells and 62 intervals, point
  // 4 falls at 64.5, rounds to 65 and snaps to 64.
  auto snap = [step](std::uint64_t v) { return v - v % step; };
  std::vector<std::array<std::uint64_t, 2>> out;
  const double fcL = static_cast<double>(cL), frL = static_cast<double>(rL);
  // Each side emits its starting corner and leaves its end to the next side, so corners are not
  // doubled. ring_mesh closes the loop by wrapping its index.
  for (std::uint64_t k = 0; k < nx; ++k) {
    out.push_back({snap(round_to_u64(static_cast<double>(k) / nx * fcL)), 0});
  }
  for (std::uint64_t k = 0; k < ny; ++k) {
    out.push_back({cL, snap(round_to_u64(static_cast<double>(k) / ny * frL))});
  }
  for (std::uint64_t k = 0; k < nx; ++k) {
    out.push_back({snap(round_to_u64(fcL - static_cast<double>(k) / nx * fcL)), rL});
  }
  for (std::uint64_t k = 0; k < ny; ++k) {
    out.push_back({0, snap(round_to_u64(frL - static_cast<double>(k) / ny * frL))});
  }
  return out;
}

engine::Mesh ring_mesh(const Course& course, const Origin& origin,
                       const TerrainColourGrid& colours, std::uint64_t step) {
  const auto per = perimeter(course, step);
  const std::uint64_t W = course.width;
  const std::uint64_t H = course.height;
  engine::check(course.heights.size() == W * H, "grille de hauteurs incomplète");
  const double c = course.cell_size;
  const double regional = regional_level(course);
  const std::uint64_t cL = (W - 1) - ((W - 1) % step);
  const std::uint64_t rL = (H - 1) - ((H - 1) % step);
  const double xa = course.west + 0.5 * c;
  const double xb = course.west + (static_cast<double>(cL) + 0.5) * c;
  const double ya = course.north - 0.5 * c;
  const double yb = course.north - (static_cast<double>(rL) + 0.5) * c;
  const Rect rect = outer(course);
  auto H_at = [&](double x, double y) { return surroundings_height(course, regional, x, y); };

  engine::Mesh mesh;
  const std::size_t P = per.size();
  mesh.positions.reserve(P * ring_offsets.size());
  for (std::size_t ring = 0; ring < ring_offsets.size(); ++ring) {
    const double o = ring_offsets[ring];
    for (const auto& [col, row] : per) {
      const double x0 = course.west + (static_cast<double>(col) + 0.5) * c;
      const double y0 = course.north - (static_cast<double>(row) + 0.5) * c;
      // Position along the side as a fraction, which is then stretched over the rectangle widened
      // by o on both sides. With xa = 0, xb = 500 and o = 30, the corner goes to -30 and the
      // middle stays at 250. A grid one column wide would divide by zero, so it takes 0.5.
      const double fx = xb <= xa ? 0.5 : (x0 - xa) / (xb - xa);
      const double fy = ya <= yb ? 0.5 : (y0 - yb) / (ya - yb);
      const double x = (xa - o) + fx * (xb - xa + 2.0 * o);
      const double y = (yb - o) + fy * (ya - yb + 2.0 * o);
      // At offset 0 the point is the cell's own centre, so the innermost ring takes the stored
      // height of that cell instead of a blended one.
      const double height = ring == 0 ? static_cast<double>(course.heights[row * W + col]) : H_at(x, y);
      mesh.positions.push_back({static_cast<float>(x - origin.x),
                                static_cast<float>(height - origin.z),
                                static_cast<float>(-(y - origin.y))});
      // Slopes are measured over 12 m. nz has no minus sign because scene z runs south while y
      // runs north: land rising northwards tilts the normal towards +z.
      const double nx = -(H_at(x + 6.0, y) - H_at(x - 6.0, y)) / 12.0;
      const double nz = (H_at(x, y + 6.0) - H_at(x, y - 6.0)) / 12.0;
      const double nl = std::sqrt(nx * nx + 1.0 + nz * nz);
      mesh.normals.push_back({static_cast<float>(nx / nl), static_cast<float>(1.0 / nl),
                              static_cast<float>(nz / nl)});

      double cx = 0.0, cy = 0.0;
      const double d = outside_distance(rect, x, y, cx, cy);
      std::array<float, 3> e{0.0f, 0.0f, 0.0f};
      if (colours.width > 0 && colours.height > 0 && !colours.texels.empty()) {
        // A point on the east or south edge divides to exactly the width or height, one past the
        // last texel, and is clamped back onto it. With no colour grid the edge colour stays
        // black.
        const auto gc = std::clamp<std::int64_t>(
            common::saturating_cast<std::int64_t>((cx - colours.west) / colours.texel_size), 0,
            static_cast<std::int64_t>(colours.width) - 1);
        const auto gr = std::clamp<std::int64_t>(
            common::saturating_cast<std::int64_t>((colours.north - cy) / colours.texel_size), 0,
            static_cast<std::int64_t>(colours.height) - 1);
        const std::size_t at = static_cast<std::size_t>(gr) * colours.width + static_cast<std::size_t>(gc);
        if (at < colours.texels.size()) e = colours.texels[at];
      }
      // The course's edge colour fades out over 120 m; at 60 m both sides count half.
      const double t = smooth(std::min(d / 120.0, 1.0));
      // Woods noise of 0.5 or less gives no forest and 0.7 or more gives the full 80 %; 0.6 gives
      // 0.4. The same two noises, equally weighted, decide where trees stand, so dark ground and
      // woods coincide.
      const double f =
          0.8 * smooth(std::clamp(
                    (0.25 * woods_fine(x, y) + 0.75 * woods_broad(x, y) - 0.5) / 0.2, 0.0, 1.0));
      const double m = 0.7 * smooth(std::clamp((meadow(x, y) - 0.45) * 4.0, 0.0, 1.0));
      const std::array<double, 3> forest{0.035, 0.06, 0.025};
      const std::array<double, 3> field{0.2, 0.18, 0.08};
      const std::array<double, 3> grass{0.085, 0.16, 0.045};
      std::array<float, 4> colour{0.0f, 0.0f, 0.0f, 1.0f};
      for (int ch = 0; ch < 3; ++ch) {
        const double land = f * forest[ch] + (1.0 - f) * (m * field[ch] + (1.0 - m) * grass[ch]);
        colour[ch] = static_cast<float>(t * land + (1.0 - t) * e[ch]);
      }
      mesh.colors.push_back({colour[0], colour[1], colour[2], colour[3]});
    }
  }
  for (std::size_t b = 0; b + 1 < ring_offsets.size(); ++b) {
    const auto ib = static_cast<std::uint32_t>(b * P);
    const auto ob = static_cast<std::uint32_t>((b + 1) * P);
    for (std::size_t k = 0; k < P; ++k) {
      const auto k0 = static_cast<std::uint32_t>(k);
      const auto k1 = static_cast<std::uint32_t>((k + 1) % P);
      // Both triangles wind counter-clockwise seen from above, so they face up. This relies on
      // perimeter running clockwise.
      mesh.indices.insert(mesh.indices.end(),
                          {ib + k0, ib + k1, ob + k0, ib + k1, ob + k1, ob + k0});
    }
  }
  return mesh;
}

std::vector<PlantedTree> surrounding_trees(const Course& course, const Origin& origin) {
  const Rect rect = outer(course);
  const double regional = regional_level(course);
  // The seed is fixed, and accepted candidates use more draws than rejected ones. Changing a test,
  // a threshold or the order of draws therefore moves or alters the trees that follow.
  common::SplitMix64 rng{0x9E3779B97F4ACC49ull};
  std::vector<PlantedTree> out;
  for (std::uint64_t jr = 0;; ++jr) {
    const double north = rect.south - 750.0 + 15.0 * static_cast<double>(jr);
    // Written negated so that a NaN bound ends the loop at once instead of running forever.
    if (!(north < rect.north + 750.0)) break;
    for (std::uint64_t ic = 0;; ++ic) {
      const double east = rect.west - 750.0 + 15.0 * static_cast<double>(ic);
      if (!(east < rect.east + 750.0)) break;
      const double u1 = rng.next_unit24();
      const double u2 = rng.next_unit24();
      // Shifts by at most 6.75 m either way, so neighbours on the 15 m lattice stay at least 1.5 m
      // apart.
      const double x = east + (0.9 * u1 - 0.45) * 15.0;
      const double y = north + (0.9 * u2 - 0.45) * 15.0;
      double cx = 0.0, cy = 0.0;
      const double d = outside_distance(rect, x, y, cx, cy);
      if (!(d > 12.0 && d < 750.0)) continue;
      // A narrow band around the middle value of the noise traces thin winding lines, which read
      // as hedges; woods need a broad area above 0.56.
      const bool hedge = std::fabs(hedges(x, y) - 0.5) < 0.012;
      const bool wood = 0.75 * woods_broad(x, y) + 0.25 * woods_fine(x, y) > 0.56;
      if (!hedge && !wood) continue;
      const double u3 = rng.next_unit24();
      const double u4 = rng.next_unit24();
      PlantedTree tree;
      const float height = static_cast<float>(9.0 + 12.0 * u3);
      tree.height = height;
      // Height divided by 3.2 to 4.6: a 15 m tree gets a crown radius between about 4.7 and 3.3 m.
      tree.crown_radius = height / (3.2f + static_cast<float>(u4) * (4.6f - 3.2f));
      tree.seed = rng.next_u64();
      const double h = surroundings_height(course, regional, x, y);
      tree.x = static_cast<float>(x - origin.x);
      tree.y = static_cast<float>(h - origin.z);
      tree.z = static_cast<float>(-(y - origin.y));
      // The two limits are separate: a tree at 180 m has class 1 but is not near, while every near
      // tree has class 1.
      tree.tree_class = d < 220.0 ? 1 : 0;
      tree.near = d < 150.0 ? 1 : 0;
      out.push_back(tree);
    }
  }
  return out;
}

std::string trees_log_text(std::size_t count) {
  return common::format("\tabords : {} arbres", count);
}

bool high_latitude(double origin_lat) {
  return std::isfinite(origin_lat) && std::fabs(origin_lat) >= 50.5;
}

Surroundings build_surroundings(const Course& course, const Origin& origin,
                                const TerrainColourGrid& colours, std::uint64_t step) {
  Surroundings s;
  // Mesh and trees each work out the regional level from the same course, so they agree without
  // sharing state.
  s.mesh = ring_mesh(course, origin, colours, step);
  s.trees = surrounding_trees(course, origin);
  s.high_latitude = high_latitude(course.package.frame.origin_lat);
  return s;
}

}  // namespace quorvane::scene::surroundings
