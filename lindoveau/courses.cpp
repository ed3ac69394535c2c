/*
 * Works out which hole lines belong to a golf and divides them into courses. list_courses finds
 * the area holding each hole, keeps the holes near the club, extends the kept set first through
 * linked areas and then through shared course keys, and hands the result to split_grouped. That
 * groups holes by area and key, and chains_of_group cuts a group into several courses when hole
 * numbers repeat. Unnamed courses then take the club's name for display, and the list is sorted
 * again. Each hole line must have at least one point, as its first and last points are read
 * throughout.
 */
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
#include "lindoveau/clubs.hpp"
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
  // One ASCII digit anywhere is enough: "3", "n°3" and "B12" are all dropped.
  if (std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  static constexpr std::string_view fillers[] = {"#", "-", "/", ":", "|", "no", "n°", "nº", "–", "—", "trou", "hole"};
  const std::string lower = common::to_lower(word);
  if (std::find(std::begin(fillers), std::end(fillers), lower) != std::end(fillers)) return true;
  return !has_alphanumeric(word);
}

// Course key from the tags, else from the hole's name.
std::optional<std::string> own_key(const OsmHole& hole) {
  for (const char* key : {"golf:course:name", "golf:course", "course"}) {
    const auto it = hole.tags.find(key);
    // A bare "yes" names no course, so the search goes on to the next tag and at last to the
    // hole's name.
    if (it != hole.tags.end() && !it->second.empty() && it->second != "yes") return it->second;
  }
  if (hole.name) return course_name_from_hole_name(*hole.name);
  return std::nullopt;
}

// The hole's own key, else the name of the neighbouring golf area that holds it.
std::optional<std::string> course_key(const OsmHole& hole, const features::AreaFeature* area) {
  if (auto key = own_key(hole)) return key;
  if (area != nullptr) {
    const auto it = area->tags.find("name");
    if (it != area->tags.end() && !it->second.empty()) return it->second;
  }
  return std::nullopt;
}

// Least distance between an end of one hole line and an end of the other.
double ends_distance(const OsmHole& a, const OsmHole& b) {
  double best = std::numeric_limits<double>::infinity();
  for (const Point2 p : {a.points.front(), a.points.back()}) {
    for (const Point2 q : {b.points.front(), b.points.back()}) best = std::min(best, distance(p, q));
  }
  return best;
}

// Groups of holes by (group, course key): group 0 is the golf's club, group
// k + 1 the neighbouring area k.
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

// Divides holes sharing a key into courses by following them in number order. When no number
// repeats they form one chain, numbered holes first. Otherwise each number in turn extends the
// chains whose last hole ends nearest its start, and a hole that no chain takes opens a new one.
// With numbers 1, 1, 2, 2 the two 1s open two chains and each 2 joins a different one, if close
// enough.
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
    // The nearest pairs are matched first. std::strong_order ranks NaN consistently, as the sort
    // requires and a plain < would not; the stable sort settles equal distances by chain, then by
    // hole.
    std::stable_sort(triples.begin(), triples.end(),
                     [](const Triple& a, const Triple& b) { return std::strong_order(a.d, b.d) < 0; });
    std::vector<bool> chain_taken(chains.size(), false);
    std::vector<bool> hole_taken(holes.size(), false);
    for (const Triple& t : triples) {
      // Each chain takes at most one hole per number. Written as !(d < 800), the test turns away a
      // NaN distance along with one of 800 m or more.
      if (chain_taken[t.chain] || hole_taken[t.hole] || !(t.d < 800.0)) continue;
      chains[t.chain].push_back(holes[t.hole]);
      chain_taken[t.chain] = true;
      hole_taken[t.hole] = true;
    }
    for (std::size_t h = 0; h < holes.size(); ++h) {
      if (!hole_taken[h]) chains.push_back({holes[h]});
    }
  }
  // At least one chain exists here, because a repeated number means numbered holes. A hole with no
  // finite distance falls to chain 0, and an unnumbered hole once added counts when the next one
  // is measured.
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
  // Words are dropped from the end only, up to the first that stays: "Parcours Rouge - Trou 3"
  // loses "3", "Trou" and "-", while "Trou 3 Rouge" stops at once and gives none because no digit
  // was dropped.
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
    // Stepping back over UTF-8 continuation bytes (10xxxxxx) finds the start of the last
    // character, so that a multi-byte one is judged and erased whole. "Bleu: Trou 4" arrives here
    // as "Bleu:" and becomes "Bleu".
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
  if (course.name) return *course.name;
  if (course.club) return *course.club;
  return "(sans nom)";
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

// What the listing knows of each hole beside its line: its group (0 for the
// golf's club, k + 1 for the neighbouring area k) and the area other than
// the golf that holds it, if any.
struct Placement {
  std::size_t group = 0;
  std::optional<std::size_t> area;
};

