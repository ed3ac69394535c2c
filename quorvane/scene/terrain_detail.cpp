/*
 * Fills a fixed 512 × 512 RGBA noise texture and gives it mips and repeat addressing. For each
 * texel, detail_pixels combines octaves of lattice noise, plus the distance to a fixed set of
 * points for alpha, into four raw values kept in separate float planes. Each plane is then
 * normalised by its own mean and spread, which needs the whole plane, so bytes are written in a
 * second loop. Seeds are constants and no state survives a call.
 */
#include "quorvane/scene/terrain_detail.hpp"

#include <algorithm>
#include <cmath>

#include "common/random.hpp"

namespace quorvane::scene::terrain {

std::uint32_t lattice_hash(std::uint32_t i, std::uint32_t j, std::uint32_t seed) {
  std::uint32_t h = (i * 0x8DA6B343u) ^ (j * 0xD8163841u) ^ seed;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

float lattice_value(std::int32_t i, std::int32_t j, std::uint32_t seed) {
  return static_cast<float>(
             lattice_hash(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), seed)) *
         0x1p-32f;
}

float fade(float t) { return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f); }

float value_octave(float x, float y, float fx, float fy, std::int32_t period, std::uint32_t seed) {
  const float X = x * fx;
  const float Y = y * fy;
  const float fi = std::floor(X);
  const float fj = std::floor(Y);
  const auto i = static_cast<std::int32_t>(fi);
  const auto j = static_cast<std::int32_t>(fj);
  // C++ % keeps the sign of the dividend, so with period 8 the index -1 gives -1 and is moved up
  // to 7. The right neighbour of cell 7 becomes cell 0, which joins the noise to itself after
  // `period` cells.
  auto wrap = [period](std::int32_t v) {
    const std::int32_t m = v % period;
    return m < 0 ? m + period : m;
  };
  const std::int32_t i0 = wrap(i), i1 = wrap(i + 1), j0 = wrap(j), j1 = wrap(j + 1);
  const float u = fade(X - fi);
  const float v = fade(Y - fj);
  auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
  return lerp(lerp(lattice_value(i0, j0, seed), lattice_value(i1, j0, seed), u),
              lerp(lattice_value(i0, j1, seed), lattice_value(i1, j1, seed), u), v);
}

std::vector<std::array<float, 2>> detail_feature_points() {
  // The draw order is part of the result: x, then y, for each point. An extra or swapped draw
  // changes the points after it.
  common::Xorshift32 rng{0x12345678u};
  std::vector<std::array<float, 2>> points;
  for (int k = 0; k < 36; ++k) {
    const float x = rng.next_unit_f32();
    const float y = rng.next_unit_f32();
    points.push_back({x, y});
  }
  return points;
}

float nearest_feature_sq(float x, float y, const std::vector<std::array<float, 2>>& points) {
  float best = INFINITY;
  for (const auto& p : points) {
    // For coordinates in [0, 1) the added 1.5 keeps the fmod argument positive, and the result is
    // the shorter way round. With x = 0.95 and p = 0.05: 2.4 mod 1 = 0.4, less 0.5 gives -0.1, a
    // step across the tile's edge.
    const float dx = std::fmod(x - p[0] + 1.5f, 1.0f) - 0.5f;
    const float dy = std::fmod(y - p[1] + 1.5f, 1.0f) - 0.5f;
    best = std::min(best, dx * dx + dy * dy);
  }
  return best;
}

std::array<float, 4> detail_raw(float x, float y, const std::vector<std::array<float, 2>>& points) {
  const float red = 0.5f * value_octave(x, y, 128.0f, 64.0f, 128, 0xCB1AB31Fu) +
                    0.3f * value_octave(x, y, 64.0f, 64.0f, 64, 0x9635663Eu) +
                    0.2f * value_octave(x, y, 16.0f, 16.0f, 16, 0x6150195Du);
  const float green = 0.5f * value_octave(x, y, 8.0f, 8.0f, 8, 0x2C6ACC7Cu) +
                      0.3f * value_octave(x, y, 16.0f, 16.0f, 16, 0xF7857F9Bu) +
                      0.2f * value_octave(x, y, 40.0f, 40.0f, 40, 0xC2A032BAu);
  const float blue = 0.6f * value_octave(x, y, 256.0f, 256.0f, 256, 0x8DBAE5D9u) +
                     0.4f * value_octave(x, y, 96.0f, 96.0f, 96, 0x58D598F8u);
  const float f1 = nearest_feature_sq(x, y, points);
  // Each feature point is a cone, 1 at the point and 0 from a distance of 1/6 of the tile. The sum
  // may pass 1, which normalise_plane brings back into range.
  const float alpha = 0.25f * value_octave(x, y, 32.0f, 32.0f, 32, 0x23F04C17u) + 1.0f -
                      std::min(1.0f, 6.0f * std::sqrt(f1));
  return {red, green, blue, alpha};
}

void normalise_plane(std::vector<float>& plane) {
  if (plane.empty()) return;
  const float n = static_cast<float>(plane.size());
  float sum = 0.0f;
  for (const float v : plane) sum += v;
  const float mean = sum / n;
  float sq = 0.0f;
  for (const float v : plane) sq += (v - mean) * (v - mean);
  const float sigma = std::sqrt(sq / n);
  // The range 0 to 1 spans four sigmas: mean + sigma maps to 0.75, and values beyond two sigmas
  // are clipped. The floor on sigma makes a constant plane come out as 0.5 instead of 0 / 0.
  const float scale = 4.0f * std::max(sigma, 0.000001f);
  for (float& v : plane) v = std::clamp(0.5f + (v - mean) / scale, 0.0f, 1.0f);
}

std::uint8_t detail_byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::round(255.0f * v), 0.0f, 255.0f));
}

std::vector<std::uint8_t> detail_pixels() {
  constexpr std::size_t n = std::size_t{detail_size} * detail_size;
  const auto points = detail_feature_points();
  std::array<std::vector<float>, 4> planes;
  for (auto& p : planes) p.resize(n);
  for (std::uint32_t q = 0; q < detail_size; ++q) {
    for (std::uint32_t p = 0; p < detail_size; ++p) {
      // Sampling at p / 512 rather than at texel centres puts the last column at 511 / 512, so the
      // next step, 1, is the first column of the repeat.
      const float x = static_cast<float>(p) / static_cast<float>(detail_size);
      const float y = static_cast<float>(q) / static_cast<float>(detail_size);
      const auto raw = detail_raw(x, y, points);
      const std::size_t at = std::size_t{q} * detail_size + p;
      for (int c = 0; c < 4; ++c) planes[c][at] = raw[c];
    }
  }
  for (auto& p : planes) normalise_plane(p);
  std::vector<std::uint8_t> bytes(n * 4);
  for (std::size_t at = 0; at < n; ++at) {
    for (int c = 0; c < 4; ++c) bytes[at * 4 + c] = detail_byte(planes[c][at]);
  }
  return bytes;
}

Texture detail_image() {
  const auto pixels = detail_pixels();
  const MipChain chain = build_mip_chain(pixels, detail_size, detail_size);
  Texture t;
  t.image = image_from_mip_chain(engine::ImageFormat::Rgba8Unorm, detail_size, detail_size, chain);
  t.sampler.mag = t.sampler.min = t.sampler.mip = engine::FilterMode::Linear;
  t.sampler.address_u = t.sampler.address_v = engine::AddressMode::Repeat;
  t.sampler.anisotropy = 16.0f;
  return t;
}

}  // namespace quorvane::scene::terrain
