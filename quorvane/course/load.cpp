// Loading a course package folder into the playable course, the tree index,
// and the per-hole play set-up of a round.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "common/player_error.hpp"
#include "common/format.hpp"
#include "common/path_guard.hpp"
#include "common/saturating_cast.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/data.hpp"
#include "quorvane/course/image.hpp"
#include "vask/files.hpp"

namespace quorvane::inline course {

// Reads a course package into a Course and later turns it into the tees, pin and green of each
// hole for a round. load_course checks the grid and the holes before it decodes the height and
// surface images, and reports a failure there as a LoadError; trees and extensions are optional
// and stay empty when they cannot be read. build_tree_cells files the trees by ground cell under
// the TreeCellKey hashed here. Course::build_holes chooses tees with the help of valid_tee_sets
// and passes them to build_hole, which aborts on an empty list and so relies on the tee check made
// at load.
std::size_t TreeCellHash::operator()(const TreeCellKey& key) const noexcept {
  const auto a = static_cast<std::uint64_t>(key.column);
  const auto b = static_cast<std::uint64_t>(key.row);
  std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x7F4A7C159E3779B9ull + (a << 6) + (a >> 2));
  // Folds the high bits into the low ones, so they still count if size_t is narrower or a table
  // uses only the low bits.
  h ^= h >> 31;
  return static_cast<std::size_t>(h);
}

namespace {

// Largest crown radius used to place a tree in the index, metres. Real crowns
// stay well below; a corrupt radius must not make the index span the world.
constexpr double max_indexed_crown_radius = 50.0;

LoadError error(std::string message, std::optional<std::string> cause = std::nullopt) {
  return LoadError{std::move(message), std::move(cause)};
}

// Floor rather than truncation keeps the cells on either side of zero apart: half a cell below
// zero gives -1, not 0. The saturating cast keeps huge coordinates within the integer range.
std::int64_t tree_cell_of(double v) {
  return common::saturating_cast<std::int64_t>(std::floor(v / tree_cell_size));
}

}  // namespace

// Joins message and cause unaltered, so "a" with cause "b" gives "a: b"; shown() is the variant
// that rewrites both for the player.
std::string LoadError::detailed() const {
  return cause ? message + ": " + *cause : message;
}

namespace {

// The file's own word for the height image stays in the log; the player
// reads French.
std::string player_words(std::string text) {
  constexpr std::string_view english = "heightmap";
  // The search resumes at the replacement itself, which is harmless because the French text does
  // not contain the English word, so the loop ends after the last occurrence.
  for (auto at = text.find(english); at != std::string::npos; at = text.find(english, at)) {
    text.replace(at, english.size(), "carte des hauteurs");
  }
  return text;
}

}  // namespace

// Tests the cause in a fixed order: a system error suffix is cut off, a PNG cause is replaced by
// one fixed sentence, a JSON cause is translated, and other causes are appended as they are. For
// example, "abc (os error 2)" ends up as "abc" after the message.
std::string LoadError::shown() const {
  constexpr std::string_view json_head = "JSON : ";
  constexpr std::string_view png_head = "PNG : ";
  const std::string head = player_words(message);
  if (!cause) return head;
  // The system's error number is for the log; the player has its French text.
  if (const auto number = cause->rfind(" (os error "); number != std::string::npos && cause->ends_with(')'))
    return head + ": " + cause->substr(0, number);
  // The PNG library's own words ("IDAT: CRC error") are for the log.
  if (cause->starts_with(png_head)) return head + ": image PNG abîmée ou tronquée";
  if (!cause->starts_with(json_head)) return head + ": " + *cause;
  // The "JSON : " prefix is removed first, so the translator receives the parser's text alone.
  return head + ": " + common::json_error_text(std::string_view(*cause).substr(json_head.size()));
}