std::vector<OsmCourse> split_grouped(std::span<const OsmHole> holes, std::span<const Placement> placed,
                                     std::span<const features::AreaFeature> areas,
                                     const features::AreaFeature* golf) {
  // The map orders groups by area and then key, with a missing key before any text, which fixes
  // the order of courses that later compare equal.
  std::map<GroupKey, std::vector<OsmHole>> groups;
  std::map<std::int64_t, std::optional<std::size_t>> held_by;  // way id → holding club area
  for (std::size_t i = 0; i < holes.size(); ++i) {
    const std::size_t group = placed[i].group;
    const features::AreaFeature* area = group > 0 ? &areas[group - 1] : nullptr;
    groups[{group, course_key(holes[i], area)}].push_back(holes[i]);
    if (group == 0) held_by[holes[i].element.id] = placed[i].area;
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
        // Numbers are given before the final sort, so "Rouge #2" can be listed ahead of "Rouge #1"
        // when it has more holes.
        course.name = several ? common::format("{} #{}", *key, i + 1) : *key;
      } else if (several) {
        course.name = common::format("Parcours #{}", i + 1);
      }
      if (group_key.first > 0) {
        course.areas.push_back(areas[group_key.first - 1].element);
      } else if (golf != nullptr) {
        // The golf when it holds some of the holes, then the club's areas
        // holding others; nothing when the golf holds them all.
        std::vector<bool> holds(areas.size(), false);
        bool golf_holds = false;
        for (const OsmHole& h : course.holes) {
          // No holding area stands both for the golf itself and for a hole outside all areas; both
          // count here as held by the golf.
          const auto k = held_by[h.element.id];
          if (k) holds[*k] = true;
          golf_holds = golf_holds || !k;
        }
        if (golf_holds) course.areas.push_back(golf->element);
        for (std::size_t k = 0; k < areas.size(); ++k) {
          if (holds[k]) course.areas.push_back(areas[k].element);
        }
        if (course.areas.size() == 1 && golf_holds) course.areas.clear();
      }
      out.push_back(std::move(course));
    }
  }
  std::stable_sort(out.begin(), out.end(), course_order);
  return out;
}

}  // namespace

std::vector<OsmCourse> split_courses(std::span<const OsmHole> holes) {
  const std::vector<Placement> placed(holes.size());
  // Default placements put the holes in group 0 with no area, so the empty areas span is never
  // indexed and the null golf leaves each course's areas empty.
  return split_grouped(holes, placed, {}, nullptr);
}

std::optional<std::size_t> hole_area(const OsmHole& hole, const features::AreaFeature& golf,
                                     std::span<const features::AreaFeature> areas) {
  // The first point is tested against all areas before the last one is looked at, and at each
  // point the golf goes before the others: a hole starting in the golf and ending in a neighbour
  // is the golf's.
  for (const Point2 p : {hole.points.front(), hole.points.back()}) {
    if (features::point_in_rings(golf, p)) return std::nullopt;
    for (std::size_t k = 0; k < areas.size(); ++k) {
      if (areas[k].element != golf.element && features::point_in_rings(areas[k], p)) return k;
    }
  }
  return std::nullopt;
}

std::vector<OsmCourse> list_courses(const features::Features& features, const features::AreaFeature& golf) {
  const auto& holes = features.holes;
  const auto& areas = features.golf_areas;
  const std::vector<bool> club = club_areas(golf, areas);
  std::vector<std::optional<std::size_t>> owner(holes.size());
  std::vector<bool> kept(holes.size(), false);
  std::vector<bool> linked(areas.size(), false);  // a neighbouring area one of whose holes belongs
  // Near the golf or any outline of its club.
  const auto near_club = [&](const OsmHole& h) {
    if (build::line_near_area(golf, h.points)) return true;
    for (std::size_t k = 0; k < areas.size(); ++k) {
      if (club[k] && build::line_near_area(areas[k], h.points)) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < holes.size(); ++i) {
    // This pass must finish before the next, as a hole late in the list can link an area whose
    // earlier holes were already judged too far away.
    owner[i] = hole_area(holes[i], golf, areas);
    kept[i] = near_club(holes[i]);
    if (kept[i] && owner[i]) linked[*owner[i]] = true;
  }
  const auto in_club = [&](std::size_t i) { return !owner[i] || club[*owner[i]]; };
  for (std::size_t i = 0; i < holes.size(); ++i) {
    // One near hole brings in its whole area: if a neighbour has nine holes and only one lies
    // within reach, all nine are kept.
    if (owner[i] && (club[*owner[i]] || linked[*owner[i]])) kept[i] = true;
  }
  // A course of the club that runs away from its outlines: holes outside
  // every golf area that share the key of a kept hole and lie within the
  // reach of one course's next hole (800 m, as when chaining courses).
  for (bool grew = true; grew;) {
    // Repeats until a pass adds nothing, since a newly kept hole can bring the next within reach:
    // with one key and ends 700 m apart, holes follow one after another. It ends because kept
    // flags are only ever set.
    grew = false;
    for (std::size_t i = 0; i < holes.size(); ++i) {
      if (kept[i] || owner[i]) continue;
      const auto key = own_key(holes[i]);
      if (!key) continue;
      for (std::size_t j = 0; j < holes.size(); ++j) {
        // A kept hole of a linked neighbour does not pass its key on, so that area's courses
        // cannot pull in holes from outside it.
        if (!kept[j] || !in_club(j) || ends_distance(holes[i], holes[j]) >= 800.0 || own_key(holes[j]) != key) continue;
        kept[i] = true;
        grew = true;
        break;
      }
    }
  }
  std::vector<OsmHole> listed;
  std::vector<Placement> placed;
  for (std::size_t i = 0; i < holes.size(); ++i) {
    if (!kept[i]) continue;
    listed.push_back(holes[i]);
    // owner is read only when in_club is false, which implies a value; the + 1 keeps neighbour 0
    // apart from the club's group 0.
    placed.push_back({in_club(i) ? 0 : *owner[i] + 1, owner[i]});
  }
  std::vector<OsmCourse> out = split_grouped(listed, placed, areas, &golf);
  const auto name = club_name(golf, areas);
  for (OsmCourse& course : out) {
    if (!course.name) course.club = name;
  }
  // Named from the club, a course may change places among equal hole counts.
  std::stable_sort(out.begin(), out.end(), course_order);
  return out;
}

}  // namespace lindoveau::courses
