/*
 * Paints the preview in layers on one RGB canvas. make_canvas fixes the picture size and the scale
 * g from the surface grid; render_preview then colours each pixel from the ground and surface code
 * at its centre and draws the marks on top, so later layers cover earlier ones. Marks arrive in
 * course coordinates and pass through to_picture, while their sizes are in picture pixels. Drawing
 * of marks ends in put, which drops pixels outside the picture, so shapes may cross the edge.
 */
#include "lindoveau/preview.hpp"

#include <algorithm>
#include <cmath>

#include "common/rounding.hpp"
#include "common/saturating_cast.hpp"
#include "lindoveau/raster.hpp"

namespace lindoveau::preview {

namespace {

constexpr Rgb white{255, 255, 255};
constexpr Rgb black{0, 0, 0};

struct Tint {
  float r, g, b;
};

// Addends of the surface tints; a negative red marks "unchanged".
constexpr std::array<Tint, 12> tints = {{
    {-1, 0, 0},        // outside: darkened instead
    {-1, 0, 0},        // rough: unchanged
    {46, 92, 35},      // fairway
    {20, 110, 60},     // green
    {75, 115, 45},     // tee
    {119, 107, 75},    // bunker
    {25, 60, 110},     // water
    {90, 90, 90},      // cart path
    {35, 100, 50},     // fringe
    {15, 45, 20},      // woods
    {100, 40, 30},     // building
    {60, 85, 45},      // driving range
}};

// Indexed by digit value; five rows from top to bottom, three columns each, with '1' for a lit
// block.
constexpr std::array<std::array<const char*, 5>, 10> font = {{
    {"111", "101", "101", "101", "111"},
    {"010", "110", "010", "010", "111"},
    {"111", "001", "111", "100", "111"},
    {"111", "001", "111", "001", "111"},
    {"101", "101", "111", "001", "001"},
    {"111", "100", "111", "001", "111"},
    {"111", "100", "111", "101", "111"},
    {"111", "001", "010", "010", "010"},
    {"111", "101", "111", "101", "111"},
    {"111", "101", "111", "001", "111"},
}};

// A plain cast of a double beyond the 64-bit range is undefined in C++, hence the saturating
// helper.
std::int64_t to_i64(double v) { return common::saturating_cast<std::int64_t>(v); }

void put(RgbImage& image, std::int64_t c, std::int64_t r, Rgb colour) {
  if (c < 0 || r < 0 || c >= std::int64_t{image.width} || r >= std::int64_t{image.height}) return;
  std::uint8_t* p = image.pixels.data() + (static_cast<std::uint64_t>(r) * image.width + static_cast<std::uint64_t>(c)) * 3;
  p[0] = colour[0];
  p[1] = colour[1];
  p[2] = colour[2];
}

struct Pos {
  double x, y;
};

// Fractional picture position. y is flipped because rows run southwards from max_y. Pixel c spans
// c to c + 1, so its centre is at c + 0.5, as the drawing loops assume. With 1 m cells and g = 2,
// a point 100 m east of min_x lands at 50.
Pos to_picture(const Canvas& canvas, Point2 p) {
  return {(p.x - canvas.spec.min_x) / canvas.spec.cell_size / canvas.g,
          (canvas.spec.max_y - p.y) / canvas.spec.cell_size / canvas.g};
}

// Clamps before the cast, which then drops the fraction: 246.5 becomes 246.
std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::min(255.0f, std::max(0.0f, v))); }

// A point off the grid is darkened like code 0, and a code beyond the table leaves the ground as
// it is. Otherwise half the ground shows through the tint: fairway over {70, 110, 60} gives {81,
// 147, 65}.
Rgb surface_colour(Rgb ground, std::optional<std::uint8_t> code) {
  if (!code || *code == 0) {
    return {channel(static_cast<float>(ground[0]) * 0.55f), channel(static_cast<float>(ground[1]) * 0.55f),
            channel(static_cast<float>(ground[2]) * 0.55f)};
  }
  if (*code >= tints.size() || tints[*code].r < 0) return ground;
  const Tint t = tints[*code];
  return {channel(0.5f * ground[0] + t.r), channel(0.5f * ground[1] + t.g), channel(0.5f * ground[2] + t.b)};
}

