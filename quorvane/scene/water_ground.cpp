/*
 * Samples the lake bed heights into a float texture and computes where that texture lies in the
 * scene. ground_image and ground_mapping must be given the same course, origin and step, or the
 * heights will appear in the wrong place.
 */
#include "quorvane/scene/water_ground.hpp"

#include <cstring>

#include "engine/check.hpp"

namespace quorvane::scene::water {

Texture ground_image(const Course& course, const Origin& origin, std::span<const float> beds,
                     std::uint64_t step) {
  const std::uint64_t W = course.width;
  const std::uint64_t H = course.height;
  engine::check(beds.size() == W * H && W >= 1 && H >= 1 && step >= 1, "hauteurs du lit incomplètes");
  // With W = 10 and step 4 this gives 3 columns, taken from cells 0, 4 and 8; column 9 is not
  // sampled.
  const std::uint64_t w = (W - 1) / step + 1;
  const std::uint64_t h = (H - 1) / step + 1;
  std::vector<float> texels(w * h);
  for (std::uint64_t i = 0; i < h; ++i)
    for (std::uint64_t j = 0; j < w; ++j)
      texels[i * w + j] = static_cast<float>(static_cast<double>(beds[i * step * W + j * step]) - origin.z);
  Texture t;
  t.image.format = engine::ImageFormat::R32Sfloat;
  t.image.width = static_cast<std::uint32_t>(w);
  t.image.height = static_cast<std::uint32_t>(h);
  std::vector<std::uint8_t> bytes(texels.size() * sizeof(float));
  std::memcpy(bytes.data(), texels.data(), bytes.size());
  t.image.levels.push_back(std::move(bytes));
  t.sampler.mag = t.sampler.min = t.sampler.mip = engine::FilterMode::Nearest;
  t.sampler.address_u = t.sampler.address_v = engine::AddressMode::ClampToEdge;
  return t;
}

std::array<float, 4> ground_mapping(const Course& course, const Origin& origin, std::uint64_t step) {
  const double c = course.cell_size;
  // The first texel lies at the centre of cell 0, as in body_mesh. With step 4 and 0.25 m cells
  // the scale is 1 texel per metre.
  const double x0 = course.west + 0.5 * c - origin.x;
  const double z0 = 0.5 * c - course.north + origin.y;
  return {static_cast<float>(x0), static_cast<float>(z0), static_cast<float>(1.0 / (static_cast<double>(step) * c)),
          1.0f};
}

}  // namespace quorvane::scene::water
