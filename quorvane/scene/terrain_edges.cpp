/*
 * Turns the grid of surface codes into code images and blurred outline masks. Two fills run in
 * sequence: underlay_codes replaces the overlay codes by the nearest other code, and base_codes
 * does the same to the field codes of that result. Masks take another path: membership becomes 0
 * or 1, is blurred, and is written as one byte channel. Edge and water masks read the course's own
 * surface, field masks the underlay. Grids are row-major, one entry per cell, and the surface size
 * is checked before cells are indexed.
 */
#include "quorvane/scene/terrain_edges.hpp"

#include <algorithm>
#include <deque>

#include "engine/check.hpp"

namespace quorvane::scene::terrain {

// These must stay the same codes as in edge_channel_codes. A code listed only here would vanish
// from the underlay without a mask to draw it.
bool is_overlay_code(std::uint8_t code) { return code == 3 || code == 5 || code == 7 || code == 8; }

// The same set as field_channel_codes, for the same reason: base_codes removes these cells and
// field_masks has to bring them back.
bool is_field_code(std::uint8_t code) { return code == 2 || code == 4 || code == 9 || code == 11; }

namespace {

// `codes` with every cell for which `drawn` holds taken from the nearest
// (4-connected steps) other cell, ties to the neighbour found first in the
// order west, east, north, south; all rough when no other cell exists.
template <class Drawn>
std::vector<std::uint8_t> fill_from_nearest(std::vector<std::uint8_t> out, std::uint64_t W, std::uint64_t H,
                                            Drawn drawn) {
  // A cell is known once its code is final, and it is marked when queued rather than when popped,
  // so it enters the queue only once.
  std::vector<bool> known(out.size(), false);
  std::deque<std::uint64_t> queue;
  for (std::uint64_t i = 0; i < out.size(); ++i) {
    if (!drawn(out[i])) {
      known[i] = true;
      queue.push_back(i);
    }
  }
  // Reached when every cell is to be replaced, and also for an empty grid, where the fill does
  // nothing.
  if (queue.empty()) {
    std::fill(out.begin(), out.end(), std::uint8_t{1});
    return out;
  }
  // Breadth-first from every other cell: each drawn cell takes the code of
  // the cell it is first reached from.
  while (!queue.empty()) {
    // Equal distances are settled by queue order. With 3 as the drawn code, the row 2 3 3 3 4
    // becomes 2 2 2 4 4: the middle cell is two steps from both ends, and the west end was queued
    // first.
    const std::uint64_t i = queue.front();
    queue.pop_front();
    const std::uint64_t r = i / W, k = i % W;
    auto visit = [&](std::uint64_t j) {
      if (known[j]) return;
      known[j] = true;
      out[j] = out[i];
      queue.push_back(j);
    };
    // The column tests matter because i - 1 from column 0 is a valid index, but of the last cell
    // in the row above.
    if (k > 0) visit(i - 1);
    if (k + 1 < W) visit(i + 1);
    if (r > 0) visit(i - W);
    if (r + 1 < H) visit(i + W);
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> underlay_codes(const Course& course) {
  engine::check(course.surface.size() == course.width * course.height, "grille de surfaces incomplète");
  return fill_from_nearest(course.surface, course.width, course.height, is_overlay_code);
}

std::vector<std::uint8_t> base_codes(const Course& course) {
  // The underlay has to come first. On the raw surface the overlay cells would count as known and
  // spread bunker or path codes into the field cells.
  return fill_from_nearest(underlay_codes(course), course.width, course.height, is_field_code);
}

std::vector<float> blur_rows_and_columns(const std::vector<float>& a, std::uint64_t W, std::uint64_t H, float side,
                                         float centre) {
  std::vector<float> b(W * H), out(W * H);
  for (std::uint64_t r = 0; r < H; ++r)
    for (std::uint64_t k = 0; k < W; ++k) {
      // At the border the missing neighbour is the cell itself, so column 0 gets 0.75 of its own
      // value and 0.25 of the next for the kernel 0.25, 0.5, 0.25. A constant grid stays constant
      // as long as 2 * side + centre is 1.
      const std::uint64_t kw = k > 0 ? k - 1 : 0, ke = std::min(k + 1, W - 1);
      b[r * W + k] = side * a[r * W + kw] + centre * a[r * W + k] + side * a[r * W + ke];
    }
  for (std::uint64_t r = 0; r < H; ++r) {
    const std::uint64_t rn = r > 0 ? r - 1 : 0, rs = std::min(r + 1, H - 1);
    // Reads the row-blurred values, not `a`, so the two passes together weigh a 3 × 3 block,
    // diagonals included.
    for (std::uint64_t k = 0; k < W; ++k) out[r * W + k] = side * b[rn * W + k] + centre * b[r * W + k] + side * b[rs * W + k];
  }
  return out;
}

namespace {

// The cells of `inside` as 0/1, blurred by [1 2 1] / 4 along rows and
// columns (clamped at the border), as bytes written every `stride` bytes
// from `out`.
template <class Inside>
void blurred_mask(const Course& course, const std::vector<std::uint8_t>& codes, Inside inside, std::uint8_t* out,
                  std::size_t stride) {
  const std::uint64_t W = course.width;
  const std::uint64_t H = course.height;
  std::vector<float> a(W * H);
  for (std::uint64_t i = 0; i < W * H; ++i) a[i] = inside(codes[i]) ? 1.0f : 0.0f;
  const std::vector<float> v = blur_rows_and_columns(a, W, H, 0.25f, 0.5f);
  // Adding 0.5 before the cast rounds to nearest. Along a straight edge the inside cells hold 0.75
  // and become 191, the outside ones 0.25 and become 64, so the half value falls on the line
  // between the cells.
  for (std::uint64_t i = 0; i < W * H; ++i)
    out[i * stride] = static_cast<std::uint8_t>(std::clamp(v[i], 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

std::vector<std::uint8_t> edge_masks(const Course& course) {
  engine::check(course.surface.size() == course.width * course.height, "grille de surfaces incomplète");
  std::vector<std::uint8_t> out(course.surface.size() * 4, 0);
  for (std::size_t ch = 0; ch < 4; ++ch) {
    const std::uint8_t code = edge_channel_codes[ch];
    // The last channel also accepts green, so the fringe mask is solid across the green instead of
    // being a ring with its own inner edge. The offset `ch` and a stride of 4 interleave the
    // channels.
    blurred_mask(course, course.surface, [&](std::uint8_t s) { return s == code || (ch == 3 && s == 3); },
                 out.data() + ch, 4);
  }
  return out;
}

std::vector<std::uint8_t> field_masks(const Course& course) {
  const std::vector<std::uint8_t> under = underlay_codes(course);
  std::vector<std::uint8_t> out(under.size() * 4, 0);
  // Only three channels are written, and the fourth keeps the 0 it was created with. A channel for
  // a single surface lists its code twice, so both comparisons remain valid.
  for (std::size_t ch = 0; ch < field_channel_codes.size(); ++ch) {
    const auto codes = field_channel_codes[ch];
    blurred_mask(course, under, [&](std::uint8_t s) { return s == codes[0] || s == codes[1]; }, out.data() + ch, 4);
  }
  return out;
}

std::vector<std::uint8_t> water_mask(const Course& course) {
  engine::check(course.surface.size() == course.width * course.height, "grille de surfaces incomplète");
  std::vector<std::uint8_t> out(course.surface.size(), 0);
  blurred_mask(course, course.surface, [](std::uint8_t s) { return s == 6; }, out.data(), 1);
  return out;
}

Texture water_mask_image(const Course& course) {
  Texture t;
  t.image.format = engine::ImageFormat::R8Unorm;
  t.image.width = static_cast<std::uint32_t>(course.width);
  t.image.height = static_cast<std::uint32_t>(course.height);
  t.image.levels.push_back(water_mask(course));
  t.sampler.mag = t.sampler.min = engine::FilterMode::Linear;
  t.sampler.mip = engine::FilterMode::Nearest;
  t.sampler.address_u = t.sampler.address_v = engine::AddressMode::ClampToEdge;
  return t;
}

namespace {

Texture code_image(const Course& course, std::vector<std::uint8_t> codes) {
  Texture t;
  t.image.format = engine::ImageFormat::R8Unorm;
  t.image.width = static_cast<std::uint32_t>(course.width);
  t.image.height = static_cast<std::uint32_t>(course.height);
  t.image.levels.push_back(std::move(codes));
  // Codes are labels, not amounts: filtering between 2 and 4 would yield 3, a different surface.
  t.sampler.mag = t.sampler.min = t.sampler.mip = engine::FilterMode::Nearest;
  t.sampler.address_u = t.sampler.address_v = engine::AddressMode::ClampToEdge;
  return t;
}

Texture mask_image(const Course& course, std::vector<std::uint8_t> rgba) {
  Texture t;
  t.image.format = engine::ImageFormat::Rgba8Unorm;
  t.image.width = static_cast<std::uint32_t>(course.width);
  t.image.height = static_cast<std::uint32_t>(course.height);
  t.image.levels.push_back(std::move(rgba));
  t.sampler.mag = t.sampler.min = engine::FilterMode::Linear;
  // There is only one level, so there is nothing to blend between mips.
  t.sampler.mip = engine::FilterMode::Nearest;
  t.sampler.address_u = t.sampler.address_v = engine::AddressMode::ClampToEdge;
  return t;
}

}  // namespace

Texture underlay_image(const Course& course) { return code_image(course, underlay_codes(course)); }
Texture base_code_image(const Course& course) { return code_image(course, base_codes(course)); }
Texture edge_image(const Course& course) { return mask_image(course, edge_masks(course)); }
Texture field_image(const Course& course) { return mask_image(course, field_masks(course)); }

}  // namespace quorvane::scene::terrain
