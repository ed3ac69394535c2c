/*
 * Turns a provider into the layers of a build by looking up its catalogue entry, fetching on the
 * caller's grid and post-processing the result. A failed fetch is passed on as an error, whereas a
 * layer the catalogue does not list comes back as a successful empty optional, so callers must
 * test both levels. Relief may be smoothed, and canopy passes through a subtraction and a coverage
 * test before it is accepted.
 */
#include "lindoveau/sources.hpp"

#include <cmath>

#include "common/format.hpp"
#include "lindoveau/catalogue.hpp"
#include "lindoveau/progress.hpp"
#include "lindoveau/raster.hpp"
#include "lindoveau/relief.hpp"

namespace lindoveau::fetch {

std::optional<double> relief_smoothing(Provider provider) {
  if (provider == Provider::IgnEs) return 2.5;
  if (provider == Provider::Copernicus) return 15.0;
  return std::nullopt;
}

Result<ReliefResult> terrain_source(const http::HttpClient& client, Provider provider,
                                    const features::LocalFrame& frame, const raster::GridSpec& spec,
                                    const Endpoints& endpoints) {
  ReliefResult out;
  out.notes = relief_notes(provider);
  auto grid = fetch_relief(client, provider, catalogue_terrain(provider), frame, spec, out.notes, endpoints);
  if (!grid) return std::unexpected(grid.error());
  out.grid = std::move(*grid);
  if (const auto sigma = relief_smoothing(provider)) {
    // The mask must be taken before smoothing, as it records which cells held a finite height in
    // the fetched grid.
    std::vector<bool> mask(out.grid.values.size());
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = std::isfinite(out.grid.values[i]);
    raster::gaussian_smooth(out.grid, *sigma, mask);
  }
  return out;
}

std::vector<float> canopy_heights(const std::vector<float>& surface, const std::vector<float>& terrain) {
  // Starting from NaN keeps a cell unknown when either model lacks it or when terrain is the
  // shorter list. A surface of 12 over terrain of 15 gives 0, not -3.
  std::vector<float> out(surface.size(), std::nanf(""));
  for (std::size_t i = 0; i < surface.size() && i < terrain.size(); ++i) {
    if (std::isfinite(surface[i]) && std::isfinite(terrain[i])) out[i] = std::fmax(surface[i] - terrain[i], 0.0f);
  }
  return out;
}

std::optional<raster::FloatGrid> canopy_coverage(raster::FloatGrid heights) {
  const std::uint64_t n = heights.values.size();
  std::uint64_t f = 0;
  for (float v : heights.values) f += std::isfinite(v) ? 1 : 0;
  // Doubling f avoids the rounding of n / 2: 2 known cells of 4 are kept, 1 of 4 is refused and
  // reported as 25 %. An empty grid passes here, so the division below never sees n = 0.
  if (2 * f >= n) {
    for (float& v : heights.values) {
      if (!std::isfinite(v)) v = 0.0f;
    }
    return heights;
  }
  progress::write_line(common::format("    hauteur de végétation disponible sur {:.0} % de l'emprise seulement : ignorée",
                                      100.0 * static_cast<double>(f) / static_cast<double>(n)));
  return std::nullopt;
}

Result<std::optional<raster::FloatGrid>> canopy_source(const http::HttpClient& client, Provider provider,
                                                       const features::LocalFrame& frame,
                                                       const raster::GridSpec& spec, const Endpoints& endpoints) {
  const auto source = catalogue_canopy(provider);
  if (!source) return std::optional<raster::FloatGrid>{};
  // Notes gathered while fetching canopy stay local; only terrain_source hands notes to its
  // caller.
  std::vector<std::string> discarded;
  auto first = fetch_relief(client, provider, source->kind, frame, spec, discarded, endpoints);
  if (!first) return std::unexpected(first.error());
  raster::FloatGrid heights = std::move(*first);
  // A surface model holds absolute heights, so the terrain is fetched on the same spec and
  // subtracted cell by cell. Other forms are taken as heights above ground already.
  if (source->form == CanopyForm::SurfaceModel) {
    auto terrain = fetch_relief(client, provider, catalogue_terrain(provider), frame, spec, discarded, endpoints);
    if (!terrain) return std::unexpected(terrain.error());
    heights.values = canopy_heights(heights.values, terrain->values);
  }
  return canopy_coverage(std::move(heights));
}

Result<std::optional<OrthoImage>> ortho_source(const http::HttpClient& client, Provider provider,
                                               const features::LocalFrame& frame, const raster::GridSpec& spec,
                                               const Endpoints& endpoints) {
  const auto kind = catalogue_ortho(provider);
  if (!kind) return std::optional<OrthoImage>{};
  auto image = fetch_ortho(client, *kind, frame, spec, endpoints);
  if (!image) return std::unexpected(image.error());
  return std::optional<OrthoImage>{std::move(*image)};
}

}  // namespace lindoveau::fetch
