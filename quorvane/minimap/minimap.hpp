// The minimap of the current hole as data: the turned top-down picture
// (tee at the bottom, pin at the top), the overlay shapes, the distance
// lines under it, and what a click or Shift+click on it does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quorvane/course/course.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/actions.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::minimap {

inline constexpr int picture_width = 230;
inline constexpr int picture_height = 330;

using Rgba8 = std::array<std::uint8_t, 4>;

// The mapping between the picture and the course of one hole.
struct MapView {
  double cx = 0.0;  // centre east
  double cy = 0.0;  // centre north
  double cos_t = 1.0;
  double sin_t = 0.0;
  double scale = 0.4;  // metres per pixel
  friend bool operator==(const MapView&, const MapView&) = default;
};

// What the cached picture was made for.
struct MapKey {
  std::string course;
  std::uint64_t hole = 0;
  double pin_east = 0.0;
  // The picture turns with the tee-to-pin line: a pin moved straight up or
  // down the green changes it as much as one moved sideways.
  double pin_north = 0.0;
  friend bool operator==(const MapKey&, const MapKey&) = default;
};

// Overlay shapes in picture points, in drawing order.
enum class ShapeKind : std::uint8_t { Line, Ring, Disc };
struct Shape {
  ShapeKind kind = ShapeKind::Line;
  std::array<float, 2> a{};  // centre, or line start
  std::array<float, 2> b{};  // line end
  float size = 1.0f;  // line width, or radius
  float stroke = 0.0f;  // ring stroke
  Rgba8 colour{};
  friend bool operator==(const Shape&, const Shape&) = default;
};

// Everything the overlay and the lines under the picture depend on. They
// cost segment and polygon tests against every hazard, so they are computed
// again only when one of these changes, not on every frame.
struct OverlayKey {
  MapKey map;
  MapView view;
  std::size_t player = 0;
  Point3 ball{};
  Point3 aim{};
  Point3 pin{};
  Point3 tee{};
  std::vector<std::optional<Point3>> others;  // every player's ball, none once holed
  bool metric = true;
  friend bool operator==(const OverlayKey&, const OverlayKey&) = default;
};

// The cache of the picture (resource); the engine side adds the texture handle.
struct MinimapCache {
  std::optional<MapView> view;
  std::optional<MapKey> key;
  std::vector<std::uint8_t> rgba;  // 230 x 330 RGBA8, row 0 at the top
  std::optional<OverlayKey> overlay_key;
  std::vector<Shape> shapes;
  std::vector<std::string> lines;
};

// (column, row) of a course point, and back.
std::array<double, 2> to_pixel(const MapView& view, double x, double y);
std::array<double, 2> to_course(const MapView& view, double column, double row);

// The view of the round's current hole: points of interest around their
// centroid, turned tee -> pin upward, with a 45 m margin and at least 0.4 m per pixel.
MapView hole_view(const Course& course, const RoundRes& round);

// Picture colour of a surface code.
Rgba8 surface_colour(std::uint8_t code);
inline constexpr Rgba8 outside_grid_colour{30, 40, 30, 255};

// The picture's RGBA bytes.
std::vector<std::uint8_t> render_picture(const Course& course, const MapView& view);

MapKey map_key(const Course& course, const RoundRes& round);
// Rebuilds the picture when the key changed; true when it did.
bool refresh_cache(MinimapCache& cache, const Course& course, const RoundRes& round);

std::vector<Shape> overlay(const Course& course, const RoundRes& round, const Aim& aim, const MapView& view);

// The texts under the picture: target and flag, green front/back, lay-ups,
// up to three hazards and the hint.
std::vector<std::string> info_lines(const Course& course, const RoundRes& round, const Aim& aim,
                                    const Settings& settings);

OverlayKey overlay_key(const Course& course, const RoundRes& round, const Aim& aim, const Settings& settings,
                       const MapView& view);
// Recomputes the overlay and the lines (for the cached view) when their key
// changed; true when it did.
bool refresh_overlay(MinimapCache& cache, const Course& course, const RoundRes& round, const Aim& aim,
                     const Settings& settings);

// Whether a click on the picture may act this frame.
bool click_allowed(const ShotState& shot, const RoundRes& round, const PlayOnline* online);

// What a click does: aim at a point, queue a drop, or refuse with a toast.
struct AimAt {
  Point3 point{};
};
struct Refused {
  std::string toast;
};
using ClickResult = std::variant<AimAt, action::Drop, Refused>;
ClickResult click_result(const Course& course, double x, double y, bool shift);

}  // namespace quorvane::minimap
