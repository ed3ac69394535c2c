// A whole GeoTIFF file held in memory, as the generator reads elevation
// files: header, georeference and no-data tags, then the pixels.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lindoveau/geotiff.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)lindoveau::geotiff::read_geotiff(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
