/*
 * Converts between degrees and metres by scaling offsets from an origin; local_frame computes the
 * factors once and both conversions reuse them, so they invert each other up to rounding.
 */
#include "lindoveau/local_frame.hpp"

#include <cmath>
#include <numbers>

namespace lindoveau::features {

LocalFrame local_frame(double origin_lat, double origin_lon) {
  constexpr double a = 6378137.0;
  constexpr double e2 = 0.00669437999014;
  const double phi = origin_lat * std::numbers::pi / 180.0;
  const double s = std::sin(phi);
  const double w = 1.0 - e2 * s * s;
  LocalFrame f;
  f.origin_lat = origin_lat;
  f.origin_lon = origin_lon;
  // Uses the meridian radius of curvature, whose constant is a × (1 - e2). At latitude 0, w is 1
  // and a degree measures about 110574 m.
  f.m_per_deg_lat = 6335439.327292829 / std::pow(w, 1.5) * std::numbers::pi / 180.0;
  f.m_per_deg_lon = std::cos(phi) * a / std::sqrt(w) * std::numbers::pi / 180.0;
  return f;
}

LocalFrame frame_of_bounds(const osm::LatLonBounds& b) {
  return local_frame((b.min_lat + b.max_lat) / 2.0, (b.min_lon + b.max_lon) / 2.0);
}

vask::Point2 to_local(const LocalFrame& f, const osm::LatLon& p) {
  return {(p.lon - f.origin_lon) * f.m_per_deg_lon, (p.lat - f.origin_lat) * f.m_per_deg_lat};
}

osm::LatLon to_geographic(const LocalFrame& f, const vask::Point2& p) {
  return {f.origin_lat + p.y / f.m_per_deg_lat, f.origin_lon + p.x / f.m_per_deg_lon};
}

}  // namespace lindoveau::features