// Stamps a small shape along each segment. hw bounds the square of pixel centres tried around a
// position and r2, a squared distance, trims its corners: with hw = 1 and r2 = 1.25 the offset (1,
// 0.5) is painted but (1, 1) is not. A closed line also joins the last point to the first.
void stamp_line(Canvas& canvas, std::span<const Point2> points, bool closed, double r2, double hw, Rgb colour) {
  if (points.size() < 2) return;
  const std::size_t segments = closed ? points.size() : points.size() - 1;
  for (std::size_t s = 0; s < segments; ++s) {
    const Pos a = to_picture(canvas, points[s]);
    const Pos b = to_picture(canvas, points[(s + 1) % points.size()]);
    const double span = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    // Two stamps per pixel along the longer axis leave no gaps: 10 pixels across and 4 down take
    // 20 steps. The minimum of 1 keeps a zero-length segment from dividing by zero.
    const std::int64_t n = std::max<std::int64_t>(1, to_i64(std::ceil(2.0 * span)));
    for (std::int64_t i = 0; i <= n; ++i) {
      const double t = static_cast<double>(i) / static_cast<double>(n);
      const double px = a.x + t * (b.x - a.x);
      const double py = a.y + t * (b.y - a.y);
      for (std::int64_t r = to_i64(std::ceil(py - hw - 0.5)); r <= to_i64(std::floor(py + hw - 0.5)); ++r) {
        for (std::int64_t c = to_i64(std::ceil(px - hw - 0.5)); c <= to_i64(std::floor(px + hw - 0.5)); ++c) {
          const double dx = static_cast<double>(c) + 0.5 - px;
          const double dy = static_cast<double>(r) + 0.5 - py;
          if (dx * dx + dy * dy <= r2) put(canvas.image, c, r, colour);
        }
      }
    }
  }
}

}  // namespace

Canvas make_canvas(const raster::GridSpec& surface) {
  Canvas canvas;
  canvas.spec = surface;
  // g never drops below 1, so small grids are not enlarged. A grid of 4096 × 3000 cells gives g =
  // 2 and a picture of 2048 × 1500.
  canvas.g = std::max(1.0, static_cast<double>(std::max(surface.width, surface.height)) / 2048.0);
  canvas.image.width = common::saturating_cast<std::uint32_t>(std::ceil(static_cast<double>(surface.width) / canvas.g));
  canvas.image.height =
      common::saturating_cast<std::uint32_t>(std::ceil(static_cast<double>(surface.height) / canvas.g));
  canvas.image.pixels.assign(std::uint64_t{canvas.image.width} * canvas.image.height * 3, 0);
  return canvas;
}

// The position is in course coordinates but the radius in pixels, so callers convert metres
// themselves.
void draw_disc(Canvas& canvas, double x, double y, double radius, Rgb colour) {
  const Pos p = to_picture(canvas, {x, y});
  const double rho = std::max(radius, 0.6);
  for (std::int64_t r = to_i64(std::floor(p.y - rho)); r <= to_i64(std::ceil(p.y + rho)); ++r) {
    for (std::int64_t c = to_i64(std::floor(p.x - rho)); c <= to_i64(std::ceil(p.x + rho)); ++c) {
      const double dx = static_cast<double>(c) + 0.5 - p.x;
      const double dy = static_cast<double>(r) + 0.5 - p.y;
      if (dx * dx + dy * dy <= rho * rho) put(canvas.image, c, r, colour);
    }
  }
}

void draw_number(Canvas& canvas, double x, double y, std::uint32_t number, std::int64_t d) {
  const std::string digits = std::to_string(number);
  const std::int64_t L = static_cast<std::int64_t>(digits.size());
  const Pos p = to_picture(canvas, {x, y});
  // Left edge of the first digit. Each digit takes 4d columns, three lit and one gap, and the box
  // adds a margin of d all round. For "12" with d = 2 the box is 18 pixels wide and 14 high,
  // around digits 10 high.
  const std::int64_t m = to_i64(std::trunc(p.x)) - 2 * L * d;
  const std::int64_t t = to_i64(std::trunc(p.y));
  for (std::int64_t r = t - 6 * d - 4; r <= t + d - 5; ++r)
    for (std::int64_t c = m - d; c <= m + 4 * L * d - 1; ++c) put(canvas.image, c, r, black);
  for (std::int64_t k = 0; k < L; ++k) {
    const auto& glyph = font[static_cast<std::size_t>(digits[static_cast<std::size_t>(k)] - '0')];
    for (std::int64_t j = 0; j < 5; ++j) {
      for (std::int64_t i = 0; i < 3; ++i) {
        if (glyph[static_cast<std::size_t>(j)][i] != '1') continue;
        const std::int64_t c0 = m + 4 * k * d + i * d;
        const std::int64_t r0 = t - 5 * d - 4 + j * d;
        for (std::int64_t r = r0; r < r0 + d; ++r)
          for (std::int64_t c = c0; c < c0 + d; ++c) put(canvas.image, c, r, white);
      }
    }
  }
}

