// Per provider, the three things a build asks for: the bare-earth relief
// with its data notes, the vegetation heights above ground and the
// orthophoto, taken from the catalogue and post-processed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lindoveau/error.hpp"
#include "lindoveau/fetch_endpoints.hpp"
#include "lindoveau/grid.hpp"
#include "lindoveau/http.hpp"
#include "lindoveau/local_frame.hpp"
#include "lindoveau/ortho.hpp"
#include "lindoveau/providers.hpp"

namespace lindoveau::fetch {

struct ReliefResult {
  raster::FloatGrid grid;
  std::vector<std::string> notes;
};

Result<ReliefResult> terrain_source(const http::HttpClient& client, Provider provider,
                                    const features::LocalFrame& frame, const raster::GridSpec& spec,
                                    const Endpoints& endpoints = {});

// None: the provider has no vegetation source, or too little of it is known.
Result<std::optional<raster::FloatGrid>> canopy_source(const http::HttpClient& client, Provider provider,
                                                       const features::LocalFrame& frame,
                                                       const raster::GridSpec& spec, const Endpoints& endpoints = {});

Result<std::optional<OrthoImage>> ortho_source(const http::HttpClient& client, Provider provider,
                                               const features::LocalFrame& frame, const raster::GridSpec& spec,
                                               const Endpoints& endpoints = {});

// Smoothing sigma (m) of a provider's degraded relief; none for the others.
std::optional<double> relief_smoothing(Provider provider);

// max(surface − terrain, 0) where both are finite, else NaN.
std::vector<float> canopy_heights(const std::vector<float>& surface, const std::vector<float>& terrain);

// Keeps the heights (unknown cells set to 0) when at least half are known;
// otherwise writes the coverage line and gives none.
std::optional<raster::FloatGrid> canopy_coverage(raster::FloatGrid heights);

}  // namespace lindoveau::fetch
