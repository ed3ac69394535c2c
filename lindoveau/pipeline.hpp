// One course build from a golf designation to a written course folder:
// golf data, features, course choice or hole reconstruction, relief from
// the first provider that covers the course, surfaces, shaping, trees,
// orthophoto, hole inference, bounds, package assembly and the folder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lindoveau/build_helpers.hpp"
#include "lindoveau/build_options.hpp"
#include "lindoveau/courses.hpp"
#include "lindoveau/error.hpp"
#include "lindoveau/fetch_endpoints.hpp"
#include "lindoveau/http.hpp"
#include "lindoveau/overpass.hpp"

namespace lindoveau::build {

// Addresses of the services a build reads (the public ones by default).
struct ServiceEndpoints {
  osm::OsmEndpoints osm;
  fetch::Endpoints fetch;
};

// Cell size and orthophoto resolution positive, margin zero or more, all finite.
Result<void> check_options(const BuildOptions& options);

Result<BuildOutput> build_course(const http::HttpClient& client, const BuildOptions& options,
                                 const ServiceEndpoints& endpoints = {});

// Relief cell size when the options give none: 0.5 m for Ign, Ahn and
// Swisstopo, 1 m for the others.
double default_cell_size(fetch::Provider provider);
// Non-finite cells of a relief; a relief is kept with at most 40 % of them.
std::uint64_t missing_cells(const raster::FloatGrid& grid);
bool relief_accepted(std::uint64_t missing, const raster::GridSpec& spec);
// The grid of cell `cell` over the extent (already widened by the margin).
raster::GridSpec extent_grid(const Extent& extent, double cell);
// Bounding box of the course's hole lines and their greens' largest rings,
// widened by `margin`.
Extent course_extent(std::span<const features::OsmHole> holes, const features::Features& features, double margin);
// One optional leading "+" then decimal digits only, without overflow.
std::optional<std::uint64_t> parse_rank(std::string_view text);
// Index of the course a text designates (rank, else folded name of the
// course or of its club: the whole name first, else a piece of it); none
// when it designates none. No text: the first course.
std::optional<std::size_t> pick_osm_course(std::span<const courses::OsmCourse> courses,
                                           const std::optional<std::string>& text);
// "<k> : parcours reconstitué <k> (<n> trous)" per reconstructed course.
std::vector<std::string> reconstructed_labels(std::span<const std::vector<features::OsmHole>> courses);
// max(1, round(cell / m_per_px)).
std::uint64_t ortho_scale(double cell, double m_per_px);
// The provider's notice when it has no open orthophoto.
std::optional<std::string> missing_ortho_notice(fetch::Provider provider);

}  // namespace lindoveau::build