// Lists a tree in each cell touched by the square around its crown, so a lookup in one cell also
// finds trees rooted in a neighbouring one. A crown of radius 2 m standing 1 m west of a cell
// border is listed in the columns on both sides. The stored numbers are positions in trees, so the
// index must be rebuilt whenever that vector is reordered or shortened.
TreeCells build_tree_cells(const std::vector<vask::TreeInstance>& trees) {
  TreeCells cells;
  for (std::size_t k = 0; k < trees.size(); ++k) {
    const vask::TreeInstance& tree = trees[k];
    const double x = tree.position.x;
    const double y = tree.position.y;
    // A tree without a finite position gets no cell, but it keeps its place in the vector, so the
    // numbers of the others still match.
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    // max(r0, 0.5) with a NaN radius taken as the smallest crown.
    double r = std::fmax(tree.crown_radius, 0.5);
    r = std::min(r, max_indexed_crown_radius);
    const std::int64_t i0 = tree_cell_of(x - r);
    const std::int64_t i1 = tree_cell_of(x + r);
    const std::int64_t j0 = tree_cell_of(y - r);
    const std::int64_t j1 = tree_cell_of(y + r);
    // Loops written so that an end at the type's maximum cannot overflow.
    for (std::int64_t i = i0;; ++i) {
      for (std::int64_t j = j0;; ++j) {
        cells[TreeCellKey{i, j}].push_back(static_cast<std::uint32_t>(k));
        // The end is tested after the push and before the increment, so at least one cell is
        // filled and j1 itself is included.
        if (j >= j1) break;
      }
      if (i >= i1) break;
    }
  }
  return cells;
}

// Keeps the sets that name one existing tee for each hole of the package; an entry of 2 needs a
// hole with at least three tees. The result points into tee_sets, which must outlive it and stay
// unmodified.
std::vector<const vask::TeeSet*> valid_tee_sets(const std::vector<vask::TeeSet>& tee_sets,
                                                const vask::CoursePackage& package) {
  std::vector<const vask::TeeSet*> out;
  for (const vask::TeeSet& set : tee_sets) {
    if (set.holes.size() != package.holes.size()) continue;
    bool ok = true;
    for (std::size_t k = 0; k < set.holes.size() && ok; ++k) {
      ok = set.holes[k] < package.holes[k].tees.size();
    }
    if (ok) out.push_back(&set);
  }
  return out;
}

std::expected<Course, LoadError> load_course(const std::filesystem::path& folder) {
  // 1. The package.
  auto package = vask::load_package(folder);
  if (!package) {
    return std::unexpected(error("lecture de " + (folder / vask::package_file_name).string(),
                                 package.error().message()));
  }
  const vask::Terrain& terrain = package->terrain;

  // 2. The grid.
  if (terrain.width < 2 || terrain.height < 2 || !std::isfinite(terrain.cell_size) ||
      !(terrain.cell_size > 0.0)) {
    // The step must be finite and positive because the point queries divide by it; writing the
    // test as !(x > 0.0) also refuses NaN.
    return std::unexpected(error(common::format("grille de terrain invalide ({}×{}, pas {})",
                                                terrain.width, terrain.height, terrain.cell_size)));
  }

  // 3. The holes.
  if (package->holes.empty()) return std::unexpected(error("le parcours ne contient aucun trou"));
  for (const vask::Hole& hole : package->holes) {
    if (hole.tees.empty()) {
      // build_hole aborts on a hole without tees, so such a package is turned away here with an
      // ordinary error.
      return std::unexpected(error(common::format("le trou {} n'a aucun départ", hole.number)));
    }
  }

  // 4. The height image, as 16-bit grey.
  auto read_image = [&](const std::string& relative) -> std::expected<DecodedImage, std::string> {
    auto path = common::join_inside(folder, relative);
    if (!path) return std::unexpected(path.error());
    return decode_image_file(*path);
  };
  auto height_image = read_image(terrain.heightmap);
  if (!height_image) return std::unexpected(error("heightmap illisible", height_image.error()));
  GreyImage16 heights = to_grey16(*height_image);
  // Drops the decoded samples once converted, so they are not held while the surface image is
  // decoded.
  height_image = DecodedImage{};

  // 5. The surface image, as 8-bit grey.
  auto surface_image = read_image(terrain.surface_map);
  if (!surface_image) {
    return std::unexpected(error("carte des surfaces illisible", surface_image.error()));
  }
  GreyImage8 surface = to_grey8(*surface_image);
  surface_image = DecodedImage{};

  // 6. Sizes.
  if (heights.width != terrain.width || heights.height != terrain.height ||
      surface.width != terrain.width || surface.height != terrain.height) {
    // The queries address both grids as row * width + column, so each image must have exactly the
    // dimensions announced by the package.
    return std::unexpected(
        error("dimensions de la heightmap ou des surfaces incohérentes avec course.json"));
  }

  Course course;
  // 7. Grids.
  course.heights = heights_from_u16(heights.pixels, terrain.min_z, terrain.max_z);
  course.surface = std::move(surface.pixels);

  // 8. Trees: a missing or unreadable vegetation file means no trees.
  if (package->vegetation) {
    // Each failure on this path simply leaves course.trees empty, and the index built next is then
    // empty too.
    if (auto path = common::join_inside(folder, *package->vegetation)) {
      if (auto vegetation = vask::load_vegetation(*path)) {
        course.trees = std::move(vegetation->instances);
      }
    }
  }

  // 9. Tree index.
  course.tree_cells = build_tree_cells(course.trees);

  // 10. Extension layer, silently empty when it cannot be read.
  if (auto extensions = vask::load_extensions(folder)) course.extensions = std::move(*extensions);

  // 11. Assembly.
  course.folder = folder;
  course.width = terrain.width;
  course.height = terrain.height;
  course.cell_size = terrain.cell_size;
  course.west = terrain.min_x;
  course.north = terrain.max_y;
  course.stimp = package->conditions.stimp;
  course.green_firmness = 1;
  course.fairway_firmness = 1;
  // The package is moved last because terrain refers into it and the lines above still read its
  // fields.
  course.package = std::move(*package);
  return course;
}

