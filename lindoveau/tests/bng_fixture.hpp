// Small OSTN15-like shift grids for the National Grid tests: float bands
// stored as separate planes, one strip per band, georeferenced in degrees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lindoveau::testing {

// A little-endian TIFF of float samples with `bands` planes stored apart
// (one strip per band), georeferenced in degrees like the OSTN15 file. With
// `extra_samples`, every band after the first is marked as an extra sample
// (tag 338), as in the published grid.
inline std::string planar_tiff(std::uint32_t w, std::uint32_t h, const std::vector<std::vector<float>>& bands, double west,
                        double north, double dlon, double dlat, bool extra_samples = false) {
  const auto nb = static_cast<std::uint32_t>(bands.size());
  std::string b("II*\0", 4);
  auto put16 = [&](std::uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
  auto put32 = [&](std::uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
  put32(8);
  struct E {
    std::uint16_t tag, type;
    std::uint32_t count;
    std::string data;
  };
  auto u16s = [](std::vector<std::uint16_t> v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 2);
  };
  auto u32s = [](std::vector<std::uint32_t> v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4);
  };
  auto f64s = [](std::vector<double> v) { return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 8); };
  const std::uint32_t strip = w * h * 4;
  std::vector<E> entries = {
      {256, 4, 1, u32s({w})},
      {257, 4, 1, u32s({h})},
      {258, 3, nb, u16s(std::vector<std::uint16_t>(nb, 32))},
      {259, 3, 1, u16s({1})},
      {262, 3, 1, u16s({1})},
      {273, 4, nb, ""},  // offsets filled below
      {277, 3, 1, u16s({static_cast<std::uint16_t>(nb)})},
      {278, 4, 1, u32s({h})},
      {279, 4, nb, u32s(std::vector<std::uint32_t>(nb, strip))},
      {284, 3, 1, u16s({2})},
      {339, 3, nb, u16s(std::vector<std::uint16_t>(nb, 3))},
      {33550, 12, 3, f64s({dlon, dlat, 0.0})},
      {33922, 12, 6, f64s({0, 0, 0, west, north, 0})},
  };
  if (extra_samples && nb > 1) {  // unspecified extra samples, in tag order after 284
    entries.insert(entries.begin() + 10, E{338, 3, nb - 1, u16s(std::vector<std::uint16_t>(nb - 1, 0))});
  }
  // Layout: header, directory, out-of-line values, strips.
  std::uint32_t extra = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
  std::uint32_t total_extra = 0;
  for (auto& e : entries) {
    const std::uint32_t size = e.tag == 273 ? nb * 4 : static_cast<std::uint32_t>(e.data.size());
    if (size > 4) total_extra += size;
  }
  const std::uint32_t data_start = extra + total_extra;
  std::vector<std::uint32_t> offsets;
  for (std::uint32_t k = 0; k < nb; ++k) offsets.push_back(data_start + k * strip);
  entries[5].data = u32s(offsets);  // StripOffsets (273)
  put16(static_cast<std::uint16_t>(entries.size()));
  std::string tail;
  for (auto& e : entries) {
    put16(e.tag);
    put16(e.type);
    put32(e.count);
    if (e.data.size() > 4) {
      put32(extra + static_cast<std::uint32_t>(tail.size()));
      tail += e.data;
    } else {
      std::string v = e.data;
      v.resize(4, '\0');
      b += v;
    }
  }
  put32(0);
  b += tail;
  for (const auto& band : bands) b.append(reinterpret_cast<const char*>(band.data()), band.size() * 4);
  return b;
}

}  // namespace lindoveau::testing