RgbImage render_preview(const raster::ByteGrid& surface, const Orthophoto* ortho, std::span<const HoleMarks> holes,
                        std::span<const vask::TreeInstance> trees, const Boundary& boundary,
                        const ExtensionPoints& points) {
  Canvas canvas = make_canvas(surface.spec);
  const double g = canvas.g;
  const double cs = surface.spec.cell_size;
  // Base size of the marks in pixels: 3 at full scale, shrinking with the root of g to 1.5 from g
  // = 4 on, so marks stay visible in reduced pictures.
  const double u = std::max(3.0 / std::sqrt(g), 1.5);
  RgbImage& image = canvas.image;

  // Ground.
  for (std::uint32_t r = 0; r < image.height; ++r) {
    const double y = surface.spec.max_y - (static_cast<double>(r) + 0.5) * g * cs;
    for (std::uint32_t c = 0; c < image.width; ++c) {
      const double x = surface.spec.min_x + (static_cast<double>(c) + 0.5) * g * cs;
      Rgb ground{70, 110, 60};
      if (ortho != nullptr && ortho->image != nullptr) {
        const raster::GridSpec& o = ortho->spec;
        const double oc = std::floor((x - o.min_x) / o.cell_size);
        const double orow = std::floor((o.max_y - y) / o.cell_size);
        // The range is tested on the doubles, since casting a negative one to an unsigned type is
        // undefined. Pixels beyond the orthophoto get dark grey instead of the default green.
        if (oc >= 0.0 && orow >= 0.0 && oc < static_cast<double>(ortho->image->width) &&
            orow < static_cast<double>(ortho->image->height)) {
          const std::uint8_t* px = ortho->image->pixels.data() +
              (static_cast<std::uint64_t>(orow) * ortho->image->width + static_cast<std::uint64_t>(oc)) * 3;
          ground = {px[0], px[1], px[2]};
        } else {
          ground = {40, 40, 40};
        }
      }
      put(image, c, r, surface_colour(ground, raster::grid_byte_at(surface, {x, y})));
    }
  }

  for (const auto& tree : trees) {
    // Crown radius from metres to pixels, then halved: 4 m with 1 m cells and g = 2 gives 1 pixel.
    draw_disc(canvas, tree.position.x, tree.position.y, tree.crown_radius / (cs * g) * 0.5, Rgb{16, 70, 24});
  }
  stamp_line(canvas, boundary.polygon, true, 1.25, 1.0, white);
  for (const auto& ring : boundary.exclusions) stamp_line(canvas, ring, true, 0.8125, 0.75, white);
  for (const HoleMarks& hole : holes) {
    stamp_line(canvas, hole.path, false, (u / 2) * (u / 2) + 0.25, u / 2, Rgb{255, 220, 0});
    for (Point2 t : hole.tees) draw_disc(canvas, t.x, t.y, std::max(1.3 * u, 0.6), white);
    for (Point2 p : hole.pins) draw_disc(canvas, p.x, p.y, u, Rgb{230, 30, 30});
  }
  for (Point2 p : points.green_points) draw_disc(canvas, p.x, p.y, 0.7 * u, white);
  for (Point2 p : points.layups) draw_disc(canvas, p.x, p.y, 1.2 * u, Rgb{255, 140, 0});
  for (Point2 p : points.drop_zones) {
    // The wider black disc must come first to leave a dark rim around the coloured one.
    draw_disc(canvas, p.x, p.y, 1.5 * u, black);
    draw_disc(canvas, p.x, p.y, 1.1 * u, Rgb{0, 230, 255});
  }
  const double longer = static_cast<double>(std::max(image.width, image.height));
  // Digit block size: a longer side of 2048 gives 2.93, rounded to 3, while 1000 gives 1 and is
  // raised to 2.
  const std::int64_t d = std::clamp<std::int64_t>(to_i64(common::round_half_away(longer / 700.0)), 2, 4);
  // A separate pass after all other marks, so that no later hole's line covers a number. The
  // number sits at the first tee, hence the skip for holes without one.
  for (const HoleMarks& hole : holes) {
    if (hole.tees.empty()) continue;
    draw_number(canvas, hole.tees.front().x, hole.tees.front().y, hole.number, d);
  }
  // A member is not moved implicitly on return; without std::move the whole pixel buffer would be
  // copied.
  return std::move(canvas.image);
}

}  // namespace lindoveau::preview
