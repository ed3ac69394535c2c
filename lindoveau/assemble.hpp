// Filling the course package of a build: identity, frame, terrain grid,
// surfaces and conditions, holes and hazards, out of bounds, sources,
// legal notice and the quality report.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lindoveau/bounds.hpp"
#include "lindoveau/grid.hpp"
#include "lindoveau/infer_types.hpp"
#include "lindoveau/osm_doc.hpp"
#include "lindoveau/providers.hpp"
#include "lindoveau/shaping.hpp"
#include "vask/package.hpp"

namespace lindoveau::build {

inline constexpr std::string_view generator_name = "lindoveau";
inline constexpr std::string_view generator_version = "0.4.0";
inline constexpr std::string_view osm_copyright_url = "https://www.openstreetmap.org/copyright";
inline constexpr std::string_view legal_notice =
    "Réplique non officielle générée automatiquement à partir de données publiques. Aucune affiliation avec le "
    "golf, son propriétaire ou son architecte. Le tracé d'un parcours peut être protégé (droit d'auteur de "
    "l'architecte, marques) : n'utilisez pas le nom réel pour une diffusion publique sans autorisation (voir "
    "public_name).";

// Country code of the provider's data (none for the world-wide model).
std::optional<std::string> provider_country(fetch::Provider provider);
std::string provider_vertical_datum(fetch::Provider provider);

// "Parcours 48.857°N 2.295°E".
std::string public_name(double lat, double lon);
// "<golf> — <course>", the golf name, the course name, or "Golf <ref>".
std::string course_name(const std::optional<std::string>& golf_name, const std::optional<std::string>& course,
                        const osm::OsmRef& ref);

// The level of the flattened water that most lattice samples of the ring
// fall on; none for bunkers, empty rings and rings over no shaped water.
std::optional<double> hazard_water_level(const features::HazardRing& ring, std::span<const shaping::ShapedWater> water,
                                         const raster::GridSpec& spec);

struct AssemblyInput {
  osm::OsmRef osm_ref;
  std::optional<std::string> golf_name;
  std::optional<std::string> course_name;
  bool reconstructed = false;
  fetch::Provider provider = fetch::Provider::Copernicus;
  double origin_lat = 0.0;
  double origin_lon = 0.0;
  const raster::FloatGrid* relief = nullptr;
  double lowest = 0.0;
  double highest = 0.0;
  std::uint64_t filled_cells = 0;
  std::span<const shaping::ShapedWater> water;
  std::uint64_t bunkers_dug = 0;
  bool canopy = false;
  bool has_ortho = false;
  bool with_mesh = false;
  std::span<const features::HazardRing> hazards;
  std::span<const infer::InferredHole> holes;
  const bounds::CourseBounds* bounds = nullptr;
  std::span<const std::optional<vask::Point2>> drop_zones;  // one per hazard
  std::span<const std::string> notes;
  std::string generated_at;
};

// The quality warnings of the package, before the validation lines.
std::vector<std::string> quality_warnings(const AssemblyInput& in);

vask::CoursePackage assemble_package(const AssemblyInput& in);

}  // namespace lindoveau::build
