/*
 * Decides which golf areas form one club and what that club is called. Two areas are compared by
 * their folded tags first and by their outlines only when no tag matches. From the chosen golf,
 * membership spreads from area to area as in a graph search, so two areas with nothing in common
 * can be joined through a third. The name lookup falls back on that membership.
 */
#include "lindoveau/clubs.hpp"

#include <algorithm>

#include "common/unicode_space.hpp"
#include "lindoveau/text.hpp"
#include "vask/geom.hpp"

namespace lindoveau::courses {

namespace {

// A missing or blank tag gives none, so two areas without a name are never taken as sharing one.
std::optional<std::string> folded_tag(const features::AreaFeature& area, const char* key) {
  const auto it = area.tags.find(key);
  if (it == area.tags.end()) return std::nullopt;
  std::string folded = text::fold_lower(common::trim(it->second));
  if (folded.empty()) return std::nullopt;
  return folded;
}

// Some vertex of one outline inside the other, or within the touching
// distance of one of its outer rings.
bool outlines_touch(const features::AreaFeature& a, const features::AreaFeature& b) {
  const auto reaches = [](const features::AreaFeature& from, const features::AreaFeature& to) {
    for (const auto& ring : from.outer) {
      for (const vask::Point2 p : ring) {
        if (features::point_in_rings(to, p)) return true;
        for (const auto& other : to.outer) {
          if (vask::geom::distance_to_ring(p, other) <= touching_distance_m) return true;
        }
      }
    }
    return false;
  };
  // Both directions are needed: a small outline lying well inside a large one has vertices in it,
  // while the large one has none in the small.
  return reaches(a, b) || reaches(b, a);
}

}  // namespace

bool same_club(const features::AreaFeature& a, const features::AreaFeature& b) {
  for (const char* key : {"name", "operator"}) {
    const auto x = folded_tag(a, key);
    if (x && x == folded_tag(b, key)) return true;
  }
  return outlines_touch(a, b);
}

std::vector<bool> club_areas(const features::AreaFeature& golf, std::span<const features::AreaFeature> areas) {
  std::vector<bool> club(areas.size(), false);
  std::vector<const features::AreaFeature*> frontier{&golf};
  for (std::size_t k = 0; k < areas.size(); ++k) {
    if (areas[k].element == golf.element) club[k] = true;
  }
  while (!frontier.empty()) {
    const features::AreaFeature* from = frontier.back();
    frontier.pop_back();
    for (std::size_t k = 0; k < areas.size(); ++k) {
      if (club[k] || !same_club(*from, areas[k])) continue;
      // Marking an area before it is queued lets it enter the frontier once only, which bounds the
      // loop even when areas match one another.
      club[k] = true;
      frontier.push_back(&areas[k]);
    }
  }
  return club;
}

std::optional<std::string> club_name(const features::AreaFeature& golf, std::span<const features::AreaFeature> areas) {
  const auto name_of = [](const features::AreaFeature& area) -> std::optional<std::string> {
    const auto it = area.tags.find("name");
    if (it == area.tags.end() || common::trim(it->second).empty()) return std::nullopt;
    return it->second;
  };
  if (auto own = name_of(golf)) return own;
  const std::vector<bool> club = club_areas(golf, areas);
  for (std::size_t k = 0; k < areas.size(); ++k) {
    if (!club[k]) continue;
    if (auto name = name_of(areas[k])) return name;
  }
  return std::nullopt;
}

}  // namespace lindoveau::courses
