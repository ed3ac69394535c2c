/*
 * Reads a golf's map data into features and courses, and completes the data when a course reaches
 * beyond what was downloaded. The list of boxes already asked, kept in the GolfOsm, drives this: a
 * course counts as whole when one of those boxes holds its own widened box. fetch_whole_golf
 * alternates between asking for the missing boxes and classifying the merged data afresh, since
 * new data can lengthen a course. keep_whole_courses comes last and removes what is still cut.
 */
#include "lindoveau/golf_reading.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/format.hpp"
#include "lindoveau/build_helpers.hpp"
#include "lindoveau/progress.hpp"

namespace lindoveau::build {

GolfReading classify_golf(const osm::GolfOsm& golf, const osm::OsmRef& ref) {
  GolfReading r;
  r.frame = features::frame_of_bounds(golf.bounds);
  r.features = features::classify(golf.doc, r.frame);
  retain_golf_features(r.features);
  for (std::size_t k = 0; k < r.features.golf_areas.size(); ++k) {
    if (r.features.golf_areas[k].element == ref) {
      r.golf_area = k;
      break;
    }
  }
  // Courses are listed from the golf's own area, so the list stays empty when the element is not
  // among the classified areas.
  if (r.golf_area) r.courses = courses::list_courses(r.features, r.features.golf_areas[*r.golf_area]);
  return r;
}

GolfReading read_golf(const osm::GolfOsm& golf, const osm::OsmRef& ref) {
  GolfReading r = classify_golf(golf, ref);
  keep_whole_courses(r, golf.boxes);
  return r;
}

// Hole lines and outlines are held in metres in the local frame; each point is turned back into
// degrees from the frame's origin, because the boxes it is compared with are in degrees.
osm::LatLonBounds course_box(const courses::OsmCourse& course, const GolfReading& reading, double margin_m) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  osm::LatLonBounds b{inf, inf, -inf, -inf};
  const auto add = [&](vask::Point2 p) {
    const double lat = reading.frame.origin_lat + p.y / reading.frame.m_per_deg_lat;
    const double lon = reading.frame.origin_lon + p.x / reading.frame.m_per_deg_lon;
    b.min_lat = std::min(b.min_lat, lat);
    b.min_lon = std::min(b.min_lon, lon);
    b.max_lat = std::max(b.max_lat, lat);
    b.max_lon = std::max(b.max_lon, lon);
  };
  for (const auto& hole : course.holes) {
    for (const vask::Point2 p : hole.points) add(p);
  }
  for (const auto& area : reading.features.golf_areas) {
    if (std::find(course.areas.begin(), course.areas.end(), area.element) == course.areas.end()) continue;
    for (const auto& ring : area.outer) {
      for (const vask::Point2 p : ring) add(p);
    }
  }
  return osm::widen_bounds(b, margin_m);
}

// One single box must hold the whole of `box`: two boxes that cover it only together do not count.
// With no boxes the answer is false.
bool box_covered(const osm::LatLonBounds& box, std::span<const osm::LatLonBounds> boxes) {
  // About a centimetre: positions go from degrees to metres and back.
  constexpr double eps = 1e-7;
  return std::any_of(boxes.begin(), boxes.end(), [&](const osm::LatLonBounds& b) {
    return box.min_lat >= b.min_lat - eps && box.min_lon >= b.min_lon - eps && box.max_lat <= b.max_lat + eps &&
           box.max_lon <= b.max_lon + eps;
  });
}

std::vector<courses::OsmCourse> keep_whole_courses(GolfReading& reading, std::span<const osm::LatLonBounds> boxes) {
  std::vector<courses::OsmCourse> dropped;
  if (boxes.empty()) return dropped;
  std::vector<courses::OsmCourse> kept;
  for (courses::OsmCourse& c : reading.courses) {
    // Judged before the move below, which empties the course. Both lists keep the original order.
    const bool whole = box_covered(course_box(c, reading, whole_course_margin_m), boxes);
    (whole ? kept : dropped).push_back(std::move(c));
  }
  reading.courses = std::move(kept);
  return dropped;
}

Result<WholeGolf> fetch_whole_golf(const http::HttpClient& client, const osm::OsmRef& ref, double margin_m,
                                   const osm::OsmEndpoints& endpoints) {
  auto fetched = osm::fetch_golf(client, ref, margin_m, endpoints);
  if (!fetched) return std::unexpected(std::move(fetched.error()));
  WholeGolf out{std::move(*fetched), {}, {}, std::nullopt};
  out.reading = classify_golf(out.osm, ref);
  // Never below the margin that keep_whole_courses tests with, so a course whose box was fetched
  // passes that test: a `margin_m` of 50 gives 150 here, one of 400 stays 400.
  const double reach = std::max(margin_m, whole_course_margin_m);
  for (int round = 0; round < completion_rounds && out.reading.golf_area; ++round) {
    std::vector<osm::LatLonBounds> missing;
    for (const auto& course : out.reading.courses) {
      const osm::LatLonBounds box = course_box(course, out.reading, reach);
      // The second test avoids asking twice for courses that share an area.
      if (!box_covered(box, out.osm.boxes) && !box_covered(box, missing)) missing.push_back(box);
    }
    if (missing.empty()) break;
    for (const osm::LatLonBounds& box : missing) {
      auto more = osm::overpass_golf_data(client, box, endpoints);
      if (!more) {
        progress::write_line(common::format("    parcours non complété : {}", more.error().player_text()));
        out.download_error = std::move(more.error());
        // Leaves this loop only: boxes already merged in this round are still classified below
        // before the rounds end.
        break;
      }
      // The data already held wins: it holds the golf element as the OSM API gave it.
      out.osm.doc = osm::merge_docs(std::move(*more), out.osm.doc);
      out.osm.boxes.push_back(box);
    }
    out.reading = classify_golf(out.osm, ref);
    if (out.download_error) break;
  }
  auto cut = keep_whole_courses(out.reading, out.osm.boxes);
  // Courses still cut after the last round without a failure are dropped without being reported.
  if (out.download_error) out.cut = std::move(cut);
  return out;
}

}  // namespace lindoveau::build
