// A cloud-optimised GeoTIFF as the generator reads a remote one, through a
// seekable byte source instead of range requests: the header, the tags the
// window reader uses, the chunk layout, and the first and last chunks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "lindoveau/geotiff.hpp"

namespace geotiff = lindoveau::geotiff;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::uint64_t position = 0;
  geotiff::ByteSource source{
      [&](char* out, std::size_t n) -> lindoveau::Result<std::size_t> {
        if (position >= bytes.size()) return std::size_t{0};
        const std::size_t count = std::min<std::uint64_t>(n, bytes.size() - position);
        std::memcpy(out, bytes.data() + position, count);
        position += count;
        return count;
      },
      [&](std::uint64_t to) { position = to; },
  };
  auto decoder = geotiff::open_source(std::move(source));
  if (!decoder) return 0;
  (void)geotiff::georef_tags(*decoder);
  (void)geotiff::gdal_nodata(*decoder);
  (void)geotiff::chunk_size(*decoder);
  (void)geotiff::chunk_samples_per_pixel(*decoder);
  const std::uint64_t chunks = geotiff::chunk_count(*decoder);
  for (const std::uint64_t index : {std::uint64_t{0}, chunks - 1}) {
    if (index >= chunks) continue;
    (void)geotiff::chunk_data_size(*decoder, index);
    if (auto samples = geotiff::decode_chunk(*decoder, index)) (void)geotiff::samples_to_f32(std::move(*samples));
  }
  return 0;
}
