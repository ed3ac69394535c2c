// Image decoding of downloaded tiles and orthophoto pieces: the format is
// recognised from the content (JPEG, PNG, GIF, BMP, ...), the result is
// 8-bit RGB with any alpha dropped.
#include <cstdlib>
#include <memory>

#include "common/format.hpp"
#include "lindoveau/tiles.hpp"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
// Network data: no image larger than 16384 pixels a side is decoded.
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace lindoveau::fetch {

Result<RgbImage> decode_image_rgb(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return fail("image vide ou trop grande");
  int w = 0;
  int h = 0;
  int comp = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> data(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h,
                            &comp, 3),
      stbi_image_free);
  if (!data) {
    const char* why = stbi_failure_reason();
    return fail(common::format("format d'image non reconnu ou image corrompue ({})", why ? why : "?"));
  }
  RgbImage out;
  out.width = static_cast<std::uint32_t>(w);
  out.height = static_cast<std::uint32_t>(h);
  out.pixels.assign(data.get(), data.get() + std::size_t(out.width) * out.height * 3);
  return out;
}

}  // namespace lindoveau::fetch