// Builds one hole's play data, taking heights from the course grid rather than from the package's
// own points. tees and lengths stay parallel and follow the order of tee_list.
HoleSetup build_hole(const Course& course, const vask::Hole& hole,
                     const std::vector<const vask::Tee*>& tee_list, std::uint64_t tee_rank,
                     vask::PinDay pin_day) {
  if (tee_list.empty()) {
    std::fprintf(stderr, "%s:%d: départs vérifiés au chargement\n", __FILE__, __LINE__);
    std::abort();
  }
  auto with_height = [&](double x, double y) -> ballflight::Point3 {
    return {x, y, course.height_at(x, y)};
  };
  // A rank beyond the list falls back to the last tee: rank 5 with three tees plays index 2. The
  // subtraction needs the non-empty list checked above.
  const std::size_t played =
      static_cast<std::size_t>(std::min<std::uint64_t>(tee_rank, tee_list.size() - 1));

  HoleSetup setup;
  setup.number = hole.number;
  setup.par = hole.par;
  setup.handicap = hole.handicap;
  const vask::Tee& tee = *tee_list[played];
  setup.tee = with_height(tee.position.x, tee.position.y);
  for (const vask::Tee* t : tee_list) {
    setup.tees.push_back(with_height(t->position.x, t->position.y));
    setup.lengths.push_back(t->length_m);
  }
  setup.length = tee.length_m;

  const vask::Pin* pin = nullptr;
  for (const vask::Pin& p : hole.pins) {
    if (p.day == pin_day) {
      pin = &p;
      break;
    }
  }
  // The first pin listed for the requested day wins, then the hole's first pin of whatever day,
  // and a hole with no pins uses the green's centroid.
  if (!pin && !hole.pins.empty()) pin = &hole.pins.front();
  setup.pin = pin ? with_height(pin->position.x, pin->position.y)
                  : with_height(hole.green.centroid.x, hole.green.centroid.y);

  setup.green.reserve(hole.green.polygon.size());
  for (const vask::Point2& p : hole.green.polygon) setup.green.push_back({p.x, p.y});
  return setup;
}

// Without a valid tee set each hole offers all its tees in package order. The tee pointers refer
// into this course's package, and build_hole copies what it needs before they go away.
std::vector<HoleSetup> Course::build_holes(std::uint64_t tee_rank, vask::PinDay pin_day) const {
  const std::vector<const vask::TeeSet*> sets =
      course::valid_tee_sets(extensions.tee_sets, package);
  std::vector<HoleSetup> out;
  out.reserve(package.holes.size());
  for (std::size_t k = 0; k < package.holes.size(); ++k) {
    const vask::Hole& hole = package.holes[k];
    std::vector<const vask::Tee*> tee_list;
    if (!sets.empty()) {
      tee_list = course::tees_by_set(hole.tees, sets, k);
    } else {
      for (const vask::Tee& tee : hole.tees) tee_list.push_back(&tee);
    }
    out.push_back(course::build_hole(*this, hole, tee_list, tee_rank, pin_day));
  }
  return out;
}

std::optional<std::filesystem::path> Course::ortho_path() const {
  if (!package.terrain.ortho) return std::nullopt;
  auto path = common::join_inside(folder, *package.terrain.ortho);
  if (!path) return std::nullopt;
  std::error_code ec;
  // The error_code overload reports a failed lookup through ec instead of throwing, and that case
  // counts as no image.
  const std::filesystem::file_status status = std::filesystem::status(*path, ec);
  if (ec || !std::filesystem::exists(status)) return std::nullopt;
  return *path;
}

}  // namespace quorvane::course
