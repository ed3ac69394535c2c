/*
 * Builds the course package from the gathered inputs: identity and frame, terrain, holes, hazards,
 * bounds, conditions, credits and quality notes. assemble_package drives the work and calls the
 * other functions for the names, the country and height datum, a water level for each hazard, and
 * the warnings. Hazards, water levels and drop zones are matched by index, so their order must
 * stay the same throughout. Shapes are placed on the relief grid, whose rows run south from max_y
 * and whose columns run east from min_x.
 */
#include "lindoveau/assemble.hpp"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "common/format.hpp"
#include "common/rounding.hpp"
#include "lindoveau/credits.hpp"
#include "lindoveau/features.hpp"
#include "lindoveau/plans.hpp"
#include "vask/defaults.hpp"

namespace lindoveau::build {

using fetch::Provider;

std::optional<std::string> provider_country(Provider provider) {
  // There is no default case, so a compiler that checks enum switches can point out a provider
  // added without a country. Copernicus gives no country, which leaves the package field unset.
  switch (provider) {
    case Provider::Ign:
      return "FR";
    case Provider::Usgs:
      return "US";
    case Provider::Ahn:
      return "NL";
    case Provider::Swisstopo:
      return "CH";
    case Provider::Ea:
    case Provider::Srsp:
      return "GB";
    case Provider::Vlaanderen:
      return "BE";
    case Provider::Nrw:
    case Provider::Hessen:
    case Provider::Brandenburg:
    case Provider::Bayern:
      return "DE";
    case Provider::Nrcan:
      return "CA";
    case Provider::Gsi:
      return "JP";
    case Provider::IgnEs:
      return "ES";
    case Provider::Copernicus:
      return std::nullopt;
  }
  return std::nullopt;
}

std::string provider_vertical_datum(Provider provider) {
  switch (provider) {
    case Provider::Ign:
      return "NGF-IGN69";
    case Provider::Usgs:
      return "NAVD88";
    case Provider::Ahn:
      return "NAP";
    case Provider::Swisstopo:
      return "LN02";
    case Provider::Ea:
    case Provider::Srsp:
      return "ODN";
    case Provider::Vlaanderen:
      return "TAW";
    case Provider::Nrw:
    case Provider::Hessen:
    case Provider::Brandenburg:
    case Provider::Bayern:
      return "DHHN2016";
    case Provider::Nrcan:
      return "CGVD2013";
    case Provider::Gsi:
      return "TP (JGD2011)";
    case Provider::IgnEs:
      return "REDNAP (Alicante)";
    case Provider::Copernicus:
      return "EGM2008";
  }
  return "EGM2008";
}

std::string public_name(double lat, double lon) {
  // The sign moves into the letter, so the numbers are written without one. Zero counts as N and
  // E, and west is O, as in French: a longitude of -1.5 ends in O.
  return common::format("Parcours {:.3}°{} {:.3}°{}", std::fabs(lat), lat >= 0.0 ? "N" : "S", std::fabs(lon),
                        lon >= 0.0 ? "E" : "O");
}

std::string course_name(const std::optional<std::string>& golf_name, const std::optional<std::string>& course,
                        const osm::OsmRef& ref) {
  // Uses both names when present, then whichever one exists, and falls back on the OSM reference
  // so that a nameless course still gets a title.
  if (golf_name && course) return common::format("{} — {}", *golf_name, *course);
  if (golf_name) return *golf_name;
  if (course) return *course;
  return common::format("Golf {}", osm::ref_text(ref));
}

// Finds the level of the water lying under a hazard by sampling points inside its ring and
// counting which shaped water owns the cell below each one. Bunkers, rings of fewer than three
// points and hazards with no sample on water get no level.
std::optional<double> hazard_water_level(const features::HazardRing& ring, std::span<const shaping::ShapedWater> water,
                                         const raster::GridSpec& spec) {
  if (ring.kind == vask::HazardKind::Bunker || ring.ring.empty()) return std::nullopt;
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = min_x;
  double max_x = -min_x;
  double max_y = -min_x;
  for (const auto& p : ring.ring) {
    if (!std::isnan(p.x)) {
      min_x = std::min(min_x, p.x);
      max_x = std::max(max_x, p.x);
    }
    if (!std::isnan(p.y)) {
      min_y = std::min(min_y, p.y);
      max_y = std::max(max_y, p.y);
    }
  }
  // If one axis held nothing but NaN, its minimum is still +infinity and its maximum -infinity, so
  // there is no box to scan.
  if (!(min_x <= max_x) || !(min_y <= max_y)) return std::nullopt;
  std::unordered_map<std::size_t, std::size_t> owner;
  for (std::size_t e = 0; e < water.size(); ++e) {
    if (!water[e].level) continue;
    // Water without a level is left out above, so it cannot win the vote. A cell listed by two
    // waters goes to the later one.
    for (const std::size_t cell : water[e].cells) owner[cell] = e;
  }
  if (owner.empty() || ring.ring.size() <= 2) return std::nullopt;
  std::vector<std::uint64_t> votes(water.size(), 0);
  // Samples lie two cells apart, but at least 1 apart on fine grids: a cell size of 0.25 gives a
  // step of 1, a cell size of 1 a step of 2.
  const double step = std::max(2.0 * spec.cell_size, 1.0);
  for (double y = min_y; y <= max_y; y += step) {
    for (double x = min_x; x <= max_x; x += step) {
      if (!features::point_in_ring(ring.ring, {x, y})) continue;
      // With min_x = 100 and a cell size of 0.5, x = 101.2 falls in column 2. The row uses max_y -
      // y because rows count from the north edge.
      const double fc = std::floor((x - spec.min_x) / spec.cell_size);
      const double fr = std::floor((spec.max_y - y) / spec.cell_size);
      // The range is tested on the doubles, since converting a negative or NaN value to size_t is
      // undefined. The negated comparisons also reject NaN.
      if (!(fc >= 0.0) || !(fr >= 0.0) || fc >= static_cast<double>(spec.width) ||
          fr >= static_cast<double>(spec.height)) {
        continue;
      }
      // Row by row index, which the cells listed in water must share: row 2, column 5 at width 100
      // is cell 205.
      const auto cell = static_cast<std::size_t>(fr) * spec.width + static_cast<std::size_t>(fc);
      const auto it = owner.find(cell);
      if (it != owner.end()) ++votes[it->second];
    }
  }
  std::optional<std::size_t> best;
  for (std::size_t e = 0; e < votes.size(); ++e) {
    // The strict comparison gives a tie to the water that comes first, and an entry without votes
    // is not considered.
    if (votes[e] > 0 && (!best || votes[e] > votes[*best])) best = e;
  }
  if (!best) return std::nullopt;
  return water[*best].level;
}

std::vector<std::string> quality_warnings(const AssemblyInput& in) {
  // The caller's notes come first, then the generated warnings in a fixed order. Two are added
  // unconditionally: flag positions and surface parameters are estimates whatever the input.
  std::vector<std::string> w(in.notes.begin(), in.notes.end());
  if (in.reconstructed) {
    w.emplace_back(
        "trous reconstitués automatiquement (aucune ligne golf=hole dans OSM) : ordre et appariements à "
        "vérifier");
  }
  std::size_t par = 0, handicap = 0, green = 0, tee = 0;
  for (const auto& h : in.holes) {
    par += h.par_source != vask::Provenance::Osm;
    handicap += h.handicap_source != vask::Provenance::Osm;
    green += h.green_source != vask::Provenance::Osm;
    // Collected in a flag so that a hole with several estimated tees counts once.
    bool estimated = false;
    for (const auto& t : h.tees) estimated = estimated || t.source == vask::Provenance::Estimated;
    tee += estimated;
  }
  if (par > 0) w.push_back(common::format("par déduit de la longueur (barème WHS) pour {} trou(s)", par));
  if (handicap > 0) w.push_back(common::format("index de handicap estimés pour {} trou(s)", handicap));
  if (green > 0) w.push_back(common::format("green absent d'OSM, disque de 12 m générique pour {} trou(s)", green));
  w.emplace_back("positions de drapeau estimées (sauf drapeaux OSM)");
  if (in.bounds != nullptr && in.bounds->refined) {
    w.push_back(common::format(
        "hors-limites = emprise OSM affinée par {} clôture(s)/mur(s)/haie(s) cartographié(s) (à vérifier)",
        in.bounds->lines.size()));
  } else {
    w.emplace_back("hors-limites = emprise OSM du golf (estimation, piquets blancs non cartographiés)");
  }
  if (tee > 0) w.push_back(common::format("départ non cartographié, placé derrière le fairway, pour {} trou(s)", tee));
  if (in.bunkers_dug > 0) {
    w.push_back(common::format("{} bunker(s) sans cuvette dans le lidar creusé(s) de 25 cm", in.bunkers_dug));
  }
  std::size_t drops = 0;
  // Hazards and drop zones are paired by index, and the loop stops at the shorter list. Bunkers
  // are passed over because the warning counts penalty areas.
  for (std::size_t i = 0; i < in.hazards.size() && i < in.drop_zones.size(); ++i) {
    drops += in.hazards[i].kind != vask::HazardKind::Bunker && in.drop_zones[i].has_value();
  }
  if (drops > 0) w.push_back(common::format("zones de dégagement estimées pour {} zone(s) de pénalité", drops));
  w.emplace_back("paramètres physiques des surfaces non calibrés");
  if (!in.canopy) w.emplace_back("pas de lidar de canopée : arbres issus d'OSM et semés procéduralement dans les bois");
  if (in.filled_cells > 0) {
    w.push_back(common::format("{} cellule(s) de relief sans donnée comblée(s) par interpolation", in.filled_cells));
  }
  return w;
}

vask::CoursePackage assemble_package(const AssemblyInput& in) {
  // relief is dereferenced without a test and must not be null, unlike bounds, which may be.
  const raster::FloatGrid& relief = *in.relief;
  vask::CoursePackage p;
  p.format = vask::package_format;
  p.format_version = vask::package_format_version;
  p.generator = {std::string(generator_name), std::string(generator_version), in.generated_at};

  std::uint32_t par_total = 0;
  for (const auto& h : in.holes) par_total += h.par;
  p.course.name = course_name(in.golf_name, in.course_name, in.osm_ref);
  p.course.public_name = public_name(in.origin_lat, in.origin_lon);
  p.course.facility_name = in.golf_name;
  p.course.osm_ref = osm::ref_text(in.osm_ref);
  p.course.country = provider_country(in.provider);
  p.course.holes_count = static_cast<std::uint32_t>(in.holes.size());
  p.course.par_total = par_total;

  p.frame = {in.origin_lat,         in.origin_lon, "local_tangent_plane",
             "x=east,y=north,z=up", "m",           provider_vertical_datum(in.provider)};

  p.terrain.heightmap = "terrain/height.png";
  p.terrain.surface_map = "terrain/surface.png";
  if (in.has_ortho) p.terrain.ortho = "terrain/ortho.jpg";
  if (in.with_mesh) p.terrain.mesh = "terrain.glb";
  p.terrain.width = static_cast<std::uint32_t>(relief.spec.width);
  p.terrain.height = static_cast<std::uint32_t>(relief.spec.height);
  p.terrain.cell_size = relief.spec.cell_size;
  p.terrain.min_x = relief.spec.min_x;
  p.terrain.max_y = relief.spec.max_y;
  // Rounded outward to hundredths so that the stated range still encloses the terrain: 12.347
  // becomes 12.34 as a minimum, 12.341 becomes 12.35 as a maximum.
  p.terrain.min_z = std::floor(in.lowest * 100.0) / 100.0;
  p.terrain.max_z = std::ceil(in.highest * 100.0) / 100.0;

  p.surfaces = vask::default_surfaces();
  p.holes = package_holes(in.holes, relief);
  std::vector<std::optional<double>> levels;
  levels.reserve(in.hazards.size());
  for (const auto& ring : in.hazards) levels.push_back(hazard_water_level(ring, in.water, relief.spec));
  std::vector<std::optional<vask::Point2>> drops(in.drop_zones.begin(), in.drop_zones.end());
  // Pads with empty entries so that each hazard has a drop slot at its own index. Taking the
  // larger size avoids cutting off a longer list.
  drops.resize(std::max(drops.size(), in.hazards.size()));
  p.hazards = package_hazards(in.hazards, drops, levels, relief);

  if (in.bounds != nullptr) {
    vask::OutOfBounds oob;
    oob.polygon = round_points(in.bounds->polygon);
    oob.source = in.bounds->source;
    oob.exclusions = round_rings(in.bounds->exclusions);
    oob.lines = round_boundary_lines(in.bounds->lines);
    p.out_of_bounds = std::move(oob);
  }

  p.conditions = vask::default_conditions();
  double sum = 0.0;
  for (const float v : relief.values) sum += static_cast<double>(v);
  // The sum is kept in double to limit rounding over a large grid. Dividing by at least 1 gives 0
  // for an empty grid instead of NaN.
  const double mean = sum / static_cast<double>(std::max<std::size_t>(relief.values.size(), 1));
  // Must follow default_conditions, which would otherwise overwrite it. A mean of 123.456 is
  // stored as 123.46.
  p.conditions.altitude_m = common::round_half_away(mean * 100.0) / 100.0;

  p.vegetation = "vegetation.json";
  p.sources.push_back({"OpenStreetMap", "OpenStreetMap contributors", "ODbL-1.0", "© OpenStreetMap contributors",
                       std::string(osm_copyright_url)});
  for (auto& s : fetch::provider_credits(in.provider)) p.sources.push_back(std::move(s));
  p.legal = {true, std::string(legal_notice), "ODbL-1.0"};
  p.quality = {"auto", quality_warnings(in)};
  return p;
}

}  // namespace lindoveau::build
