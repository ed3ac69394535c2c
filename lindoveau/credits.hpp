// Credits of the relief, vegetation and orthophoto data: one fixed set of
// package source rows (product, agency, licence, attribution, page) per
// provider, the same whatever a build actually fetched.
#pragma once

#include <string>
#include <vector>

#include "lindoveau/providers.hpp"
#include "vask/package.hpp"

namespace lindoveau::fetch {

std::vector<vask::DataSource> provider_credits(Provider provider);

vask::DataSource data_source(std::string name, std::string provider, std::string license, std::string attribution,
                             std::string url);

}  // namespace lindoveau::fetch
