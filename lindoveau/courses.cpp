#include "lindoveau/courses.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <map>
#include <tuple>

#include "common/format.hpp"
#include "common/unicode_case.hpp"
#include "common/unicode_space.hpp"
#include "common/utf8.hpp"
#include "lindoveau/build_helpers.hpp"
#include "lindoveau/text.hpp"

namespace lindoveau::courses {

namespace {

using features::OsmHole;
using vask::Point2;

double distance(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const common::Utf8Step step = common::decode_utf8_at(text, pos);
    if (step.valid && common::is_white_space(step.code_point)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.append(text, pos, step.length);
    }
    pos += step.length;
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool has_alphanumeric(std::string_view word) {
  std::size_t pos = 0;
  while (pos < word.size()) {
    const common::Utf8Step step = common::decode_utf8_at(word, pos);
    if (step.valid && text::is_alphanumeric(step.code_point)) return true;
    pos += step.length;
  }
  return false;
}

bool droppable(const std::string& word) {
  if (std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  static constexpr std::string_view fillers[] = {"#", "-", "/", ":", "|", "no", "n°", "nº", "–", "—", "trou", "hole"};
  const std::string lower = common::to_lower(word);
  if (std::find(std::begin(fillers), std::end(fillers), lower) != std::end(fillers)) return true;
  return !has_alphanumeric(word);
}

// Course key from the tags, else from the hole's name, else the name of the
// neighbouring golf area that holds it.
std::optional<std::string> course_key(const OsmHole& hole, const features::AreaFeature* area) {
  for (const char* key : {"golf:course:name", "golf:course", "course"}) {
    const auto it = hole.tags.find(key);
    if (it != hole.tags.end() && !it->second.empty() && it->second != "yes") return it->second;
  }
  if (hole.name) {
    if (auto key = course_name_from_hole_name(*hole.name)) return key;
  }
  if (area != nullptr) {
    const auto it = area->tags.find("name");
    if (it != area->tags.end() && !it->second.empty()) return it->second;
  }
  return std::nullopt;
}

// Groups of holes by (holding area, course key): the golf's own first (area
// 0), then each neighbouring area in list order (area k + 1).
using GroupKey = std::pair<std::size_t, std::optional<std::string>>;


void sort_holes(std::vector<OsmHole>& holes) {
  std::stable_sort(holes.begin(), holes.end(), [](const OsmHole& a, const OsmHole& b) {
    const bool an = a.ref_number.has_value();
    const bool bn = b.ref_number.has_value();
    if (an != bn) return an;
    if (an && *a.ref_number != *b.ref_number) return *a.ref_number < *b.ref_number;
    return a.element.id < b.element.id;
  });
}

std::vector<std::vector<OsmHole>> chains_of_group(const std::vector<OsmHole>& group) {
  std::map<std::uint32_t, std::vector<OsmHole>> numbered;
  std::vector<OsmHole> unnumbered;
  for (const OsmHole& h : group) {
    if (h.ref_number) {
      numbered[*h.ref_number].push_back(h);
    } else {
      unnumbered.push_back(h);
    }
  }
  const bool repeated = std::any_of(numbered.begin(), numbered.end(), [](const auto& e) { return e.second.size() > 1; });
  if (!repeated) {
    std::vector<OsmHole> chain;
    for (auto& [number, holes] : numbered) chain.insert(chain.end(), holes.begin(), holes.end());
    chain.insert(chain.end(), unnumbered.begin(), unnumbered.end());
    return {std::move(chain)};
  }
  std::vector<std::vector<OsmHole>> chains;
  for (const auto& [number, holes] : numbered) {
    struct Triple {
      double d;
      std::size_t chain;
      std::size_t hole;
    };
    std::vector<Triple> triples;
    for (std::size_t c = 0; c < chains.size(); ++c) {
      const Point2 end = chains[c].back().points.back();
      for (std::size_t h = 0; h < holes.size(); ++h) triples.push_back({distance(end, holes[h].points.front()), c, h});
    }
    std::stable_sort(triples.begin(), triples.end(),
                     [](const Triple& a, const Triple& b) { return std::strong_order(a.d, b.d) < 0; });
    std::vector<bool> chain_taken(chains.size(), false);
    std::vector<bool> hole_taken(holes.size(), false);
    for (const Triple& t : triples) {
      if (chain_taken[t.chain] || hole_taken[t.hole] || !(t.d < 800.0)) continue;
      chains[t.chain].push_back(holes[t.hole]);
      chain_taken[t.chain] = true;
      hole_taken[t.hole] = true;
    }
    for (std::size_t h = 0; h < holes.size(); ++h) {
      if (!hole_taken[h]) chains.push_back({holes[h]});
    }
  }
  for (const OsmHole& h : unnumbered) {
    std::size_t best = 0;
    double best_d = std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < chains.size(); ++c) {
      const double d = chain_distance(chains[c], h);
      if (d < best_d) {
        best = c;
        best_d = d;
      }
    }
    chains[best].push_back(h);
  }
  return chains;
}

}  // namespace

std::optional<std::string> course_name_from_hole_name(std::string_view name) {
  std::vector<std::string> words = split_words(name);
  // Only a name that carried a hole number names a course: a descriptive
  // name ("Old Haven") would make every hole a course of its own.
  bool numbered = false;
  while (!words.empty() && droppable(words.back())) {
    numbered = numbered || std::any_of(words.back().begin(), words.back().end(), [](char c) { return c >= '0' && c <= '9'; });
    words.pop_back();
  }
  if (!numbered) return std::nullopt;
  std::string joined;
  for (const std::string& w : words) {
    if (!joined.empty()) joined += ' ';
    joined += w;
  }
  // Strip trailing characters other than letters, numbers, ' and ).
  while (!joined.empty()) {
    std::size_t start = joined.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(joined[start]) & 0xc0) == 0x80) --start;
    const common::Utf8Step step = common::decode_utf8_at(joined, start);
    const char32_t c = step.code_point;
    if (step.valid && (text::is_alphanumeric(c) || c == U'\'' || c == U')')) break;
    joined.erase(start);
  }
  std::string out(common::trim(joined));
  if (out.empty()) return std::nullopt;
  return out;
}

