// The local tangent plane of a golf: x east, y north, metres, two linear
// scale factors from the WGS84 ellipsoid at the origin.
#pragma once

#include "lindoveau/osm_doc.hpp"
#include "vask/point.hpp"

namespace lindoveau::features {

struct LocalFrame {
  double origin_lat = 0.0;
  double origin_lon = 0.0;
  double m_per_deg_lat = 0.0;
  double m_per_deg_lon = 0.0;
};

LocalFrame local_frame(double origin_lat, double origin_lon);
// Origin at the centre of the bounds.
LocalFrame frame_of_bounds(const osm::LatLonBounds& bounds);
vask::Point2 to_local(const LocalFrame& frame, const osm::LatLon& p);
osm::LatLon to_geographic(const LocalFrame& frame, const vask::Point2& p);

}  // namespace lindoveau::features
