// The golf areas (leisure=golf_course) of one club: a golf mapped as
// several outlines (a front and a back nine, a club outline beside the
// course's own) is one golf. Two areas belong together when they share a
// name or an operator, or when their outlines touch; membership follows
// from area to area.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lindoveau/features.hpp"

namespace lindoveau::courses {

// Outlines closer than this (metres) touch: shared or overlapping edges of
// hand-drawn outlines, where even neighbouring golfs keep a few metres apart.
inline constexpr double touching_distance_m = 2.0;

// Same non-empty name or operator (folded, trimmed), or touching outlines.
bool same_club(const features::AreaFeature& a, const features::AreaFeature& b);
// For each area of `areas`: true when it is the golf itself or belongs to
// its club, directly or through other areas of the club.
std::vector<bool> club_areas(const features::AreaFeature& golf, std::span<const features::AreaFeature> areas);
// The club's name: the golf's own, else that of the first club area that
// has one; none when no area of the club is named.
std::optional<std::string> club_name(const features::AreaFeature& golf, std::span<const features::AreaFeature> areas);

}  // namespace lindoveau::courses