double chain_distance(std::span<const OsmHole> chain, const OsmHole& hole) {
  double best = std::numeric_limits<double>::infinity();
  const Point2 p = hole.points.front();
  for (const OsmHole& h : chain) {
    for (const Point2 q : {h.points.front(), h.points.back()}) {
      const double d = distance(p, q);
      if (d < best) best = d;  // NaN never wins
    }
  }
  return best;
}

std::string course_display_name(const OsmCourse& course) {
  return course.name ? *course.name : std::string("(sans nom)");
}

bool course_order(const OsmCourse& a, const OsmCourse& b) {
  if (a.holes.size() != b.holes.size()) return a.holes.size() > b.holes.size();
  return course_display_name(a) < course_display_name(b);
}

std::vector<std::string> course_labels(std::span<const OsmCourse> courses) {
  std::vector<std::string> out;
  out.reserve(courses.size());
  for (const OsmCourse& c : courses) out.push_back(common::format("{} ({} trous)", course_display_name(c), c.holes.size()));
  return out;
}

namespace {

std::vector<OsmCourse> split_grouped(std::span<const OsmHole> holes, std::span<const std::optional<std::size_t>> owners,
                                     std::span<const features::AreaFeature> areas) {
  std::map<GroupKey, std::vector<OsmHole>> groups;
  for (std::size_t i = 0; i < holes.size(); ++i) {
    const auto& owner = owners[i];
    const features::AreaFeature* area = owner ? &areas[*owner] : nullptr;
    groups[{owner ? *owner + 1 : 0, course_key(holes[i], area)}].push_back(holes[i]);
  }
  std::vector<OsmCourse> out;
  for (const auto& [group_key, group] : groups) {
    const auto& key = group_key.second;
    std::vector<std::vector<OsmHole>> chains = chains_of_group(group);
    const bool several = chains.size() > 1;
    for (std::size_t i = 0; i < chains.size(); ++i) {
      OsmCourse course;
      course.holes = std::move(chains[i]);
      sort_holes(course.holes);
      if (key) {
        course.name = several ? common::format("{} #{}", *key, i + 1) : *key;
      } else if (several) {
        course.name = common::format("Parcours #{}", i + 1);
      }
      if (group_key.first > 0) course.area = areas[group_key.first - 1].element;
      out.push_back(std::move(course));
    }
  }
  std::stable_sort(out.begin(), out.end(), course_order);
  return out;
}

}  // namespace

std::vector<OsmCourse> split_courses(std::span<const OsmHole> holes) {
  const std::vector<std::optional<std::size_t>> owners(holes.size());
  return split_grouped(holes, owners, {});
}

std::optional<std::size_t> hole_area(const OsmHole& hole, const features::AreaFeature& golf,
                                     std::span<const features::AreaFeature> areas) {
  for (const Point2 p : {hole.points.front(), hole.points.back()}) {
    if (features::point_in_rings(golf, p)) return std::nullopt;
    for (std::size_t k = 0; k < areas.size(); ++k) {
      if (areas[k].element != golf.element && features::point_in_rings(areas[k], p)) return k;
    }
  }
  return std::nullopt;
}

std::vector<OsmCourse> list_courses(const features::Features& features, const features::AreaFeature& golf) {
  std::vector<OsmHole> kept;
  std::vector<std::optional<std::size_t>> owners;
  for (const OsmHole& h : features.holes) {
    if (!build::line_near_area(golf, h.points)) continue;
    kept.push_back(h);
    owners.push_back(hole_area(h, golf, features.golf_areas));
  }
  return split_grouped(kept, owners, features.golf_areas);
}

}  // namespace lindoveau::courses
