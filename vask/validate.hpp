// Checks of a course package and of its extension layer, giving one French
// text per problem, in a fixed order. An empty list means the package passed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vask/extensions.hpp"
#include "vask/package.hpp"
#include "vask/paths.hpp"

namespace vask {

// Checks the package; with a folder, also that every file it names exists
// there. Last come the tees and pins that lie out of bounds.
std::vector<std::string> validate_package(const CoursePackage& package,
                                          const std::optional<std::filesystem::path>& folder);

// Inside the playing area of the out-of-bounds block and inside none of its
// exclusions (even-odd tests; rings of fewer than 3 points ignored). A
// playing area of fewer than 3 points bounds nothing.
bool in_bounds(const OutOfBounds& oob, double x, double y);

// Checks the extension layer against the package it belongs to.
std::vector<std::string> validate_extensions(const CoursePackage& package,
                                             const Extensions& extensions);

// True when green_front, green_back or a layup of the hole extension lies
// outside the terrain rectangle.
bool any_point_outside_terrain(const HoleExtensions& hole, const Terrain& terrain);

}  // namespace vask
