/*
 * Checks a course package, and separately its extension layer, by collecting French messages in a
 * list. No check stops the later ones, so one pass reports problems of several kinds, and their
 * order follows the order of the code. Package checks go from the header and terrain to the holes,
 * the hazards, the totals across holes, the file paths and last the out-of-bounds areas. Small
 * helpers build the messages and the lists of paths, and in_bounds and any_point_outside_terrain
 * answer the point tests.
 */
#include "vask/validate.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <system_error>

#include "vask/geom.hpp"

namespace vask {

namespace {

void append(std::string& out, std::string_view text) { out += text; }
void append(std::string& out, const std::string& text) { out += text; }
void append(std::string& out, const char* text) { out += text; }
// Integers go through std::to_string, so even a one-byte type is printed as digits and not as a
// character: the parts "trou " and 7 give "trou 7".
template <typename T>
  requires std::is_integral_v<T>
void append(std::string& out, T value) {
  out += std::to_string(value);
}

// Concatenates texts and integers.
template <typename... Parts>
std::string cat(const Parts&... parts) {
  std::string out;
  (append(out, parts), ...);
  return out;
}

// Plain decimal notation with the shortest digits that read back, no exponent,
// no fraction for whole numbers (312.5, 301).
std::string plain_number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // Fixed notation can be long: the largest double has 309 digits before the point, and the
  // tiniest ones need over 320 characters, mostly zeros after it. 400 bytes hold any finite value,
  // which is why the result code is not tested.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

std::string hole_label(const Hole& hole) { return cat("trou ", hole.number); }

bool inside(const TerrainRect& rect, double x, double y) { return rect_contains(rect, x, y); }

// The package's file paths in the order they are checked; ortho, mesh and
// vegetation only when present.
std::vector<const std::string*> named_files(const CoursePackage& package) {
  // The pointers lead into the package itself, so they are valid only while it lives and its
  // optional paths are not reset. validate_package also relies on these addresses to tell the mesh
  // from the other paths.
  std::vector<const std::string*> out{&package.terrain.heightmap, &package.terrain.surface_map};
  if (package.terrain.ortho) out.push_back(&*package.terrain.ortho);
  if (package.terrain.mesh) out.push_back(&*package.terrain.mesh);
  if (package.vegetation) out.push_back(&*package.vegetation);
  return out;
}

// The path fields that are opened by readers of the package and so must stay
// inside its folder.
std::vector<const std::string*> opened_files(const CoursePackage& package) {
  std::vector<const std::string*> out{&package.terrain.heightmap, &package.terrain.surface_map};
  if (package.terrain.ortho) out.push_back(&*package.terrain.ortho);
  if (package.vegetation) out.push_back(&*package.vegetation);
  return out;
}

}  // namespace

std::vector<std::string> validate_package(const CoursePackage& package,
                                          const std::optional<std::filesystem::path>& folder) {
  std::vector<std::string> problems;
  const Terrain& terrain = package.terrain;
  const TerrainRect rect = terrain_rect(terrain);

  if (package.format != package_format) {
    problems.push_back(cat("format attendu « vask », trouvé « ", package.format, " »"));
  }
  if (package.format_version != "0.1.0" && package.format_version != "0.2.0") {
    problems.push_back(cat("version de format inconnue « ", package.format_version, " »"));
  }
  // Written as a negated comparison so that a NaN cell size is caught too; cell_size <= 0.0 would
  // be false for NaN and let it through.
  if (terrain.width == 0 || terrain.height == 0 || !(terrain.cell_size > 0.0)) {
    problems.emplace_back("grille de terrain vide ou pas de grille invalide");
  }
  if (terrain.min_z > terrain.max_z) problems.emplace_back("terrain.max_z < terrain.min_z");
  if (package.holes.empty()) problems.emplace_back("aucun trou");

  for (std::size_t i = 0; i < package.holes.size(); ++i) {
    const Hole& hole = package.holes[i];
    const std::string label = hole_label(hole);
    // Numbers start at 1 and must match the place in the list. Holes numbered 1, 3, 2 give two
    // messages, for positions 2 and 3.
    if (hole.number != i + 1) {
      problems.push_back(
          cat(label, " : numérotation non séquentielle (position ", i + 1, ")"));
    }
    if (hole.par < 3 || hole.par > 6) {
      problems.push_back(cat(label, " : par ", hole.par, " hors de 3..=6"));
    }
    if (hole.tees.empty()) problems.push_back(cat(label, " : aucun départ"));
    if (hole.green.polygon.size() < 3) {
      problems.push_back(cat(label, " : polygone de green invalide"));
    }
    for (const Pin& pin : hole.pins) {
      if (!geom::polygon_contains(hole.green.polygon, Point2{pin.position.x, pin.position.y})) {
        problems.push_back(
            cat(label, " : drapeau ", pin_day_label(pin.day), " hors du green"));
      }
    }
    // Holes refer to hazards by id, not by index, so the order of the hazard list does not matter.
    // An id listed twice but unknown is reported twice.
    for (const std::uint32_t id : hole.hazards) {
      const bool known = std::any_of(package.hazards.begin(), package.hazards.end(),
                                     [id](const Hazard& h) { return h.id == id; });
      if (!known) problems.push_back(cat(label, " : obstacle ", id, " inexistant"));
    }
    // Path points and tees share one flag, so a hole gets at most one message here however many of
    // its points lie outside. The tees are searched only when the whole path is inside.
    bool outside = std::any_of(hole.path.begin(), hole.path.end(),
                               [&](const Point3& p) { return !inside(rect, p.x, p.y); });
    outside = outside || std::any_of(hole.tees.begin(), hole.tees.end(), [&](const Tee& t) {
                return !inside(rect, t.position.x, t.position.y);
              });
    if (outside) problems.push_back(cat(label, " : point hors de l'emprise du terrain"));
  }

  for (const Hazard& hazard : package.hazards) {
    if (hazard.water_level) {
      const double level = *hazard.water_level;
      // The level may pass the relief by one unit at either end: with heights from 10 to 20, 21 is
      // accepted and 21.5 is reported. NaN fails both comparisons, so the isfinite test is what
      // catches it.
      if (level > terrain.max_z + 1.0 || level < terrain.min_z - 1.0 || !std::isfinite(level)) {
        problems.push_back(cat("obstacle ", hazard.id, " : niveau d'eau ", plain_number(level), " hors du relief"));
      }
    }
    if (hazard.drop_zone && !inside(rect, hazard.drop_zone->x, hazard.drop_zone->y)) {
      problems.push_back(
          cat("obstacle ", hazard.id, " : zone de dégagement hors de l'emprise"));
    }
  }

  std::vector<std::uint32_t> indexes;
  for (const Hole& hole : package.holes) {
    if (hole.handicap) indexes.push_back(*hole.handicap);
  }
  // Sorting puts equal values side by side, which adjacent_find needs: 3, 1, 3 becomes 1, 3, 3.
  // Holes without a handicap were left out, so several of them do not count as duplicates, and one
  // message covers all repeats.
  std::sort(indexes.begin(), indexes.end());
  if (std::adjacent_find(indexes.begin(), indexes.end()) != indexes.end()) {
    problems.emplace_back("index de handicap en double");
  }

  std::uint64_t par_sum = 0;
  for (const Hole& hole : package.holes) par_sum += hole.par;
  if (par_sum != package.course.par_total) {
    problems.push_back(
        cat("par total ", package.course.par_total, " ≠ somme des pars ", par_sum));
  }

  if (folder) {
    for (const std::string* path : named_files(package)) {
      // Opened paths that leave the folder are reported below and never looked up.
      const bool opened = !(package.terrain.mesh && path == &*package.terrain.mesh);
      if (opened && !is_contained_path(*path)) continue;
      std::error_code ec;
      // With the error code overload a failed lookup, such as a folder that may not be read, does
      // not throw; it is reported as a missing file.
      const bool exists = std::filesystem::exists(*folder / *path, ec);
      if (ec || !exists) problems.push_back(cat("fichier manquant : ", *path));
    }
  }

  // Runs with or without a folder, so a path that leaves the course folder is reported even when
  // no file lookup was asked for.
  for (const std::string* path : opened_files(package)) {
    if (!is_contained_path(*path)) {
      problems.push_back(cat("chemin hors du dossier du parcours : ", *path));
    }
  }

  // A tee or a pin out of bounds makes a hole unplayable: every drive from
  // it, or every putt at it, would be out of bounds.
  if (package.out_of_bounds) {
    const OutOfBounds& oob = *package.out_of_bounds;
    for (const Hole& hole : package.holes) {
      const std::string label = hole_label(hole);
      for (const Tee& tee : hole.tees) {
        if (!in_bounds(oob, tee.position.x, tee.position.y)) {
          problems.push_back(cat(label, " : départ « ", tee.name, " » hors limites"));
        }
      }
      for (const Pin& pin : hole.pins) {
        if (!in_bounds(oob, pin.position.x, pin.position.y)) {
          problems.push_back(cat(label, " : drapeau ", pin_day_label(pin.day), " hors limites"));
        }
      }
    }
  }
  return problems;
}

bool in_bounds(const OutOfBounds& oob, double x, double y) {
  // This return comes before the exclusions are looked at, so without a real playing area they
  // have no effect and every point is in bounds.
  if (oob.polygon.size() < 3) return true;
  if (!geom::polygon_contains(oob.polygon, Point2{x, y})) return false;
  return std::none_of(oob.exclusions.begin(), oob.exclusions.end(), [&](const std::vector<Point2>& ring) {
    return ring.size() >= 3 && geom::polygon_contains(ring, Point2{x, y});
  });
}

bool any_point_outside_terrain(const HoleExtensions& hole, const Terrain& terrain) {
  const TerrainRect rect = terrain_rect(terrain);
  // The green points are optional, and one that is not set counts as inside; an extension with no
  // points at all gives false.
  if (hole.green_front && !inside(rect, hole.green_front->x, hole.green_front->y)) return true;
  if (hole.green_back && !inside(rect, hole.green_back->x, hole.green_back->y)) return true;
  return std::any_of(hole.layups.begin(), hole.layups.end(),
                     [&](const Point3& p) { return !inside(rect, p.x, p.y); });
}

std::vector<std::string> validate_extensions(const CoursePackage& package,
                                             const Extensions& extensions) {
  std::vector<std::string> problems;
  const std::size_t n = package.holes.size();
  for (const TeeSet& set : extensions.tee_sets) {
    // The size must match before the loop, since i indexes both lists. Each entry is a zero-based
    // index into the tees of its hole: with 3 tees, 2 is accepted and 3 is reported.
    if (set.holes.size() == n) {
      for (std::size_t i = 0; i < n; ++i) {
        if (set.holes[i] >= package.holes[i].tees.size()) {
          problems.push_back(cat("jeu de départs « ", set.name, " » : départ ", set.holes[i], " absent du trou ", package.holes[i].number));
        }
      }
    } else {
      problems.push_back(cat("jeu de départs « ", set.name, " » : ", set.holes.size(), " trous au lieu de ", n));
    }
  }
  // An empty list means no hole extensions were given and is accepted; any other size must equal
  // the number of holes.
  if (!extensions.holes.empty() && extensions.holes.size() != n) {
    problems.push_back(
        cat("extensions : ", extensions.holes.size(), " trous au lieu de ", n));
  }
  // After a size mismatch the holes present on both sides are still checked: 18 holes with 17
  // extensions compare the first 17.
  const std::size_t common = std::min(n, extensions.holes.size());
  for (std::size_t i = 0; i < common; ++i) {
    const Hole& hole = package.holes[i];
    const HoleExtensions& ext = extensions.holes[i];
    if (any_point_outside_terrain(ext, package.terrain)) {
      problems.push_back(cat("trou ", hole.number, " : point d'intérêt hors de l'emprise"));
    }
    // Tee extensions are optional for a hole, but once given there must be one for each tee.
    if (!ext.tees.empty() && ext.tees.size() != hole.tees.size()) {
      problems.push_back(cat("trou ", hole.number, " : ", ext.tees.size(), " extensions de départ pour ", hole.tees.size(), " départs"));
    }
  }
  return problems;
}

}  // namespace vask
