// The playable course: a course package with its height and surface grids
// decoded, its trees indexed by 10 m cells, and the queries that play, the
// flight model, cameras and travel ask of the ground.
//
// Course coordinates throughout: metres, x east, y north, z up. The grids have
// row 0 on the north edge and column 0 on the west edge; cell (c, r) has its
// centre at (west + (c + 0.5) * cell_size, north - (r + 0.5) * cell_size) and
// is stored at r * width + c.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ballflight/terrain.hpp"
#include "ballflight/vec3.hpp"
#include "ballflight/vocabulary.hpp"
#include "quorvane/settings/vocabulary.hpp"
#include "vask/extensions.hpp"
#include "vask/package.hpp"
#include "vask/vegetation.hpp"

namespace quorvane::inline course {

using ballflight::HoleSetup;

// Key of the tree index: (column, row) of a 10 m cell, the row counted
// northwards (floor(y / 10)).
struct TreeCellKey {
  std::int64_t column = 0;
  std::int64_t row = 0;
  friend bool operator==(const TreeCellKey&, const TreeCellKey&) = default;
};

struct TreeCellHash {
  std::size_t operator()(const TreeCellKey& key) const noexcept;
};

using TreeCells = std::unordered_map<TreeCellKey, std::vector<std::uint32_t>, TreeCellHash>;

// Edge of the tree index's cells, metres.
inline constexpr double tree_cell_size = 10.0;

// A place a ball can be put: position with the terrain height, and its lie.
struct Place {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  Lie lie = Lie::Rough;
  friend bool operator==(const Place&, const Place&) = default;
};

struct Point2d {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Point2d&, const Point2d&) = default;
};

struct Course {
  std::filesystem::path folder;  // empty for the practice range
  vask::CoursePackage package;
  std::vector<float> heights;        // width * height, row-major, row 0 north
  std::vector<std::uint8_t> surface;  // surface code per cell, same layout
  std::vector<vask::TreeInstance> trees;
  vask::Extensions extensions;
  TreeCells tree_cells;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  double cell_size = 1.0;
  double west = 0.0;
  double north = 0.0;
  double stimp = 10.0;
  std::uint8_t green_firmness = 1;
  std::uint8_t fairway_firmness = 1;

  // --- grid geometry ---------------------------------------------------------
  double east() const { return west + static_cast<double>(width) * cell_size; }
  double south() const { return north - static_cast<double>(height) * cell_size; }
  // Inside the grid, edges included; NaN is never inside.
  bool inside_grid(double x, double y) const;
  // Index in heights/surface of the cell holding (x, y); none outside the grid.
  std::optional<std::size_t> cell_index(double x, double y) const;

  // --- point queries ---------------------------------------------------------
  // Bilinear height between cell centres; none outside the grid.
  std::optional<double> height_sample(double x, double y) const;
  // Height of the point clamped into the grid; min_z for a NaN coordinate.
  double height_at(double x, double y) const;
  // The flight model's height: height_sample unchanged.
  std::optional<double> terrain_height(double x, double y) const { return height_sample(x, y); }
  // Surface code at the point; 0 outside the grid.
  std::uint8_t surface_code_at(double x, double y) const;
  Lie lie_at(double x, double y) const;
  // Inside the out-of-bounds polygon and none of its exclusions, or inside
  // the grid when the package has no usable boundary.
  bool in_bounds(double x, double y) const;
  // A legal place for a ball: in bounds, on the grid, not on water.
  bool is_playable(double x, double y) const;
  // Unit terrain normal, z up.
  ballflight::Vec3 normal_at(double x, double y) const;
  // Ball physics of the ground with the course's firmness and green speed.
  ballflight::SurfaceSample surface_at(double x, double y) const;

  // --- trees -----------------------------------------------------------------
  // First tree (trunk or crown) that the segment from p0 to p1 runs into.
  std::optional<ballflight::TreeHit> tree_on_segment(ballflight::Vec3 p0,
                                                     ballflight::Vec3 p1) const;
  // The trees standing in [x0, x1] x [y0, y1], in tree order.
  std::vector<const vask::TreeInstance*> obstacles_near(double x0, double y0, double x1,
                                                        double y1) const;

  // --- drops -----------------------------------------------------------------
  // Where a ball that entered water at `entry`, played from `start`, is dropped.
  Place find_drop(Point2d entry, Point2d start, std::uint32_t hole_number, Point2d pin) const;
  // Relief from a wrong green, a bunker or water: the nearest allowed place.
  Place nearest_in_bounds(const Place& resting) const;

  // --- holes and files -------------------------------------------------------
  // The play set-up of every hole for a tee rank (0 = first tee of the list)
  // and a pin day.
  std::vector<HoleSetup> build_holes(std::uint64_t tee_rank, vask::PinDay pin_day) const;
  // The orthophoto's path when the package names one and it exists.
  std::optional<std::filesystem::path> ortho_path() const;
};

// Lie of a surface code.
Lie lie_of_code(std::uint8_t code);

// Even-odd test of a point against a ring closed implicitly; rings of fewer
// than 3 points contain nothing.
bool ring_contains(const std::vector<vask::Point2>& ring, double x, double y);

// A refused course load: a French message, and for file and image failures
// the underlying error as its cause.
struct LoadError {
  std::string message;
  std::optional<std::string> cause;
  // The long form: the message, then the cause preceded by ": ".
  std::string detailed() const;
  // The long form as the player reads it: the JSON reader's cause in French
  // ("Erreur de syntaxe JSON ligne L, colonne C : …") and a system cause
  // without its error number; the log keeps `detailed`.
  std::string shown() const;
  friend bool operator==(const LoadError&, const LoadError&) = default;
};

// Loads the course package in `folder` into a playable course.
std::expected<Course, LoadError> load_course(const std::filesystem::path& folder);

// Builds the tree index of `trees`. Trees whose position is not finite are
// left out; the crown radius used for indexing is bounded.
TreeCells build_tree_cells(const std::vector<vask::TreeInstance>& trees);

// The play set-up of one hole from its tee list.
HoleSetup build_hole(const Course& course, const vask::Hole& hole,
                     const std::vector<const vask::Tee*>& tee_list, std::uint64_t tee_rank,
                     vask::PinDay pin_day);

// The tee sets whose `holes` give exactly one in-range tee index per hole of
// the package, in file order.
std::vector<const vask::TeeSet*> valid_tee_sets(const std::vector<vask::TeeSet>& tee_sets,
                                                const vask::CoursePackage& package);

}  // namespace quorvane::course
